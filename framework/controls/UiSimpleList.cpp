/*
 * Lays out, paints and hit-tests rows from the control's own top, with no offset, since the
 * container moves the whole control. The control should be as high as its rows together: removing
 * rows calls UpdateHeight, but AddItem and InsertItem do not, so the caller runs it once after
 * adding. Painting uses GetItemHeight only in variable-height mode, while the geometry methods
 * always use it, so a list that overrides it must also call SetVariableHeight.
 */
#include "controls/UiSimpleList.h"

#include "draw/FontCache.h"
#include "draw/Theme.h"
#include "controls/UiList.h"

namespace {

const UINT kListFormat = 0x8024; // DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS

} // namespace

UiSimpleList::UiSimpleList() : m_bVariableHeight(0), m_nSel(-1), m_nItemHeight(70), m_bGridLines(1)
{
    m_crText = GetThemeColor(SYSCLR_LIST_TITLE);
    m_nTextFormat = kListFormat;
    m_nFontSize = 27;
    m_nFontWeight = 500;
}

// Does not go through RemoveAllItems, which would also resize a control that is being destroyed.
// Virtual calls resolve to this class here, so a derived list must free its row data in its own
// destructor.
UiSimpleList::~UiSimpleList()
{
    for (int i = 0; i < static_cast<int>(m_vecItems.size()); ++i)
        OnDeleteItem(i);
}

// An index outside the present rows appends, so -1 means at the end and 0 works on an empty list.
void UiSimpleList::InsertItem(const UiListItem& item, int nIndex)
{
    if (nIndex >= 0 && nIndex < static_cast<int>(m_vecItems.size()))
        m_vecItems.insert(m_vecItems.begin() + nIndex, item);
    else
        m_vecItems.push_back(item);
}

UiListItem* UiSimpleList::GetItem(int nRow)
{
    return ListItemAt(m_vecItems, nRow);
}

void UiSimpleList::SetSel(int nRow)
{
    if (nRow >= -1 && nRow < GetItemCount())
        m_nSel = nRow;
}

void UiSimpleList::RemoveItem(int nRow)
{
    if (GetItem(nRow) == nullptr)
        return;
    OnDeleteItem(nRow);
    m_vecItems.erase(m_vecItems.begin() + nRow);
    // Must follow the erase, because it adds up the rows that are left.
    UpdateHeight();
}

void UiSimpleList::RemoveAllItems()
{
    for (int i = 0; i < static_cast<int>(m_vecItems.size()); ++i)
        OnDeleteItem(i);
    m_vecItems.clear();
    UpdateHeight();
}

void UiSimpleList::InvalidateItem(int nRow)
{
    RECT rcClient = GetClientRect();
    RECT rcRow;
    GetItemRect(nRow, &rcClient, &rcRow);
    InvalidateListRow(this, rcRow);
}

void UiSimpleList::UpdateHeight()
{
    int nHeight = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        nHeight += GetItemHeight(i);
    SetPos(m_nX, m_nY, m_nWidth, nHeight, SETPOS_KEEP_POSITION);
}

// For rows of 70, 40 and 70, row 2 runs from 110 to 180 below the client's top. nRow is not
// checked; a negative one gets the top of row 0, where UiList would step upward.
BOOL UiSimpleList::GetItemRect(int nRow, const RECT* prcClient, RECT* prcOut)
{
    if (prcOut == nullptr)
        return FALSE;
    *prcOut = *prcClient;
    prcOut->right = prcOut->left + m_nWidth;
    int nTop = prcClient->top;
    for (int i = 0; i < nRow; ++i)
        nTop += GetItemHeight(i);
    prcOut->top = nTop;
    prcOut->bottom = nTop + GetItemHeight(nRow);
    return TRUE;
}

int UiSimpleList::ItemFromPoint(int x, int y)
{
    if (y < 0)
        return -1;
    int nBottom = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        nBottom += GetItemHeight(i);
        if (nBottom > y)
            return i;
    }
    return -1;
}

void UiSimpleList::Refresh()
{
    Invalidate(nullptr);
    Update();
}

// With uniform heights it returns row 0 and lets PaintListRows skip what lies above the clip. With
// variable heights it walks to the first row that ends below the clip's top: for rows of 70 and 40
// and a clip starting at 100, that is row 1 at 70. *py is written only when a row is found.
int UiSimpleList::GetFirstVisibleItem(int* py, const RECT* prcControl, const RECT* prcClip)
{
    if (prcControl->bottom <= prcClip->top || prcClip->bottom <= prcControl->top || GetItemCount() == 0)
        return -1;
    if (!m_bVariableHeight) {
        if (m_nItemHeight < 1)
            return -1;
        *py = prcControl->top;
        return 0;
    }
    int nTop = prcControl->top;
    for (int i = 0; i < GetItemCount(); ++i) {
        int nBottom = nTop + GetItemHeight(i);
        if (nBottom > prcClip->top) {
            *py = nTop;
            return i;
        }
        nTop = nBottom;
    }
    return -1;
}

void UiSimpleList::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    int y = prcWin->top;
    // -1 becomes row 0, with y still at the window's top.
    int nRow = std::max(GetFirstVisibleItem(&y, prcWin, prcClip), 0);
    PaintListRows(*this, hdc, prcWin, prcClip, nRow, y, [this](int nRow) { return RowHeight(nRow); });
}

void UiSimpleList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*)
{
    UiListItem* pItem = GetItem(nRow);
    if (pItem == nullptr)
        return;
    DrawListRowText(hdc, pItem->m_strText, prcRow, m_nTextFormat, nRow == m_nSel);
}

void UiSimpleList::DrawItemLines(HDC hdc, int nRow, const RECT* prcRow, BOOL bFiller)
{
    if (m_bGridLines)
        DrawListRowLines(hdc, prcRow, 0, bFiller);
}

int UiSimpleList::OnLButtonDown(UINT nKeys, int x, int y)
{
    UiWin::OnLButtonDown(nKeys, x, y);
    // The tracker is emptied first, so that the new press does not build on the gesture before it.
    m_tracker.Clear();
    m_tracker.Reset(x, y);
    m_tracker.SetLButtonDown(x, y);
    return 0;
}

int UiSimpleList::OnLButtonUp(UINT nKeys, int x, int y)
{
    m_tracker.SetLButtonUp(x, y);
    // Cleared before the base class is called, so UiWin handles the release with the control
    // already unpressed.
    m_bPressed = 0;
    UiWin::OnLButtonUp(nKeys, x, y);
    return 0;
}
