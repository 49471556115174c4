/*
 * Gives tests windows whose procedure logs each message under its window handle, then lets that
 * window's handler answer it or passes it on to DefWindowProcW. The log and the handlers share one
 * lock and are not erased when a window is destroyed, so messages can still be read afterwards.
 * Messages sent during creation are logged before the caller has the handle to pass to SetHandler.
 */
#include "UserTestSupport.h"

#include <algorithm>

namespace jxtest {

namespace {

std::mutex g_lock;
std::map<HWND, std::vector<CRecordedMessage>> g_received;
std::map<HWND, MessageHandler> g_handlers;

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MessageHandler handler;
    {
        // The lock covers only the logging and the copying of the handler. A handler may call
        // Received or SetHandler, or send messages that re-enter this procedure; holding the
        // non-recursive mutex would then deadlock.
        std::lock_guard<std::mutex> guard(g_lock);
        g_received[hWnd].push_back(CRecordedMessage{hWnd, msg, wParam, lParam});
        auto it = g_handlers.find(hWnd);
        if (it != g_handlers.end())
            handler = it->second;
    }
    if (handler) {
        bool handled = false;
        LRESULT result = handler(hWnd, msg, wParam, lParam, &handled);
        if (handled)
            return result;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

} // namespace

const WCHAR* RecordingClass(UINT style)
{
    static std::mutex s_lock;
    static std::map<UINT, std::u16string> s_names;
    std::lock_guard<std::mutex> guard(s_lock);
    auto it = s_names.find(style);
    if (it != s_names.end())
        return it->second.c_str();
    // Each style needs a class name of its own: style 8 gives JxTestRecording8.
    std::u16string name = u"JxTestRecording";
    for (char c : std::to_string(style))
        name.push_back(char16_t(c));
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = name.c_str();
    RegisterClassW(&wc);
    // Entries are never erased and map nodes do not move, so the returned pointer stays valid for
    // later callers.
    return s_names.emplace(style, name).first->second.c_str();
}

const WCHAR* RecordingClassDblClks()
{
    return RecordingClass(CS_DBLCLKS);
}

HWND CreateRecordingWindow(DWORD style, int x, int y, int w, int h, HWND parent, DWORD exStyle,
                           const WCHAR* cls)
{
    return CreateWindowExW(exStyle, cls ? cls : RecordingClass(), u"", style, x, y, w, h, parent, nullptr,
                           nullptr, nullptr);
}

void SetHandler(HWND hWnd, MessageHandler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_handlers[hWnd] = std::move(handler);
}

std::vector<CRecordedMessage> Received(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_received[hWnd];
}

std::vector<UINT> ReceivedIds(HWND hWnd, const std::vector<UINT>& only)
{
    std::vector<UINT> ids;
    for (const CRecordedMessage& m : Received(hWnd))
        if (only.empty() || std::find(only.begin(), only.end(), m.uMsg) != only.end())
            ids.push_back(m.uMsg);
    return ids;
}

void ClearReceived(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_received[hWnd].clear();
}

void PumpPending()
{
    MSG msg;
    // Also picks up messages posted during dispatch, so a handler that keeps posting keeps this
    // loop running.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace jxtest
