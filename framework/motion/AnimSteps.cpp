/*
 * Splits a distance into per-frame steps that grow, and offers easing curves that map elapsed time
 * to a value.
 */
#include "motion/AnimSteps.h"

#include <cmath>

BOOL BuildAnimSteps(double dDistance, const double* pTable, int nCount, std::vector<double>* pSteps,
                    double dIncrement)
{
    pSteps->clear();
    if (dDistance == 0.0 || nCount <= 0)
        return FALSE;
    // The sign is dropped here, so the caller has to apply the direction to the steps.
    double dLeft = std::fabs(dDistance);
    for (int i = 0; i < nCount; ++i) {
        if (dLeft - pTable[i] < 0.0) {
            if (i == 0)
                return FALSE;
            break;
        }
        pSteps->push_back(pTable[i]);
        dLeft -= pTable[i];
    }
    // Growing steps need a positive increment, or the loop would never end.
    for (int k = 1; dIncrement > 0.0; ++k) {
        double dStep = pTable[nCount - 1] + k * dIncrement;
        if (dLeft - dStep < 0.0)
            break;
        pSteps->push_back(dStep);
        dLeft -= dStep;
    }
    // With the slide table and increment 5, a distance of 60 takes the table's 36, then 13; 18 no
    // longer fits in the 11 left, so the last step becomes 24.
    if (dLeft > 0.0) {
        if (pSteps->empty())
            pSteps->push_back(dLeft);
        else
            pSteps->back() += dLeft;
    }
    return TRUE;
}

// In all four curves d must not be 0.
double EaseLinear(double t, double b, double c, double d)
{
    return c * t / d + b;
}

double EaseInQuad(double t, double b, double c, double d)
{
    double r = t / d;
    return c * r * r + b;
}

// Halfway through, this has covered 0.75 of c.
double EaseOutQuad(double t, double b, double c, double d)
{
    double r = t / d;
    return b - c * r * (r - 2);
}

double EaseOutCubic(double t, double b, double c, double d)
{
    double r = t / d - 1;
    return c * (r * r * r + 1) + b;
}
