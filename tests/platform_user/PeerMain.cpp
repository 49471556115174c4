// The second program of the cross-process tests: a hidden top-level window that reports to the test's
// window (by a registered message) when it is shown and activated, and ends when it is closed. Being
// shown, it shows the test's window in turn, while the test still waits for its own request.
#include "windows.h"

namespace {

UINT ReportMessage()
{
    static UINT s_msg = RegisterWindowMessageW(u"JxTestPeerReport");
    return s_msg;
}

void Report(WPARAM what, LPARAM value)
{
    if (HWND host = FindWindowW(u"JxTestPeerHost", nullptr))
        PostMessageW(host, ReportMessage(), what, value);
}

LRESULT CALLBACK PeerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SHOWWINDOW:
        if (wParam) {
            if (HWND host = FindWindowW(u"JxTestPeerHost", nullptr))
                ShowWindow(host, SW_SHOWNOACTIVATE);
            Report(1, 0);
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            Report(2, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(7);
        return 0;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

} // namespace

int main()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"JxTestPeerWindow";
    RegisterClassW(&wc);
    HWND hWnd = CreateWindowExW(0, u"JxTestPeerWindow", u"Peer title", WS_POPUP, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    if (!hWnd)
        return 1;
    Report(0, LPARAM(RegisterWindowMessageW(u"JxTestShared")));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return int(msg.wParam);
}
