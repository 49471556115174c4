// Step plans for motions that speed up or slow down: a distance split into growing steps.
#pragma once

#include <vector>

#include <windows.h>

constexpr double ANIM_SLIDE_TABLE[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr double ANIM_SLIDE_INCREMENT = 5.0;
constexpr double ANIM_PUSH_TABLE[] = {1, 5, 10, 16, 23, 30};
constexpr double ANIM_PUSH_INCREMENT = 8.0;
constexpr double ANIM_BOUNCE_TABLE[] = {0.5, 0.5, 1, 1, 2, 3, 4, 6, 8, 11, 15, 20};
constexpr double ANIM_BOUNCE_INCREMENT = 8.0;

// The table's steps while they fit, then table[count - 1] + k x increment; the remainder goes to the
// last step, so the steps add up to |distance|. FALSE with no steps for 0 or when not even the first
// table step fits.
BOOL BuildAnimSteps(double dDistance, const double* pTable, int nCount, std::vector<double>* pSteps,
                    double dIncrement);

// Easing: t elapsed, b start value, c change, d duration.
double EaseLinear(double t, double b, double c, double d);
double EaseInQuad(double t, double b, double c, double d);
double EaseOutQuad(double t, double b, double c, double d);
double EaseOutCubic(double t, double b, double c, double d);
