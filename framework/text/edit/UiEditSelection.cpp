// UiEdit: selection mode with its two handles, the action bubble and the magnifier. Until those aids
// are built, selection mode is never entered and the bubble never shows.
#include "edit/UiEdit.h"

BOOL UiEdit::HasHandles() const
{
    return FALSE;
}

BOOL UiEdit::GetSelectedRange(int* pnStart, int* pnEnd)
{
    return FALSE;
}

void UiEdit::PlaceHandles(int nStart, int nEnd) {}

void UiEdit::PlaceBubble(int x1, int x2) {}

void UiEdit::BeginSelection() {}

void UiEdit::EndSelection()
{
    m_bSelecting = 0;
}

void UiEdit::MoveBy(int dx, int dy)
{
    UiWin::MoveBy(dx, dy);
}

void UiEdit::OnParentScrollStop() {}

void UiEdit::GrabHandle(int x, int y) {}

BOOL UiEdit::DragHandle(int x, int y)
{
    return FALSE;
}

BOOL UiEdit::ReleaseHandle()
{
    return FALSE;
}

void UiEdit::PaintSelection(HDC hdc, const RECT* prcWin, RECT rcText, UINT nFormat) {}

void UiEdit::OpenBubbleAtCaret() {}

void UiEdit::ShowBubble() {}

void UiEdit::HideBubble()
{
    m_bBubbleShown = 0;
}

void UiEdit::HideBubbleView() {}

void UiEdit::BeginMagnifier(int x, int y) {}

void UiEdit::UpdateMagnifier(int x, int y) {}

void UiEdit::EndMagnifier() {}
