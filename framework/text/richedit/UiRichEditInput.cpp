// UiRichEdit: typing, the input method, the selection with its handles and bubble, and the clipboard.
#include "richedit/UiRichEdit.h"

#include <imm.h>

#include <algorithm>
#include <climits>

#include "JxSettings.h"
#include "edit/EditActions.h"
#include "edit/EditClipboard.h"
#include "input/InputPanel.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextElement.h"
#include "rich/RichTextLine.h"
#include "touch/SelectionHandle.h"
#include "window/JxMessages.h"
#include "window/WinManager.h"

namespace {

// Takes what the user types, composes or pastes into the rich text document and keeps the caret,
// the selection and the view in step with it. Typed, composed and pasted text goes in at the
// document's caret, and Room() gives the length limit. The selection is not stored as a range: the
// two handles hold its boundaries as points, and PlaceHandles turns them back into an inclusive
// range whenever Cut, Copy, Paste or a backspace needs one. That works only while m_bHandlesShown
// is set, so the range must be read before the handles are hidden.
constexpr WCHAR kBackspace = 8;
constexpr int kBubbleBelowGap = 25;
// Anchor x for a selection spanning several rows, where no single middle between start and end
// exists.
constexpr int kBubbleMiddleX = 240;

bool IsControlHeld()
{
    // The high bit of GetKeyState tells that the key is down; the low bit is only its toggle
    // state.
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

// ---- the length limit, one rule for every way in: the characters of the text as sent, a break
// counting one

int UiRichEdit::TextCount()
{
    // One is taken off the document's length, so a length of 1 counts as no text; the clamp keeps
    // a length of 0 from giving -1.
    return std::max(m_pDoc->GetTextLength() - 1, 0);
}

// A limit of zero or less means no limit. Text already longer than the limit gives 0, not a
// negative room: with a limit of 10, a count of 7 leaves 3 and a count of 12 leaves 0.
int UiRichEdit::Room()
{
    if (m_nMaxLength <= 0)
        return INT_MAX;
    return std::max(m_nMaxLength - TextCount(), 0);
}

// ---- typing

void UiRichEdit::OnChar(WCHAR ch, LPARAM lParam)
{
    OnCharResult(ch, lParam);
}

// Returns 0 when the key was handled and 1 when it was refused.
int UiRichEdit::OnCharResult(WCHAR ch, LPARAM lParam)
{
    if (IsControlHeld() || m_bReadOnly)
        return 1;
    // A backspace passes even when the text is full, since it only makes room. With handles shown
    // the check waits until they have been taken down, further below.
    if (ch != kBackspace && !m_bHandlesShown && Room() <= 0)
        return 1;
    HideBubble();
    if (m_bHandlesShown) {
        RichEditRange range;
        // Must come before HideHandles, because PlaceHandles returns FALSE once the shown flag is
        // cleared.
        bool bHave = PlaceHandles(&range) != FALSE;
        HideHandles();
        if (ch == kBackspace) {
            // Only the selection goes.
            if (bHave)
                DeleteRange(range.nLine1, range.nCol1, RangeCount(range));
            Repaint();
            return 0;
        }
        // Any other key only closes the selection: its text stays and the character goes in at the
        // caret. This is the room check that was put off above.
        if (Room() <= 0) {
            Repaint();
            return 1;
        }
    }
    // Taken before the change; the row is needed again below to tell whether the caret went up or
    // down.
    int nRowBefore = m_pDoc->GetCaretLine();
    int nColBefore = m_pDoc->GetCaretCol();
    m_pDoc->OnChar(ch, static_cast<int>(lParam), FALSE);
    // The caret moves with every change (a backspace that only selects a picture leaves it): no
    // count of the whole text per key.
    if (m_pDoc->GetCaretLine() != nRowBefore || m_pDoc->GetCaretCol() != nColBefore)
        PostNotify(ch == kBackspace ? JX_MN_EDIT_DELETE : JX_MN_EDIT_INSERT, 1);
    KeepCaretVisibleAfterChar(ch, nRowBefore);
    Repaint();
    return 0;
}

// Brings the caret's row into view after a key. A control that scrolls itself moves its own
// content; otherwise the host is asked to scroll the container around it. The row before the key
// decides the direction in the second case.
void UiRichEdit::KeepCaretVisibleAfterChar(WCHAR ch, int nRowBefore)
{
    int nLine = m_pDoc->GetCaretLine();
    if (ScrollsItself()) {
        if (nLine == 0) {
            if (m_nTopPos != 0)
                SetTopPos(0);
        } else {
            // The row spans nAbove to nThrough in the content; adding the top margin and
            // m_nTopPos, which goes negative as the text scrolls up, gives its place in the
            // control.
            int nAbove = GetLinesHeight(0, nLine);
            int nRow = GetLinesHeight(nLine, 1);
            int nThrough = nAbove + nRow;
            // A row cut off at the top is brought one row height below the edge, so the line
            // before it shows too. With nAbove 60, nRow 20, no margin and m_nTopPos -100, the row
            // stands at -40 and the distance is 60, which takes it to 20.
            if (nAbove + m_nMarginTop + m_nTopPos < 0)
                ScrollBy(nRow - m_nTopPos - nAbove - m_nMarginTop);
            else if (m_nHeight < nThrough + m_nMarginTop + m_nMarginBottom + m_nTopPos)
                ScrollBy(m_nHeight - m_nTopPos - nThrough - m_nMarginTop - m_nMarginBottom);
        }
        UpdateCaret();
        return;
    }
    UiWin* pContainer = FindScrollContainer();
    if (m_nHeight < ExtentWithMargins())
        SendHeight();
    if (pContainer == nullptr)
        return;
    // A deletion can shorten the content, so the height is sent again before the container is
    // measured. If the content now ends above the container's bottom, the host is asked to close
    // the gap: height 400, scroll position -150 and content 500 fill 350, leaving 50.
    if (ch == kBackspace) {
        SendHeight();
        int nFill = pContainer->GetContentHeight() + pContainer->GetScrollPosY();
        if (nFill < pContainer->GetHeight())
            SendToHost(JX_WM_RICHEDIT_SCROLL_UP,
                       static_cast<WPARAM>(pContainer->GetHeight() - pContainer->GetScrollPosY() -
                                           pContainer->GetContentHeight()),
                       static_cast<LPARAM>(m_nId));
    }
    // The caret's y is its bottom edge, hence wy - h for its top below. Caret and container origin
    // are both mapped to window coordinates so that they can be compared.
    int x = 0, y = 0, h = 0;
    m_pDoc->GetCaretRect(&x, &y, &h);
    int wx = x, wy = y + m_nTopPos;
    MapToWindow(this, &wx, &wy, TRUE);
    int cx = 0, cy = 0;
    MapToWindow(pContainer, &cx, &cy, TRUE);
    // The host is asked only when the caret changed rows in that direction and left the container.
    // With cy 50, a height of 400 and wy 470 the request is for 20.
    if (nLine > nRowBefore && wy > cy + pContainer->GetHeight()) {
        SendToHost(JX_WM_RICHEDIT_SCROLL_DOWN, static_cast<WPARAM>(wy - cy - pContainer->GetHeight()),
                   static_cast<LPARAM>(m_nId));
        m_bCaretShown = 1;
    } else if (nLine < nRowBefore && wy - h < cy) {
        SendToHost(JX_WM_RICHEDIT_SCROLL_UP, static_cast<WPARAM>(cy + h - wy), static_cast<LPARAM>(m_nId));
        m_bCaretShown = 1;
    }
}

// ---- the input method

BOOL UiRichEdit::HasComposition()
{
    HWND hWnd = GetHostWnd();
    HIMC hIMC = hWnd != nullptr ? ImmGetContext(hWnd) : nullptr;
    if (hIMC == nullptr)
        return FALSE;
    // With no buffer the call returns the string's size in bytes; an error code is negative and so
    // counts as no composition.
    BOOL bHas = ImmGetCompositionStringW(hIMC, GCS_COMPSTR, nullptr, 0) > 0;
    ImmReleaseContext(hWnd, hIMC);
    return bHas;
}

// Handles one composition message. lParam tells which strings it carries, and one message may
// carry both the text being composed and the final text, so the two parts are tested separately.
void UiRichEdit::OnImeComposition(LPARAM lParam)
{
    if (m_bReadOnly)
        return;
    HideHandles();
    HideBubble();
    HWND hWnd = GetHostWnd();
    HIMC hIMC = hWnd != nullptr ? ImmGetContext(hWnd) : nullptr;
    if (hIMC == nullptr)
        return;
    // Runs before either string goes in, so Room() below is measured after the removal. The count
    // is reported if the composition turns out to be empty.
    int nRemoved = DeleteBackUnit();
    if (lParam & (GCS_COMPSTR | GCS_COMPATTR)) {
        std::u16string comp = ReadImeString(hIMC, GCS_COMPSTR);
        if (comp.empty()) {
            PostNotify(JX_MN_EDIT_IME_CLEAR, nRemoved);
        } else {
            for (WCHAR ch : comp)
                m_pDoc->OnChar(ch, 0, TRUE);
            int n = static_cast<int>(comp.size());
            PostNotify(n == 1 ? JX_MN_EDIT_IME_CHAR : JX_MN_EDIT_IME_COMPOSE, n);
        }
        EnsureCaretVisible();
    }
    if (lParam & GCS_RESULTSTR) {
        std::u16string result = ReadImeString(hIMC, GCS_RESULTSTR);
        int nRoom = Room();
        if (!result.empty() && nRoom > 0) {
            // The final string is cut to the room left: with 3 left, a result of 5 puts in its
            // first 3.
            if (static_cast<int>(result.size()) > nRoom)
                result.resize(static_cast<size_t>(nRoom));
            ReplaceText(result.c_str(), m_pDoc->GetCaretLine(), m_pDoc->GetCaretCol());
            m_pDoc->SetModified(TRUE);
        } else {
            EnsureCaretVisible();
        }
    }
    // Pairs with ImmGetContext; the early returns above come before a context is held.
    ImmReleaseContext(hWnd, hIMC);
}

// ---- selection

int UiRichEdit::CaretOffset()
{
    // Number of elements between the start of the document and the caret, as SelectRange takes it
    // for its count.
    return m_pDoc->GetElementOffset(0, 0, static_cast<UINT>(m_pDoc->GetCaretLine()),
                                    static_cast<UINT>(m_pDoc->GetCaretCol()));
}

// The range's end is inclusive, hence the one added: a range that starts and ends on the same
// element counts 1.
int UiRichEdit::RangeCount(const RichEditRange& range)
{
    return m_pDoc->GetElementOffset(static_cast<UINT>(range.nLine1), static_cast<UINT>(range.nCol1),
                                    static_cast<UINT>(range.nLine2), static_cast<UINT>(range.nCol2)) +
           1;
}

int UiRichEdit::LastElementCol(int nLine)
{
    CRichTextLine* pRow = m_pDoc->GetLine(static_cast<UINT>(nLine));
    // A missing or empty row gives 0, so the result can be used as a column without a check for
    // -1.
    return pRow != nullptr ? std::max(static_cast<int>(pRow->GetElementCount()) - 1, 0) : 0;
}

// Puts the handles around nCount elements from the given position; a negative argument changes
// nothing. It does not make them visible: the caller sets m_bHandlesShown.
void UiRichEdit::SelectRange(int nLine, int nCol, int nCount)
{
    if (nLine < 0 || nCol < 0 || nCount < 0)
        return;
    int nEndLine = nLine, nEndCol = nCol;
    // The end is found by an offset from the start of the line: column 3 with a count of 5 looks
    // up offset 8. It is the boundary after the last selected element, not that element itself.
    m_pDoc->PositionFromOffset(
        static_cast<UINT>(nLine), 0,
        static_cast<UINT>(m_pDoc->GetElementOffset(static_cast<UINT>(nLine), 0, static_cast<UINT>(nLine),
                                                   static_cast<UINT>(nCol)) +
                          nCount),
        &nEndLine, &nEndCol);
    int sx = 0, sy = 0, ex = 0, ey = 0;
    m_pDoc->GetPositionXY(static_cast<UINT>(nLine), static_cast<UINT>(nCol), &sx, &sy);
    m_pDoc->GetPositionXY(static_cast<UINT>(nEndLine), static_cast<UINT>(nEndCol), &ex, &ey);
    MakeSelectionHandles(&m_pHandleStart, &m_pHandleEnd);
    int nScroll = m_pDoc->GetScrollTop();
    // Only the drawn box is clamped to the control. The boundary x and line y keep the exact
    // content coordinates, and PlaceHandles reads those, so clamping does not change what is
    // selected.
    m_pHandleStart->SetOrigin(std::max(0, sx - SELECTION_HANDLE_ANCHOR_DX), sy + nScroll);
    m_pHandleStart->SetBoundaryX(sx);
    m_pHandleStart->SetLineY(sy);
    m_pHandleEnd->SetOrigin(std::min(ex - SELECTION_HANDLE_ANCHOR_DX, m_nWidth - SELECTION_HANDLE_WIDTH),
                            ey + nScroll);
    m_pHandleEnd->SetBoundaryX(ex);
    m_pHandleEnd->SetLineY(ey);
}

// The position before which a text point (content coordinates, on its row's bottom line) stands. The
// document's hit test gives the last element for a point at a row's end; the boundary lies after it.
void UiRichEdit::BoundaryAt(int x, int y, int* pnLine, int* pnCol)
{
    // The point lies on the row's bottom line, so one pixel is taken off to hit this row and not
    // the next. The scroll position turns the content y into the y the hit test expects.
    m_pDoc->PositionFromPoint(x, y - 1 + m_pDoc->GetScrollTop(), pnLine, pnCol);
    CRichTextLine* pRow = m_pDoc->GetLine(static_cast<UINT>(*pnLine));
    if (pRow == nullptr || *pnCol >= static_cast<int>(pRow->GetElementCount()))
        return;
    CRichTextElement* pElement = pRow->GetElement(static_cast<UINT>(*pnCol));
    // A return is not stepped over, so a boundary at the end of a paragraph's row stays before its
    // return.
    if (pElement == nullptr || pElement->IsReturn())
        return;
    int nAfter = 0;
    m_pDoc->GetPositionXY(static_cast<UINT>(*pnLine), static_cast<UINT>(*pnCol + 1), &nAfter, nullptr);
    // If the hit element 4 reaches from 50 to 60, an x of 60 gives position 5 and an x of 55 stays
    // at 4.
    if (nAfter <= x)
        ++*pnCol;
}

// Moves nothing: it reads the selected range back from the handles. FALSE means there is no usable
// selection, and then the range must not be used, as it may be partly filled.
BOOL UiRichEdit::PlaceHandles(RichEditRange* pRange)
{
    if (!m_bHandlesShown || m_pHandleStart == nullptr || m_pHandleEnd == nullptr)
        return FALSE;
    BoundaryAt(m_pHandleStart->GetBoundaryX(), m_pHandleStart->GetLineY(), &pRange->nLine1, &pRange->nCol1);
    BoundaryAt(m_pHandleEnd->GetBoundaryX(), m_pHandleEnd->GetLineY(), &pRange->nLine2, &pRange->nCol2);
    // The end handle marks the boundary after the last element, while the range names that element
    // itself, so the end steps back one. This fails when nothing lies before it.
    if (!m_pDoc->PrevPosition(&pRange->nLine2, &pRange->nCol2))
        return FALSE;
    // With both handles on one boundary the end has stepped back to before the start; the negative
    // offset makes an empty selection FALSE.
    return m_pDoc->GetElementOffset(static_cast<UINT>(pRange->nLine1), static_cast<UINT>(pRange->nCol1),
                                    static_cast<UINT>(pRange->nLine2), static_cast<UINT>(pRange->nCol2)) >= 0;
}

// Places the bubble above the selection, else below it, else over the middle of its visible part.
// The bubble's size is read here, so its items must be set first.
void UiRichEdit::PlaceBubbleAtSelection(const RichEditRange& range)
{
    RECT rcWork, rcSip;
    GetWorkArea(&rcWork);
    GetSipVisibleRect(&rcSip);
    // Height from the top of the work area down to the input panel.
    int nVisible = rcSip.bottom - rcWork.top;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    m_pDoc->GetPositionXY(static_cast<UINT>(range.nLine1), static_cast<UINT>(range.nCol1), &sx, &sy);
    // The column after the last element gives the selection's right edge.
    m_pDoc->GetPositionXY(static_cast<UINT>(range.nLine2), static_cast<UINT>(range.nCol2 + 1), &ex, &ey);
    int nScroll = m_pDoc->GetScrollTop();
    // From content coordinates to the parent's, in which the three cases below are tested.
    sx += m_nX;
    ex += m_nX;
    sy += m_nY + nScroll;
    ey += m_nY + nScroll;
    int nWidth = m_pBubble->GetWidth();
    int nHeight = m_pBubble->GetHeight();
    // On one row the anchor is the middle: sx 100 and ex 180 give 140, and a bubble 120 wide
    // starts at 80.
    int ax = range.nLine1 == range.nLine2 ? (sx + ex) / 2 : kBubbleMiddleX;
    int bx = std::max(ax - nWidth / 2, 0);
    int nRow = GetLinesHeight(range.nLine1, 1);
    int ay = 0, by = 0;
    m_pBubble->SetBelow(FALSE);
    // sy is the bottom of the first row, so its height is taken off to reach the top of the
    // selected text.
    if (sy - nRow - EDIT_BUBBLE_CLEARANCE >= 0) {
        ay = sy - nRow;
        by = ay - nHeight;
    } else if (nVisible >= ey + EDIT_BUBBLE_CLEARANCE) {
        // Below the selection the anchor and the bubble's top are the same height.
        ay = by = ey + kBubbleBelowGap;
        m_pBubble->SetBelow(TRUE);
    } else {
        UiWin* pParent = GetParent();
        if (ScrollsItself() || pParent == nullptr)
            ay = m_nY + m_nHeight / 2;
        else
            ay = (std::max(sy, 0) + std::min(ey, pParent->GetHeight())) / 2;
        by = ay - nHeight;
    }
    // Both points were worked out in the parent's coordinates; this takes them on to the window's.
    if (UiWin* pParent = GetParent()) {
        MapToWindow(pParent, &bx, &by, TRUE);
        MapToWindow(pParent, &ax, &ay, TRUE);
    }
    m_pBubble->Place(bx, by, ax, ay);
}

// Deletes up to nCount elements, lays the paragraph out again, puts the caret right and notifies.
// Returns how many were deleted, 0 when the start is not an element or nothing may go.
int UiRichEdit::DeleteRange(int nLine, int nCol, int nCount)
{
    CRichTextLine* pRow = nLine >= 0 ? m_pDoc->GetLine(static_cast<UINT>(nLine)) : nullptr;
    if (pRow == nullptr || nCol < 0 || nCol >= static_cast<int>(pRow->GetElementCount()) || nCount <= 0)
        return 0;
    int nLast = m_pDoc->GetLineCount() - 1;
    int nUpToCR =
        m_pDoc->GetElementOffset(static_cast<UINT>(nLine), static_cast<UINT>(nCol), static_cast<UINT>(nLast),
                                 static_cast<UINT>(LastElementCol(nLast)));
    // The offset to the document's last element is the number of elements before it, so that
    // element is never deleted. With 10 elements and a start at the seventh, 3 can go, and a count
    // of 5 becomes 3.
    nCount = std::min(nCount, std::max(nUpToCR, 0));
    if (nCount <= 0)
        return 0;
    int p = 0, pc = 0;
    // p becomes the first row of the paragraph: the row of the element after the position found,
    // or 0 if there is none. The deletion starts in this paragraph, so p still names its first row
    // afterwards.
    if (m_pDoc->FindParagraphStart(static_cast<UINT>(nLine), &p, &pc)) {
        int nl = 0, nc = 0;
        if (m_pDoc->NextElement(p, pc, &nl, &nc))
            p = nl;
        else
            p = 0;
    } else {
        p = 0;
    }
    // k and e are the offsets of the deletion and of the caret from p. They have to be taken
    // before the deletion, while rows and columns still match the old layout.
    int k =
        m_pDoc->GetElementOffset(static_cast<UINT>(p), 0, static_cast<UINT>(nLine), static_cast<UINT>(nCol));
    int e = m_pDoc->GetElementOffset(static_cast<UINT>(p), 0, static_cast<UINT>(m_pDoc->GetCaretLine()),
                                     static_cast<UINT>(m_pDoc->GetCaretCol()));
    // The part of the deletion that lies after the caret. With k 4 and nCount 3, a caret at 10
    // gives 0 and one at 5 gives 2.
    int g = std::max(0, k + nCount - e);
    m_pDoc->DeleteElements(static_cast<UINT>(nLine), static_cast<UINT>(nCol), static_cast<UINT>(nCount));
    // nEnd starts at p, so one row is laid out if no paragraph end is found.
    int nEnd = p, nParaCount = 0;
    m_pDoc->FindParagraphEnd(static_cast<UINT>(p), &nEnd, &nParaCount);
    int a = 0;
    m_pDoc->Relayout(static_cast<UINT>(p), static_cast<UINT>(std::max(nEnd - p + 1, 1)), &a);
    int nl = p, nc = 0;
    // A caret after the deletion moves back by nCount, any other lands on its start. With a at 0,
    // the caret at 10 goes to 10 + 0 - 3 = 7 and the one at 5 to 5 + 2 - 3 = 4. The position is
    // looked up only now because Relayout may have moved the row breaks.
    m_pDoc->PositionFromOffset(static_cast<UINT>(p), 0, static_cast<UINT>(std::max(e + g + a - nCount, k)),
                               &nl, &nc);
    m_pDoc->SetCaretLine(nl);
    m_pDoc->SetCaretCol(nc);
    m_pDoc->SetModified(TRUE);
    SendNotify(JX_MN_EDIT_DELETE, nCount);
    if (m_nHeight > 0)
        SendHeight();
    return nCount;
}

// ---- the clipboard

BOOL UiRichEdit::WriteClipboard(const RichEditRange& range)
{
    CWideString strText;
    m_pDoc->GetText(static_cast<UINT>(range.nLine1), static_cast<UINT>(range.nCol1),
                    static_cast<UINT>(range.nLine2), static_cast<UINT>(range.nCol2), &strText);
    // Empty text is reported as a failure and the clipboard is not written, so Cut deletes nothing
    // then.
    if (strText.IsEmpty())
        return FALSE;
    return WriteClipboardUnicode(GetHostWnd(), strText);
}

void UiRichEdit::Copy()
{
    RichEditRange range;
    if (PlaceHandles(&range))
        WriteClipboard(range);
    // The selection closes even if nothing could be copied.
    HideHandles();
}

void UiRichEdit::Cut()
{
    RichEditRange range;
    if (m_bReadOnly || !PlaceHandles(&range))
        return;
    // The text goes only once the clipboard holds it: a failed cut loses nothing.
    if (WriteClipboard(range))
        DeleteRange(range.nLine1, range.nCol1, RangeCount(range));
    HideHandles();
}

// Puts the clipboard text in at the caret, cut to the room left. It does not look at the
// selection; OnBubbleItem removes that beforehand.
void UiRichEdit::Paste()
{
    if (m_bReadOnly)
        return;
    std::u16string text;
    if (!ReadClipboardUnicode(GetHostWnd(), &text) || text.empty())
        return;
    int nRoom = Room();
    if (nRoom <= 0)
        return;
    if (static_cast<int>(text.size()) > nRoom)
        text.resize(static_cast<size_t>(nRoom));
    ReplaceText(text.c_str(), m_pDoc->GetCaretLine(), m_pDoc->GetCaretCol());
    m_pDoc->SetModified(TRUE);
}

// ---- the bubble's items

void UiRichEdit::SetBubbleItems(std::initializer_list<UINT> actions, int nWidth)
{
    // Fills m_nBubbleActions, which OnBubbleItem uses to turn an item's index into its action.
    SetEditBubbleActions(m_pBubble, m_nBubbleActions, actions);
    m_pBubble->SetPos(0, 0, nWidth, m_pBubble->GetHeight(), SETPOS_KEEP_POSITION);
}

void UiRichEdit::OnBubbleItem(int nItem)
{
    if (nItem < 0 || nItem >= EDIT_BUBBLE_ITEMS)
        return;
    // The old box is kept so that the area the bubble leaves is redrawn along with the new one.
    RECT rcOld = m_pBubble->GetRect();
    // Read before UpdateBubbleItems below fills the table anew.
    UINT nAction = m_nBubbleActions[nItem];
    bool bHadSelection = m_bHandlesShown != 0;
    switch (nAction) {
    case IDS_EDIT_SELECT:
        // Selects from the start of the document up to the caret.
        SelectRange(0, 0, CaretOffset());
        m_bHandlesShown = m_bSelectionAllowed;
        break;
    case IDS_EDIT_SELECT_ALL:
        // One less than the element count leaves the document's closing element out of the
        // selection.
        SelectRange(0, 0, m_pDoc->GetElementCount() - 1);
        m_bHandlesShown = m_bSelectionAllowed;
        break;
    case IDS_EDIT_CUT:
        Cut();
        HideBubble();
        break;
    case IDS_EDIT_COPY:
        Copy();
        HideBubble();
        break;
    case IDS_EDIT_PASTE: {
        // A paste over a selection replaces it; the selection goes only when there is text to put in.
        std::u16string text;
        RichEditRange range;
        if (bHadSelection && PlaceHandles(&range) && ReadClipboardUnicode(GetHostWnd(), &text) &&
            !text.empty()) {
            // Deleting first lets Paste measure the room without the old text: with a limit of 10,
            // 10 characters and 4 of them selected, 4 can go in. The caret is set to the start of
            // the gap because Paste inserts there.
            DeleteRange(range.nLine1, range.nCol1, RangeCount(range));
            SetCaretPosClamped(range.nLine1, range.nCol1);
        }
        Paste();
        HideBubble();
        HideHandles();
        break;
    }
    default:
        break;
    }
    UpdateBubbleItems();
    // Comes after the items are set, since their number decides the width used for centring. An
    // empty selection gives no range, and the bubble is not placed.
    if (m_bHandlesShown && (nAction == IDS_EDIT_SELECT || nAction == IDS_EDIT_SELECT_ALL)) {
        RichEditRange range;
        if (PlaceHandles(&range)) {
            PlaceBubbleAtSelection(range);
            ShowBubble();
        }
    }
    RECT rcNew = m_pBubble->GetRect();
    RECT rcBoth;
    UnionRect(&rcBoth, &rcOld, &rcNew);
    Invalidate(&rcBoth);
    Repaint();
}

// Chooses the items by whether a selection is shown and whether the text may be changed; read-only
// text gets neither Cut nor Paste. Two of the three items take two thirds of the full width.
void UiRichEdit::UpdateBubbleItems()
{
    if (!m_bHandlesShown) {
        if (m_bReadOnly)
            SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL}, EDIT_BUBBLE_WIDTH * 2 / 3);
        else
            SetBubbleItems({IDS_EDIT_SELECT, IDS_EDIT_SELECT_ALL, IDS_EDIT_PASTE}, EDIT_BUBBLE_WIDTH);
    } else if (m_bReadOnly) {
        SetBubbleItems({IDS_EDIT_COPY}, EDIT_BUBBLE_ONE_ITEM_WIDTH);
    } else {
        SetBubbleItems({IDS_EDIT_CUT, IDS_EDIT_COPY, IDS_EDIT_PASTE}, EDIT_BUBBLE_WIDTH);
    }
}
