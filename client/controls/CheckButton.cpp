/*
 * Paints a two-state button whose mark follows m_bChecked, in one of two layouts picked by
 * m_nStyle.
 */
#include "controls/CheckButton.h"

#include "common/ClientImages.h"
#include "common/PaintUtil.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {
constexpr int CHECK_BAND_WIDTH = 80;
constexpr int RADIO_BAND_WIDTH = 60;
} // namespace

void CCheckButton::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    const RECT& rc = *prcWin;
    if (m_nStyle == CHECK_STYLE_ROW) {
        // The base class paints the row first, because the mark is laid over its rightmost 80
        // pixels.
        UiItemButton::OnPaint(hdc, prcWin, prcClip);
        CImage* pMark = GetImage(GetResV2Module(), m_bChecked ? RESV2_CHECK_ON : RESV2_CHECK_OFF, TRUE);
        DrawCentredImage(hdc, pMark, RECT{rc.right - CHECK_BAND_WIDTH, rc.top, rc.right, rc.bottom});
        return;
    }
    // Any style other than CHECK_STYLE_ROW ends up here; the base class paint is not called, so
    // this branch draws the caption itself.
    CImage* pMark = GetImage(GetResV2Module(), m_bChecked ? RESV2_RADIO_ON : RESV2_RADIO_OFF, TRUE);
    DrawCentredImage(hdc, pMark, RECT{rc.left, rc.top, rc.left + RADIO_BAND_WIDTH, rc.bottom});
    TextStyle style{m_nFontSize, m_crText, TEXT_ONE_LINE, m_nFontWeight};
    DrawClientText(hdc, m_strText.GetBuffer(), RECT{rc.left + RADIO_BAND_WIDTH, rc.top, rc.right, rc.bottom},
                   style);
}
