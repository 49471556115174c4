// CBusySpinner: the busy animation of the login progress and search screens, nine frames stepped by
// a window timer on the host window.
#pragma once

#include "controls/UiWin.h"
#include "draw/Image.h"

constexpr int SPINNER_FRAME_COUNT = 9;
constexpr UINT SPINNER_FRAME_MS = 100;

class CBusySpinner : public UiWin
{
public:
    CBusySpinner();
    ~CBusySpinner() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    void OnTimer(UINT nId) override;

    // The timer is TIMER_SPINNER on hHost. The host's manager hands every timer it does not know to
    // its whole control tree, so the spinner must be a control of hHost's tree; and hHost must carry
    // no other timer of that number (the main window's keep-alive uses it too).
    void Start(HWND hHost);
    void Stop();
    int GetFrame() const { return m_nFrame; }

private:
    CImage* m_apFrames[SPINNER_FRAME_COUNT];
    int m_nFrame = 0;
    HWND m_hHost = nullptr;
};
