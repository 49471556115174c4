#include "controls/UiScrollWin.h"

#include <cmath>

#include "DebugZone.h"
#include "window/JxMessages.h"
#include "window/WinManager.h"

namespace {

const int kThumbZone = 19;

} // namespace

UiScrollWin::~UiScrollWin()
{
    if (m_bScrolling && GetHostWnd() != nullptr)
        KillTimer(GetHostWnd(), KineticTimerId());
}

int UiScrollWin::GetContentHeight()
{
    bool bAny = false;
    int nTop = 0;
    int nBottom = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        UiWin* pChild = GetChild(i);
        if (!pChild->IsVisible())
            continue;
        nTop = bAny ? std::min(nTop, pChild->GetY()) : pChild->GetY();
        nBottom = bAny ? std::max(nBottom, pChild->GetY() + pChild->GetHeight()) : pChild->GetY() + pChild->GetHeight();
        bAny = true;
    }
    if (!bAny)
        return 0 - std::min(m_nTopPos, 0);
    return nBottom - std::min(m_nTopPos, nTop);
}

int UiScrollWin::ThumbOffset(int y)
{
    double c = GetContentHeight();
    double h = m_nHeight;
    if (!(c > h) || !(h > 0))
        return m_nTopPos;
    double dY = std::min(std::max(static_cast<double>(y), 0.0), h);
    return static_cast<int>(-((c - h) * dY / h));
}

void UiScrollWin::SetTopPos(int nTopPos)
{
    DWORD dwStart = GetTickCount();
    if (nTopPos == m_nTopPos)
        return;
    int nDelta = nTopPos - m_nTopPos;
    m_nTopPos = nTopPos;
    MoveChildrenBy(0, nDelta);
    if (m_bFastScroll && -m_nHeight < nDelta && nDelta < m_nHeight) {
        BlitScrollBy(nDelta);
        JxTraceZone(ZONE_UISCROLLWIN, u"UiScrollWin::SetTopPos (scroll optimized): Move(%d), TimeCost(%u)\n", nDelta,
                    GetTickCount() - dwStart);
        return;
    }
    Invalidate(nullptr);
    Update();
    JxTraceZone(ZONE_UISCROLLWIN, u"UiScrollWin::SetTopPos: Move(%d), TimeCost(%u)\n", nDelta,
                GetTickCount() - dwStart);
}

int UiScrollWin::OnLButtonDown(UINT nKeys, int x, int y)
{
    m_bPressed = 1;
    StopScroll();
    m_tracker.Clear();
    m_tracker.Reset(x, y);
    m_tracker.SetLButtonDown(x, y);
    bool bInThumbZone = m_nWidth - x < m_nScrollBarMarginX + kThumbZone;
    if (m_bThumbDragEnabled && bInThumbZone && GetContentHeight() > m_nHeight) {
        m_bThumbDragging = 1;
        SetTopPos(ThumbOffset(y));
    }
    return UiWin::OnLButtonDown(nKeys, x, y);
}

int UiScrollWin::OnMouseMove(UINT nKeys, int x, int y)
{
    if (m_bThumbDragEnabled && m_bThumbDragging) {
        if (m_bKineticScroll)
            SetTopPos(ThumbOffset(y));
        return UiWin::OnMouseMove(nKeys, x, y);
    }
    bool bMayScroll = IsDragScrollAllowed();
    m_tracker.UpdatePosition(x, y);
    if (m_bPressed && bMayScroll) {
        m_bScrolling = 1;
        SetTopPos(static_cast<int>(m_nTopPos + m_tracker.GetDistMoveY()));
    }
    m_bMoved = 1;
    return 0;
}

int UiScrollWin::OnLButtonUp(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonUp(nKeys, x, y);
    m_tracker.SetLButtonUp(x, y);
    if (m_bThumbDragging) {
        m_bThumbDragging = 0;
        Invalidate(nullptr);
        Update();
        return 0;
    }
    EndDragScroll(m_tracker.GetSpeedY(), !m_bKineticScroll);
    return 0;
}

void UiScrollWin::StartScroll(double dSpeed)
{
    UiWin::StartScroll(dSpeed);
    m_physics.Start(m_nHeight, GetContentHeight(), m_nTopPos, SCROLL_DECELERATION, dSpeed, 1.0);
    if (dSpeed == 0) {
        if (m_physics.GetState() == SCROLL_IDLE) {
            StopScroll();
            return;
        }
        m_bScrolling = 1;
    }
    StartKineticTimer();
}

void UiScrollWin::OnTimer(UINT nId)
{
    if (nId != KineticTimerId())
        return;
    if (!StepKinetic(m_physics))
        return;
    StopScroll();
    UiWin::ReleaseCapture();
}

void UiScrollWin::StopScroll()
{
    UiWin::StopScroll();
    if (HWND hHost = GetHostWnd())
        KillTimer(hHost, KineticTimerId());
    bool bWasScrolling = m_bScrolling != 0;
    m_bScrolling = 0;
    if (GetManager() != nullptr && !m_bPressed && bWasScrolling)
        FadeOutScrollBar();
    Invalidate(nullptr);
    Update();
}

void UiScrollWin::ScrollTo(int nWhere, int nPosition, BOOL bAnimate)
{
    int nTarget = ScrollTarget(nWhere, nPosition);
    m_bScrolling = 1;
    bool bMoved = MoveTopPosTo(nTarget, bAnimate);
    m_bScrolling = 0;
    Invalidate(nullptr);
    Update();
    if (bMoved)
        FadeOutScrollBar();
}
