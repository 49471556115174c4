// WinManager: the root control of a manager window. It routes pointer input to the control under the
// finger or holding the capture, keys, characters, input-method, clipboard and input-panel messages to
// the focused control and timers to the whole tree, with long press, horizontal-drag detection and
// the hand-over of drags to scroll containers.
#pragma once

#include <vector>

#include "controls/UiWin.h"

// The window timer that steps the fading scroll bars of a manager window, and its frame interval.
constexpr UINT TIMER_SCROLLBAR_FADE = 0x10040000;
constexpr UINT SCROLLBAR_FADE_FRAME_MS = 40;

class WinManager : public UiWin
{
public:
    WinManager();
    ~WinManager() override;

    void PostCall(UiWin* pTarget, LPARAM lValue) override;
    WinManager* GetManager() override { return this; }
    HWND GetHostWnd() override { return m_hWndHost; }

    virtual void PaintWindow(HDC hdc, const RECT* prcPaint);
    virtual void InvalidateControl(UiWin* pControl, const RECT* prc);
    virtual void UpdateHost();
    virtual void OnWMLButtonDblClk(UINT nKeys, int x, int y);
    virtual void OnWMLButtonDown(UINT nKeys, int x, int y);
    virtual void OnWMLButtonUp(UINT nKeys, int x, int y);
    virtual void OnWMMouseMove(UINT nKeys, int x, int y);
    virtual void OnWMTimer(UINT nId);
    virtual void OnWMKeyDown(WPARAM wParam, LPARAM lParam);
    virtual void OnWMKeyUp(WPARAM wParam, LPARAM lParam);
    virtual void OnWMChar(WCHAR ch, LPARAM lParam);
    virtual void OnWMImeComposition(LPARAM lParam);
    virtual void OnWMImeEndComposition();
    virtual void OnWMImeStartComposition();
    virtual void OnWMFocusCommand1(WPARAM wParam);
    virtual void OnWMFocusCommand2(WPARAM wParam);

    void DispatchMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void SetHostWnd(HWND hWnd) { m_hWndHost = hWnd; }

    using UiWin::ReleaseCapture;
    using UiWin::SetCapture;
    void SetCaptureControl(UiWin* pControl);
    void ReleaseCaptureControl();
    UiWin* GetCaptureControl() const { return m_pCapture; }

    void SetFocusedControl(UiWin* pControl);
    UiWin* GetFocusedControl() const { return m_pFocus; }
    void RestoreFocus();
    void SetDefaultFocus(UiWin* pControl) { m_pDefaultFocus = pControl; }
    UiWin* GetDefaultFocus() const { return m_pDefaultFocus; }
    void SetRestoreFocusAllowed(BOOL bAllowed) { m_bRestoreFocus = bAllowed ? 1 : 0; }
    UiWin* GetLongPressControl() const { return m_pLongPress; }
    UiWin* GetDragHandOver() const { return m_pDragHandOver; }

    void PostCommand(WPARAM wParam, LPARAM lParam);
    LRESULT SendToHostWindow(UINT msg, WPARAM wParam, LPARAM lParam);
    void PostToHostWindow(UINT msg, WPARAM wParam, LPARAM lParam);
    static void BroadcastTimerToTree(UiWin* pRoot, UINT nId);

    // Clears every pointer the manager keeps to pControl or to any control below it, before that
    // part of the tree is removed or deleted.
    void ForgetControls(UiWin* pControl);
    // The control's fading scroll bar steps through its pictures on TIMER_SCROLLBAR_FADE.
    void StartScrollBarFade(UiWin* pControl);
    void EndScrollBarFades();

    // Called by the host window when WM_ACTIVATE arrives (as JX_WM_ACTIVATE).
    void OnActivate(WPARAM wParam);
    // The system capture went to another window: the control capture is void too.
    void OnCaptureLost(HWND hNewCapture);

private:
    UiWin* FindTarget(int x, int y);
    void ArmLongPress(UiWin* pTarget, int x, int y);
    void Notify(UiWin* pControl, UINT nCode, int x, int y);
    void HandOverToContainer(UiWin* pContainer, POINT ptPrevious, POINT ptCurrent);
    void StepScrollBarFades();
    bool IsInLiveTree(const UiWin* pControl);
    static bool IsPointerMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

    HWND m_hWndHost;
    UiWin* m_pCapture;
    UiWin* m_pFocus;
    UiWin* m_pDefaultFocus;
    UiWin* m_pLongPress;
    POINT m_ptLast;
    BYTE m_bRestoreFocus;
    UiWin* m_pDragHandOver;
    struct FadeEntry
    {
        UiWin* pControl;
        int nStep;
    };
    std::vector<FadeEntry> m_vecFades;
};
