// A test window class that records what its windows receive and lets a test add behaviour per message.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"

namespace jxtest {

struct CRecordedMessage
{
    HWND hWnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

using MessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool* handled)>;

// Registers the recording class (once per class name and style) and gives it a window procedure that
// logs every message and runs the handler set for its window, if any.
const WCHAR* RecordingClass(UINT style = 0);
const WCHAR* RecordingClassDblClks();

HWND CreateRecordingWindow(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0,
                           const WCHAR* cls = nullptr);
void SetHandler(HWND hWnd, MessageHandler handler);

// Messages received by a window, in order (a copy, safe from any thread).
std::vector<CRecordedMessage> Received(HWND hWnd);
std::vector<UINT> ReceivedIds(HWND hWnd, const std::vector<UINT>& only);
void ClearReceived(HWND hWnd);

// Reads and dispatches everything waiting for the calling thread.
void PumpPending();

} // namespace jxtest
