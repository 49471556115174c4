// Result and notification bodies as a daemon may send them, handed to the exported client class the
// way its window receives them: every handler must stay inside the body's bytes. The record is
// allocated to exactly its size so the sanitizer sees any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DaemonProcess.h"
#include "TvnClient.h"
#include "winuser.h"

namespace {

constexpr UINT kClientMessage = WM_USER + 77;

// A window that no longer exists: whatever the client posts to it (the results of requests a
// handler makes) is refused and freed at once rather than piling up unread.
HWND GoneWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TvnFuzzWindow";
    RegisterClassW(&wc);
    HWND hWnd =
        CreateWindowExW(0, u"TvnFuzzWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!hWnd)
        abort();
    DestroyWindow(hWnd);
    return hWnd;
}

// A client attached to a stand-in daemon, so notifications are acted on.
CTvnClient* Client()
{
    static phoned::CDaemonProcess* s_pDaemon = nullptr;
    static CTvnClient* s_pClient = nullptr;
    if (!s_pClient) {
        s_pDaemon = new phoned::CDaemonProcess;
        if (!s_pDaemon->Spawn())
            abort();
        s_pClient = new CTvnClient;
        if (s_pClient->Initialize(0, GoneWindow(), kClientMessage, nullptr, nullptr) != 1)
            abort();
    }
    return s_pClient;
}

DWORD Dword(const uint8_t* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

} // namespace

// Input: a kind byte (bit 0: notification), the code or function type, the result word, the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const bool notify = data[0] & 1;
    const DWORD code = Dword(data + 1);
    const DWORD result = Dword(data + 5);
    const uint8_t* body = data + 9;
    const DWORD cb = DWORD(size - 9);
    if (notify) {
        auto* rec = static_cast<TVNPOSTNOTIFYMSG*>(std::malloc(TVNPOSTNOTIFYMSG_HEADER_SIZE + cb));
        rec->dwType = TVN_POST_TYPE_NOTIFY;
        rec->pUserData = nullptr;
        rec->dwCode = code;
        rec->cbData = cb;
        std::memcpy(reinterpret_cast<BYTE*>(rec) + TVNPOSTNOTIFYMSG_HEADER_SIZE, body, cb);
        Client()->ProcTvnPostMessage(TVNPOSTNOTIFYMSG_HEADER_SIZE + cb, reinterpret_cast<LPARAM>(rec));
    } else {
        auto* rec = static_cast<TVNPOSTRESULTMSG*>(std::malloc(TVNPOSTRESULTMSG_HEADER_SIZE + cb));
        rec->dwType = TVN_POST_TYPE_RESULT;
        rec->pUserData = nullptr;
        rec->dwFuncType = code;
        rec->dwSequence = 1;
        rec->dwResult = result;
        rec->cbData = cb;
        std::memcpy(reinterpret_cast<BYTE*>(rec) + TVNPOSTRESULTMSG_HEADER_SIZE, body, cb);
        Client()->ProcTvnPostMessage(TVNPOSTRESULTMSG_HEADER_SIZE + cb, reinterpret_cast<LPARAM>(rec));
    }
    return 0;
}
