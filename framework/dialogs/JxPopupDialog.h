// CJxPopupDialog: the framework's modal popup, a panel with one content control and up to three
// buttons over a dimmed picture of the screen. Its window and message loop run on a thread of its own
// while the caller waits for that thread; the message boxes are popups whose content is a UiMessageText.
#pragma once

#include <windows.h>

#include "draw/Image.h"
#include "window/JxManagerWnd.h"
#include "controls/UiButton.h"
#include "controls/UiWin.h"
#include "LockScope.h"
#include "WideString.h"

constexpr UINT TIMER_POPUP_AUTOCLOSE = 510;

constexpr int POPUP_PANEL_ID = 1000;
constexpr int POPUP_CONTENT_ID = 1001;
constexpr int POPUP_FIRST_BUTTON_ID = 1002;
constexpr int POPUP_MAX_BUTTONS = 3;
constexpr int POPUP_BUTTON_HEIGHT = 73;

// A button of the popup's row: a dark gradient face, separators to the top and to its left neighbour,
// an optional picture before the caption.
class UiPopupButton : public UiButton
{
public:
    UiPopupButton(const WCHAR* pszText, CImage* pNormalImage, CImage* pPressedImage);
    ~UiPopupButton() override;
    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

private:
    CImage* m_pNormalImage;
    CImage* m_pPressedImage;
};

// The body of a message box: centred, word-wrapped white text.
class UiMessageText : public UiWin
{
public:
    UiMessageText();
    ~UiMessageText() override;
    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;

    void SetCloseOnLock(BOOL bOn) { m_bCloseOnLock = bOn ? 1 : 0; }
    BOOL GetCloseOnLock() const { return m_bCloseOnLock; }
    void SetTitle(const WCHAR* pszTitle) { m_strTitle = pszTitle; }
    const CWideString& GetTitle() const { return m_strTitle; }

private:
    int m_bCloseOnLock;
    CWideString m_strTitle;
};

class CJxPopupDialog : public CJxManagerWnd
{
public:
    CJxPopupDialog();
    const WCHAR* GetClassName() override;
    ~CJxPopupDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT nId) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // Posts the result to the owner in notify-owner mode, else closes the dialog with it.
    virtual void EndWithResult(int nResult);

    // FALSE while the popup window exists. A NULL title gives an empty one.
    BOOL Setup(HWND hwndOwner, UiWin* pContent, const WCHAR* pszTitle, BOOL bNotifyOwner, BOOL bNoDim,
               BOOL bCloseOnLock);
    BOOL SetupNoTitle(HWND hwndOwner, UiWin* pContent, BOOL bNotifyOwner, BOOL bNoDim);
    // FALSE when three buttons exist; the dialog owns the new button.
    BOOL AddButton(const WCHAR* pszText, CImage* pNormalImage, CImage* pPressedImage);
    void SetAutoClose(int nMs);
    void SetFirstResult(int nResult);
    UiWin* GetContent();
    // For owners that change the content while the dialog runs.
    void Lock() ACQUIRE(m_lock);
    void Unlock() RELEASE(m_lock);
    BOOL IsRunning();
    // 0 while running, else the result of the last run.
    int GetResult();
    BOOL Layout(UiWin* pContent);
    // On the dialog thread: creates the window over the work area, runs its loop, destroys it.
    void RunModal(BOOL bAnimate, DWORD dwStyle, DWORD dwExStyle);
    // On the dialog thread: stores the result and ends the loop. From another thread the request is
    // posted as WM_CLOSE; before the window exists it ends the coming run at once with that result.
    void Close(int nResult);

    // The layout as it stands (take Lock around these while the dialog runs).
    int GetButtonCount() const { return m_nButtons; }
    UiPopupButton* GetButton(int nIndex) const;
    RECT GetPanelRect() const { return m_panel.GetRect(); }

protected:
    void AnimateShowHide(BOOL bShow, int nTransition);
    void DestroyButtons();

    CWideString m_strTitle;
    HWND m_hwndOwner;
    UiWin m_panel;
    UiWin* m_pContent;
    int m_nButtons;
    UiPopupButton* m_apButtons[POPUP_MAX_BUTTONS];
    HBITMAP m_hbmBackground;
    int m_bNotifyOwner;
    int m_bNoDim;
    int m_nShellEvent;
    int m_nAutoCloseMs;
    int m_nResult;
    int m_bRunning;
    int m_nFirstResult;
    int m_bCloseOnLock;
    CCriticalSection m_lock;
    BOOL m_bAutoCloseTimer;
    // A Close that came after Setup but before the window existed: the run then ends at once.
    BOOL m_bCloseRequested;
    BOOL m_bSetUp; // from Setup to the end of the run that follows it
};

// The dialog thread: -1 for a NULL dialog, else RunModal (animated, WS_POPUP) and 0.
DWORD WINAPI PopupDialogThread(LPVOID pDialog);

// Message-box types: 0 none, 1 OK, 2 OK/Cancel, 3 Yes/No, 4 Yes/No/Cancel, 5 Retry/Cancel,
// 6 Abort/Retry/Ignore. The result is the 1-based position of the tapped button, 0 when the box was
// closed otherwise or the type is unknown.
int RunMessageBox(UiMessageText& content, HWND hwndOwner, int nType, int nAutoCloseMs, BOOL bNoDim);
int ShowMessageBoxEx(HWND hwndOwner, const WCHAR* pszText, const WCHAR* pszTitle, int nType, int nAutoCloseMs,
                     BOOL bNoDim, BOOL bCloseOnLock);
int ShowMessageBox(HWND hwndOwner, const WCHAR* pszText, int nType, BOOL bNoDim);
// Styles of the platform's MessageBox (0 OK ... 5 Retry/Cancel); the answers come back as 1 for OK,
// Yes and Retry, 2 for Cancel, No and Abort, 3 for Ignore; a box closed without a tap gives nDefault.
int ShowStandardMessageBox(HWND hwndOwner, const WCHAR* pszText, const WCHAR* pszTitle, UINT nStyle,
                           int nDefault);
