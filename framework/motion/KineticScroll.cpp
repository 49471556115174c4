/*
 * Drives finger scrolling for a control: Press, Drag and Release feed the mouse tracker and move
 * the content, then Release hands the finger's speed to the control's StartScroll. That comes back
 * to Start, which sets up the physics and a timer on the host window; each OnTimer moves the
 * content one step until the physics is idle, and then StopScroll leads to Stop. The control's
 * scrolling flag is the shared state that tells whether a motion is under way.
 */
#include "motion/KineticScroll.h"

#include <cmath>

#include "controls/UiWin.h"
#include "window/JxMessages.h"

namespace {

const UINT kKineticPeriodMs = 10;

} // namespace

CKineticScroll::CKineticScroll(UiWin& control, ExtentFn extent)
    : m_control(control), m_extent(std::move(extent))
{
}

CKineticScroll::~CKineticScroll()
{
    // The control is still whole here (its members go before its bases): a fling must not outlive it.
    if (!m_control.IsScrolling())
        return;
    if (HWND hHost = m_control.GetHostWnd())
        KillTimer(hHost, TimerId());
}

// The control's id is added so that controls sharing a host window get separate timers; two with
// the same id there would replace each other's timer.
UINT CKineticScroll::TimerId() const
{
    return TIMER_KINETIC_SCROLL + static_cast<UINT>(m_control.GetId());
}

int CKineticScroll::Extent() const
{
    return m_extent ? m_extent() : m_control.GetContentHeight();
}

bool CKineticScroll::IsDirectionUndecided() const
{
    return m_control.IsHDragCapable() && m_control.IsHDragPending();
}

bool CKineticScroll::IsDragAllowed() const
{
    int nMode = m_control.GetDragScrollMode();
    if (nMode == DRAG_SCROLL_ALWAYS)
        return true;
    if (nMode == DRAG_SCROLL_WHEN_TALLER) {
        int nTop = m_control.GetTopPos();
        // Content already off its place may be dragged even if it is short: in a view of 300, an
        // extent of 290 at top 20 ends at 310 and qualifies, at top 0 it does not.
        return nTop < 0 || nTop + Extent() > m_control.GetHeight();
    }
    return false;
}

void CKineticScroll::Press(int x, int y)
{
    m_control.SetPressed(TRUE);
    m_control.SetMoved(FALSE);
    // Pressed is set before this, so that Stop does not fade out the scroll bar under the finger.
    m_control.StopScroll();
    m_tracker.Reset(x, y);
    m_tracker.SetLButtonDown(x, y);
}

bool CKineticScroll::Drag(int x, int y)
{
    bool bMayScroll = IsDragAllowed();
    // Recorded even when nothing scrolls, so that once the direction is decided the content moves
    // by the latest step only and does not jump by the whole distance so far.
    m_tracker.UpdatePosition(x, y);
    if (!m_control.IsPressed() || !bMayScroll || IsDirectionUndecided())
        return false;
    m_control.SetScrolling(TRUE);
    m_control.ScrollBy(static_cast<int>(m_tracker.GetDistMoveY()));
    return true;
}

void CKineticScroll::Release(int x, int y)
{
    m_tracker.SetLButtonUp(x, y);
    if (IsDirectionUndecided() || !m_control.IsKineticScroll()) {
        // Speed 0 still lets content dragged past an edge spring back.
        m_control.StartScroll(0);
        m_control.Invalidate(nullptr);
        m_control.Update();
        return;
    }
    int nMode = m_control.GetDragScrollMode();
    bool bMayFling =
        nMode == DRAG_SCROLL_ALWAYS || (nMode == DRAG_SCROLL_WHEN_TALLER && Extent() > m_control.GetHeight());
    if (!bMayFling)
        return;
    double dSpeed = m_tracker.GetSpeedY();
    m_control.StartScroll(dSpeed);
    if (dSpeed == 0) {
        m_control.Invalidate(nullptr);
        m_control.Update();
    }
}

void CKineticScroll::Start(double dSpeed)
{
    // The children hear of the start only when nothing scrolled yet; the qualified call skips the
    // control's own StartScroll, which is what called here.
    m_control.UiWin::StartScroll(dSpeed);
    m_physics.Start(m_control.GetHeight(), Extent(), m_control.GetTopPos(), SCROLL_DECELERATION, dSpeed, 1.0);
    // At speed 0 a state other than idle means the physics has a spring-back to run, which needs
    // the timer below.
    if (dSpeed == 0 && m_physics.GetState() == SCROLL_IDLE) {
        // Nothing to spring back: a drag that moved ends here; a plain tap reported its stop on the press.
        if (m_control.IsScrolling())
            m_control.StopScroll();
        return;
    }
    m_control.SetScrolling(TRUE);
    if (HWND hHost = m_control.GetHostWnd())
        SetTimer(hHost, TimerId(), kKineticPeriodMs, nullptr);
    m_control.SendToHost(JX_WM_SCROLL_STARTED, static_cast<WPARAM>(m_control.GetId()), 0);
}

bool CKineticScroll::OnTimer(UINT nId)
{
    if (nId != TimerId())
        return false;
    m_physics.Step();
    // The control gets whole pixels while the physics keeps its own position, so slow motion does
    // not lose its fractions.
    m_control.SetTopPos(static_cast<int>(std::trunc(m_physics.GetPosition())));
    if (m_physics.GetState() != SCROLL_IDLE)
        return true;
    m_control.StopScroll();
    m_control.ReleaseCapture();
    return true;
}

void CKineticScroll::Stop()
{
    // Qualified because the control's own StopScroll is what forwards here; a plain call would
    // recurse.
    m_control.UiWin::StopScroll();
    if (HWND hHost = m_control.GetHostWnd())
        KillTimer(hHost, TimerId());
    // Read before the flag is cleared, so the scroll bar fades only after a real scroll and not on
    // every stop.
    bool bWasScrolling = m_control.IsScrolling() != 0;
    m_control.SetScrolling(FALSE);
    if (m_control.GetManager() != nullptr && !m_control.IsPressed() && bWasScrolling)
        m_control.FadeOutScrollBar();
    m_control.Invalidate(nullptr);
    m_control.Update();
}
