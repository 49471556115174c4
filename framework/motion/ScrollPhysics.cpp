/*
 * Turns a fling into a series of positions, one for each Step. Position 0 is the start edge and
 * MinPos() the end edge, so positive velocity moves towards the start. Start picks the first state
 * from the velocity's sign and the position; from then on Step alone moves the state on, from
 * coasting to overshoot to bounce to idle. A bounce replays distances that BuildBounce stored when
 * it began, while the other moving states brake the velocity by Change().
 */
#include "motion/ScrollPhysics.h"

#include <cmath>

#include "motion/AnimSteps.h"

namespace {

// Caps the speed carried past an edge. From 60 at step factor 1 the overshoot moves about 60, 12,
// 2.4 and 0.8, some 75 pixels, before it turns back.
const double kEdgeVelocity = 60.0;
const double kEdgeSlack = 0.001;

// Faster flings brake harder. With a base of 0.3 a speed of 40 loses 2.4 per step and a speed of 5
// loses 0.6.
int DecelerationFactor(double dAbsVelocity)
{
    if (dAbsVelocity <= 5)
        return 2;
    if (dAbsVelocity <= 30)
        return 4;
    if (dAbsVelocity <= 60)
        return 8;
    return 12;
}

// The overshoot brakes with a single-precision product, as the controls always have.
double OvershootBrake(double dAbsVelocity)
{
    return static_cast<double>(0.8f * static_cast<float>(dAbsVelocity));
}

} // namespace

void CScrollPhysics::Reset()
{
    m_dDecelerationBase = 0;
    m_dVelocity = 0;
    m_dRangeStart = 0;
    m_dRangeSize = 0;
    m_dPosition = 0;
    m_dStepFactor = 1.0;
    m_nState = SCROLL_IDLE;
    m_vecBounce.clear();
}

// With start 100, size 400 and position -320 the end edge is -300 and the distance 20. When the
// range start is not below its size the end edge is 0 instead, which StepBounce must choose by the
// same test.
double CScrollPhysics::EndBounceDistance() const
{
    return m_dRangeStart < m_dRangeSize ? MinPos() - m_dPosition : m_dPosition;
}

void CScrollPhysics::BuildBounce(double dDistance, int nState)
{
    BuildAnimSteps(std::fabs(dDistance), ANIM_BOUNCE_TABLE, 12, &m_vecBounce, ANIM_BOUNCE_INCREMENT);
    m_nState = nState;
}

void CScrollPhysics::Start(double dRangeStart, double dRangeSize, double dPosition, double dDeceleration,
                           double dVelocity, double dStepFactor)
{
    Reset();
    m_dRangeStart = dRangeStart;
    m_dRangeSize = dRangeSize;
    m_dPosition = dPosition;
    m_dVelocity = dVelocity;
    // Only the size is kept, because Change sets the sign that opposes the motion.
    m_dDecelerationBase = std::fabs(dDeceleration);
    // Fractions are dropped: 1.9 counts as 1, and 0.5 becomes 0, which leaves coasting and
    // overshoot without movement.
    m_dStepFactor = std::fabs(std::trunc(dStepFactor));
    double dMin = MinPos();
    // Without speed only a position beyond an edge needs motion; otherwise the state stays idle
    // from Reset.
    if (dVelocity == 0) {
        if (dPosition > 0)
            BuildBounce(dPosition, SCROLL_BOUNCE_TO_START);
        else if (dPosition < dMin)
            BuildBounce(EndBounceDistance(), SCROLL_BOUNCE_TO_END);
        return;
    }
    if (dVelocity > 0) {
        if (dPosition >= 0)
            m_nState = SCROLL_OVERSHOOT_START;
        else if (dPosition < dMin)
            BuildBounce(EndBounceDistance(), SCROLL_BOUNCE_TO_END);
        else
            m_nState = SCROLL_COAST_TO_START;
        return;
    }
    if (dPosition > 0)
        BuildBounce(dPosition, SCROLL_BOUNCE_TO_START);
    else if (dPosition < dMin)
        m_nState = SCROLL_OVERSHOOT_END;
    else
        m_nState = SCROLL_COAST_TO_END;
}

double CScrollPhysics::Change() const
{
    double dAbs = std::fabs(std::trunc(m_dVelocity));
    switch (m_nState) {
    case SCROLL_COAST_TO_START: return -m_dDecelerationBase * DecelerationFactor(dAbs);
    case SCROLL_COAST_TO_END: return m_dDecelerationBase * DecelerationFactor(dAbs);
    // Below 2 the fixed 2.5 exceeds the remaining speed, so the sum changes sign and Step starts
    // the bounce. The proportional brake alone would never get there.
    case SCROLL_OVERSHOOT_START: return m_dVelocity < 2.0 ? -2.5 : -OvershootBrake(dAbs);
    case SCROLL_OVERSHOOT_END: return m_dVelocity > -2.0 ? 2.5 : OvershootBrake(dAbs);
    default: return 0;
    }
}

void CScrollPhysics::Stop(double dPosition)
{
    m_dPosition = dPosition;
    m_dVelocity = 0;
    m_nState = SCROLL_IDLE;
    m_vecBounce.clear();
}

// Reaching the start edge keeps the speed of this step: it is only lowered when the change would
// turn it round. (The end edge, below, is braked as usual.)
void CScrollPhysics::StepCoastToStart(double d, double dChange)
{
    bool bReachesEdge = m_dPosition <= 0 && m_dPosition + d >= 0 && d != 0;
    m_dPosition += d;
    if (bReachesEdge) {
        if (m_dVelocity + dChange < 0)
            m_dVelocity += dChange;
        m_nState = SCROLL_OVERSHOOT_START;
        if (m_dVelocity > kEdgeVelocity)
            m_dVelocity = kEdgeVelocity;
        return;
    }
    if (m_dVelocity + dChange < 0)
        Stop(m_dPosition);
    else
        m_dVelocity += dChange;
}

void CScrollPhysics::StepCoastToEnd(double d, double dChange)
{
    double dMin = MinPos();
    bool bReachesEdge = m_dPosition >= dMin && m_dPosition + d <= dMin && d != 0;
    m_dPosition += d;
    if (bReachesEdge) {
        // Velocity is negative here, so this test passes while the brake leaves some motion: -70
        // with a change of 3.6 becomes -66.4, then is capped at -60.
        if (m_dVelocity + dChange < 0)
            m_dVelocity += dChange;
        m_nState = SCROLL_OVERSHOOT_END;
        if (m_dVelocity < -kEdgeVelocity)
            m_dVelocity = -kEdgeVelocity;
        return;
    }
    if (m_dVelocity + dChange > 0)
        Stop(m_dPosition);
    else
        m_dVelocity += dChange;
}

void CScrollPhysics::StepBounce()
{
    bool bToEnd = m_nState == SCROLL_BOUNCE_TO_END;
    double dEdge = (bToEnd && m_dRangeStart < m_dRangeSize) ? MinPos() : 0.0;
    if (m_vecBounce.empty()) {
        Stop(dEdge);
        return;
    }
    // Steps are taken from the back of the list and ignore the step factor.
    double s = m_vecBounce.back();
    m_vecBounce.pop_back();
    m_dVelocity = bToEnd ? s : -s;
    m_dPosition += m_dVelocity;
    // The slack absorbs rounding in the summed steps; Stop then sets the exact edge.
    bool bArrived = bToEnd ? m_dPosition >= dEdge - kEdgeSlack : m_dPosition <= kEdgeSlack;
    if (bArrived)
        Stop(dEdge);
}

void CScrollPhysics::Step()
{
    // Both values come from the speed before this step, so braking first shows in the next
    // movement.
    double d = m_dStepFactor * m_dVelocity;
    double dChange = Change();
    switch (m_nState) {
    case SCROLL_COAST_TO_START:
        StepCoastToStart(d, dChange);
        return;
    case SCROLL_COAST_TO_END:
        StepCoastToEnd(d, dChange);
        return;
    case SCROLL_OVERSHOOT_START:
        m_dPosition += d;
        if (m_dVelocity + dChange < 0)
            BuildBounce(m_dPosition, SCROLL_BOUNCE_TO_START);
        else
            m_dVelocity += dChange;
        return;
    case SCROLL_OVERSHOOT_END:
        m_dPosition += d;
        if (m_dVelocity + dChange > 0)
            BuildBounce(EndBounceDistance(), SCROLL_BOUNCE_TO_END);
        else
            m_dVelocity += dChange;
        return;
    case SCROLL_BOUNCE_TO_END:
    case SCROLL_BOUNCE_TO_START:
        StepBounce();
        return;
    default:
        return;
    }
}
