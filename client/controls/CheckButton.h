// CCheckButton: a list row with a check mark at its right (style 1), or a radio-like row with the mark
// at its left and the caption after it (style 0).
#pragma once

#include "controls/UiButton.h"

constexpr int CHECK_STYLE_RADIO = 0;
constexpr int CHECK_STYLE_ROW = 1;

class CCheckButton : public UiItemButton
{
public:
    CCheckButton() = default;
    ~CCheckButton() override = default;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    // None of these repaints.
    void SetCheck(BOOL bChecked) { m_bChecked = bChecked ? 1 : 0; }
    BOOL GetCheck() const { return m_bChecked; }
    void SetStyle(int nStyle) { m_nStyle = nStyle; }
    int GetStyle() const { return m_nStyle; }

private:
    int m_bChecked = 0;
    int m_nStyle = CHECK_STYLE_ROW;
};
