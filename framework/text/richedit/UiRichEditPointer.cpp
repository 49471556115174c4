// UiRichEdit: the finger: press, drag (content, handles, the magnified caret), release with taps and
// links, the long press, and the action bubble at the caret.
#include "richedit/UiRichEdit.h"

#include <algorithm>
#include <cmath>

#include "edit/EditActions.h"
#include "input/InputPanel.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "touch/Magnifier.h"
#include "touch/SelectionHandle.h"
#include "window/JxMessages.h"
#include "window/WinManager.h"

namespace {

// Turns presses, moves and releases into scrolling, handle drags, caret moves and the action
// bubble. A press marks the grabbed handle as dragging, a long press starts the magnifier instead,
// and each move then follows whichever is active or else scrolls the content. The release reads
// those marks together with m_bMoved and the caret's old position to choose between bubble,
// selection and scroll, and clears the marks only after that. Bubble positions are worked out
// around the caret and handed over in window coordinates.
constexpr int kHandleGrabDX = 17;
constexpr int kEndHandleBottomReserve = 15;
constexpr int kSpringEdge = 20;
constexpr double kSpringSpeed = 20.0;
constexpr int kBubbleTwoItemWidth = 180;
constexpr int kBubbleBelowGap = 10;

} // namespace

// Starts the scroll tracking and, if the finger is on a handle, the drag of that handle. The start
// handle is tested first and wins where the two overlap.
int UiRichEdit::OnLButtonDown(UINT nKeys, int x, int y)
{
    m_scroll.Press(x, y);
    if (m_bHandlesShown && m_pHandleStart != nullptr && m_pHandleEnd != nullptr) {
        for (CSelectionHandle* pHandle : {m_pHandleStart, m_pHandleEnd}) {
            int hx = pHandle->GetLeft() + kHandleGrabDX;
            int hy = pHandle->GetTop();
            if (std::abs(x - hx) < kHandleGrabDX && y > hy && y < hy + SELECTION_HANDLE_HEIGHT) {
                pHandle->SetDragging(TRUE);
                SetScrollWithParent(FALSE);
                // The distance from the finger to the handle's point is kept for the whole drag,
                // so the handle does not jump to the finger. With the handle's left at 100 and a
                // press at x 110 it is 7, and a move to x 130 gives 137.
                m_nDragDX = hx - x;
                m_nDragDY = hy - y;
                break;
            }
        }
    }
    if (!m_bReadOnly && m_bCaretShown)
        ReleaseCaret();
    // Hides the bubble directly and not through HideBubble, so m_bBubbleShown stays set. The
    // release sees from it that this tap closed a bubble and does not open a new one.
    if (m_pBubble->IsVisible())
        m_pBubble->Hide(GetManager());
    return UiWin::OnLButtonDown(nKeys, x, y);
}

// Handle boxes are in control coordinates (their top on the text line), text points in content
// coordinates (the line is the row's bottom); the scroll position turns one into the other.
void UiRichEdit::DragStartHandle(int x, int y)
{
    int nScroll = m_pDoc->GetScrollTop();
    int nx = m_nDragDX + x;
    // Held at or below the top of the content, then turned into content coordinates: with a scroll
    // position of -40, a y of 100 becomes 140.
    int ny = std::max(m_nDragDY + y, m_nTopPos) - nScroll;
    // The start may not go to a row below the end handle's.
    ny = std::min(ny, m_pHandleEnd->GetLineY());
    // The line y is the bottom of the row, so the pixel above it is used to find the row itself.
    int nEndRowHeight = GetLinesHeight(LineFromY(m_pHandleEnd->GetLineY() - 1 + nScroll), 1);
    // On the end handle's own row the start is held to the left of it, so the two cannot meet or
    // cross; on a higher row x is free.
    if (nx >= m_pHandleEnd->GetBoundaryX() - SELECTION_START_GAP &&
        m_pHandleEnd->GetLineY() - nEndRowHeight < ny)
        nx = std::max(0, m_pHandleEnd->GetLeft() - SELECTION_START_GAP);
    // Lets the handle's point reach the left margin without its box leaving the control: a margin
    // of 20 gives 3, one of 10 gives 0.
    int nMinLeft = m_nMarginLeft < 18 ? 0 : m_nMarginLeft - kHandleGrabDX;
    int sx = 0, sy = 0;
    // The drag point is snapped to a text boundary. The box is then clamped, while the boundary x
    // and line y keep the snapped values that PlaceHandles reads.
    m_pDoc->SnapPoint(nx, ny - 1 + nScroll, &sx, &sy);
    m_pHandleStart->SetOrigin(std::max(sx - kHandleGrabDX, nMinLeft), sy + nScroll);
    m_pHandleStart->SetBoundaryX(sx);
    m_pHandleStart->SetLineY(sy);
}

void UiRichEdit::DragEndHandle(int x, int y)
{
    int nScroll = m_pDoc->GetScrollTop();
    int nx = m_nDragDX + x;
    int ny = m_nDragDY + y - nScroll;
    // The lower limit is applied first and the start handle's line second, so the start handle
    // wins if the two conflict.
    ny = std::min(ny, GetContentHeight() + m_nMarginTop + m_nMarginBottom - kEndHandleBottomReserve);
    ny = std::max(ny, m_pHandleStart->GetLineY());
    int nStartRowHeight = GetLinesHeight(LineFromY(m_pHandleStart->GetLineY() - 1 + nScroll), 1);
    // The mirror of the rule for the start handle: on the start's row, or up to 15 pixels under
    // it, the end is held to the right of the start.
    if (nx <= m_pHandleStart->GetBoundaryX() + SELECTION_END_GAP &&
        ny <= m_pHandleStart->GetLineY() + kEndHandleBottomReserve &&
        ny > m_pHandleStart->GetLineY() - nStartRowHeight)
        nx = m_pHandleStart->GetLeft() + SELECTION_END_GAP;
    int sx = 0, sy = 0;
    m_pDoc->SnapPoint(nx, ny - 1 + nScroll, &sx, &sy);
    m_pHandleEnd->SetOrigin(std::min(sx - kHandleGrabDX, m_nWidth - SELECTION_HANDLE_WIDTH), sy + nScroll);
    m_pHandleEnd->SetBoundaryX(sx);
    m_pHandleEnd->SetLineY(sy);
}

int UiRichEdit::OnMouseMove(UINT nKeys, int x, int y)
{
    bool bStartDragged = m_pHandleStart != nullptr && m_pHandleStart->IsDragging();
    bool bEndDragged = m_pHandleEnd != nullptr && m_pHandleEnd->IsDragging();
    if (!m_bPressed) {
        // With no press the position is only recorded, so that a later distance is measured from
        // the latest point.
        m_scroll.Tracker().UpdatePosition(x, y);
        return UiWin::OnMouseMove(nKeys, x, y);
    }
    if (bStartDragged || bEndDragged || m_bMagnifying) {
        // The tracker must have the new point before ScrollBy below asks it for the distance
        // moved.
        m_scroll.Tracker().UpdatePosition(x, y);
        if (bStartDragged)
            DragStartHandle(x, y);
        else if (bEndDragged)
            DragEndHandle(x, y);
        if (m_bMagnifying) {
            // While magnifying, the caret follows the finger. The magnifier's point is clamped to
            // the control, so it stays inside when the finger leaves.
            m_pDoc->SetCaretFromPoint(x, y);
            Repaint();
            if (m_pMagnifier != nullptr)
                m_pMagnifier->Update(std::clamp(x, 0, m_nWidth), std::clamp(y + m_nMarginTop, 0, m_nHeight));
        } else if ((y > m_nHeight || y < 0) && m_bScrollEnabled) {
            // A handle dragged past the top or bottom edge scrolls the text along with it.
            ScrollBy(static_cast<int>(m_scroll.Tracker().GetDistMoveY()));
        } else {
            Repaint();
        }
        return UiWin::OnMouseMove(nKeys, x, y);
    }
    if (m_scroll.IsDragAllowed()) {
        if (m_bCaretShown)
            ReleaseCaret();
        m_scroll.Drag(x, y);
    } else {
        m_scroll.Tracker().UpdatePosition(x, y);
        if (!m_bLayoutDone.load())
            SendHeight();
    }
    return UiWin::OnMouseMove(nKeys, x, y);
}

// Tells the host about the tap and, if it fell inside a link, sends the link's text in a second
// message.
void UiRichEdit::ReportTap(int x, int y)
{
    PostToHost(JX_WM_RICHEDIT_TAP, static_cast<WPARAM>(m_nId), static_cast<LPARAM>(y));
    int nLine = 0, nCol = 0;
    m_pDoc->PositionFromPoint(x, y, &nLine, &nCol);
    int l1 = 0, c1 = 0, k1 = 0, l2 = 0, c2 = 0, k2 = 0;
    // The start and the end found around the tap must carry the same number; otherwise they belong
    // to two different links and the tap is in neither.
    if (!m_pDoc->FindLinkStart(nLine, nCol, &l1, &c1, &k1) ||
        !m_pDoc->FindLinkEnd(nLine, nCol, &l2, &c2, &k2) || k1 != k2)
        return;
    // The text between the markers; the host owns the copy and deletes it.
    int nl = 0, nc = 0, pl = 0, pc = 0;
    // Steps in from both markers, so the text sent leaves them out.
    if (!m_pDoc->NextElement(l1, c1, &nl, &nc) || !m_pDoc->PrevElement(l2, c2, &pl, &pc))
        return;
    auto* pLink = new CWideString;
    m_pDoc->GetText(static_cast<UINT>(nl), static_cast<UINT>(nc), static_cast<UINT>(pl),
                    static_cast<UINT>(pc), pLink);
    // The copy passes to the host only if the message was posted. Without a window, or when the
    // post fails, nobody receives it and it is deleted here.
    HWND hHost = GetHostWnd();
    if (hHost == nullptr ||
        !PostMessageW(hHost, JX_WM_RICHEDIT_LINK, MAKELONG(m_nId, k1), reinterpret_cast<LPARAM>(pLink)))
        delete pLink;
}

int UiRichEdit::OnLButtonUp(UINT nKeys, int x, int y)
{
    // A plain tap: pressed here, not moved, and not a press that merely stopped a running scroll.
    bool bPlain = m_bPressed && !m_bPressStoppedScroll && !m_bMoved;
    bool bWasMagnifying = m_bMagnifying != 0;
    // Taken before the tap moves the caret; ReleaseWithSelection compares the two positions.
    int nLineBefore = m_pDoc->GetCaretLine();
    int nColBefore = m_pDoc->GetCaretCol();
    if (bPlain && !m_bHandlesShown)
        ReportTap(x, y);
    // During a composition the caret stays, since the composed text goes in there.
    if (bPlain && !HasComposition() && !m_bReadOnly) {
        int pl = 0, pc = 0;
        // The caret is about to leave, so a picture just before it loses its selected mark.
        if (m_pDoc->PrevElement(nLineBefore, nColBefore, &pl, &pc)) {
            CRichTextElement* pPrev = m_pDoc->GetElement(static_cast<UINT>(pl), static_cast<UINT>(pc));
            if (pPrev != nullptr && pPrev->GetType() == ELEMENT_PICTURE)
                pPrev->SetSelected(FALSE);
        }
        m_pDoc->SetCaretFromPoint(x, y);
        m_bCaretShown = 1;
    }
    // Must run before the dragging marks are cleared at the end, because it asks the handles for
    // them.
    if (m_bSelectionAllowed)
        ReleaseWithSelection(bPlain, bWasMagnifying, nLineBefore, nColBefore);
    if (HasFocus() && !m_bMoved && !m_bPressStoppedScroll)
        OnSetFocus(this);
    // The end of a magnified caret move is only recorded by the tracker; Release is not called, so
    // it starts no scroll.
    if (bWasMagnifying) {
        m_scroll.Tracker().SetLButtonUp(x, y);
        EndMagnifier();
        Repaint();
    } else {
        m_scroll.Release(x, y);
        // Far past an end (further than the physics' rubber band reaches): a firm push back.
        if (m_scroll.Physics().GetState() == SCROLL_IDLE && m_bScrollEnabled) {
            // Pushes back when less than 20 pixels of the content would still show. With an extent
            // of 500, m_nTopPos -490 is below -480 and starts the upper case; with a height of
            // 300, anything above 280 starts the lower one.
            if (m_nTopPos < kSpringEdge - ExtentWithMargins())
                StartScroll(-kSpringSpeed);
            else if (m_nTopPos > m_nHeight - kSpringEdge)
                StartScroll(kSpringSpeed);
        }
    }
    for (CSelectionHandle* pHandle : {m_pHandleStart, m_pHandleEnd})
        if (pHandle != nullptr)
            pHandle->SetDragging(FALSE);
    return UiWin::OnLButtonUp(nKeys, x, y);
}

// Decides what a release does to selection and bubble. With handles shown, a drag brings the
// bubble to the selection, a scroll hides only the bubble, and a tap ends the selection.
void UiRichEdit::ReleaseWithSelection(bool bPlain, bool bWasMagnifying, int nLineBefore, int nColBefore)
{
    if (m_bHandlesShown) {
        bool bDragged = (m_pHandleStart != nullptr && m_pHandleStart->IsDragging()) ||
                        (m_pHandleEnd != nullptr && m_pHandleEnd->IsDragging());
        if (bDragged || (m_bMoved && !m_bScrolling)) {
            // Undoes the FALSE set when the handle was grabbed.
            SetScrollWithParent(TRUE);
            RichEditRange range;
            PlaceHandles(&range);
            PlaceBubbleAtSelection(range);
            ShowBubble();
        } else if (m_bMoved) {
            HideBubble();
        } else {
            HideHandles();
            HideBubble();
            Repaint();
        }
        return;
    }
    if (bWasMagnifying) {
        ShowActionBubble(TRUE);
    } else if (m_bBubbleShown || m_bMoved || HasComposition() || m_bReadOnly) {
        // Also reached by the tap that closed the bubble on its press, whose flag is still set;
        // HideBubble clears it now.
        HideBubble();
    } else if (bPlain && m_pDoc->GetCaretLine() == nLineBefore && m_pDoc->GetCaretCol() == nColBefore) {
        // The first tap on a new place only moves the caret; a tap that leaves the caret where it
        // was opens the bubble.
        ShowActionBubble(TRUE);
    }
}

void UiRichEdit::OnLongPress()
{
    // An element count of 1 or less means there is no text to move through.
    if (m_bMoved || m_pDoc->GetElementCount() <= 1 || HasComposition())
        return;
    POINT pt = GetPressPoint();
    // Uses the point of the press, as a long press comes without coordinates of its own.
    m_pDoc->SetCaretFromPoint(pt.x, pt.y);
    SetScrollWithParent(FALSE);
    if (m_bHandlesShown) {
        HideHandles();
        Repaint();
    }
    HideBubble();
    // From here OnMouseMove moves the caret instead of scrolling, until the release ends the
    // magnifier.
    m_bMagnifying = 1;
    if (m_pMagnifier == nullptr)
        m_pMagnifier = new CMagnifier(this, pt.x, pt.y);
}

// ---- the bubble at the caret

void UiRichEdit::ShowActionBubble(BOOL bShow)
{
    if (!bShow) {
        HideHandles();
        HideBubble();
        return;
    }
    bool bHasText = m_pDoc->GetElementCount() > 1;
    // Read-only and empty leaves no action to offer.
    if (m_bReadOnly && !bHasText)
        return;
    if (m_bReadOnly)
        SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL}, kBubbleTwoItemWidth);
    else if (bHasText)
        SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL, IDS_EDIT_PASTE}, EDIT_BUBBLE_WIDTH);
    else
        SetBubbleItems({IDS_EDIT_PASTE}, EDIT_BUBBLE_ONE_ITEM_WIDTH);
    PlaceBubbleAtCaret();
    ShowBubble();
}

void UiRichEdit::PlaceBubbleAtCaret()
{
    MoveBubbleToCaret();
    m_pBubble->Update();
}

void UiRichEdit::MoveBubbleToCaret()
{
    int cx = 0, cy = 0, ch = 0;
    m_pDoc->GetCaretRect(&cx, &cy, &ch);
    int nWidth = m_pBubble->GetWidth();
    int nHeight = m_pBubble->GetHeight();
    // Centred on the caret but kept inside the control: with a control of 480 and a bubble of 270,
    // a caret at 450 gives 315, clamped to 210. The inner max keeps the upper bound from falling
    // below 0 when the bubble is wider than the control, as std::clamp requires.
    int bx = std::clamp(cx - nWidth / 2, 0, std::max(m_nWidth - nWidth, 0));
    int nBottom = cy + m_nTopPos;
    // The caret's y is its bottom, so the caret's height comes off too: a bottom at 100, a caret
    // of 20 and a bubble of 50 give 30.
    int by = nBottom - nHeight - ch;
    int nLeft = 0, nTop = 0;
    MapToWindow(this, &nLeft, &nTop, TRUE);
    m_pBubble->SetBelow(FALSE);
    // Under the caret on the last row the bubble hides none of the text, neither the control's nor what
    // the window shows above it; it goes there when nothing (the input panel, a picker window) covers
    // that place. Otherwise above the caret wherever the window has room.
    RECT rcBelow{nLeft + bx, nTop + nBottom, nLeft + bx + nWidth, nTop + nBottom + nHeight};
    if (m_pDoc->GetCaretLine() + 1 >= m_pDoc->GetLineCount() && IsUncoveredInWindow(rcBelow)) {
        by = nBottom;
        m_pBubble->SetBelow(TRUE);
    } else if (nTop + by < 0) {
        by = nBottom + kBubbleBelowGap;
        m_pBubble->SetBelow(TRUE);
    }
    // The anchor is the caret's edge that faces the bubble: the bottom when the bubble is below,
    // the top when it is above.
    int ax = cx, ay = m_pBubble->IsBelow() ? nBottom : nBottom - ch;
    MapToWindow(this, &bx, &by, TRUE);
    MapToWindow(this, &ax, &ay, TRUE);
    m_pBubble->MoveTo(bx, by, ax, ay);
}

// Tells whether the box, in window coordinates, lies inside the client area with neither another
// window nor the input panel over its bottom corners.
bool UiRichEdit::IsUncoveredInWindow(const RECT& rc)
{
    HWND hWnd = GetHostWnd();
    RECT rcClient;
    if (hWnd == nullptr || !::GetClientRect(hWnd, &rcClient) || rc.top < 0 || rc.bottom > rcClient.bottom)
        return false;
    // The right and bottom edges of a RECT lie outside it, so one is taken off to test pixels that
    // belong to the box.
    POINT aCorners[] = {{rc.left, rc.bottom - 1}, {rc.right - 1, rc.bottom - 1}};
    for (POINT& pt : aCorners) {
        // Converts the corner in place, so the comparison with the panel's edge below is in screen
        // coordinates as well.
        ClientToScreen(hWnd, &pt);
        if (WindowFromPoint(pt) != hWnd)
            return false;
    }
    if (!IsSipVisible())
        return true;
    RECT rcAbovePanel;
    GetSipVisibleRect(&rcAbovePanel);
    return aCorners[0].y < rcAbovePanel.bottom;
}

void UiRichEdit::ShowBubble()
{
    m_pBubble->Show(GetManager());
    m_bBubbleShown = 1;
}

void UiRichEdit::HideBubble()
{
    if (m_pBubble->IsVisible())
        m_pBubble->Hide(GetManager());
    // Cleared even if the bubble was already off the screen, because a press hides it without
    // touching this flag.
    m_bBubbleShown = 0;
}

void UiRichEdit::HideHandles()
{
    // Only the flag changes. The handle objects keep their positions, but PlaceHandles gives no
    // range from now on.
    m_bHandlesShown = 0;
}
