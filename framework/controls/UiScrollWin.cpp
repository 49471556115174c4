/*
 * Scrolls a page by moving its child windows: the offset m_nTopPos and the children's y positions
 * shift by the same delta, so a change to one without the other breaks the height and thumb
 * calculations. Ordinary drags and flings run through m_scroll. A press near the right edge can
 * start a thumb drag instead, which sets the offset through ThumbOffset until the release.
 */
#include "controls/UiScrollWin.h"

#include <cmath>

#include "DebugZone.h"
#include "window/JxMessages.h"
#include "window/WinManager.h"

namespace {

const int kThumbZone = 19;

} // namespace

UiScrollWin::UiScrollWin() : m_scroll(*this) {}

// The children's positions already include the scroll, so the offset is taken out again: at offset
// -200 with children from -200 to 1000 the content is 1200 high. Hidden children do not count, and
// a gap above the first child does.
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

// Maps 0 to the control's height onto 0 to the lowest offset. With content of 2000 in a height of
// 800, y 400 gives -600. Content that fits keeps its current offset.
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
    m_scroll.Press(x, y);
    // With a width of 480 and no margin, the zone starts at x 462.
    bool bInThumbZone = m_nWidth - x < m_nScrollBarMarginX + kThumbZone;
    if (m_bThumbDragEnabled && bInThumbZone && GetContentHeight() > m_nHeight) {
        m_bThumbDragging = 1;
        SetTopPos(ThumbOffset(y));
    }
    return UiWin::OnLButtonDown(nKeys, x, y);
}

int UiScrollWin::OnMouseMove(UINT nKeys, int x, int y)
{
    // A thumb drag bypasses m_scroll.Drag, or the finger would move the content twice.
    if (m_bThumbDragEnabled && m_bThumbDragging) {
        if (m_bKineticScroll)
            SetTopPos(ThumbOffset(y));
        return UiWin::OnMouseMove(nKeys, x, y);
    }
    m_scroll.Drag(x, y);
    return UiWin::OnMouseMove(nKeys, x, y);
}

int UiScrollWin::OnLButtonUp(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonUp(nKeys, x, y);
    if (m_bThumbDragging) {
        // The thumb put the content where it is: no fling.
        m_scroll.Tracker().SetLButtonUp(x, y);
        // Cleared before the repaint, so that painting already sees the drag as over.
        m_bThumbDragging = 0;
        Invalidate(nullptr);
        Update();
        return 0;
    }
    m_scroll.Release(x, y);
    return 0;
}

void UiScrollWin::StartScroll(double dSpeed)
{
    m_scroll.Start(dSpeed);
}

void UiScrollWin::OnTimer(UINT nId)
{
    m_scroll.OnTimer(nId);
}

void UiScrollWin::StopScroll()
{
    m_scroll.Stop();
}

void UiScrollWin::ScrollTo(int nWhere, int nPosition, BOOL bAnimate)
{
    int nTarget = ScrollTarget(nWhere, nPosition);
    int nFrom = m_nTopPos;
    m_bScrolling = 1;
    bool bMoved = MoveTopPosTo(nTarget, bAnimate);
    m_bScrolling = 0;
    // Only the position changed here: a caller that changed the content repaints it.
    if (m_nTopPos != nFrom)
        RepaintScrollBars();
    if (bMoved)
        FadeOutScrollBar();
}

void UiScrollWin::MoveUnpainted(int nWhere, int nPosition)
{
    int nTarget = ScrollTarget(nWhere, nPosition);
    if (m_nTopPos == nTarget)
        return;
    // The delta must be taken before m_nTopPos is overwritten, because the children move by it.
    int nDelta = nTarget - m_nTopPos;
    m_nTopPos = nTarget;
    MoveChildrenBy(0, nDelta);
}
