// Input entering the layer from the display or the test harness (implemented in user/).
#pragma once

#include <functional>

#include "windef.h"

namespace jxplat {

enum class PointerAction
{
    Down,
    Move,
    Up
};

// Screen coordinates; the message carries the current tick in MSG.time.
void InjectPointer(PointerAction action, int x, int y);
void InjectKey(UINT virtualKey, bool down);
void InjectChar(WCHAR ch);
// The input method, for the focus window: text (may be empty) becomes the composition being typed
// (WM_IME_STARTCOMPOSITION first when none was open, then WM_IME_COMPOSITION with GCS_COMPSTR |
// GCS_COMPATTR); with result it is the result string instead (WM_IME_COMPOSITION with GCS_RESULTSTR,
// then WM_IME_ENDCOMPOSITION). ImmGetCompositionStringW reads both.
void InjectImeComposition(const WCHAR* text, bool result);
// Drops an open composition: WM_IME_COMPOSITION with an empty composition, then WM_IME_ENDCOMPOSITION.
// Nothing when none is open.
void InjectImeCancel();

// True when the thread waits in GetMessage (or a nested loop) with nothing to do: no posted, sent or
// input message, no due timer and no pending paint. Lets tests and the harness wait for quiet.
bool IsThreadIdle(DWORD threadId);
// True when the thread waits in SendMessage for an answer not yet given: whatever it does next waits for
// the window it sent to.
bool IsThreadAwaitingAnswer(DWORD threadId);

// Runs fn on hWnd's thread as a sent message runs there, waiting at most limitMs of real time for the
// thread to take it: a call not taken by then is withdrawn and never runs (false), so a thread held
// elsewhere (waiting for a message box's thread) fails its caller instead of hanging it. A call taken
// is waited for to its end.
bool CallOnWindowThread(HWND hWnd, const std::function<void()>& fn, DWORD limitMs);

} // namespace jxplat
