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

inline bool Contains(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace jxwnd
