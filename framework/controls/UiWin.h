// UiWin: the window-less control every control derives from. A control is a rectangle in its parent;
// the controls of one window form a tree whose root is the window's WinManager.
#pragma once

#include <windows.h>

#include "PtrArray.h"
#include "WideString.h"

class WinManager;

// Thumb of a vertical scroll bar: offset from the track's top and length, in pixels (fractions kept).
BOOL CalcVScrollThumb(float fView, float fContent, float fInsetTop, float fInsetBottom, float fMinimum,
                      float fPosition, float* pfOffset, float* pfLength);
int CalcHScrollThumb(float fView, float fContent, float fPosition);

// The notification message and lParam that carry a point: the normal form holds x and y as 16-bit
// halves; points beyond 0xFFFF use the two big forms.
void PackPointNotify(int x, int y, UINT* pnMessage, LPARAM* plParam);
void PackHDragStart(int x, int y, UINT* pnMessage, LPARAM* plParam);

// SetPos flags.
constexpr UINT SETPOS_KEEP_SIZE = 1;     // move only
constexpr UINT SETPOS_KEEP_POSITION = 2; // resize only

// ScrollTo's where.
enum ScrollToWhere
{
    SCROLL_TO_START = 0,
    SCROLL_TO_END = 1,
    SCROLL_TO_POSITION = 2,
};

// m_nDragScrollMode: when a finger drag scrolls a control.
enum DragScrollMode
{
    DRAG_SCROLL_ALWAYS = 0,
    DRAG_SCROLL_WHEN_TALLER = 1,
    DRAG_SCROLL_NEVER = 2,
};

class UiWin
{
public:
    UiWin();
    virtual ~UiWin();

    virtual void Paint(HDC hdc, const RECT* prcWin, const RECT* prcClip);
    virtual void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) {}
    virtual void Invalidate(const RECT* prc);
    virtual void Update();
    virtual void PostCall(UiWin* pTarget, LPARAM lValue);
    virtual void OnPostedCall(LPARAM lValue) {}
    virtual int OnLButtonDblClk(UINT nKeys, int x, int y);
    virtual int OnLButtonDown(UINT nKeys, int x, int y);
    virtual int OnLButtonUp(UINT nKeys, int x, int y);
    virtual int OnMouseMove(UINT nKeys, int x, int y);
    virtual void OnTimer(UINT nId) {}
    virtual void SetFocus(BOOL bFocus);
    virtual void OnSetFocus(UiWin* pPrevious) {}
    virtual void OnKillFocus(UiWin* pNext) {}
    virtual void OnKeyDown(WPARAM wParam, LPARAM lParam) {}
    virtual void OnKeyUp(WPARAM wParam, LPARAM lParam) {}
    virtual void OnChar(WCHAR ch, LPARAM lParam) {}
    virtual void OnImeComposition(LPARAM lParam) {}
    virtual void OnImeStartComposition() {}
    virtual void OnImeEndComposition() {}
    virtual void MoveBy(int dx, int dy);
    virtual void SetPos(int x, int y, int nWidth, int nHeight, UINT nFlags);
    virtual void SetVisible(BOOL bVisible);
    virtual void SetEnabled(BOOL bEnabled) { m_bEnabled = bEnabled ? 1 : 0; }
    virtual void SetInactive(BOOL bInactive) { m_bInactive = bInactive ? 1 : 0; }
    virtual void DrawVScrollBar(HDC hdc, const RECT* prcWin, const RECT* prcClip);
    virtual void DrawHScrollBar(HDC hdc, const RECT* prcWin, const RECT* prcClip);
    virtual void FadeOutScrollBar();
    virtual void DrawScrollBarFade(HDC hdc, const RECT* prcWin, UINT nImageId);
    virtual int GetContentHeight() { return m_nHeight; }
    virtual int GetScrollPosY() { return 0; }
    virtual int GetContentWidth() { return m_nWidth; }
    virtual int GetScrollPosX() { return 0; }
    // nWhere one of ScrollToWhere; animated steps repaint as they go. Only the position changes: a
    // caller that changed the content too invalidates it.
    virtual void ScrollTo(int nWhere, int nPosition, BOOL bAnimate) {}
    virtual void SetTopPos(int nTopPos) { m_nTopPos = nTopPos; }
    virtual void ScrollBy(int nDelta) { m_nTopPos += nDelta; }
    virtual void OnLongPressStart() {}
    virtual void OnLongPress() {}
    virtual void Paste() {}
    virtual void OnFocusCommand1(WPARAM wParam) {}
    virtual void OnFocusCommand2(WPARAM wParam) {}
    virtual void SetParent(UiWin* pParent);
    virtual WinManager* GetManager();
    virtual HWND GetHostWnd();
    virtual BOOL IsScrollContainer() { return FALSE; }
    virtual UiWin* FindScrollContainer();
    virtual void StopScroll();
    virtual void StartScroll(double dSpeed);
    virtual void OnParentScrollStart() {}
    virtual void OnParentScrollStop() {}
    virtual void SetText(const WCHAR* pszText) { m_strText = pszText; }
    virtual CWideString* GetText() { return &m_strText; }
    virtual void Copy() {}
    virtual void Cut() {}
    virtual void OnInputPanelMessage(WPARAM wParam, LPARAM lParam) {}
    virtual void SetKineticScroll(BOOL bOn) { m_bKineticScroll = bOn ? 1 : 0; }
    virtual void SetDragScrollMode(int nMode) { m_nDragScrollMode = nMode; }
    virtual void SetSkipHitTest(BOOL bSkip) { m_bSkipHitTest = bSkip ? 1 : 0; }

    // The tree. The control never owns its children.
    void AddChild(UiWin* pChild);
    void RemoveChildAt(int nIndex);
    void RemoveChild(UiWin* pChild);
    void RemoveAllChildren();
    void SetChildIndex(UiWin* pChild, int nIndex);
    int GetChildCount() const { return static_cast<int>(m_pChildren->GetCount()); }
    UiWin* GetChild(int nIndex) const;
    BOOL HasChild(const UiWin* pChild) const { return IndexOfChild(pChild) < GetChildCount(); }
    BOOL IsDescendant(const UiWin* pControl) const;
    int IndexOfChild(const UiWin* pChild) const;
    void MoveChildrenBy(int dx, int dy);
    UiWin* GetParent() const { return m_pParent; }

    // (x, y) in the parent's coordinates.
    UiWin* HitTest(int x, int y);
    static void MapToWindow(const UiWin* pControl, int* px, int* py, BOOL bToWindow);
    RECT GetRect() const { return RECT{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight}; }
    RECT GetClientRect() const { return RECT{0, 0, m_nWidth, m_nHeight}; }
    BOOL HasFocus();

    void PostCommand(UINT nId, UINT nCode, LPARAM lValue);
    LRESULT SendToHost(UINT msg, WPARAM wParam, LPARAM lParam);
    void PostToHost(UINT msg, WPARAM wParam, LPARAM lParam);
    void SetCapture();
    void ReleaseCapture();

    void SetId(int nId) { m_nId = nId; }
    int GetId() const { return m_nId; }
    BOOL IsVisible() const { return m_bVisible; }
    BOOL IsEnabled() const { return m_bEnabled; }
    BOOL IsInactive() const { return m_bInactive; }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetTopPos() const { return m_nTopPos; }
    int GetLeftPos() const { return m_nLeftPos; }
    void SetVScrollBar(BOOL bOn) { m_bVScrollBar = bOn ? 1 : 0; }
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    COLORREF GetTextColor() const { return m_crText; }
    void SetFontSize(int nSize) { m_nFontSize = nSize; }
    int GetFontSize() const { return m_nFontSize; }
    void SetTextFormat(UINT nFormat) { m_nTextFormat = nFormat; }
    UINT GetTextFormat() const { return m_nTextFormat; }
    void SetFontWeight(int nWeight) { m_nFontWeight = nWeight; }
    int GetFontWeight() const { return m_nFontWeight; }
    BOOL IsKineticScroll() const { return m_bKineticScroll; }
    int GetDragScrollMode() const { return m_nDragScrollMode; }
    int GetScrollInsetLeft() const { return m_nScrollInsetLeft; }
    int GetScrollInsetRight() const { return m_nScrollInsetRight; }
    int GetScrollInsetTop() const { return m_nScrollInsetTop; }
    int GetScrollInsetBottom() const { return m_nScrollInsetBottom; }
    void SetFastScroll(BOOL bOn) { m_bFastScroll = bOn ? 1 : 0; }
    BOOL IsFastScroll() const { return m_bFastScroll; }
    void SetThumbDragEnabled(BOOL bOn) { m_bThumbDragEnabled = bOn ? 1 : 0; }
    BOOL IsThumbDragEnabled() const { return m_bThumbDragEnabled; }
    void SetThumbDragging(BOOL bOn) { m_bThumbDragging = bOn ? 1 : 0; }
    BOOL IsThumbDragging() const { return m_bThumbDragging; }
    BOOL HasClickSound() const { return m_bClickSound; }
    void SetPressStoppedScroll(BOOL bOn) { m_bPressStoppedScroll = bOn ? 1 : 0; }
    BOOL GetPressStoppedScroll() const { return m_bPressStoppedScroll; }
    void SetHDragging(BOOL bOn) { m_bHDragging = bOn ? 1 : 0; }
    BOOL IsHDragging() const { return m_bHDragging; }
    void SetHDragPending(BOOL bOn) { m_bHDragPending = bOn ? 1 : 0; }
    BOOL IsHDragPending() const { return m_bHDragPending; }
    void SetPressCancelled(BOOL bOn) { m_bPressCancelled = bOn ? 1 : 0; }
    BOOL IsPressCancelled() const { return m_bPressCancelled; }
    BOOL IsHDragCapable() const { return m_bHDragCapable; }
    void SetPressPoint(POINT pt) { m_ptPress = pt; }
    POINT GetPressPoint() const { return m_ptPress; }
    void SetPressed(BOOL bOn) { m_bPressed = bOn ? 1 : 0; }
    BOOL IsPressed() const { return m_bPressed; }
    void SetMoved(BOOL bOn) { m_bMoved = bOn ? 1 : 0; }
    BOOL IsMoved() const { return m_bMoved; }
    void SetDblClk(BOOL bOn) { m_bDblClk = bOn ? 1 : 0; }
    BOOL IsDblClk() const { return m_bDblClk; }
    void SetScrolling(BOOL bOn) { m_bScrolling = bOn ? 1 : 0; }
    BOOL IsScrolling() const { return m_bScrolling; }
    void SetScrollWithParent(BOOL bOn) { m_bScrollWithParent = bOn ? 1 : 0; }
    BOOL IsScrollWithParent() const { return m_bScrollWithParent; }
    void SetOuterMargins(int nLeft, int nTop, int nRight, int nBottom);
    int GetOuterMargin(int nSide) const;
    void SetPaintOutside(BOOL bOn) { m_bPaintOutside = bOn ? 1 : 0; }
    BOOL IsPaintOutside() const { return m_bPaintOutside; }
    void SetHitOutside(BOOL bOn) { m_bHitOutside = bOn ? 1 : 0; }
    void SetLongPressTime(int nMs) { m_nLongPressTime = nMs; }
    int GetLongPressTime() const { return m_nLongPressTime; }
    void SetLongPressEnabled(BOOL bOn) { m_bLongPressEnabled = bOn ? 1 : 0; }
    BOOL IsLongPressEnabled() const { return m_bLongPressEnabled; }
    void SetLongPressFired(BOOL bOn) { m_bLongPressFired = bOn ? 1 : 0; }
    BOOL IsLongPressFired() const { return m_bLongPressFired; }
    void SetNotifyPointer(BOOL bOn) { m_bNotifyPointer = bOn ? 1 : 0; }
    BOOL IsNotifyPointer() const { return m_bNotifyPointer; }
    void SetFocusOnTap(BOOL bOn) { m_bFocusOnTap = bOn ? 1 : 0; }
    BOOL IsFocusOnTap() const { return m_bFocusOnTap; }
    BOOL IsSkipHitTest() const { return m_bSkipHitTest; }
    void SetNoChildHitTest(BOOL bOn) { m_bNoChildHitTest = bOn ? 1 : 0; }
    void SetRedrawEnabled(BOOL bOn) { m_bRedrawEnabled = bOn ? 1 : 0; }
    BOOL IsRedrawEnabled() const { return m_bRedrawEnabled; }
    BOOL IsScrollBarFading() const { return m_bScrollBarFading; }
    // One step of the fade: image 0 ends it.
    void SetScrollBarFadeImage(UINT nImageId);

protected:
    // Moves the visible pixels of the control by nDelta inside the host's back buffer and repaints
    // only the uncovered strip (the scrolling controls' fast path).
    void BlitScrollBy(int nDelta);
    // Whether a visible control that the root paints after this one's branch lies over rcInWindow.
    bool IsOverlaid(const RECT& rcInWindow) const;
    // The offset that ScrollTo (where, position) aims at, and the move there through SetTopPos; true when
    // an animated move had to move.
    int ScrollTarget(int nWhere, int nPosition);
    bool MoveTopPosTo(int nTarget, BOOL bAnimate);
    // Paints again where the bars lie, once a move that drew them is over; the moved content painted
    // itself as it went.
    void RepaintScrollBars();
    // The vertical bar's column, in the control's coordinates.
    RECT VScrollColumn() const;
    // The vertical bar's thumb rectangle in window coordinates; FALSE when there is none.
    BOOL GetVScrollThumbRect(const RECT* prcWin, RECT* prcThumb);

    BYTE m_bNotifyPointer;
    BYTE m_bLongPressEnabled;
    int m_nLongPressTime;
    BYTE m_bLongPressFired;
    BYTE m_bFocusOnTap;
    int m_nTopPos;
    int m_nLeftPos;
    int m_nId;
    int m_nX;
    int m_nY;
    int m_nHeight;
    int m_nWidth;
    BYTE m_bVisible;
    BYTE m_bEnabled;
    BYTE m_bInactive;
    BYTE m_bHScrollBar;
    BYTE m_bVScrollBar;
    int m_nScrollBarMarginY;
    int m_nScrollBarMarginX;
    CPtrArray* m_pChildren;
    UiWin* m_pParent;
    BYTE m_bScrolling;
    BYTE m_bScrollWithParent;
    BYTE m_bPressed;
    BYTE m_bMoved;
    BYTE m_bDblClk;
    BYTE m_bPaintOutside;
    int m_nOuterLeft;
    CWideString m_strText;
    COLORREF m_crText;
    int m_nFontSize;
    UINT m_nTextFormat;
    int m_nFontWeight;
    POINT m_ptPress;
    BYTE m_bPressCancelled;
    BYTE m_bHDragCapable;
    BYTE m_bHDragPending;
    BYTE m_bHDragging;
    BYTE m_bPressStoppedScroll;
    int m_nScrollInsetLeft;
    int m_nScrollInsetRight;
    int m_nScrollInsetTop;
    int m_nScrollInsetBottom;
    BYTE m_bFastScroll;
    BYTE m_bThumbDragEnabled;
    BYTE m_bThumbDragging;
    BYTE m_bClickSound;
    BYTE m_bKineticScroll;
    int m_nDragScrollMode;
    BYTE m_bScrollBarFading;
    int m_nScrollBarFadeImage;
    BYTE m_bSkipHitTest;
    BYTE m_bNoChildHitTest;
    BYTE m_bRedrawEnabled;
    int m_nOuterTop;
    int m_nOuterRight;
    int m_nOuterBottom;
    BYTE m_bHitOutside;

private:
    RECT OuterRect(const RECT& rc) const;
    void TracePointer(const WCHAR* pszHandler, int x, int y);
};
