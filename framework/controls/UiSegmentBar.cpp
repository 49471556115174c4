/*
 * Draws a bar of equal segments and turns taps into a selection. A press stores the segment under
 * it in m_nPressed, and a release on the same segment makes it m_nSel and posts JX_BN_CLICKED with
 * its index. While the bar is pressed the highlight shows m_nPressed, otherwise m_nSel. Hit
 * testing divides the whole width, while painting leaves a margin and gaps, so a tap between two
 * drawn segments can still hit one. The setters do not repaint.
 */
#include "controls/UiSegmentBar.h"

#include "draw/DcScope.h"

#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/ImageCache.h"
#include "window/JxMessages.h"
#include "draw/Skin.h"

namespace {

constexpr UINT IMAGE_BACKGROUND = 115;
constexpr UINT IMAGE_BOTTOM_STRIP = 118;
constexpr UINT IMAGE_SEGMENT = 119;
constexpr UINT IMAGE_HIGHLIGHT = 117;
constexpr int SEGMENT_GAP = 5;
constexpr int SEGMENT_MARGIN = 6;

// An image that is null or has no ready DC draws nothing, so the bar still works without its
// pictures.
void DrawSlices(HDC hdc, CImage* pImage, const RECT& rcDest, int nCap)
{
    if (pImage == nullptr || !pImage->IsDCReady())
        return;
    RECT rcSrc{0, 0, pImage->GetWidth(), pImage->GetHeight()};
    DrawImage3SliceH(hdc, &rcDest, pImage->GetMemDC(), &rcSrc, SLICE_MODE_TILE, nCap, nCap,
                     pImage->HasAlpha());
}

// A missing image counts as 0 high, which puts the top of the bottom strip on the bar's bottom
// edge.
int ImageHeight(CImage* pImage)
{
    return pImage != nullptr ? pImage->GetHeight() : 0;
}

} // namespace

UiSegmentBar::UiSegmentBar()
    : m_nSel(0), m_nPressed(-1), m_nCount(3),
      m_pBackground(GetImage(GetResV2Module(), IMAGE_BACKGROUND, TRUE)),
      m_pBottomStrip(GetImage(GetResV2Module(), IMAGE_BOTTOM_STRIP, TRUE)),
      m_pSegment(GetImage(GetResV2Module(), IMAGE_SEGMENT, TRUE)),
      m_pHighlight(GetImage(GetResV2Module(), IMAGE_HIGHLIGHT, TRUE))
{
    m_crText = 0xFFFFFF;
    m_nFontSize = 23;
}

UiSegmentBar::~UiSegmentBar() = default;

void UiSegmentBar::SetItemText(int nIndex, const WCHAR* pszText)
{
    if (nIndex < 0 || nIndex >= SEGMENT_BAR_MAX_ITEMS)
        return;
    m_astrItemText[nIndex] = pszText;
}

void UiSegmentBar::SetItemCount(int nCount)
{
    if (nCount < 1 || nCount > SEGMENT_BAR_MAX_ITEMS)
        return;
    m_nCount = nCount;
}

// Each band excludes its left edge and includes its right one. With a width of 482 and three
// segments a band is 160 wide: x 160 is segment 0, x 161 is segment 1, and x 0 and x 481 hit
// nothing.
int UiSegmentBar::ItemFromX(int x) const
{
    if (m_nCount <= 0)
        return -1;
    int w = m_nWidth / m_nCount;
    for (int i = 0; i < m_nCount; ++i) {
        if (x > i * w && x <= (i + 1) * w)
            return i;
    }
    return -1;
}

int UiSegmentBar::OnLButtonDown(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonDown(nKeys, x, y);
    int nItem = ItemFromX(x);
    if (nItem >= 0)
        m_nPressed = nItem;
    Invalidate(nullptr);
    Update();
    return 1;
}

int UiSegmentBar::OnLButtonUp(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonUp(nKeys, x, y);
    // A release that misses every segment selects nothing, even when the press missed too.
    int nItem = ItemFromX(x);
    // Tapping the selected segment again posts nothing. m_nSel changes before the post, so a
    // handler that calls GetSel reads the new value.
    if (nItem >= 0 && nItem == m_nPressed && nItem != m_nSel) {
        m_nSel = nItem;
        PostCommand(static_cast<UINT>(m_nId), JX_BN_CLICKED, nItem);
    }
    m_nPressed = -1;
    Invalidate(nullptr);
    Update();
    return 1;
}

// The one-pixel shadow is drawn first so that the text covers it: white below black text when
// highlighted, black above white text otherwise. The text colour is left changed; OnPaint's scope
// restores it.
void UiSegmentBar::DrawSegmentText(HDC hdc, int nIndex, const RECT& rc, bool bHighlighted)
{
    const WCHAR* pszText = m_astrItemText[nIndex].GetBuffer();
    constexpr UINT uFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    RECT rcShadow = rc;
    OffsetRect(&rcShadow, 0, bHighlighted ? 1 : -1);
    RECT rcText = rc;
    ::SetTextColor(hdc, bHighlighted ? 0xFFFFFF : 0x000000);
    DrawTextString(hdc, pszText, &rcShadow, uFormat);
    ::SetTextColor(hdc, bHighlighted ? 0x000000 : 0xFFFFFF);
    DrawTextString(hdc, pszText, &rcText, uFormat);
}

void UiSegmentBar::OnPaint(HDC hdc, const RECT* prcWin, const RECT*)
{
    const RECT& rc = *prcWin;
    DrawSlices(hdc, m_pBackground, rc, 10);
    int nStripTop = rc.bottom - ImageHeight(m_pBottomStrip);
    DrawSlices(hdc, m_pBottomStrip, RECT{rc.left, nStripTop, rc.right, rc.bottom}, 10);
    int n = m_nCount;
    if (n <= 0)
        return;
    // With a width of 480 and three segments this is (480 - 15 - 6) / 3 = 153, so they start at 6,
    // 164 and 322 and the last ends at 475.
    int nSegmentWidth = (m_nWidth - SEGMENT_GAP * n - SEGMENT_MARGIN) / n;
    int nHighlighted = m_bPressed ? m_nPressed : m_nSel;
    // A press that missed leaves -1, and SetSel does not check its argument; in both cases no
    // segment is highlighted.
    if (nHighlighted < 0 || nHighlighted >= n)
        nHighlighted = -1;

    // The segments' texts set their own colours; the DC gets its own back.
    CTextColorScope color(hdc, ::GetTextColor(hdc));
    CTransparentTextScope transparent(hdc);
    CSelectScope font(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    for (int i = 0; i < n; ++i) {
        int nLeft = rc.left + SEGMENT_MARGIN + i * (nSegmentWidth + SEGMENT_GAP);
        // Without its picture a segment spans the bar above the strip, so its text still shows.
        int nSegmentTop = m_pSegment != nullptr ? nStripTop - m_pSegment->GetHeight() : rc.top;
        RECT rcSegment{nLeft, nSegmentTop, nLeft + nSegmentWidth, nStripTop};
        bool bHighlighted = i == nHighlighted;
        // The highlight is wider than its segment and stands on the bar's bottom, over the strip.
        // For a segment from 164 to 317 it runs from 158 to 322, where the next one starts.
        if (bHighlighted)
            DrawSlices(hdc, m_pHighlight,
                       RECT{nLeft - 6, rc.bottom - ImageHeight(m_pHighlight), rcSegment.right + 5, rc.bottom},
                       15);
        else
            DrawSlices(hdc, m_pSegment, rcSegment, 10);
        DrawSegmentText(hdc, i, rcSegment, bHighlighted);
    }
}
