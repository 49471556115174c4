// CJxWnd: the framework's top-level window. One window handle, entered in the process-wide WindowMap
// so that JxWndProc can hand every message to the object; paints through a back buffer of the client
// size, runs a nested modal loop on its thread's shared message record and answers the shell's home key.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <windows.h>

#include "draw/MemDC.h"
#include "motion/TaskbarSlide.h"

class CJxWnd;

// GetHomeKeyBehavior's answers; any other value (below 0, say) leaves the home key unanswered.
enum HomeKeyBehavior
{
    HOMEKEY_QUIT = 0,
    HOMEKEY_QUIT_TOO = 1, // answered as HOMEKEY_QUIT
    HOMEKEY_STAY = 2,
    HOMEKEY_BACKGROUND = 3,
};

// m_dwModalFlags
constexpr DWORD JXWND_MODAL_WANTED = 0x10; // DoModal set it, EndModal clears it
constexpr DWORD JXWND_MODAL_RUNNING = 0x8; // the window's modal loop runs

LRESULT CALLBACK JxWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Handle -> object for every created CJxWnd. Used from the window thread and from the threads of popup
// and wait dialogs, so every access holds the map's lock.
class WindowMap
{
public:
    static WindowMap& Instance();
    CJxWnd* Lookup(HWND hWnd) const;
    // With pOut NULL stores the number of windows; else copies up to *pnCount handles in map order and
    // stores how many it copied. FALSE only when pnCount is NULL.
    BOOL GetHandles(HWND* pOut, UINT* pnCount) const;

private:
    friend class CJxWnd;
    WindowMap() = default;
    void Insert(HWND hWnd, CJxWnd* pWnd);
    void Erase(HWND hWnd);

    mutable std::mutex m_lock;
    std::map<HWND, CJxWnd*> m_windows;
};

class CJxWnd
{
public:
    CJxWnd();

    virtual const WCHAR* GetClassName();
    virtual ~CJxWnd();
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnLButtonDblClk(UINT nKeys, int x, int y);
    virtual void OnLButtonDown(UINT nKeys, int x, int y);
    virtual void OnLButtonUp(UINT nKeys, int x, int y);
    virtual void OnMouseMove(UINT nKeys, int x, int y);
    virtual void OnTimer(UINT nId);
    virtual void OnSize(int nWidth, int nHeight);
    virtual void OnSettingChange(WPARAM wParam, LPARAM lParam);
    virtual BOOL RegisterWindowClass();
    virtual BOOL Create(int x, int y, int nWidth, int nHeight, HWND hParent, UINT nId, DWORD dwStyle,
                        DWORD dwExStyle);
    virtual BOOL CreatePopup(int x, int y, int nWidth, int nHeight, HWND hParent, UINT nId, DWORD dwExStyle);
    virtual BOOL CreateChild(int x, int y, int nWidth, int nHeight, HWND hParent, UINT nId, DWORD dwExStyle);
    // Shows the window and runs its loop until EndModal or a WM_QUIT; hides it, does not destroy it.
    // Returns at once when a WM_QUIT was already read on this thread; -1 for a window never created.
    virtual int DoModal(BOOL bDisableParent);
    virtual void OnPaint(HDC hdc, PAINTSTRUCT* pPaint);
    virtual void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint);
    virtual void AdjustWindowStyle();
    virtual void OnJxCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog();
    virtual void OnCommand(UINT nCode, UINT nId, LPARAM lParam);
    // One of HomeKeyBehavior, or any other value for no answer.
    virtual int GetHomeKeyBehavior(UINT msg, WPARAM wParam, LPARAM lParam);
    // rcScreen in screen coordinates (the window rectangle when NULL); the caller deletes the bitmap.
    virtual HBITMAP SnapshotRect(const RECT* prcScreen);
    virtual HBITMAP Snapshot();
    virtual void OnTaskbarMouseNotify(WPARAM wIgnored, UINT nCode, LPARAM lPoint);

    // May be called from any thread.
    void EndModal(int nResult);
    void Destroy();
    void Show(BOOL bShow, BOOL bToTop);
    void SetAnimationMargins(int nBottom, int nTop, int nLeft, int nRight);
    void AnimateWindow(int nAnim, BOOL bShow);
    // Fast-scroll repaint in client coordinates: the pixels at ptSource move to rcKeep, the rest of
    // rcArea is painted anew. Gives the same pixels as a full repaint.
    void ScrollBlit(const RECT* prcArea, int nIgnored, const POINT* pptSource, const RECT* prcKeep);
    CJxWnd* SetShowAnimation(int nAnim);
    CJxWnd* SetHideAnimation(int nAnim);

    HWND GetHwnd() const { return m_hWnd; }
    int GetModalResult() const { return m_nModalResult.load(); }
    DWORD GetModalFlags() const { return m_dwModalFlags.load(); }
    CMemDC& GetBackBuffer() { return m_memDC; }

    HWND GetParent() const;
    BOOL GetClientRect(RECT* prc) const;
    BOOL GetWindowRect(RECT* prc) const;
    int GetClientWidth() const;
    int GetClientHeight() const;
    POINT GetPosInParent() const;
    BOOL SetWindowText(const WCHAR* pszText);
    LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL InvalidateRect(const RECT* prc, BOOL bErase);
    BOOL UpdateWindow();
    BOOL IsWindowVisible() const;
    BOOL SetWindowPos(HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags);

protected:
    // What of the client the back buffer's pixels do not hold: all of it for a new bitmap, what a window
    // grown inside its bitmap gained; empty otherwise.
    RECT EnsureBackBuffer(HDC hdcRef);
    void PaintClipped(HDC hdc, const RECT& rc);
    void CopyBackBufferToScreen(const RECT& rc);
    LRESULT OnHomeKey(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintSnapshot(HDC hdcTarget);

    HWND m_hWnd;
    COLORREF m_crText;
    COLORREF m_crBackground;
    int m_nHomeKeyBehavior;
    std::atomic<DWORD> m_dwModalFlags;
    std::atomic<int> m_nModalResult;
    BOOL m_bEraseBackground;
    int m_nShowAnimation;
    int m_nHideAnimation;
    CMemDC m_memDC;
    SIZE m_szBack; // the client size the back buffer's pixels were painted for
    int m_nMarginTop;
    int m_nMarginBottom;
    int m_nMarginLeft;
    int m_nMarginRight;
    CTaskbarSlide m_taskbarSlide;
    BYTE m_bQuitOnSlideAway;
    BYTE m_bSlideOthers;
    POINT m_ptTaskbarPress;
    POINT m_ptTaskbarLast;
    BYTE m_bTaskbarDragging;
};

// The topmost window on which transitions are drawn; it paints nothing itself.
class CJxOverlayWnd : public CJxWnd
{
public:
    const WCHAR* GetClassName() override { return u"CJxOverlayWnd"; }
    void OnPaint(HDC hdc, PAINTSTRUCT* pPaint) override {}
};

// A topmost, non-activating overlay over a screen rectangle and its window DC.
struct CScreenOverlay
{
    CJxOverlayWnd* m_pWnd = nullptr;
    HDC m_hDC = nullptr;

    // prc NULL: the whole screen. NULL when the overlay could not be made.
    HDC Create(const RECT* prc);
    void Release();
};

void PostMessageToDescendants(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A caret shared by the edit controls of one window; height below 1 joins an existing caret.
void AcquireWindowCaret(HWND hWnd, int nHeight);
void ReleaseWindowCaret(HWND hWnd);
int GetWindowCaretCount(HWND hWnd);
