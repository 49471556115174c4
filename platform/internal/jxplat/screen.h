// The screen surface shared by display/ (which owns and shows it), user/ (window geometry and input)
// and gdi/ (which draws on it through window DCs).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "windef.h"

namespace jxplat {

// 32-bit pixels 0x00RRGGBB (alpha byte kept), row-major, stride in pixels.
struct ScreenSurface
{
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Owned by display/: 480 x 720 unless JXKIVO_SCREEN=WxH says otherwise.
ScreenSurface& Screen();
// Serialises access to the screen's pixels between threads drawing on it and the presenter.
std::mutex& ScreenLock();
// Tells the display that a part of the screen changed (SDL window repaint; nothing when headless).
void ScreenDamaged(const RECT& rc);

// Owned by user/: where a window DC draws. Returns false for a window that does not exist.
// origin: the DC's (0, 0) in screen coordinates; visible: the parts of the screen the window may paint.
bool GetWindowDrawArea(HWND hwnd, bool clientOnly, POINT* origin, std::vector<RECT>* visible);

// Owned by gdi/: a DC that draws on the screen for a window (GetDC, GetWindowDC, BeginPaint), clipped to
// what GetWindowDrawArea gives at each call; a null hwnd gives a DC of the whole screen. DeleteDC frees it.
HDC CreateWindowSurfaceDC(HWND hwnd, bool clientOnly);

} // namespace jxplat
