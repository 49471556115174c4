/*
 * Paints a row button with a caption and a wrapped value text, and sizes the row from that text.
 * SetTextAutoHeight measures with the same font and paragraph format that OnPaint draws with, so
 * the two must change together.
 */
#include "controls/AutoSizeButton.h"

#include "common/PaintUtil.h"
#include "draw/FontCache.h"
#include "draw/Skin.h"

namespace {
constexpr int AUTO_HEIGHT_PADDING = 57;
constexpr int AUTO_MIN_HEIGHT = 80;
constexpr int VALUE_TEXT_TOP = 28;
constexpr int VALUE_TEXT_MARGIN = 10;
// COLORREF holds blue in its high byte, so this is pure blue.
constexpr COLORREF LINK_COLOR = 0xFF0000;
} // namespace

void CAutoSizeButton::SetTextAutoHeight(const WCHAR* pszText)
{
    SetRightText(pszText);
    HDC hdc = GetDC(nullptr);
    // The width fixes where lines wrap; DT_CALCRECT then extends the bottom to the last line.
    RECT rc{0, 0, m_nRightTextWidth, 0};
    {
        // The inner scope restores the DC before it is released below.
        CSavedDC saved(hdc);
        SelectObject(hdc, GetFont(m_nRightTextSize, m_nFontWeight, FALSE, FALSE, 0, 0));
        DrawTextString(hdc, m_strRightText.GetBuffer(), &rc, TEXT_PARAGRAPH | DT_CALCRECT);
    }
    ReleaseDC(nullptr, hdc);
    // A text 60 high gives 117; one 20 high gives 77 and is raised to 80.
    int nHeight = rc.bottom - rc.top + AUTO_HEIGHT_PADDING;
    m_nHeight = nHeight < AUTO_MIN_HEIGHT ? AUTO_MIN_HEIGHT : nHeight;
}

RECT CAutoSizeButton::ValueTextRect(const RECT& rc) const
{
    RECT rcValue{rc.left, rc.top + VALUE_TEXT_TOP, rc.right - VALUE_TEXT_MARGIN, rc.bottom};
    // A set width makes a column against the right margin; without one the text starts at the
    // row's left edge.
    if (m_nRightTextWidth > 0)
        rcValue.left = rcValue.right - m_nRightTextWidth;
    return rcValue;
}

void CAutoSizeButton::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    bool bPressedColors = m_nState != 0 && !m_bPressedBackground;
    // A press shows either in the background or in the text colours, not in both.
    DrawBackground(hdc, prcWin, m_nType, m_bPressedBackground ? m_nState : 0, !m_bPressedBackground);
    if (!m_strRightText.IsEmpty()) {
        // The link colour wins over the pressed colour.
        COLORREF cr = m_bLink ? LINK_COLOR : (bPressedColors ? m_crRightTextPressed : m_crRightText);
        TextStyle style{m_nRightTextSize, cr, TEXT_PARAGRAPH, m_nFontWeight, m_bLink};
        DrawClientText(hdc, m_strRightText.GetBuffer(), ValueTextRect(rc), style);
    }
    if (m_strText.IsEmpty())
        return;
    int nSub = m_strSubText.IsEmpty() ? 0 : m_nSubTextSize + 5;
    RECT rcCaption{rc.left + m_nCaptionOffset, 0, rc.right, 0};
    if (m_nCaptionWidth > 0)
        rcCaption.right = rcCaption.left + m_nCaptionWidth;
    // The caption is centred together with the room for a sub text. In a row from 0 to 80 with
    // font 24 and sub text 18, nSub is 23 and the caption spans 16 to 40.
    rcCaption.top = (rc.top + rc.bottom - nSub - m_nFontSize) / 2;
    rcCaption.bottom = rcCaption.top + m_nFontSize;
    TextStyle style{m_nFontSize, bPressedColors ? m_crPressedText : m_crText, m_nTextFormat, m_nFontWeight};
    DrawClientText(hdc, m_strText.GetBuffer(), rcCaption, style);
}
