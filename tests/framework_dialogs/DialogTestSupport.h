// What the dialog tests share: an owner window painted in stripes that records the commands posted to
// it, a program that opens it and then runs a body on its thread, and the harness's idea of quiet for
// a program whose thread waits for a popup on a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <windows.h>

#include "draw/DrawHelpers.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"
#include "jxplat/input.h"
#include "jxtest/harness.h"

class COwnerWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"DialogTestOwner"; }

    void PaintContent(HDC hdc, const RECT* prcPaint) override
    {
        RECT rc = {};
        GetClientRect(&rc);
        for (int y = 0; y < rc.bottom; y += 40) {
            RECT rcBand = {0, y, rc.right, y + 40};
            COLORREF cr = (y / 40) % 2 ? RGB(40, 120, 200) : RGB(230, 230, 230);
            FillRectangle(hdc, &rcBand, cr, cr);
        }
    }

    void OnJxCommand(WPARAM wParam, LPARAM) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_vecCommands.push_back(static_cast<int>(wParam));
    }

    std::vector<int> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_vecCommands;
    }

private:
    std::mutex m_lock;
    std::vector<int> m_vecCommands;
};

// The program: the owner over the whole screen, then body (which may block), then the owner's loop.
struct CDialogProgram
{
    std::atomic<HWND> hwndOwner{nullptr};
    std::atomic<COwnerWnd*> pOwner{nullptr};
    std::atomic<int> nResult{-100};
    std::atomic<bool> bBodyDone{false};

    int Run(const std::function<int(HWND)>& body)
    {
        COwnerWnd owner;
        if (!owner.CreatePopup(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, 0,
                               0))
            return 1;
        owner.Show(TRUE, TRUE);
        owner.InvalidateRect(nullptr, FALSE);
        owner.UpdateWindow();
        pOwner = &owner;
        hwndOwner = owner.GetHwnd();
        nResult = body(owner.GetHwnd());
        bBodyDone = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        pOwner = nullptr;
        return 0;
    }
};

// The visible window of a class and whether its thread waits for messages with nothing to do.
inline HWND FindVisible(const WCHAR* pszClass)
{
    HWND hWnd = FindWindowW(pszClass, nullptr);
    return hWnd != nullptr && IsWindowVisible(hWnd) ? hWnd : nullptr;
}

inline bool WindowThreadIdle(HWND hWnd)
{
    return jxplat::IsThreadIdle(GetWindowThreadProcessId(hWnd, nullptr));
}

// Quiet: the popup of that class, when one exists, is shown and its thread idle; and the program
// thread is idle, unless it waits for that shown popup.
inline std::function<bool()> PopupQuiet(jxtest::CHarness& harness, const WCHAR* pszClass)
{
    return [&harness, pszClass] {
        HWND hWnd = FindWindowW(pszClass, nullptr);
        bool bProgramIdle = jxplat::IsThreadIdle(harness.ProgramThreadId());
        if (hWnd == nullptr)
            return bProgramIdle;
        return IsWindowVisible(hWnd) && WindowThreadIdle(hWnd);
    };
}
