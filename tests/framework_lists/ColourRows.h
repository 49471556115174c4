// Lists whose rows paint a colour of their index, so pictures of them are easy to compare.
#pragma once

#include "controls/UiList.h"
#include "controls/UiSimpleList.h"

// The colour is picked by nRow % 6, so row 6 looks like row 0 again. nRow must not be negative: -1
// % 6 is -1 in C++ and would read before the table.
inline COLORREF RowColour(int nRow)
{
    static const COLORREF kColours[] = {RGB(0xE8, 0x4A, 0x3C), RGB(0xF0, 0xA0, 0x30), RGB(0x3C, 0xB0, 0x5A),
                                        RGB(0x30, 0x80, 0xD0), RGB(0x90, 0x50, 0xC0), RGB(0x40, 0x40, 0x40)};
    return kColours[nRow % 6];
}

// Colours repeat every six rows, so the mark tells such rows apart: its left edge moves 7 px per
// row, which puts it at 10 for row 0 and at 52 for row 6. The modulo applies to nRow * 7, so row
// 30 gives 210 % 200 and starts at 20.
inline void PaintColourRow(HDC hdc, int nRow, const RECT* prcRow)
{
    HBRUSH hBrush = CreateSolidBrush(RowColour(nRow));
    FillRect(hdc, prcRow, hBrush);
    DeleteObject(hBrush);
    // A mark at a height that differs per row, so a shifted picture shows.
    RECT rcMark{prcRow->left + 10 + nRow * 7 % 200, prcRow->top + 10, prcRow->left + 40 + nRow * 7 % 200,
                prcRow->top + 20};
    // A stock brush belongs to the system, so unlike hBrush it is not deleted.
    FillRect(hdc, &rcMark, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

class CColourList : public UiList
{
public:
    CColourList()
    {
        ShowSeparators(FALSE);
        m_bClickSound = 0;
    }
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*) override
    {
        PaintColourRow(hdc, nRow, prcRow);
    }
    void OnDeleteItem(int nRow) override { ++m_nDeleted; }
    void SetCapable() { m_bHDragCapable = 1; }
    int m_nDeleted = 0;
};

class CColourSimpleList : public UiSimpleList
{
public:
    CColourSimpleList() { ShowGridLines(FALSE); }
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*) override
    {
        PaintColourRow(hdc, nRow, prcRow);
    }
    void OnDeleteItem(int nRow) override { ++m_nDeleted; }
    int m_nDeleted = 0;
};

// Appends to whatever rows the list already has. A count of zero or less adds nothing.
inline void FillRows(UiList* pList, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        pList->AddItem(UiListItem{});
}

inline void FillRows(UiSimpleList* pList, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        pList->AddItem(UiListItem{});
}
