/*
 * Shows, hit-tests and scrolls a vertical run of rows. The scroll state is one number, m_nTopPos:
 * the y of row 0 relative to the control's top, negative once the content has moved up. Mouse and
 * timer events go to m_scroll, which is bound to this list at construction, and SetTopPos stores a
 * new offset and brings it to the screen by a blit or a full repaint. Painting derives the first
 * row from the offset and the uniform m_nItemHeight, then draws down to the clip's bottom.
 * Changing rows or the selection does not repaint; the caller follows with Refresh or
 * InvalidateItem.
 */
#include "controls/UiList.h"

#include "DebugZone.h"
#include "draw/FontCache.h"
#include "window/JxMessages.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "window/WinManager.h"

namespace {

const UINT kListFormat = 0x8024; // DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
const int kTextInset = 25;
const int kInvalidateAbove = 8;
const int kInvalidateBelow = 12;
// A dark line with a light line below it.
const UINT kRowSeparator = 525;

} // namespace

// The lower line lies on the row's last pixel line, the upper one nTopOffset from its top. UiList
// passes -2, so for a row from 100 to 170 the lines start at 98 and 169 and the upper one falls in
// the row above; a filler row gets the lower line only.
void DrawListRowLines(HDC hdc, const RECT* prcRow, int nTopOffset, BOOL bFiller)
{
    if (!bFiller)
        DrawSeparator(hdc, prcRow->left, prcRow->top + nTopOffset, prcRow->right, prcRow->top + nTopOffset,
                      kRowSeparator, TRUE);
    DrawSeparator(hdc, prcRow->left, prcRow->bottom - 1, prcRow->right, prcRow->bottom - 1, kRowSeparator,
                  TRUE);
}

void DrawListRowText(HDC hdc, const CWideString& strText, const RECT* prcRow, UINT nFormat, BOOL bSelected)
{
    // The selection background goes first, or it would cover the text.
    if (bSelected)
        DrawSelectionBackground(hdc, prcRow);
    RECT rcText{prcRow->left + kTextInset, prcRow->top, prcRow->right - kTextInset, prcRow->bottom};
    DrawTextString(hdc, strText.GetBuffer(), &rcText, nFormat);
}

UiList::UiList() : m_nSel(-1), m_nItemHeight(70), m_scroll(*this), m_bSeparators(1)
{
    m_crText = GetThemeColor(SYSCLR_LIST_TITLE);
    m_nTextFormat = kListFormat;
    m_nFontSize = 29;
}

UiList::~UiList()
{
    // The framework's own OnDeleteItem runs here: derived lists free their row data first.
    RemoveAllItems();
}

UiListItem* UiList::GetItem(int nRow)
{
    return ListItemAt(m_vecItems, nRow);
}

// -1 clears the selection; any other index outside the rows is ignored and the old selection
// stays.
void UiList::SetSel(int nRow)
{
    if (nRow >= -1 && nRow < GetItemCount())
        m_nSel = nRow;
}

void UiList::RemoveItem(int nRow)
{
    if (GetItem(nRow) == nullptr)
        return;
    // The hook runs before the erase, while nRow still finds the row and its m_dwData.
    OnDeleteItem(nRow);
    m_vecItems.erase(m_vecItems.begin() + nRow);
}

void UiList::RemoveAllItems()
{
    // Counts the stored rows, not GetItemCount, which a derived list may override. Nothing is
    // erased until the hook has run for each row, so the indexes stay valid throughout.
    for (int i = 0; i < static_cast<int>(m_vecItems.size()); ++i)
        OnDeleteItem(i);
    m_vecItems.clear();
}

// Takes the rectangle by value, so the caller's copy keeps its size. In a client area from 0 to
// 800, a row at 70 to 140 is invalidated from 62 to 152, while one at 850 to 920 ends up with its
// top below its bottom and is skipped.
void InvalidateListRow(UiWin* pList, RECT rcRow)
{
    RECT rcClient = pList->GetClientRect();
    rcRow.top = std::max(rcRow.top - kInvalidateAbove, rcClient.top);
    rcRow.bottom = std::min(rcRow.bottom + kInvalidateBelow, rcClient.bottom);
    if (rcRow.bottom > rcRow.top)
        pList->Invalidate(&rcRow);
}

void UiList::InvalidateItem(int nRow)
{
    RECT rcClient = GetClientRect();
    RECT rcRow;
    GetItemRect(nRow, &rcClient, &rcRow);
    InvalidateListRow(this, rcRow);
}

// Adds up the heights of the rows before nRow, so derived lists may vary them. With an offset of
// -100 and rows of 70, row 2 starts at 40. A negative row steps upward by the second loop: row -1
// starts at -170.
int UiList::GetItemTop(int nRow)
{
    int nTop = m_nTopPos;
    for (int i = 0; i < nRow; ++i)
        nTop += GetItemHeight(i);
    for (int i = 0; i > nRow; --i)
        nTop -= GetItemHeight(i);
    return nTop;
}

// The result is in the coordinates of prcClient. nRow is not checked against the row count; FALSE
// means only that prcOut was null.
BOOL UiList::GetItemRect(int nRow, const RECT* prcClient, RECT* prcOut)
{
    if (prcOut == nullptr)
        return FALSE;
    *prcOut = *prcClient;
    prcOut->right = prcOut->left + m_nWidth;
    prcOut->top = prcClient->top + GetItemTop(nRow);
    prcOut->bottom = prcOut->top + GetItemHeight(nRow);
    return TRUE;
}

// y is relative to the control, as m_nTopPos is, and x plays no part. A row owns its top edge but
// not its bottom: at offset 0 with rows of 70, y 69 is row 0 and y 70 is row 1. Points above the
// first or below the last row give -1.
int UiList::ItemFromPoint(int x, int y)
{
    if (y < m_nTopPos)
        return -1;
    int nBottom = m_nTopPos;
    for (int i = 0; i < GetItemCount(); ++i) {
        nBottom += GetItemHeight(i);
        if (nBottom > y)
            return i;
    }
    return -1;
}

void UiList::Refresh()
{
    Invalidate(nullptr);
    Update();
}

// Writes *py only when it returns a row, and OnPaint relies on that for its fallback. The clip is
// tested for overlap only; PaintListRows skips the rows above it.
int UiList::GetFirstVisibleItem(int* py, const RECT* prcControl, const RECT* prcClip)
{
    if (prcControl->bottom <= prcClip->top || prcClip->bottom <= prcControl->top)
        return -1;
    if (m_nTopPos >= m_nHeight || GetItemCount() == 0 || m_nItemHeight < 1)
        return -1;
    if (m_nTopPos < 0) {
        // The division drops the part of a row that is scrolled off: at offset -150 with rows of
        // 70 the first row is 2, starting 10 above the control's top.
        int nFirst = -m_nTopPos / m_nItemHeight;
        *py = m_nTopPos + prcControl->top + nFirst * m_nItemHeight;
        return nFirst;
    }
    *py = m_nTopPos + prcControl->top;
    return 0;
}

void UiList::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    // With no visible row found the rows still start where the content starts.
    int y = prcWin->top + m_nTopPos;
    int nRow = std::max(GetFirstVisibleItem(&y, prcWin, prcClip), 0);
    // The row height must be the m_nItemHeight that GetFirstVisibleItem divides by, or the first
    // row and its y would not match.
    PaintListRows(*this, hdc, prcWin, prcClip, nRow, y, [this](int) { return m_nItemHeight; });
}

void UiList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*)
{
    UiListItem* pItem = GetItem(nRow);
    // A derived GetItemCount may report more rows than are stored; those draw nothing here.
    if (pItem == nullptr)
        return;
    DrawListRowText(hdc, pItem->m_strText, prcRow, m_nTextFormat, nRow == m_nSel);
}

void UiList::DrawItemLines(HDC hdc, int nRow, const RECT* prcRow, BOOL bFiller)
{
    if (m_bSeparators)
        DrawListRowLines(hdc, prcRow, -2, bFiller);
}

void UiList::SetTopPos(int nTopPos)
{
    DWORD dwStart = GetTickCount();
    if (nTopPos == m_nTopPos)
        return;
    int nDelta = nTopPos - m_nTopPos;
    m_nTopPos = nTopPos;
    // A blit pays only while some old pixels stay in view: in a list 800 high a move of -70 keeps
    // 730 lines, a move of 800 keeps none.
    if (m_bFastScroll && -m_nHeight < nDelta && nDelta < m_nHeight) {
        BlitScrollBy(nDelta);
        JxTraceZone(ZONE_UILIST, u"UiList::SetTopPos (scroll optimized): Move(%d), TimeCost(%u)\n", nDelta,
                    GetTickCount() - dwStart);
        return;
    }
    Invalidate(nullptr);
    Update();
    JxTraceZone(ZONE_UILIST, u"UiList::SetTopPos: Move(%d), TimeCost(%u)\n", nDelta, GetTickCount() - dwStart);
}

int UiList::OnLButtonDown(UINT nKeys, int x, int y)
{
    m_scroll.Press(x, y);
    return UiWin::OnLButtonDown(nKeys, x, y);
}

int UiList::OnMouseMove(UINT nKeys, int x, int y)
{
    m_scroll.Drag(x, y);
    return UiWin::OnMouseMove(nKeys, x, y);
}

int UiList::OnLButtonUp(UINT nKeys, int x, int y)
{
    // The base class handles the release before m_scroll may start a fling; its result is dropped.
    UiWin::OnLButtonUp(nKeys, x, y);
    m_scroll.Release(x, y);
    return 0;
}

void UiList::StartScroll(double dSpeed)
{
    m_scroll.Start(dSpeed);
}

void UiList::OnTimer(UINT nId)
{
    m_scroll.OnTimer(nId);
}

void UiList::StopScroll()
{
    m_scroll.Stop();
}

void UiList::ScrollTo(int nWhere, int nPosition, BOOL bAnimate)
{
    int nTarget = ScrollTarget(nWhere, nPosition);
    int nFrom = m_nTopPos;
    // The flag is set for the length of the move only, so a return added before it is cleared
    // would leave it on.
    m_bScrolling = 1;
    MoveTopPosTo(nTarget, bAnimate);
    m_bScrolling = 0;
    // Only the position changed here: a caller that changed the content repaints it.
    if (m_nTopPos != nFrom)
        RepaintScrollBars();
}
