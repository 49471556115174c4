// CKineticScroll: the one lifecycle of a control that scrolls its own content under the finger:
// press, drag, release, fling timer, spring-back, stop and the capture, in one order for every
// scrolling control (lists, the scroll container, the rich edit). The control owns one, forwards its
// handlers to it and keeps only what is its own (a thumb drag, selection handles) around the calls.
#pragma once

#include <windows.h>

#include <functional>

#include "motion/MouseTracker.h"
#include "motion/ScrollPhysics.h"

class UiWin;

class CKineticScroll
{
public:
    // The content extent the physics keeps in range; by default the control's GetContentHeight.
    using ExtentFn = std::function<int()>;

    explicit CKineticScroll(UiWin& control, ExtentFn extent = nullptr);
    ~CKineticScroll();
    CKineticScroll(const CKineticScroll&) = delete;
    CKineticScroll& operator=(const CKineticScroll&) = delete;

    // From OnLButtonDown, before the control's own press work and the UiWin handler: pressed and not
    // moved, a running scroll stopped, the tracker started at the point.
    void Press(int x, int y);
    // From OnMouseMove, before the UiWin handler: the content follows the finger when the drag mode
    // lets it and the direction of the drag is decided. True when it moved.
    bool Drag(int x, int y);
    // From OnLButtonUp, after the UiWin handler: a fling at the finger's speed, or only a
    // spring-back while the drag's direction is undecided or kinetic scrolling is off.
    void Release(int x, int y);
    // From StartScroll: speed 0 springs back when past an edge and otherwise ends the scroll a drag
    // began; any other speed flings.
    void Start(double dSpeed);
    // From OnTimer: one step of the motion for its own timer; the end stops the scroll and gives the
    // capture back. False for any other timer.
    bool OnTimer(UINT nId);
    // From StopScroll: the children told and the stop posted while the flag still says scrolling, then
    // the timer, the flag and the scroll bar.
    void Stop();

    // Whether a finger drag may scroll, by the drag mode: 0 always, 1 when there is something to
    // scroll, 2 never.
    bool IsDragAllowed() const;
    UINT TimerId() const;
    CMouseTracker& Tracker() { return m_tracker; }
    const CScrollPhysics& Physics() const { return m_physics; }

private:
    int Extent() const;
    bool IsDirectionUndecided() const;

    UiWin& m_control;
    ExtentFn m_extent;
    CMouseTracker m_tracker;
    CScrollPhysics m_physics;
};
