// UiSelectBox: a framed value box with an icon at the left and an optional drop-down button at the
// right; the owner places the controls that show the value on it.
#pragma once

#include "controls/UiWin.h"

class UiSelectBox : public UiWin
{
public:
    UiSelectBox() = default;
    ~UiSelectBox() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;
    int OnMouseMove(UINT nKeys, int x, int y) override;

    // Repaints at once.
    void ShowButton(BOOL bShow);
    void ShowIcon(BOOL bShow) { m_bShowIcon = bShow ? 1 : 0; }
    BOOL IsButtonPressed() const { return m_bButtonPressed; }
    // In control coordinates.
    RECT GetButtonRect() const { return RECT{m_nWidth - 60, 0, m_nWidth - 20, m_nHeight}; }

private:
    bool InButton(int x, int y) const;
    void Repaint();

    BYTE m_bShowButton = 0;
    BYTE m_bShowIcon = 1;
    int m_bButtonPressed = 0;
};
