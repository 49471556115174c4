// The clipboard: one per process, opened by one thread at a time; it owns the memory it is given and
// frees it (LocalFree) when emptied or replaced.
#include <map>

#include "UserState.h"
#include "jxplat/thread.h"

namespace jxuser {

namespace {

struct CClipboard
{
    DWORD m_dwOpenThread = 0;
    HWND m_hWndOwner = nullptr;
    std::map<UINT, HANDLE> m_data;
};

CClipboard& Clipboard()
{
    static CClipboard* s_clipboard = new CClipboard; // guarded by the window manager's lock
    return *s_clipboard;
}

bool OpenedHere()
{
    return Clipboard().m_dwOpenThread == jxplat::CurrentThreadId();
}

} // namespace

} // namespace jxuser

using namespace jxuser;

BOOL WINAPI OpenClipboard(HWND hWndNewOwner)
{
    Lock lock(State().m_lock);
    CClipboard& clip = Clipboard();
    DWORD self = jxplat::CurrentThreadId();
    if (clip.m_dwOpenThread && clip.m_dwOpenThread != self && jxplat::IsThreadAlive(clip.m_dwOpenThread)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clip.m_dwOpenThread = self;
    clip.m_hWndOwner = hWndNewOwner;
    return TRUE;
}

BOOL WINAPI CloseClipboard()
{
    Lock lock(State().m_lock);
    if (!OpenedHere()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    Clipboard().m_dwOpenThread = 0;
    return TRUE;
}

BOOL WINAPI EmptyClipboard()
{
    std::map<UINT, HANDLE> old;
    {
        Lock lock(State().m_lock);
        if (!OpenedHere()) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        old.swap(Clipboard().m_data);
    }
    for (auto& [format, data] : old)
        if (data)
            LocalFree(data);
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem)
{
    HANDLE old = nullptr;
    {
        Lock lock(State().m_lock);
        if (!OpenedHere()) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        HANDLE& slot = Clipboard().m_data[uFormat];
        old = slot;
        slot = hMem;
    }
    if (old && old != hMem)
        LocalFree(old);
    return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat)
{
    Lock lock(State().m_lock);
    if (!OpenedHere()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = Clipboard().m_data.find(uFormat);
    return it == Clipboard().m_data.end() ? nullptr : it->second;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    Lock lock(State().m_lock);
    auto it = Clipboard().m_data.find(format);
    return it != Clipboard().m_data.end() && it->second ? TRUE : FALSE;
}
