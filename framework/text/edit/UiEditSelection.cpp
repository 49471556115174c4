// UiEdit: selection mode with its two handles, the action bubble and the magnifier.
#include "edit/UiEdit.h"

#include <algorithm>

#include "draw/DrawHelpers.h"
#include "edit/EditSelection.h"
#include "window/WinManager.h"
#include "touch/Magnifier.h"
#include "touch/SelectionHandle.h"

namespace {

// A COLORREF holds blue, green, red from the high byte down, so this is a blue: red 0, green 0xA0,
// blue 0xE9.
constexpr COLORREF kSelectionFill = 0xE9A000;
constexpr COLORREF kSelectedText = 0xFFFFFF;
// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as itself
// instead of underlining the next character.
constexpr UINT kRunFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
// Counted to each side of the handle's anchor, so a press 16 pixels away still takes it and one at
// 17 does not.
constexpr int kGrabReachX = 16;

} // namespace

void UiEdit::CreateBubble()
{
    // The bubble has to exist before the first press or key reaches the box: the methods that
    // show, hide and place it use m_pBubble without a null test.
    m_pBubble = NewEditBubble(302, this);
    SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL, IDS_EDIT_PASTE});
}

void UiEdit::SetBubbleItems(std::initializer_list<UINT> actions)
{
    // The items and m_nBubbleActions are set in one call because OnBubbleItem looks up a chosen
    // item's meaning in that array.
    SetEditBubbleActions(m_pBubble, m_nBubbleActions, actions);
}

BOOL UiEdit::HasHandles() const
{
    // This does not tell whether selection mode is on: EndSelection keeps the handles, so
    // m_bSelecting is tested as well where that matters.
    return m_pHandleStart != nullptr && m_pHandleEnd != nullptr;
}

BOOL UiEdit::GetSelectedRange(int* pnStart, int* pnEnd)
{
    // On FALSE the outputs are left untouched.
    if (!m_bSelecting || !HasHandles())
        return FALSE;
    int nLength = TextLength();
    // No indexes are stored for a selection; they are worked out from the handles' boundaries. In
    // a text of 5 characters an end handle behind the last one gives -1, which becomes 5, so
    // selecting everything yields [0, 5).
    int nStart = CharIndexFromX(m_pHandleStart->GetBoundaryX());
    int nEnd = CharIndexFromX(m_pHandleEnd->GetBoundaryX());
    *pnStart = nStart < 0 ? nLength : nStart;
    *pnEnd = nEnd < 0 ? nLength : nEnd;
    return TRUE;
}

// The handles' draw rects and anchors follow where the box stands in its window.
void UiEdit::PositionHandles()
{
    if (!HasHandles())
        return;
    int ox = 0, oy = 0;
    MapToWindow(this, &ox, &oy, TRUE);
    m_pHandleStart->SetPosition(ox, oy);
    m_pHandleEnd->SetPosition(ox, oy);
}

void UiEdit::PlaceHandles(int nStart, int nEnd)
{
    MakeSelectionHandles(&m_pHandleStart, &m_pHandleEnd);
    int nLength = TextLength();
    // The bottom of a line centred in the box: a height of 40 and a font size of 20 give (40 + 20)
    // / 2 = 30, with 10 pixels left above and below.
    int nLineY = (m_nHeight + m_nFontSize) / 2;
    int nStartX = GetCharX(nStart < 0 ? nLength : nStart);
    int nEndX = GetCharX(nEnd < 0 ? nLength : nEnd);
    bool bEndAtEnd = nEnd < 0 || nEnd == nLength;
    // Normally a handle is shifted left so that its anchor meets the boundary. At index 0 the
    // start handle is not shifted, which keeps it from sticking out to the left of the text.
    m_pHandleStart->SetOrigin(nStart == 0 ? nStartX : nStartX - SELECTION_HANDLE_ANCHOR_DX, nLineY);
    // When the text is wider than its area, an end handle at the end of the text moves left by its
    // whole width, so that its right edge meets the boundary.
    m_pHandleEnd->SetOrigin(bEndAtEnd && GetTextWidth() > AvailableWidth()
                                ? nEndX - SELECTION_HANDLE_WIDTH
                                : nEndX - SELECTION_HANDLE_ANCHOR_DX,
                            nLineY);
    for (CSelectionHandle* pHandle : {m_pHandleStart, m_pHandleEnd})
        pHandle->SetLineY(nLineY);
    // The boundaries are kept apart from the origins, which may be shifted at the ends of the
    // text; GetSelectedRange relies on the boundaries alone.
    m_pHandleStart->SetBoundaryX(nStartX);
    m_pHandleEnd->SetBoundaryX(nEndX);
    PositionHandles();
}

int UiEdit::HandlesReachBelow() const
{
    if (!HasHandles())
        return 0;
    // With the line's bottom at 30 in a box 40 high, a handle of 20 would reach 30 + 20 - 40 = 10
    // pixels below.
    return std::max(m_pHandleStart->GetLineY(), m_pHandleEnd->GetLineY()) + SELECTION_HANDLE_HEIGHT -
           m_nHeight;
}

void UiEdit::BeginSelection()
{
    // The handles must have been placed before this, because the reach below the box is taken from
    // their line.
    m_bSelecting = 1;
    int nBelow = HandlesReachBelow();
    if (nBelow <= 0)
        return;
    // The handles hang below the box: it paints and takes taps there too.
    SetPaintOutside(TRUE);
    // The bottom margin also records that the handles hang out: EndSelection, MoveBy and
    // OnParentScrollStop read it back as margin 3.
    SetOuterMargins(0, 0, 0, nBelow);
    SetHitOutside(TRUE);
}

void UiEdit::EndSelection()
{
    m_bSelecting = 0;
    // Read before the margins are reset. When it is 0 the call only clears the flag, so callers
    // may end a selection that is not open.
    int nBelow = GetOuterMargin(3);
    if (!HasHandles() || nBelow <= 0)
        return;
    SetPaintOutside(FALSE);
    SetHitOutside(FALSE);
    // The area includes the strip below the box, so the handles drawn there are wiped: a height of
    // 40 with 10 below gives 0 to 50.
    RECT rcGrown{0, 0, m_nWidth, m_nHeight + nBelow};
    Invalidate(&rcGrown);
    SetOuterMargins(0, 0, 0, 0);
    Update();
}

// While a scroll container moves the box the handles are not drawn below it; they come back when the
// scroll stops.
void UiEdit::MoveBy(int dx, int dy)
{
    int nBelow = GetOuterMargin(3);
    // Clearing the paint flag makes this run for the first step of a scroll only. The margin stays
    // set, which tells OnParentScrollStop to bring the handles back.
    if (IsPaintOutside() && m_bSelecting && nBelow > 0) {
        SetPaintOutside(FALSE);
        SetHitOutside(FALSE);
        RECT rcGrown{0, 0, m_nWidth, m_nHeight + nBelow};
        Invalidate(&rcGrown);
    }
    // The move comes last, so the area invalidated above is the one where the handles were still
    // drawn.
    UiWin::MoveBy(dx, dy);
}

void UiEdit::OnParentScrollStop()
{
    // EndSelection sets the margin to 0, so a selection that ended during the scroll does not get
    // its outside area back.
    if (!HasHandles() || GetOuterMargin(3) <= 0)
        return;
    SetPaintOutside(TRUE);
    SetHitOutside(TRUE);
    PositionHandles();
    Invalidate(nullptr);
}

void UiEdit::GrabHandle(int x, int y)
{
    if (!m_bSelecting || !HasHandles())
        return;
    // The start handle is tried first and wins when both are within reach of the press.
    for (CSelectionHandle* pHandle : {m_pHandleStart, m_pHandleEnd}) {
        int ax = pHandle->GetAnchorX(), ay = pHandle->GetAnchorY();
        if (std::abs(x - ax) > kGrabReachX || y <= ay - m_nFontSize || y >= ay + SELECTION_HANDLE_HEIGHT)
            continue;
        pHandle->SetDragging(TRUE);
        // The scroll container must not take this drag for a scroll.
        SetScrollWithParent(FALSE);
        // Keeps the handle from jumping to the finger: a press at 105 on an anchor at 100 stores
        // -5, and a move to 125 then puts the anchor at 120.
        m_ptGrabOffset = POINT{ax - x, ay - y};
        return;
    }
}

BOOL UiEdit::DragHandle(int x, int y)
{
    if (!HasHandles())
        return FALSE;
    int nLength = TextLength();
    int xHandle = x + m_ptGrabOffset.x;
    if (m_pHandleStart->IsDragging()) {
        // The other handle is passed as the limit for this one's position.
        xHandle = ClampStartHandleX(xHandle, *m_pHandleEnd);
        m_pHandleStart->SetLeft(std::max(xHandle - SELECTION_HANDLE_ANCHOR_DX, m_nMarginLeft));
        int nIndex = CharIndexFromX(xHandle);
        // The handle itself glides with the finger, but its boundary snaps to the edge of a
        // character, which is what the painted selection and GetSelectedRange use.
        m_pHandleStart->SetBoundaryX(GetCharX(nIndex < 0 ? nLength : nIndex));
    } else if (m_pHandleEnd->IsDragging()) {
        xHandle = ClampEndHandleX(xHandle, *m_pHandleStart);
        int nIndex = CharIndexFromX(xHandle);
        m_pHandleEnd->SetBoundaryX(GetCharX(nIndex < 0 ? nLength : nIndex));
        // The smaller of two limits, one following the end of the text and one keeping the whole
        // handle left of the right margin. With a width of 200, a right margin of 10 and a handle
        // 20 wide, the second is 170.
        int nMaxLeft = std::min(GetTextWidth() + m_nMarginLeft - m_nMarginRight,
                                m_nWidth - m_nMarginRight - SELECTION_HANDLE_WIDTH);
        m_pHandleEnd->SetLeft(std::min(xHandle - SELECTION_HANDLE_ANCHOR_DX, nMaxLeft));
    } else {
        return FALSE;
    }
    PositionHandles();
    return TRUE;
}

BOOL UiEdit::ReleaseHandle()
{
    if (!HasHandles())
        return FALSE;
    for (CSelectionHandle* pHandle : {m_pHandleStart, m_pHandleEnd}) {
        // The boundaries were already updated during the drag, so letting go only clears the flag;
        // TRUE makes ReleaseWithSelection show the bubble over the new selection.
        if (pHandle->IsDragging()) {
            pHandle->SetDragging(FALSE);
            return TRUE;
        }
    }
    return FALSE;
}

// The text before the selection ends at its left edge, the selected characters are white on the
// selection colour, the rest starts at its right edge; the handles hang below.
void UiEdit::PaintSelection(HDC hdc, const RECT* prcWin, RECT rcText)
{
    int nStart = 0, nEnd = 0;
    GetSelectedRange(&nStart, &nEnd);
    // Needs both handles to exist. Their boundaries are in control coordinates, and adding
    // prcWin->left brings them to the coordinates being painted.
    int nLeft = prcWin->left + m_pHandleStart->GetBoundaryX();
    int nRight = prcWin->left + m_pHandleEnd->GetBoundaryX();
    CWideString strBefore = m_strText.Mid(0, nStart);
    RECT rcBefore{rcText.left, prcWin->top, nLeft, prcWin->bottom};
    // Right alignment makes this run end exactly at the selection; whatever is too long for the
    // rectangle is clipped on the left, as in a scrolled text.
    DrawTextW(hdc, strBefore.GetBuffer(), -1, &rcBefore, kRunFormat | DT_RIGHT);
    if (nEnd > nStart) {
        // The fill is one font size high and ends on the handles' line, not the full height of the
        // box.
        RECT rcFill{nLeft, prcWin->top + m_pHandleStart->GetLineY() - m_nFontSize, nRight,
                    prcWin->top + m_pHandleEnd->GetLineY()};
        FillRectangle(hdc, &rcFill, kSelectionFill, kSelectionFill);
        ::SetTextColor(hdc, kSelectedText);
        CWideString strSelected = m_strText.Mid(nStart, nEnd - nStart);
        RECT rcSelected{nLeft, prcWin->top, nRight, prcWin->bottom};
        DrawTextW(hdc, strSelected.GetBuffer(), -1, &rcSelected, kRunFormat);
        ::SetTextColor(hdc, m_crText);
    }
    CWideString strAfter = m_strText.Mid(nEnd, TextLength() - nEnd);
    RECT rcAfter{nRight, prcWin->top, rcText.right, prcWin->bottom};
    DrawTextW(hdc, strAfter.GetBuffer(), -1, &rcAfter, kRunFormat);
}

void UiEdit::DrawHandles(HDC hdc, const RECT* prcWin)
{
    m_pHandleStart->SetPosition(prcWin->left, prcWin->top);
    m_pHandleEnd->SetPosition(prcWin->left, prcWin->top);
    m_pHandleStart->Draw(hdc);
    m_pHandleEnd->Draw(hdc);
}

// The bubble over the caret: paste alone in an empty box, else select, select all and paste; below the
// caret when there is no room above it.
void UiEdit::OpenBubbleAtCaret()
{
    int nWidth = EDIT_BUBBLE_WIDTH;
    if (m_display.IsEmpty()) {
        SetBubbleItems({IDS_EDIT_PASTE});
        nWidth = EDIT_BUBBLE_ONE_ITEM_WIDTH;
    } else {
        SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL, IDS_EDIT_PASTE});
    }
    int wx = 0, wy = 0;
    MapToWindow(this, &wx, &wy, TRUE);
    int nHeight = m_pBubble->GetHeight();
    // Centred on the caret, then pushed inside the box. With the box at 10 and 300 wide and a
    // bubble of 120, a caret at 20 gives -40, raised to 10; a caret at 300 gives 240, lowered to
    // 310 - 120 = 190.
    int nLeft = m_ptCaret.x - nWidth / 2;
    if (nLeft < wx)
        nLeft = wx;
    else if (nLeft + nWidth > wx + m_nWidth)
        nLeft = wx + m_nWidth - nWidth;
    int nTop = m_ptCaret.y - nHeight;
    m_pBubble->SetBelow(nTop < 0);
    if (nTop < 0)
        nTop = m_ptCaret.y + m_nFontSize;
    m_pBubble->SetPos(nLeft, nTop, nWidth, nHeight, 0);
    m_pBubble->SetArrowPoint(m_ptCaret.x, m_ptCaret.y);
    ShowBubble();
}

void UiEdit::PlaceBubble(int x1, int x2)
{
    int wx = 0, wy = 0;
    MapToWindow(this, &wx, &wy, TRUE);
    // x1 and x2 are control coordinates while the bubble stands in the window, hence the offset: a
    // box at 10 with 0 to 100 selected puts the arrow at 60.
    int nArrowX = wx + (x1 + x2) / 2;
    int nLeft = std::max(0, nArrowX - m_pBubble->GetWidth() / 2);
    bool bBelow = m_ptCaret.y - m_nFontSize - EDIT_BUBBLE_CLEARANCE < 0;
    // Below the text the handles' height is added, so that the bubble does not cover them.
    int nArrowY = bBelow ? m_ptCaret.y + m_nFontSize + SELECTION_HANDLE_HEIGHT : m_ptCaret.y - m_nFontSize;
    m_pBubble->SetBelow(bBelow);
    m_pBubble->Place(nLeft, bBelow ? nArrowY : nArrowY - m_pBubble->GetHeight(), nArrowX, nArrowY);
}

void UiEdit::ShowBubble()
{
    m_pBubble->Show(GetManager());
    m_bBubbleShown = 1;
}

void UiEdit::HideBubble()
{
    HideBubbleView();
    m_bBubbleShown = 0;
}

void UiEdit::HideBubbleView()
{
    // The shown flag is left alone here. OnLButtonDown hides the view through this, and on release
    // ReleaseWithSelection still sees the flag, so a tap with the bubble open closes it instead of
    // opening it again.
    if (m_pBubble->IsVisible())
        m_pBubble->Hide(GetManager());
}

// The selection's bubble after a handle was let go: over the new selection.
void UiEdit::ShowSelectionBubble()
{
    if (HasHandles())
        PlaceBubble(m_pHandleStart->GetBoundaryX(), m_pHandleEnd->GetBoundaryX());
    ShowBubble();
}

void UiEdit::OnBubbleItem(int nItem)
{
    if (nItem < 0 || nItem >= EDIT_BUBBLE_ITEMS)
        return;
    // Taken before the bubble is moved or resized, so that the old area can be repainted at the
    // end.
    RECT rcOld = m_pBubble->GetRect();
    // The switch goes by action, not by position, because the same position holds select, cut or
    // paste depending on the state.
    switch (m_nBubbleActions[nItem]) {
    case IDS_EDIT_SELECT: {
        // Selects from the start of the text up to the caret; a caret of -1 selects to the end.
        PlaceHandles(0, m_nCaretIndex);
        int wx = 0, wy = 0;
        MapToWindow(this, &wx, &wy, TRUE);
        PlaceBubble(0, m_ptCaret.x - wx);
        BeginSelection();
        break;
    }
    case IDS_EDIT_SELECT_ALL:
        PlaceHandles(0, -1);
        BeginSelection();
        PlaceBubble(0, GetCharX(TextLength()));
        break;
    case IDS_EDIT_CUT:
        // Cut ends selection mode itself, as Copy does, so the items chosen below are again those
        // for an unselected text.
        Cut();
        HideBubble();
        break;
    case IDS_EDIT_COPY:
        Copy();
        HideBubble();
        break;
    case IDS_EDIT_PASTE:
        // Over a selection the pasted text takes the selected characters' place.
        Paste();
        HideBubble();
        EndSelection();
        break;
    default:
        return;
    }
    Repaint();
    if (m_bSelecting)
        SetBubbleItems({IDS_EDIT_CUT, IDS_EDIT_COPY, IDS_EDIT_PASTE});
    else
        SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL, IDS_EDIT_PASTE});
    // Only the size matters here, since the position is kept: a bubble narrowed to the single
    // paste item gets its full width back.
    m_pBubble->SetPos(0, 0, EDIT_BUBBLE_WIDTH, m_pBubble->GetHeight(), SETPOS_KEEP_POSITION);
    RECT rcNew = m_pBubble->GetRect();
    // The smallest rectangle around both places, so one repaint clears the old bubble and shows
    // the new one.
    RECT rcBoth{std::min(rcOld.left, rcNew.left), std::min(rcOld.top, rcNew.top),
                std::max(rcOld.right, rcNew.right), std::max(rcOld.bottom, rcNew.bottom)};
    if (UiWin* pRoot = GetManager())
        pRoot->Invalidate(&rcBoth);
    m_pBubble->Invalidate(nullptr);
    m_pBubble->Update();
}

// Without overlay hardware the loupe shows nothing; the caret still follows the finger.
void UiEdit::BeginMagnifier(int x, int y)
{
    // A loupe that is already open is kept, so there is one at most and EndMagnifier has a single
    // object to delete.
    if (m_pMagnifier == nullptr)
        m_pMagnifier = new CMagnifier(this, x, y);
}

void UiEdit::UpdateMagnifier(int x, int y)
{
    if (m_pMagnifier != nullptr)
        m_pMagnifier->Update(x, y);
}

void UiEdit::EndMagnifier()
{
    delete m_pMagnifier;
    // The pointer is cleared so that a later UpdateMagnifier does nothing and the next long press
    // makes a new loupe.
    m_pMagnifier = nullptr;
}
