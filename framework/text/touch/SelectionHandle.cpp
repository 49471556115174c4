/*
 * Keeps the place of a selection marker and draws its shared picture. SetOrigin and SetLeft move
 * only the left and top; SetPosition must follow to refresh the anchor and draw rect.
 */
#include "touch/SelectionHandle.h"

#include <algorithm>

#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {

constexpr UINT IMG_SELECTION_HANDLE = 301;

} // namespace

// With the end at left 183 and anchor 200, x = 160 reaches the limit of 150 and falls back to 133,
// measured from the left edge.
int ClampStartHandleX(int x, const CSelectionHandle& end)
{
    if (x >= end.GetAnchorX() - SELECTION_START_GAP)
        x = std::max(0, end.GetLeft() - SELECTION_START_GAP);
    return x;
}

// With the start at left 100 and anchor 117, x = 150 becomes 180, while 190 stays.
int ClampEndHandleX(int x, const CSelectionHandle& start)
{
    if (x <= start.GetAnchorX() + SELECTION_END_GAP)
        x = std::max(x, start.GetLeft() + SELECTION_END_GAP);
    return x;
}

void CSelectionHandle::Reset()
{
    m_nAnchorX = 0;
    m_nAnchorY = 0;
    m_nLeft = 0;
    m_nTop = 0;
    m_nBoundaryX = 0;
    m_nLineY = 0;
    m_bDragging = 0;
    m_rcDraw = RECT{0, 0, 0, 0};
    m_pImage = nullptr;
}

// Both ends share one picture; it belongs to the image cache.
void CSelectionHandle::LoadImage(int nKind)
{
    if (nKind != SELECTION_HANDLE_START && nKind != SELECTION_HANDLE_END)
        return;
    m_pImage = GetImage(GetResV2Module(), IMG_SELECTION_HANDLE, TRUE);
}

void CSelectionHandle::SetOrigin(int nLeft, int nTop)
{
    m_nLeft = nLeft;
    m_nTop = nTop;
}

void CSelectionHandle::SetPosition(int ox, int oy)
{
    m_rcDraw = RECT{ox + m_nLeft, oy + m_nTop, ox + m_nLeft + SELECTION_HANDLE_WIDTH,
                    oy + m_nTop + SELECTION_HANDLE_HEIGHT};
    m_nAnchorX = m_nLeft + SELECTION_HANDLE_ANCHOR_DX;
    m_nAnchorY = m_nTop;
}

void CSelectionHandle::Draw(HDC hdc) const
{
    if (m_pImage == nullptr)
        return;
    RECT rc = m_rcDraw;
    m_pImage->Draw(hdc, &rc, FALSE, FALSE);
}
