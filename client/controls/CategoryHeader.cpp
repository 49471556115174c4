/*
 * Paints one header in layers from back to front: the background for the current type and state, a
 * gradient, an arrow chosen by m_bOpen, the name, and the counter right after the name. OnPaint
 * repeats all this on each paint, while DrawGradient keeps its picture in m_gradient and merely
 * copies it. The online and total numbers are not read here; the counter shows whatever text it
 * was given.
 */
#include "controls/CategoryHeader.h"

#include "common/ClientImages.h"
#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {
// COLORREF stores its bytes as 0x00BBGGRR, so this is red DF, green E3, blue E7.
constexpr COLORREF GRADIENT_TOP = 0xE7E3DF;
constexpr COLORREF GRADIENT_MIDDLE = 0xDBD6D3;
constexpr COLORREF GRADIENT_BOTTOM = 0xD1C9C5;
constexpr COLORREF COUNTER_COLOR = 0x808080;
constexpr int ARROW_BAND = 60;
constexpr int CAPTION_MAX_WIDTH = 240;
constexpr int COUNTER_GAP = 10;
constexpr int HEADER_TEXT_SIZE = 27;
} // namespace

void CCategoryHeader::DrawGradient(HDC hdc, const RECT& rc)
{
    int nWidth = rc.right - rc.left;
    int nHeight = rc.bottom - rc.top;
    // Drawn once at the first paint's size; headers never change size.
    if (m_gradient.GetDC() == nullptr && nWidth > 0 && nHeight > 0 &&
        m_gradient.Create(nWidth, nHeight, hdc)) {
        RECT rcUpper{0, 0, nWidth, nHeight / 2};
        // Starts on the row where the upper band ends, so an odd height leaves no gap: 45 gives 0
        // to 22 and 22 to 45.
        RECT rcLower{0, nHeight / 2, nWidth, nHeight};
        GradientFillRect(m_gradient.GetDC(), &rcUpper, GRADIENT_TOP, GRADIENT_MIDDLE, GRADIENT_MODE_VERTICAL);
        GradientFillRect(m_gradient.GetDC(), &rcLower, GRADIENT_MIDDLE, GRADIENT_BOTTOM,
                         GRADIENT_MODE_VERTICAL);
    }
    // If the bitmap could not be made, the plain background stays visible and the next paint tries
    // again.
    if (m_gradient.GetDC() != nullptr)
        m_gradient.BitBlt(hdc, rc.left, rc.top, m_gradient.GetWidth(), m_gradient.GetHeight(), 0, 0, SRCCOPY);
}

void CCategoryHeader::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    DrawBackground(hdc, prcWin, m_nType, m_nState, FALSE);
    DrawGradient(hdc, rc);
    CImage* pArrow = GetImage(GetProgramModule(), m_bOpen ? PIC_CATEGORY_OPEN : PIC_CATEGORY_CLOSED, TRUE);
    DrawCentredImage(hdc, pArrow, RECT{rc.left, rc.top, rc.left + ARROW_BAND, rc.bottom});

    TextStyle caption{HEADER_TEXT_SIZE, 0x000000};
    int nCaptionWidth = MeasureClientText(hdc, m_strText.GetBuffer(), caption);
    // A name measured at 300 is cut to 240, so the counter starts no further right than rc.left +
    // 60 + 240 + 10.
    if (nCaptionWidth > CAPTION_MAX_WIDTH)
        nCaptionWidth = CAPTION_MAX_WIDTH;
    RECT rcCaption{rc.left + ARROW_BAND, rc.top, rc.left + ARROW_BAND + nCaptionWidth, rc.bottom};
    DrawClientText(hdc, m_strText.GetBuffer(), rcCaption, caption);
    TextStyle counter{HEADER_TEXT_SIZE, COUNTER_COLOR};
    DrawClientText(hdc, m_strCount.GetBuffer(),
                   RECT{rcCaption.right + COUNTER_GAP, rc.top, rc.right, rc.bottom}, counter);
}
