// The message box and the wait dialog as screen tests see them: where the box's buttons are, whether it
// is up, and the quiet check that waits for each on its own thread as well as for the program thread.
#pragma once

#include <functional>

#include "jxplat/input.h"
#include "jxtest/harness.h"
#include <windows.h>

namespace screentest {

// A message box's buttons: a panel centred above the bottom band, buttons sharing its width.
constexpr int BOX_BUTTON_Y = 389;
constexpr int BOX_OK_X = 135;     // of two buttons
constexpr int BOX_CANCEL_X = 345; // of two buttons
constexpr int BOX_SINGLE_X = 240;

inline bool BoxShown()
{
    HWND hWnd = FindWindowW(u"CJxPopupDialog", nullptr);
    return hWnd != nullptr && IsWindowVisible(hWnd);
}

// A window of the class, when one is up, is shown and its thread idle.
inline bool WindowQuiet(const char16_t* pszClass)
{
    HWND hWnd = FindWindowW(pszClass, nullptr);
    return hWnd == nullptr ||
           (IsWindowVisible(hWnd) && jxplat::IsThreadIdle(GetWindowThreadProcessId(hWnd, nullptr)));
}

// Quiet: the message box and the wait dialog, each on its own thread, and the program thread.
inline std::function<bool()> PopupQuiet(jxtest::CHarness& harness)
{
    return [&harness] {
        if (FindWindowW(u"CJxPopupDialog", nullptr) == nullptr &&
            !jxplat::IsThreadIdle(harness.ProgramThreadId()))
            return false;
        return WindowQuiet(u"CJxPopupDialog") && WindowQuiet(u"WaitDialog");
    };
}

} // namespace screentest
