// Window transitions: frames that turn the picture "from" into the picture "to" on a target DC.
#pragma once

#include <vector>

#include <windows.h>

// rc is in the target's coordinates; both pictures are drawn from their origin. Types 1 to 15; any
// other type draws nothing.
void PlayTransition(HBITMAP hbmFrom, HBITMAP hbmTo, HDC hdcTarget, const RECT* prc, UINT nType);
// The steps of a slide or push (types 1 to 12) over a rectangle of that size, in the order the
// frames take them; one frame per step. Empty for the other types.
std::vector<double> TransitionSteps(UINT nType, int nWidth, int nHeight);
