// UiSimpleList: a list that does not scroll by itself; it grows to the height of its rows and a
// scroll container around it scrolls it with the rest of a page.
#pragma once

#include <vector>

#include "motion/MouseTracker.h"
#include "controls/UiListItem.h"
#include "controls/UiWin.h"

class UiSimpleList : public UiWin
{
public:
    UiSimpleList();
    ~UiSimpleList() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;
    int OnMouseMove(UINT nKeys, int x, int y) override { return UiWin::OnMouseMove(nKeys, x, y); }

    virtual void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl, const RECT* prcClip);
    virtual void DrawItemLines(HDC hdc, int nRow, const RECT* prcRow, BOOL bFiller);
    virtual void OnDeleteItem(int nRow) {}
    virtual int GetItemCount() { return static_cast<int>(m_vecItems.size()); }
    virtual int GetItemHeight(int nRow) { return m_nItemHeight; }
    virtual BOOL GetItemRect(int nRow, const RECT* prcClient, RECT* prcOut);
    virtual int ItemFromPoint(int x, int y);
    virtual void Refresh();

    void AddItem(const UiListItem& item) { m_vecItems.push_back(item); }
    void InsertItem(const UiListItem& item, int nIndex);
    UiListItem* GetItem(int nRow);
    void SetSel(int nRow);
    int GetSel() const { return m_nSel; }
    void RemoveItem(int nRow);
    void RemoveAllItems();
    void InvalidateItem(int nRow);
    // Grows or shrinks the list to the sum of its rows' heights.
    virtual void UpdateHeight();
    void SetVariableHeight(BOOL bVariable) { m_bVariableHeight = bVariable ? 1 : 0; }
    void SetItemHeight(int nHeight) { m_nItemHeight = nHeight; }
    void ShowGridLines(BOOL bShow) { m_bGridLines = bShow ? 1 : 0; }
    int GetFirstVisibleItem(int* py, const RECT* prcControl, const RECT* prcClip);

protected:
    int RowHeight(int nRow) { return m_bVariableHeight ? GetItemHeight(nRow) : m_nItemHeight; }

    std::vector<UiListItem> m_vecItems;
    BYTE m_bVariableHeight;
    int m_nSel;
    int m_nItemHeight;
    CMouseTracker m_tracker;
    BYTE m_bGridLines;
};
