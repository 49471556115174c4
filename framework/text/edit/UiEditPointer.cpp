// UiEdit: the finger. A tap places the caret, a second tap on it opens the action bubble, a long press
// drags the caret under the magnifier, and in selection mode the handles follow the finger.
#include "edit/UiEdit.h"

namespace {

constexpr int kCaretDragStep = 3;

} // namespace

int UiEdit::OnLButtonDown(UINT nKeys, int x, int y)
{
    // The bubble goes out of the way; whether it was up still decides what the release does.
    HideBubbleView();
    GrabHandle(x, y);
    m_ptLastPress = POINT{x, y};
    return UiWin::OnLButtonDown(nKeys, x, y);
}

int UiEdit::OnMouseMove(UINT nKeys, int x, int y)
{
    if (m_bPressed) {
        if (DragHandle(x, y))
            Repaint();
        else if (m_bCaretDragging)
            DragCaret(x, y);
    }
    return UiWin::OnMouseMove(nKeys, x, y);
}

void UiEdit::DragCaret(int x, int y)
{
    int nAvailable = AvailableWidth();
    int nText = GetTextWidth();
    if (nText > nAvailable && m_charBoxes.GetCount() != 0) {
        int nHalfFirst = (m_charBoxes[0].right - m_charBoxes[0].left) / 2;
        if (x < m_nMarginLeft + nHalfFirst)
            m_nScrollX = std::min(0, m_nScrollX + kCaretDragStep);
        else if (x > m_nWidth - nHalfFirst - m_nMarginRight)
            m_nScrollX = std::max(nAvailable - nText, m_nScrollX - kCaretDragStep);
    }
    x = std::max(m_nMarginLeft, std::min(x, m_nWidth - m_nMarginRight));
    m_nCaretIndex = CharIndexFromX(x);
    PlaceCaret();
    Repaint();
    m_ptLastPress = POINT{x, y};
    UpdateMagnifier(x, std::max(0, std::min(y, m_nHeight)));
}

void UiEdit::OnLongPress()
{
    if (m_bMoved || TextLength() == 0 || !HasFocus() || IsComposing())
        return;
    SetScrollWithParent(FALSE);
    m_nCaretIndex = CharIndexFromX(m_ptLastPress.x);
    m_nHeadLength = TextLength();
    PlaceCaret();
    m_bCaretDragging = 1;
    HideBubble();
    BeginMagnifier(m_ptLastPress.x, m_ptLastPress.y);
}

int UiEdit::OnLButtonUp(UINT nKeys, int x, int y)
{
    SetScrollWithParent(TRUE);
    int nCaretBefore = m_nCaretIndex;
    bool bMoved = m_bMoved != 0;
    if (!bMoved && !IsComposing()) {
        m_nCaretIndex = CharIndexFromX(x);
        PlaceCaret();
    }
    if (m_bSelectionAllowed && !IsPasswordMode())
        ReleaseWithSelection(bMoved, nCaretBefore);
    if (m_bCaretDragging) {
        m_bCaretDragging = 0;
        EndMagnifier();
        Repaint();
    }
    // A tap on the focused box brings back an input panel that was closed.
    if (HasFocus() && !bMoved && !m_bPressStoppedScroll)
        OnSetFocus(this);
    return UiWin::OnLButtonUp(nKeys, x, y);
}

void UiEdit::ReleaseWithSelection(bool bMoved, int nCaretBefore)
{
    if (m_bSelecting && HasHandles()) {
        if (ReleaseHandle() || (bMoved && !m_bScrolling)) {
            ShowSelectionBubble();
        } else if (bMoved) {
            HideBubble();
        } else {
            EndSelection();
            HideBubble();
            Repaint();
        }
        return;
    }
    if (m_bCaretDragging) {
        OpenBubbleAtCaret();
        return;
    }
    if (m_bBubbleShown || bMoved || IsComposing() || !HasFocus()) {
        HideBubble();
        return;
    }
    if (m_nCaretIndex == nCaretBefore)
        OpenBubbleAtCaret();
}
