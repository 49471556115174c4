// The clipboard: one per process, opened by one thread at a time; it owns the memory it is given and
// frees it (LocalFree) when emptied or replaced. While the SDL window is open its text is the
// desktop's: opening it takes in a text copied elsewhere, closing it hands a text set here over.
#include <map>

#include "UserState.h"
#include "jxplat/clipboard.h"
#include "jxplat/thread.h"

namespace jxuser {

namespace {

struct CClipboard
{
    DWORD m_dwOpenThread = 0;
    HWND m_hWndOwner = nullptr;
    std::map<UINT, HANDLE> m_data;
    bool m_bFailOpen = false;
    // The unicode text was set or emptied since the clipboard was opened.
    bool m_bTextChanged = false;
    // The desktop's text when last exchanged; a different one was copied outside the program.
    std::u16string m_strDesktopSeen;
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

// A zero-terminated copy of text in moveable memory, as a program would put it on the clipboard.
HANDLE AllocText(const std::u16string& text)
{
    HLOCAL mem = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    if (!mem)
        return nullptr;
    auto* p = static_cast<WCHAR*>(LocalLock(mem));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    LocalUnlock(mem);
    return mem;
}

// The text of a unicode block, read no further than the block's size: its end need not be there.
std::u16string TextOf(HANDLE mem)
{
    SIZE_T nChars = LocalSize(mem) / sizeof(WCHAR);
    const auto* p = static_cast<const WCHAR*>(LocalLock(mem));
    std::u16string text;
    for (SIZE_T i = 0; p && i < nChars && p[i] != 0; ++i)
        text.push_back(p[i]);
    LocalUnlock(mem);
    return text;
}

// With the lock held: the desktop's text replaces the unicode text when it changed outside; returns
// the block it replaced, for the caller to free once the lock is released.
HANDLE TakeDesktopTextLocked(const std::u16string& desktop)
{
    CClipboard& clip = Clipboard();
    if (desktop == clip.m_strDesktopSeen)
        return nullptr;
    clip.m_strDesktopSeen = desktop;
    HANDLE old = nullptr;
    auto it = clip.m_data.find(CF_UNICODETEXT);
    if (it != clip.m_data.end()) {
        old = it->second;
        clip.m_data.erase(it);
    }
    if (!desktop.empty())
        if (HANDLE mem = AllocText(desktop))
            clip.m_data[CF_UNICODETEXT] = mem;
    return old;
}

} // namespace

} // namespace jxuser

using namespace jxuser;

void jxplat::SetClipboardOpenFails(bool bFails)
{
    Lock lock(State().m_lock);
    Clipboard().m_bFailOpen = bFails;
}

BOOL WINAPI OpenClipboard(HWND hWndNewOwner)
{
    std::u16string desktop;
    bool bDesktop = jxplat::DesktopClipboardRead(&desktop);
    HANDLE replaced = nullptr;
    {
        Lock lock(State().m_lock);
        CClipboard& clip = Clipboard();
        DWORD self = jxplat::CurrentThreadId();
        if (clip.m_bFailOpen || (clip.m_dwOpenThread && clip.m_dwOpenThread != self &&
                                 jxplat::IsThreadAlive(clip.m_dwOpenThread))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        clip.m_dwOpenThread = self;
        clip.m_hWndOwner = hWndNewOwner;
        clip.m_bTextChanged = false;
        if (bDesktop)
            replaced = TakeDesktopTextLocked(desktop);
    }
    if (replaced)
        LocalFree(replaced);
    return TRUE;
}

BOOL WINAPI CloseClipboard()
{
    std::u16string text;
    bool bHandOver = false;
    {
        Lock lock(State().m_lock);
        CClipboard& clip = Clipboard();
        if (!OpenedHere()) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        clip.m_dwOpenThread = 0;
        if (clip.m_bTextChanged) {
            auto it = clip.m_data.find(CF_UNICODETEXT);
            if (it != clip.m_data.end() && it->second)
                text = TextOf(it->second);
            clip.m_strDesktopSeen = text;
            bHandOver = true;
        }
    }
    if (bHandOver)
        jxplat::DesktopClipboardWrite(text);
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
        Clipboard().m_bTextChanged = true;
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
        if (uFormat == CF_UNICODETEXT)
            Clipboard().m_bTextChanged = true;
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
    std::u16string desktop;
    bool bDesktop = format == CF_UNICODETEXT && jxplat::DesktopClipboardRead(&desktop);
    Lock lock(State().m_lock);
    // A text copied outside since the last exchange is what the next opening will hold.
    if (bDesktop && desktop != Clipboard().m_strDesktopSeen)
        return desktop.empty() ? FALSE : TRUE;
    auto it = Clipboard().m_data.find(format);
    return it != Clipboard().m_data.end() && it->second ? TRUE : FALSE;
}
