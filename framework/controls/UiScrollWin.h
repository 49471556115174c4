// UiScrollWin: the scroll container of a page. Its children move together under a finger drag, are
// flung and sprung back with the kinetic physics, and can be positioned by dragging the thumb.
#pragma once

#include "motion/KineticScroll.h"
#include "controls/UiWin.h"

class UiScrollWin : public UiWin
{
public:
    UiScrollWin();

    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;
    int OnMouseMove(UINT nKeys, int x, int y) override;
    void OnTimer(UINT nId) override;
    int GetContentHeight() override;
    int GetScrollPosY() override { return m_nTopPos; }
    int GetContentWidth() override { return m_nWidth; }
    void ScrollTo(int nWhere, int nPosition, BOOL bAnimate) override;
    // ScrollTo (where, position) without painting: the children move, the pixels stay. For a caller that
    // has the whole view painted next.
    void MoveUnpainted(int nWhere, int nPosition);
    void SetTopPos(int nTopPos) override;
    void ScrollBy(int nDelta) override { SetTopPos(m_nTopPos + nDelta); }
    BOOL IsScrollContainer() override { return TRUE; }
    void StopScroll() override;
    void StartScroll(double dSpeed) override;

    // The offset that puts the thumb under a finger at y.
    int ThumbOffset(int y);

private:
    CKineticScroll m_scroll;
};
