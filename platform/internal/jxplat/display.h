// The display (implemented in display/): the screen stays in memory (headless) unless a display is
// present (DISPLAY or WAYLAND_DISPLAY set, JXKIVO_HEADLESS unset or "0"); then an SDL2 window of the
// screen's size shows it, and the window's mouse and keyboard become touches, keys and characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "jxplat/input.h"
#include "windef.h"

namespace jxplat {

// Decides, once per process, whether the screen goes to a window, and opens it if so. Called by the
// first ScreenDamaged (a program's first painted window), or earlier by an entry path that wants the
// window up front. The calling thread is the one that receives WM_QUIT when the window is closed.
// Returns true when the window is open; without a display, or when SDL fails, the screen stays headless.
bool DisplayStart();
bool DisplayIsInteractive();

// What closing the window does. Default: post WM_QUIT to the thread that started the display.
void SetDisplayCloseHandler(std::function<void()> handler);

// Where the window's input goes. Default: InjectPointer, InjectKey and InjectChar. The smoke test of
// the display and a recorder of sessions replace it.
class CDisplayInputSink
{
public:
    virtual ~CDisplayInputSink() = default;
    virtual void OnPointer(PointerAction action, int x, int y) = 0;
    virtual void OnKey(UINT virtualKey, bool down) = 0;
    virtual void OnChar(WCHAR ch) = 0;
    // The desktop's input method: the text being composed (empty: the composition was dropped), or
    // with bResult the text it produced.
    virtual void OnImeText(const std::u16string& text, bool bResult) = 0;
};
// nullptr restores the default. Called on the presenter thread; once SetDisplayInputSink returns, the
// sink it replaced is no longer called.
void SetDisplayInputSink(CDisplayInputSink* sink);

// Called on the drawing thread after every ScreenDamaged, which callers make with ScreenLock released
// (so the observer may take it). One observer at a time; nullptr removes it, waiting for a running call.
// The harness records the frames of an animation with it.
void SetScreenDamageObserver(std::function<void(const RECT&)> observer);

// Interactive only: waits (real time) until every damage reported before the call is on the window,
// then reads back the window's pixel at (x, y) as 0x00RRGGBB. False when headless or on time-out.
bool DisplayReadPresentedPixel(int x, int y, uint32_t* pixel, DWORD timeoutMs);

} // namespace jxplat
