// Small helpers the window's source files share; not part of what the window offers.
#pragma once

#include <windows.h>

namespace jxwnd {

inline UINT HandleValue(HWND hWnd)
{
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(hWnd));
}

inline int Width(const RECT& rc)
{
    return rc.right - rc.left;
}

inline int Height(const RECT& rc)
{
    return rc.bottom - rc.top;
}

inline bool HasArea(const RECT& rc)
{
    return rc.right > rc.left && rc.bottom > rc.top;
}

} // namespace jxwnd
