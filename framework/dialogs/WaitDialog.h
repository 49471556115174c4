// WaitDialog: the busy indicator, an eight-frame animation over a picture of the screen behind it,
// running its modal loop on a thread of its own while the thread that started it goes on working.
#pragma once

#include <windows.h>

#include "draw/Image.h"
#include "window/JxManagerWnd.h"

constexpr UINT TIMER_WAIT_ANIMATION = 102;
constexpr UINT WAIT_ANIMATION_MS = 100;
constexpr int WAIT_FRAME_COUNT = 8;
constexpr int WAIT_CENTRED_SIZE = 44;

class WaitDialog : public CJxManagerWnd
{
public:
    WaitDialog();
    ~WaitDialog() override;
    const WCHAR* GetClassName() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT nId) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    BOOL OnInitDialog() override;

    void SetCentred(BOOL bCentred) { m_bCentred = bCentred ? 1 : 0; }

private:
    // The picture of the screen under the dialog, dimmed unless the dialog is the small centred box.
    void TakeSnapshot();

    CImage* m_apFrames[WAIT_FRAME_COUNT];
    int m_nFrame;
    HDC m_hdcMem;
    HBITMAP m_hbmSnapshot;
    HBITMAP m_hbmOld;
    int m_bFramed;
    int m_bCentred;
    HWND m_hwndBehind;
    BOOL m_bClosing;
};

// The indicator over rc (else the parent's window, else the work area), or a 44 x 44 box centred in
// that area; returns once its window exists, or after 50 ms at most. Any thread.
void ShowWaitDialog(HWND hwndParent, const RECT* prc, BOOL bCentred);
// Ends every wait dialog of the process, those still starting included. Any thread.
void CloseWaitDialog();
// The dialog thread; takes ownership of the request ShowWaitDialog made.
DWORD WINAPI WaitDialogThread(LPVOID pRequest);
