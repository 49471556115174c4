// Window classes: registration, lookup by name or atom, class names of windows.
#include <algorithm>

#include "UserState.h"

namespace jxuser {

// The caller must already hold m_lock. A name value below 0x10000 is an atom carried in the
// pointer, so 0xC001 is compared with m_atom and never read as text. The returned shared_ptr keeps
// the class alive even after it leaves the list.
std::shared_ptr<CWindowClass> FindClassLocked(LPCWSTR name) REQUIRES(State().m_lock)
{
    uintptr_t atom = reinterpret_cast<uintptr_t>(name);
    for (auto& cls : State().m_classes) {
        if (atom < 0x10000 ? cls->m_atom == atom : SameName(cls->m_strName, name))
            return cls;
    }
    return nullptr;
}

} // namespace jxuser

using namespace jxuser;

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass)
{
    // The order matters: the first character is read only once null and atom values are ruled out.
    // Extra bytes from 0 to 4096 pass.
    if (!lpWndClass || !lpWndClass->lpszClassName ||
        reinterpret_cast<uintptr_t>(lpWndClass->lpszClassName) < 0x10000 || !lpWndClass->lpszClassName[0] ||
        lpWndClass->cbWndExtra < 0 || lpWndClass->cbWndExtra > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(State().m_lock);
    // Lookup and insertion share one lock hold, so two threads cannot both register the same name.
    if (FindClassLocked(lpWndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<CWindowClass>();
    cls->m_strName = lpWndClass->lpszClassName;
    cls->m_atom = State().m_nextAtom++;
    cls->m_uStyle = lpWndClass->style;
    cls->m_pfnWndProc = lpWndClass->lpfnWndProc;
    cls->m_hbrBackground = lpWndClass->hbrBackground;
    cls->m_hInstance = lpWndClass->hInstance;
    cls->m_hIcon = lpWndClass->hIcon;
    cls->m_hCursor = lpWndClass->hCursor;
    cls->m_cbWndExtra = lpWndClass->cbWndExtra;
    State().m_classes.push_back(cls);
    return cls->m_atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    if (!lpClassName)
        return FALSE;
    Lock lock(State().m_lock);
    auto cls = FindClassLocked(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class that still counts windows stays registered; GetClassNameW reads the name through the
    // window's m_pClass.
    if (cls->m_nWindows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = State().m_classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (*it == cls) {
            classes.erase(it);
            break;
        }
    }
    return TRUE;
}

// The reported name is the caller's own pointer, so a lookup by atom gets that atom back. Class
// extra bytes come back as 0 and the menu name as null, because registration keeps neither.
BOOL WINAPI GetClassInfoW(HINSTANCE, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass)
{
    if (!lpClassName || !lpWndClass)
        return FALSE;
    Lock lock(State().m_lock);
    auto cls = FindClassLocked(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpWndClass = WNDCLASSW{
        cls->m_uStyle,  cls->m_pfnWndProc,    0,       cls->m_cbWndExtra, cls->m_hInstance, cls->m_hIcon,
        cls->m_hCursor, cls->m_hbrBackground, nullptr, lpClassName};
    return TRUE;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    if (!lpClassName || nMaxCount <= 0)
        return 0;
    std::u16string name;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (win) {
            name = win->m_pClass->m_strName;
        } else {
            // The peer lookup runs without the lock, and win is not used after this point.
            lock.unlock();
            CPeerWindow peer;
            if (!FindPeerWindow(hWnd, &peer)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            name = peer.m_strClass;
        }
    }
    // One place is kept for the terminator: "Button" with nMaxCount 5 gives "Butt" and returns 4.
    // The earlier check for a positive count keeps the subtraction from going below zero.
    size_t n = std::min(name.size(), size_t(nMaxCount - 1));
    name.copy(lpClassName, n);
    lpClassName[n] = 0;
    return int(n);
}
