// A window and an application whose behaviour each test fills in.
#pragma once

#include <atomic>
#include <functional>

#include "window/JxApp.h"
#include "window/JxWnd.h"

// Lets a test script a window and an application through std::function hooks instead of deriving a
// class for each case. An override calls its hook if one is set and otherwise falls back to the
// base class or a plain success. Input and timer handlers just count, and RunWinMain enters the
// real WinMain, which works with the CProbeApp alive at that moment.
class CProbeWnd : public CJxWnd
{
public:
    const WCHAR* GetClassName() override { return u"SpineProbeWnd"; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (m_onSeen)
            m_onSeen(msg);
        // Application messages below WM_APP + 0x100 end in the hook and do not reach CJxWnd. The
        // rest, or all of them while no hook is set, take the normal path.
        if (msg >= WM_APP && msg < WM_APP + 0x100 && m_onApp)
            return m_onApp(msg, wParam, lParam);
        return CJxWnd::OnMessage(msg, wParam, lParam);
    }
    BOOL OnInitDialog() override { return m_onInit ? m_onInit() : TRUE; }
    void PaintContent(HDC hdc, const RECT* prc) override
    {
        if (m_onPaint)
            m_onPaint(hdc, prc);
    }
    void OnMouseMove(UINT nKeys, int x, int y) override { ++m_nMoves; }
    // Presses, whether the platform saw them as single or double taps.
    void OnLButtonDown(UINT nKeys, int x, int y) override { ++m_nDowns; }
    void OnLButtonDblClk(UINT nKeys, int x, int y) override { ++m_nDowns; }
    void OnTimer(UINT nId) override
    {
        ++m_nTimers;
        m_nLastTimer = nId;
    }

    void SetHomeKeyBehavior(int n) { m_nHomeKeyBehavior = n; }
    void SetBackground(COLORREF cr) { m_crBackground = cr; }
    BOOL CreateAt(int x, int y, int w, int h, HWND hParent = nullptr)
    {
        return CreatePopup(x, y, w, h, hParent, 0, 0);
    }

    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_onApp;
    std::function<BOOL()> m_onInit;
    std::function<void(HDC, const RECT*)> m_onPaint;
    std::function<void(UINT)> m_onSeen;
    // Atomic because test bodies read the counters while the window's thread is still running.
    std::atomic<int> m_nMoves{0};
    std::atomic<int> m_nDowns{0};
    std::atomic<int> m_nTimers{0};
    std::atomic<UINT> m_nLastTimer{0};
};

class CProbeApp : public CJxApp
{
public:
    BOOL InitInstance() override { return m_onInit ? m_onInit() : TRUE; }
    BOOL ExitInstance() override
    {
        m_bExited = true;
        return CJxApp::ExitInstance();
    }

    std::function<BOOL()> m_onInit;
    bool m_bExited = false;
};

inline int RunWinMain()
{
    // WinMain takes a writable LPWSTR, hence the cast of the empty literal.
    return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
}
