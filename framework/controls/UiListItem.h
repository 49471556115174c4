// One row of a list: its text and one user value (derived lists keep a pointer to their row record
// there, so the value is pointer-sized).
#pragma once

#include <windows.h>

#include "draw/FontCache.h"
#include "WideString.h"

struct UiListItem
{
    CWideString m_strText;
    DWORD_PTR m_dwData = 0;
};

#include <vector>

class UiWin;

// The row operations the two list controls share.
inline UiListItem* ListItemAt(std::vector<UiListItem>& vecItems, int nRow)
{
    if (nRow < 0 || nRow >= static_cast<int>(vecItems.size()))
        return nullptr;
    return &vecItems[static_cast<size_t>(nRow)];
}
// A row's rectangle grown to cover the separator lines of its neighbours, clipped to the list.
void InvalidateListRow(UiWin* pList, RECT rcRow);

// Paints the rows of a list from nRow at y down to the clip's bottom: the lines, then the row, each
// row nHeight(row) high, in the list's text colour and font.
template <class List, class RowHeight>
void PaintListRows(List& list, HDC hdc, const RECT* prcWin, const RECT* prcClip, int nRow, int y, RowHeight nHeight)
{
    COLORREF crOldText = ::SetTextColor(hdc, list.GetTextColor());
    int nOldMode = SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ hOldFont = SelectObject(hdc, GetFont(list.GetFontSize(), list.GetFontWeight(), FALSE, FALSE, 0, 0));
    for (; nRow < list.GetItemCount(); ++nRow) {
        int nRowHeight = nHeight(nRow);
        RECT rcRow{prcWin->left, y, prcWin->left + list.GetWidth(), y + nRowHeight};
        if (rcRow.top > prcClip->bottom)
            break;
        if (rcRow.bottom >= prcClip->top) {
            list.DrawItemLines(hdc, nRow, &rcRow, FALSE);
            list.DrawItem(hdc, nRow, &rcRow, prcWin, prcClip);
        }
        y += nRowHeight;
    }
    SelectObject(hdc, hOldFont);
    SetBkMode(hdc, nOldMode);
    ::SetTextColor(hdc, crOldText);
}
