// An owner window for tests of what opens over a window (dialogs, menus, bubbles): painted in stripes, so
// a dimmed or covered part shows in a picture, it records the commands posted to it; and a program that
// opens it over the whole screen, runs a body on its thread and then the owner's loop.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <windows.h>

#include "draw/DrawHelpers.h"
#include "window/JxManagerWnd.h"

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
