// One row of a list: its text and one user value (derived lists keep a pointer to their row record
// there, so the value is pointer-sized).
#pragma once

#include <windows.h>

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
