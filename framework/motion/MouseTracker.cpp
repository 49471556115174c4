/*
 * Remembers the last three pointer positions and derives from them the distance of the latest move
 * and a release speed. The speed is the distance between samples, not distance over time: ticks
 * are recorded but do not enter it. Reset must start each gesture, or old samples would count as
 * movement.
 */
#include "motion/MouseTracker.h"

#include <cmath>

#include "DebugZone.h"

namespace {

// Limit in either direction, in pixels per sample.
const double kMaxSpeed = 300.0;

} // namespace

void CMouseTracker::Reset(int x, int y)
{
    DWORD dwNow = GetTickCount();
    m_nCurX = m_nPrevX = m_nPrev2X = m_nDownX = m_nUpX = x;
    m_nCurY = m_nPrevY = m_nPrev2Y = m_nDownY = m_nUpY = y;
    m_dwCurTick = m_dwPrevTick = m_dwPrev2Tick = m_dwDownTick = m_dwUpTick = dwNow;
}

void CMouseTracker::Clear()
{
    m_nCurX = m_nPrevX = m_nPrev2X = m_nDownX = m_nUpX = 0;
    m_nCurY = m_nPrevY = m_nPrev2Y = m_nDownY = m_nUpY = 0;
    m_dwCurTick = m_dwPrevTick = m_dwPrev2Tick = m_dwDownTick = m_dwUpTick = 0;
}

void CMouseTracker::UpdatePosition(int x, int y)
{
    // The oldest sample is overwritten first; in the reverse order all three would end up equal.
    m_nPrev2X = m_nPrevX;
    m_nPrev2Y = m_nPrevY;
    m_dwPrev2Tick = m_dwPrevTick;
    m_nPrevX = m_nCurX;
    m_nPrevY = m_nCurY;
    m_dwPrevTick = m_dwCurTick;
    m_nCurX = x;
    m_nCurY = y;
    m_dwCurTick = GetTickCount();
    JxTraceZone(ZONE_MOUSE, u"CMouseTracker::UpdatePosition: x(%d), y(%d), tick(%u)\n", x, y, m_dwCurTick);
}

void CMouseTracker::SetLButtonDown(int x, int y)
{
    m_nDownX = x;
    m_nDownY = y;
    m_dwDownTick = GetTickCount();
    JxTraceZone(ZONE_MOUSE, u"CMouseTracker::SetLButtonDown: x(%d), y(%d), tick(%u)\n", x, y, m_dwDownTick);
}

void CMouseTracker::SetLButtonUp(int x, int y)
{
    m_nUpX = x;
    m_nUpY = y;
    m_dwUpTick = GetTickCount();
    JxTraceZone(ZONE_MOUSE, u"CMouseTracker::SetLButtonUp: x(%d), y(%d), tick(%u)\n", x, y, m_dwUpTick);
}

double CMouseTracker::GetDistMoveY() const
{
    return static_cast<double>(m_nCurY) - m_nPrevY;
}

double CMouseTracker::GetSpeedY() const
{
    double dDistMove = static_cast<double>(m_nCurY) - m_nPrevY;
    double dDistMove1 = static_cast<double>(m_nPrevY) - m_nPrev2Y;
    // Both moves together must exceed 10 pixels: y going 100, 104, 110 gives 0, while 100, 108,
    // 120 gives 12, the latest move.
    if (std::fabs(std::trunc(dDistMove1 + dDistMove)) <= 10.0) {
        JxTraceZone(ZONE_MOUSE, u"CMouseTracker::GetSpeedY: abs(dDistMove1+dDistMove)<=1.0f\n");
        return 0.0;
    }
    double dSpeed = dDistMove;
    if (dDistMove == 0.0) {
        JxTraceZone(ZONE_MOUSE, u"CMouseTracker::GetSpeedY: dDist==0.0f\n");
        // The finger rested on the last sample, so the move before it supplies the speed: 100,
        // 115, 115 gives 15.
        dSpeed = 0.5 * dDistMove + dDistMove1;
    }
    // Catches a finger that had nearly stopped: moves of 14 and then 1 pass the first test but
    // still give 0.
    if (std::fabs(std::trunc(dSpeed)) <= 1.0)
        return 0.0;
    if (dSpeed > kMaxSpeed)
        return kMaxSpeed;
    if (dSpeed < -kMaxSpeed)
        return -kMaxSpeed;
    JxTraceZone(ZONE_MOUSE, u"CMouseTracker::GetSpeedY: return dSpeed=%d\n", static_cast<int>(dSpeed));
    return dSpeed;
}
