// UiList: a list that scrolls itself: finger drags move its content, a release flings it with the
// kinetic physics, it springs back past either end and blits its pixels when the window allows.
#pragma once

#include <vector>

#include "motion/KineticScroll.h"
#include "controls/UiListItem.h"
#include "controls/UiWin.h"

class UiList : public UiWin
{
public:
    UiList();
    ~UiList() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;
    int OnMouseMove(UINT nKeys, int x, int y) override;
    void OnTimer(UINT nId) override;
    int GetContentHeight() override { return GetItemCount() * m_nItemHeight; }
    int GetScrollPosY() override { return m_nTopPos; }
    void ScrollTo(int nWhere, int nPosition, BOOL bAnimate) override;
    void SetTopPos(int nTopPos) override;
    void ScrollBy(int nDelta) override { SetTopPos(m_nTopPos + nDelta); }
    void StopScroll() override;
    void StartScroll(double dSpeed) override;

    virtual void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl, const RECT* prcClip);
    virtual void DrawItemLines(HDC hdc, int nRow, const RECT* prcRow, BOOL bFiller);
    virtual void OnDeleteItem(int nRow) {}
    virtual int GetItemCount() { return static_cast<int>(m_vecItems.size()); }
    virtual int GetItemHeight(int nRow) { return m_nItemHeight; }
    virtual int GetItemTop(int nRow);
    virtual BOOL GetItemRect(int nRow, const RECT* prcClient, RECT* prcOut);
    virtual int ItemFromPoint(int x, int y);
    virtual void Refresh();

    void AddItem(const UiListItem& item) { m_vecItems.push_back(item); }
    UiListItem* GetItem(int nRow);
    void SetSel(int nRow);
    int GetSel() const { return m_nSel; }
    void RemoveItem(int nRow);
    void RemoveAllItems();
    void InvalidateItem(int nRow);
    void SetItemHeight(int nHeight) { m_nItemHeight = nHeight; }
    void ShowSeparators(BOOL bShow) { m_bSeparators = bShow ? 1 : 0; }
    int GetFirstVisibleItem(int* py, const RECT* prcControl, const RECT* prcClip);

protected:

    int m_nSel;
    int m_nItemHeight;
    std::vector<UiListItem> m_vecItems;
    CKineticScroll m_scroll;
    BYTE m_bSeparators;
};

// The row height and the separator and text drawing the two lists share.
void DrawListRowLines(HDC hdc, const RECT* prcRow, int nTopOffset, BOOL bFiller);
void DrawListRowText(HDC hdc, const CWideString& strText, const RECT* prcRow, UINT nFormat, BOOL bSelected);
