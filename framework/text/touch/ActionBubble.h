// UiActionBubble: the floating bar of up to five text actions (Select, Select all, Cut, Copy, Paste)
// that an edit box shows over its caret or selection, with an arrow pointing at it.
#pragma once

#include <windows.h>

#include "controls/UiWin.h"

class CImage;

// What an edit box implements to hear which item of its bubble was chosen.
class CActionBubbleListener
{
public:
    virtual ~CActionBubbleListener() = default;
    // nItem: 0-based, the item under both the press and the release.
    virtual void OnBubbleItem(int nItem) = 0;
};

constexpr int BUBBLE_MAX_ITEMS = 5;

// Where the parts of a bubble go when it paints in rc (host-window coordinates); kept apart from the
// painting so placement at the screen's edges can be checked without pixels.
struct BubbleLayout
{
    RECT rcBody;
    RECT rcArrow;
    int nArrowX; // the arrow's aim after the arrow was kept inside the body and off the separators
};

class UiActionBubble : public UiWin
{
public:
    UiActionBubble();
    ~UiActionBubble() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    int OnLButtonDown(UINT nKeys, int x, int y) override;
    int OnLButtonUp(UINT nKeys, int x, int y) override;

    void SetListener(CActionBubbleListener* pListener) { m_pListener = pListener; }
    // 1 to 5; no repaint.
    void SetItemCount(int nCount);
    int GetItemCount() const { return m_nItemCount; }
    void SetItemText(int nIndex, const WCHAR* pszText);
    CWideString GetItemText(int nIndex) const;
    // The item strictly inside whose span x lies (control coordinates); -1 on a boundary or outside.
    int ItemFromX(int x) const;
    // The arrow's aim, in the parent's coordinates.
    void SetArrowPoint(int x, int y) { m_ptArrow = POINT{x, y}; }
    POINT GetArrowPoint() const { return m_ptArrow; }
    // The bubble lies below its point: the arrow sits on its top edge.
    void SetBelow(BOOL bBelow) { m_bBelow = bBelow ? 1 : 0; }
    BOOL IsBelow() const { return m_bBelow; }
    // Moves to (x, y) keeping the size and aims the arrow; the old place and the new one repaint.
    void Place(int x, int y, int nArrowX, int nArrowY);
    // The same, and by (dx, dy) with what it points at, with both places left for the window's next
    // paint: a layout that moves the bubble's owner is painted once, whole.
    void MoveTo(int x, int y, int nArrowX, int nArrowY);
    void MoveBy(int dx, int dy);
    // Added to root on first show, then drawn last (on top of its siblings). Nothing for a NULL root.
    void Show(UiWin* pRoot);
    void Hide(UiWin* pRoot);
    // The item whose span (in the parent's coordinates) holds the arrow's x; 0 when none does.
    int GetArrowItem() const;
    int GetPressedItem() const { return m_nPressedItem; }

    // The geometry of a paint in rc; the arrow keeps clear of the body's ends and of the separators.
    BubbleLayout Layout(const RECT& rc) const;

private:
    int ItemWidth() const;
    CImage* ArrowImage(BOOL bPressed) const;
    void PaintPressedItem(HDC hdc, const RECT& rcItem) const;
    void PaintItems(HDC hdc, const BubbleLayout& layout, const RECT& rc) const;

    CActionBubbleListener* m_pListener;
    int m_nItemCount;
    int m_nItemWidth;
    int m_nDownItem;
    CWideString m_strItems[BUBBLE_MAX_ITEMS];
    int m_nPressedItem;
    POINT m_ptArrow;
    BYTE m_bItemPressed;
    BYTE m_bBelow;
    CImage* m_pPressedFirst;
    CImage* m_pPressedLast;
    CImage* m_pPressedMiddle;
    CImage* m_pBody;
    CImage* m_pArrowDown;
    CImage* m_pArrowDownPressed;
    CImage* m_pSeparator;
    CImage* m_pArrowUp;
    CImage* m_pArrowUpPressed;
};
