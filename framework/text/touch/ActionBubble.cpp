/*
 * Draws a row of text items with an arrow and turns a press and release on the same item into a
 * listener call. Item positions derive from one width, the bubble's width divided by the item
 * count, which ItemFromX uses to map a touch to an item. The press handler keeps that item in
 * m_nDownItem for the release to compare and in m_nPressedItem for painting. OnPaint gets the body
 * and arrow rectangles from Layout, then draws body, items and arrow in that order. The arrow's
 * aim is held in the parent's coordinates, so it has to move along with the bubble.
 */
#include "touch/ActionBubble.h"

#include <algorithm>

#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/Image.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {

// Resource ids that LoadSkin looks up in the module GetResV2Module returns, so they have to stay
// in step with that module's pictures.
enum
{
    IMG_PRESSED_FIRST = 161,
    IMG_PRESSED_LAST = 162,
    IMG_PRESSED_MIDDLE = 163,
    IMG_SEPARATOR = 164,
    IMG_BODY = 168,
    IMG_ARROW_DOWN = 169,
    IMG_ARROW_DOWN_PRESSED = 170,
    IMG_ARROW_UP = 183,
    IMG_ARROW_UP_PRESSED = 184,
};

constexpr int BODY_CAP = 20;
constexpr int ARROW_OVERLAP = 6; // how far the arrow reaches into the body
constexpr int ARROW_EXTRA_INSET = 15;
constexpr int HIGHLIGHT_CAP = 15;
constexpr int HIGHLIGHT_INSET = 6;
// PaintItems takes these two insets off the body to get an item's height: a body from 0 to 60
// gives items from 3 to 51.
constexpr int ITEM_TOP_INSET = 3;
constexpr int ITEM_BOTTOM_INSET = 9;
constexpr int SEPARATOR_WIDTH = 2;
constexpr int SEPARATOR_TOP_INSET = 20;
constexpr COLORREF CR_ITEM_TEXT = RGB(0xFF, 0xFF, 0xFF);
// A COLORREF keeps blue in its high byte, so this is red 0, green 0x24, blue 0x59: a dark blue.
constexpr COLORREF CR_PRESSED_TEXT = 0x592400;
constexpr UINT ITEM_TEXT_FORMAT = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// The result may be null; the size helpers and the paint code check for that, so a picture that
// fails to load is left out of the paint.
CImage* LoadSkin(UINT nId)
{
    return GetImage(GetResV2Module(), nId, TRUE);
}

// A missing picture counts as size 0, which lets Layout run its arithmetic without a null check of
// its own.
int ImageWidth(const CImage* pImage)
{
    return pImage != nullptr ? pImage->GetWidth() : 0;
}

int ImageHeight(const CImage* pImage)
{
    return pImage != nullptr ? pImage->GetHeight() : 0;
}

void DrawSlice(HDC hdc, const CImage* pImage, const RECT& rcDest, int nCapLeft, int nCapRight)
{
    if (pImage == nullptr || !pImage->IsDCReady())
        return;
    RECT rcSrc = {0, 0, pImage->GetWidth(), pImage->GetHeight()};
    DrawImage3SliceH(hdc, &rcDest, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, nCapLeft, nCapRight,
                     pImage->HasAlpha());
}

// A part of a picture (src in its pixels) stretched into rcDest.
void DrawPart(HDC hdc, const CImage* pImage, const RECT& rcSrc, const RECT& rcDest, int nCapLeft,
              int nCapRight)
{
    if (pImage == nullptr || !pImage->IsDCReady())
        return;
    DrawImage3SliceH(hdc, &rcDest, pImage->GetMemDC(), &rcSrc, SLICE_MODE_STRETCH, nCapLeft, nCapRight,
                     pImage->HasAlpha());
}

void OffsetX(RECT* prc, int dx)
{
    prc->left += dx;
    prc->right += dx;
}

} // namespace

// An index of -1 means no item, for the pressed item and the down item alike. The item count
// starts above zero because it is used as a divisor.
UiActionBubble::UiActionBubble()
    : m_pListener(nullptr), m_nItemCount(3), m_nItemWidth(90), m_nDownItem(-1),
      m_nPressedItem(-1), m_ptArrow{0, 0}, m_bItemPressed(0), m_bBelow(0),
      m_pPressedFirst(LoadSkin(IMG_PRESSED_FIRST)), m_pPressedLast(LoadSkin(IMG_PRESSED_LAST)),
      m_pPressedMiddle(LoadSkin(IMG_PRESSED_MIDDLE)), m_pBody(LoadSkin(IMG_BODY)),
      m_pArrowDown(LoadSkin(IMG_ARROW_DOWN)), m_pArrowDownPressed(LoadSkin(IMG_ARROW_DOWN_PRESSED)),
      m_pSeparator(LoadSkin(IMG_SEPARATOR)), m_pArrowUp(LoadSkin(IMG_ARROW_UP)),
      m_pArrowUpPressed(LoadSkin(IMG_ARROW_UP_PRESSED))
{
}

// The pictures belong to the image cache.
UiActionBubble::~UiActionBubble() = default;

// The lower bound of 1 keeps the divisions by the item count valid: 0 becomes 1, and 9 becomes 5.
void UiActionBubble::SetItemCount(int nCount)
{
    m_nItemCount = std::clamp(nCount, 1, BUBBLE_MAX_ITEMS);
}

// The index is checked against the array's size, not the current item count, so a text can be set
// before the count is raised to include it.
void UiActionBubble::SetItemText(int nIndex, const WCHAR* pszText)
{
    if (nIndex >= 0 && nIndex < BUBBLE_MAX_ITEMS)
        m_strItems[nIndex] = pszText;
}

CWideString UiActionBubble::GetItemText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= BUBBLE_MAX_ITEMS)
        return CWideString();
    return m_strItems[nIndex];
}

int UiActionBubble::ItemWidth() const
{
    return m_nWidth / m_nItemCount;
}

// With a width of 270 and three items, x = 90 lies on a boundary and gives -1, while x = 91 gives
// item 1. Pixels left over by the division belong to no item: at a width of 272 the last item
// still ends at 270.
int UiActionBubble::ItemFromX(int x) const
{
    int w = ItemWidth();
    for (int i = 0; i < m_nItemCount; ++i) {
        if (x > i * w && x < (i + 1) * w)
            return i;
    }
    return -1;
}

int UiActionBubble::GetArrowItem() const
{
    int nItem = ItemFromX(m_ptArrow.x - m_nX);
    return nItem < 0 ? 0 : nItem;
}

// MoveTo only marks the two areas; the Update call here asks for the paint at once.
void UiActionBubble::Place(int x, int y, int nArrowX, int nArrowY)
{
    MoveTo(x, y, nArrowX, nArrowY);
    Update();
}

void UiActionBubble::MoveTo(int x, int y, int nArrowX, int nArrowY)
{
    // The old place is in the parent's coordinates; the manager maps it through the parent.
    RECT rcOld = GetClientRect();
    // This has to come before SetPos, while the rectangle still describes the place being left.
    Invalidate(&rcOld);
    SetPos(x, y, 0, 0, SETPOS_KEEP_SIZE);
    SetArrowPoint(nArrowX, nArrowY);
    Invalidate(nullptr);
}

void UiActionBubble::MoveBy(int dx, int dy)
{
    MoveTo(m_nX + dx, m_nY + dy, m_ptArrow.x + dx, m_ptArrow.y + dy);
}

// The bubble is moved to the last child index on each call, not just when it is added, because
// siblings added since then would otherwise be drawn over it.
void UiActionBubble::Show(UiWin* pRoot)
{
    if (pRoot == nullptr)
        return;
    if (!pRoot->HasChild(this))
        pRoot->AddChild(this);
    SetVisible(TRUE);
    pRoot->SetChildIndex(this, pRoot->GetChildCount() - 1);
    Invalidate(nullptr);
}

void UiActionBubble::Hide(UiWin* pRoot)
{
    if (pRoot == nullptr)
        return;
    SetVisible(FALSE);
    Invalidate(nullptr);
}

// A press on a boundary leaves m_nDownItem at -1, so nothing is highlighted and the release cannot
// choose an item.
int UiActionBubble::OnLButtonDown(UINT nKeys, int x, int y)
{
    m_bItemPressed = 1;
    m_nDownItem = ItemFromX(x);
    if (m_nDownItem >= 0) {
        m_nPressedItem = m_nDownItem;
        Invalidate(nullptr);
        Update();
    }
    return UiWin::OnLButtonDown(nKeys, x, y);
}

// The highlight is cleared and repainted before the listener hears of the choice, so the item no
// longer looks pressed while the action runs.
int UiActionBubble::OnLButtonUp(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonUp(nKeys, x, y);
    m_bItemPressed = 0;
    m_nPressedItem = -1;
    Invalidate(nullptr);
    Update();
    int nItem = ItemFromX(x);
    // The test for nItem >= 0 is needed because a press and a release that both miss would match
    // as -1 and -1.
    if (nItem >= 0 && nItem == m_nDownItem && m_pListener != nullptr)
        m_pListener->OnBubbleItem(nItem);
    m_nDownItem = -1;
    return 1;
}

CImage* UiActionBubble::ArrowImage(BOOL bPressed) const
{
    if (m_bBelow)
        return bPressed ? m_pArrowUpPressed : m_pArrowUp;
    return bPressed ? m_pArrowDownPressed : m_pArrowDown;
}

// The body takes its picture's height at one edge of rc, the bottom edge when the bubble is below
// its point, which leaves the rest of rc for the arrow. The arrow is centred on the aim, pushed in
// from the ends, then moved off the separators.
BubbleLayout UiActionBubble::Layout(const RECT& rc) const
{
    BubbleLayout layout = {};
    int nBodyHeight = ImageHeight(m_pBody);
    layout.rcBody = rc;
    if (m_bBelow)
        layout.rcBody.top = rc.bottom - nBodyHeight;
    else
        layout.rcBody.bottom = rc.top + nBodyHeight;

    const CImage* pArrow = ArrowImage(FALSE);
    int aw = ImageWidth(pArrow);
    int ah = ImageHeight(pArrow);
    // The aim is in the parent's coordinates; rc is the bubble in the host window.
    int nArrowX = m_ptArrow.x - m_nX + rc.left;
    RECT& rcArrow = layout.rcArrow;
    rcArrow.left = nArrowX - aw / 2;
    rcArrow.right = rcArrow.left + aw;
    if (m_bBelow) {
        rcArrow.bottom = layout.rcBody.top + ARROW_OVERLAP;
        rcArrow.top = rcArrow.bottom - ah;
    } else {
        rcArrow.top = layout.rcBody.bottom - ARROW_OVERLAP;
        rcArrow.bottom = rcArrow.top + ah;
    }

    // Keep an arrow's width clear of the rounded ends, and more when the body is too narrow for that.
    const RECT& rcBody = layout.rcBody;
    if (rcArrow.right > rcBody.right - aw)
        OffsetX(&rcArrow, rcBody.right - aw - rcArrow.right);
    // The left limit is applied after the right one and so wins in a narrow body. With a body from
    // 0 to 30 and an arrow 20 wide, the arrow lands at 20 to 40, past the right end, and the last
    // step pulls it back to 5 to 25.
    if (rcArrow.left < rcBody.left + aw)
        OffsetX(&rcArrow, rcBody.left + aw - rcArrow.left);
    if (rcArrow.left <= rcBody.left)
        OffsetX(&rcArrow, ARROW_EXTRA_INSET);
    else if (rcArrow.right >= rcBody.right)
        OffsetX(&rcArrow, -ARROW_EXTRA_INSET);
    // The limits may have moved the arrow, so its centre is taken again before it decides the side
    // of a separator.
    nArrowX = (rcArrow.left + rcArrow.right) / 2;

    // An arrow across a separator would look like it points at both items: it goes to the aimed side.
    int w = (rc.right - rc.left) / m_nItemCount;
    for (int i = 0; i + 1 < m_nItemCount; ++i) {
        int nSepLeft = rc.left + (i + 1) * w - SEPARATOR_WIDTH / 2;
        int nSepRight = nSepLeft + SEPARATOR_WIDTH;
        if (rcArrow.left >= nSepRight || rcArrow.right <= nSepLeft)
            continue;
        // With items 90 wide the first separator spans 89 to 91. An arrow 20 wide centred on 85
        // covers 75 to 95, so dx is 89 - 95 = -6 and it ends at 69 to 89. Centred on 90 it goes
        // right instead, to 91 to 111.
        int dx =
            nArrowX < nSepLeft + SEPARATOR_WIDTH / 2 ? nSepLeft - rcArrow.right : nSepRight - rcArrow.left;
        OffsetX(&rcArrow, dx);
        nArrowX += dx;
    }
    layout.nArrowX = nArrowX;
    return layout;
}

// A lone item needs both rounded ends, so it is joined from the left half of the first picture and
// the right half of the last. For an item from 0 to 90 the halves cover 6 to 45 and 45 to 84. With
// more items, m_nPressedItem picks the picture, so rcItem must be that item's rectangle.
void UiActionBubble::PaintPressedItem(HDC hdc, const RECT& rcItem) const
{
    if (m_nItemCount == 1) {
        int nMiddle = (rcItem.left + rcItem.right) / 2;
        RECT rcLeft = {rcItem.left + HIGHLIGHT_INSET, rcItem.top, nMiddle, rcItem.bottom};
        RECT rcRight = {nMiddle, rcItem.top, rcItem.right - HIGHLIGHT_INSET, rcItem.bottom};
        if (m_pPressedFirst != nullptr) {
            RECT rcSrc = {0, 0, m_pPressedFirst->GetWidth() / 2, m_pPressedFirst->GetHeight()};
            DrawPart(hdc, m_pPressedFirst, rcSrc, rcLeft, HIGHLIGHT_CAP, 0);
        }
        if (m_pPressedLast != nullptr) {
            int nHalf = m_pPressedLast->GetWidth() / 2;
            RECT rcSrc = {nHalf, 0, m_pPressedLast->GetWidth(), m_pPressedLast->GetHeight()};
            DrawPart(hdc, m_pPressedLast, rcSrc, rcRight, 0, HIGHLIGHT_CAP);
        }
        return;
    }
    RECT rc = rcItem;
    if (m_nPressedItem == 0) {
        rc.left += HIGHLIGHT_INSET;
        DrawSlice(hdc, m_pPressedFirst, rc, HIGHLIGHT_CAP, 0);
    } else if (m_nPressedItem == m_nItemCount - 1) {
        rc.right -= HIGHLIGHT_INSET;
        DrawSlice(hdc, m_pPressedLast, rc, 0, HIGHLIGHT_CAP);
    } else {
        DrawSlice(hdc, m_pPressedMiddle, rc, 0, 0);
    }
}

void UiActionBubble::PaintItems(HDC hdc, const BubbleLayout& layout, const RECT& rc) const
{
    int w = (rc.right - rc.left) / m_nItemCount;
    HFONT hFont = GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0);
    HGDIOBJ hOldFont = hFont != nullptr ? SelectObject(hdc, hFont) : nullptr;
    int nOldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF crOld = ::GetTextColor(hdc);
    for (int i = 0; i < m_nItemCount; ++i) {
        RECT rcItem = {rc.left + i * w, layout.rcBody.top + ITEM_TOP_INSET, rc.left + (i + 1) * w,
                       layout.rcBody.bottom - ITEM_BOTTOM_INSET};
        if (i == m_nPressedItem)
            PaintPressedItem(hdc, rcItem);
        ::SetTextColor(hdc, i == m_nPressedItem ? CR_PRESSED_TEXT : CR_ITEM_TEXT);
        DrawTextString(hdc, m_strItems[i].GetBuffer(), &rcItem, ITEM_TEXT_FORMAT);
        if (i + 1 < m_nItemCount && m_pSeparator != nullptr) {
            // The separator straddles the boundary between two items, on the same span that Layout
            // keeps the arrow off.
            int nSepLeft = rcItem.right - SEPARATOR_WIDTH / 2;
            RECT rcSep = {nSepLeft, rcItem.top + SEPARATOR_TOP_INSET, nSepLeft + SEPARATOR_WIDTH,
                          rcItem.bottom};
            m_pSeparator->Draw(hdc, &rcSep, TRUE, FALSE);
        }
    }
    ::SetTextColor(hdc, crOld);
    // The device context belongs to the caller, so its text colour, background mode and font are
    // put back.
    SetBkMode(hdc, nOldMode);
    if (hOldFont != nullptr)
        SelectObject(hdc, hOldFont);
}

// The arrow is drawn after the body because it reaches ARROW_OVERLAP pixels into it and has to
// cover the edge there. When the pressed item is the one aimed at, the pressed arrow goes over the
// normal one in the same rectangle, so the highlight continues into the arrow.
void UiActionBubble::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (m_nItemCount < 1)
        return;
    m_nItemWidth = m_nWidth / m_nItemCount;
    BubbleLayout layout = Layout(*prcWin);
    DrawSlice(hdc, m_pBody, layout.rcBody, BODY_CAP, BODY_CAP);
    PaintItems(hdc, layout, *prcWin);
    if (CImage* pArrow = ArrowImage(FALSE))
        pArrow->Draw(hdc, &layout.rcArrow, TRUE, FALSE);
    if (m_nPressedItem >= 0 && GetArrowItem() == m_nPressedItem) {
        if (CImage* pPressed = ArrowImage(TRUE))
            pPressed->Draw(hdc, &layout.rcArrow, TRUE, FALSE);
    }
}
