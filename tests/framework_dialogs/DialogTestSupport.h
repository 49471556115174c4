// What the dialog tests share: the owner window and its program (tests/support/OwnerWindow.h), and the
// harness's idea of quiet for a program whose thread waits for a popup on a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <windows.h>

#include "OwnerWindow.h"
#include "window/JxManagerWnd.h"
#include "window/JxMessages.h"
#include "jxplat/input.h"
#include "jxtest/harness.h"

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
