// CMouseTracker: the recent history of the finger, turned into a fling speed on release.
#pragma once

#include <windows.h>

class CMouseTracker
{
public:
    CMouseTracker() { Clear(); }
    virtual ~CMouseTracker() = default;

    void Reset(int x, int y);
    void Clear();
    void UpdatePosition(int x, int y);
    void SetLButtonDown(int x, int y);
    void SetLButtonUp(int x, int y);
    double GetDistMoveY() const;
    // Pixels per move message, -300 to 300; 0 for a finger that barely moved over its last two moves.
    double GetSpeedY() const;
    POINT GetLButtonDownPos() const { return POINT{m_nDownX, m_nDownY}; }

private:
    int m_nCurX, m_nCurY;
    DWORD m_dwCurTick;
    int m_nPrevX, m_nPrevY;
    DWORD m_dwPrevTick;
    int m_nPrev2X, m_nPrev2Y;
    DWORD m_dwPrev2Tick;
    int m_nDownX, m_nDownY;
    DWORD m_dwDownTick;
    int m_nUpX, m_nUpY;
    DWORD m_dwUpTick;
};
