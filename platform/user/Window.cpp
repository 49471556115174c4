// Windows: creation and destruction, the tree and z-order, showing, placing, styles, text and the
// default window procedure.
#include <algorithm>
#include <cstring>

#include "UserState.h"
#include "jxplat/screen.h"
#include "jxplat/thread.h"

namespace jxuser {

std::shared_ptr<CWindowClass> FindClassLocked(LPCWSTR name);
void PurgeWindowMessages(CWindow* win);

namespace {

bool IsTopMost(const CWindow* win)
{
    return (win->m_dwExStyle & WS_EX_TOPMOST) != 0;
}

// Returns the live list, chosen by m_pParent, so a window must be unlinked before its parent
// pointer changes; afterwards the search would run in the wrong list.
std::vector<CWindow*>& SiblingsOf(CWindow* win)
{
    return win->m_pParent ? win->m_pParent->m_children : State().m_topLevels;
}

// Topmost windows stay in front of the others, and owned windows in front of their owners.
void NormalizeTopLevelOrder() REQUIRES(State().m_lock)
{
    auto& list = State().m_topLevels;
    // An owned window takes the topmost flag from its owner. The list may hold a window before its
    // owner, so one pass is sure to carry the flag just one level down a chain of owners; four
    // passes cover four levels in whatever order they stand.
    for (size_t pass = 0; pass < 4; ++pass)
        for (CWindow* win : list)
            if (win->m_pOwner && IsTopMost(win->m_pOwner))
                win->m_dwExStyle |= WS_EX_TOPMOST;
    // The partition is stable, so the windows keep their relative order within the topmost group
    // and within the rest.
    std::stable_partition(list.begin(), list.end(), IsTopMost);
    // Each round makes at most one move and then scans afresh, because the move shifts the
    // indices. The bound ends the loop even if the moves do not settle.
    for (size_t guard = 0; guard < list.size() * list.size() + 1; ++guard) {
        bool moved = false;
        for (size_t i = 0; i < list.size() && !moved; ++i) {
            CWindow* win = list[i];
            if (!win->m_pOwner)
                continue;
            auto owner = std::find(list.begin(), list.end(), win->m_pOwner);
            size_t j = size_t(owner - list.begin());
            // The owner stands in front of the window it owns, so the owned window is put at the
            // owner's place. With O owning W, [O, A, W] has j = 0 and i = 2 and becomes [W, O, A].
            if (owner != list.end() && j < i) {
                list.erase(list.begin() + long(i));
                list.insert(list.begin() + long(j), win);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
}

void Unlink(CWindow* win)
{
    auto& list = SiblingsOf(win);
    list.erase(std::remove(list.begin(), list.end(), win), list.end());
}

// Returns true when the order changed.
bool Reorder(CWindow* win, HWND after) REQUIRES(State().m_lock)
{
    auto& list = SiblingsOf(win);
    // The copy is compared with the final list, so a move that NormalizeTopLevelOrder undoes
    // counts as no change and the callers skip the repainting.
    std::vector<CWindow*> before = list;
    bool topLevel = win->m_pParent == nullptr;
    auto it = std::find(list.begin(), list.end(), win);
    if (it == list.end())
        return false;
    list.erase(it);
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST || after == HWND_TOP) {
        if (topLevel && after == HWND_TOPMOST)
            win->m_dwExStyle |= WS_EX_TOPMOST;
        if (topLevel && after == HWND_NOTOPMOST)
            win->m_dwExStyle &= ~DWORD(WS_EX_TOPMOST);
        // HWND_TOP leaves the topmost flag alone, so for an ordinary top-level window the
        // normalizing below puts it back behind the topmost ones.
        list.insert(list.begin(), win);
    } else if (after == HWND_BOTTOM) {
        // The flag has to go, or the normalizing would bring the window back up into the topmost
        // group.
        if (topLevel)
            win->m_dwExStyle &= ~DWORD(WS_EX_TOPMOST);
        list.push_back(win);
    } else {
        // The window goes directly behind the given sibling: moving C after A in [A, B, C] gives
        // [A, C, B]. A handle that is not in this list puts the window at the front.
        auto pos = std::find(list.begin(), list.end(), FindWindowObject(after));
        list.insert(pos == list.end() ? list.begin() : pos + 1, win);
    }
    if (topLevel)
        NormalizeTopLevelOrder();
    return list != before;
}

void ValidateTree(CWindow* win) REQUIRES(State().m_lock)
{
    ValidateLocked(win);
    for (CWindow* child : win->m_children)
        ValidateTree(child);
}

// The windows that lost the focus or the capture when a window went out of sight.
struct CLost
{
    HWND m_hWndFocus = nullptr;
    HWND m_hWndCapture = nullptr;
};

// Hides a window under the lock. The focus of a hidden top-level window goes with its activation.
CLost HideLocked(CWindow* win) REQUIRES(State().m_lock)
{
    // This must be read before the style bit is cleared. A window that was already out of sight,
    // for example under a hidden parent, covers nothing and so exposes nothing.
    bool wasShown = IsShown(win);
    win->m_dwStyle &= ~DWORD(WS_VISIBLE);
    ValidateTree(win);
    if (wasShown)
        ExposeScreenRect(ScreenRectOf(win), win);
    CLost lost;
    if (CWindow* capture = FindWindowObject(State().m_hWndCapture); capture && IsInTree(win, capture)) {
        lost.m_hWndCapture = State().m_hWndCapture;
        State().m_hWndCapture = nullptr;
    }
    CWindow* focus = FindWindowObject(State().m_hWndFocus);
    // Only a child's focus is taken here. The caller gets the handles back, as it must release the
    // lock before it passes them to NotifyLost.
    if (focus && IsInTree(win, focus) && win->m_pParent) {
        lost.m_hWndFocus = State().m_hWndFocus;
        State().m_hWndFocus = nullptr;
    }
    return lost;
}

// Must run without the state lock: NotifyCore calls the window procedure directly when the window
// belongs to the calling thread. Empty handles are skipped, so a CLost that was not filled in does
// nothing.
void NotifyLost(const CLost& lost)
{
    if (lost.m_hWndCapture)
        NotifyCore(lost.m_hWndCapture, WM_CAPTURECHANGED, 0, 0, false);
    if (lost.m_hWndFocus)
        NotifyCore(lost.m_hWndFocus, WM_KILLFOCUS, 0, 0, false);
}

bool CanActivate(const CWindow* win) REQUIRES(State().m_lock)
{
    return !win->m_bDestroying && !win->m_pParent && IsShown(win) && !(win->m_dwStyle & WS_DISABLED) &&
           !(win->m_dwExStyle & WS_EX_NOACTIVATE);
}

// After the active window went away or was hidden: its owner, else the frontmost window that can be.
void ActivateNext(HWND gone)
{
    HWND next = nullptr;
    {
        Lock lock(State().m_lock);
        // When another living window is active, the activation stays as it is. This makes the call
        // harmless for a hidden child or an inactive window. A null or stale active handle goes on
        // to the search.
        if (State().m_hWndActive != gone && FindWindowObject(State().m_hWndActive))
            return;
        CWindow* win = FindWindowObject(gone);
        if (win && win->m_pOwner && CanActivate(win->m_pOwner)) {
            next = win->m_pOwner->m_hWnd;
        } else {
            // The list runs from front to back, so the first window that qualifies is the
            // frontmost one. The window that is going is skipped, as it may still be in the list.
            for (CWindow* top : State().m_topLevels)
                if (top != win && CanActivate(top)) {
                    next = top->m_hWnd;
                    break;
                }
        }
        if (!next) {
            if (State().m_hWndActive == gone)
                State().m_hWndActive = nullptr;
            return;
        }
    }
    // The lock is released by now, since activation sends notifications to window procedures.
    ActivateWindow(next, WA_ACTIVE, false);
}

// Waits without a time-out and drops the ok flag, so callers that need to know whether the window
// survived look it up again. It must be called without the state lock, because the window
// procedure may run inside it.
LRESULT Send(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    bool ok;
    return SendCore(hWnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &ok);
}

// Takes a destroyed window out of every table and frees it.
void RemoveWindow(HWND hWnd)
{
    CaretWindowDestroyed(hWnd);
    bool published = false;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return;
        for (CWindow* child : win->m_children)
            child->m_pParent = nullptr; // destroyed already unless owned by a thread that has ended
        // The windows it owned may live on, for example on another thread, so their owner pointers
        // are cleared before the object is freed.
        for (CWindow* top : State().m_topLevels)
            if (top->m_pOwner == win)
                top->m_pOwner = nullptr;
        // The pending update, the queued messages and the place in the sibling list are cleared
        // while the object still exists, as these steps work on the pointer.
        ValidateLocked(win);
        PurgeWindowMessages(win);
        Unlink(win);
        if (State().m_hWndFocus == hWnd)
            State().m_hWndFocus = nullptr;
        if (State().m_hWndCapture == hWnd)
            State().m_hWndCapture = nullptr;
        win->m_pClass->m_nWindows--;
        // Copied out before the delete, so that the machine-wide table can be updated after the
        // lock is released.
        published = win->m_bPublished;
        State().m_windows.erase(reinterpret_cast<uintptr_t>(hWnd));
        delete win;
    }
    if (published)
        UnpublishTopLevel(hWnd);
}

void DestroyTree(HWND hWnd)
{
    // For a parent P with a child C the order is: WM_DESTROY to P, WM_DESTROY to C, WM_NCDESTROY
    // to C, WM_NCDESTROY to P. P's handler can therefore still use its children, and C is freed
    // before P.
    Send(hWnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return;
        // The children are read after WM_DESTROY was handled, since the handler may have changed
        // them. The mark makes a DestroyWindow call on a child return at once instead of starting
        // a second destruction. Handles are kept rather than pointers, because each step below may
        // free windows.
        for (CWindow* child : win->m_children) {
            child->m_bDestroying = true;
            children.push_back(child->m_hWnd);
        }
    }
    for (HWND child : children)
        DestroyTree(child);
    Send(hWnd, WM_NCDESTROY, 0, 0);
    RemoveWindow(hWnd);
}

// A window of this process wins over the machine-wide table, and the table is searched after the
// lock is released. On true, peer describes the owner to which the request can be passed on.
bool IsRemote(HWND hWnd, CPeerWindow* peer)
{
    {
        Lock lock(State().m_lock);
        if (FindWindowObject(hWnd))
            return false;
    }
    return FindPeerWindow(hWnd, peer);
}

} // namespace

void ExposeScreenRect(const RECT& rcScreen, const CWindow* except)
{
    // The whole rectangle is recorded as possible bare desktop, whatever the loop below finds;
    // CDesktopRepaint deals with it once the lock is released.
    State().m_desktopDamage.push_back(rcScreen);
    for (CWindow* top : State().m_topLevels) {
        if (top == except || !(top->m_dwStyle & WS_VISIBLE))
            continue;
        RECT rcTop = ScreenRectOf(top);
        RECT part;
        if (!IntersectRect(&part, &rcTop, &rcScreen))
            continue;
        // The overlap goes from screen to the window's client coordinates. For a window at
        // (100,50), the part (120,60)-(200,90) becomes (20,10)-(100,40).
        OffsetRect(&part, -rcTop.left, -rcTop.top);
        InvalidateLocked(top, &part, true, true);
    }
}

namespace {

// A window moved or resized without changing its order exposes only what it no longer covers.
void ExposeUncovered(const RECT& rcOld, const RECT& rcNew, const CWindow* win) REQUIRES(State().m_lock)
{
    // Where the window still is, it paints itself again: what lay under it stays hidden.
    RECT rcKept;
    if (!IntersectRect(&rcKept, &rcOld, &rcNew)) {
        ExposeScreenRect(rcOld, win);
        return;
    }
    // The four bands make up the old rectangle less the kept part, without overlapping. Moving
    // (0,0)-(100,100) to (30,20)-(130,120) keeps (30,20)-(100,100). The top band is then
    // (0,0)-(100,20) and the left band (0,20)-(30,100), while the bottom and right bands are empty
    // and skipped.
    const RECT bands[4] = {
        {rcOld.left, rcOld.top, rcOld.right, rcKept.top},
        {rcOld.left, rcKept.bottom, rcOld.right, rcOld.bottom},
        {rcOld.left, rcKept.top, rcKept.left, rcKept.bottom},
        {rcKept.right, rcKept.top, rcOld.right, rcKept.bottom},
    };
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top)
            ExposeScreenRect(band, win);
}

} // namespace

void RaiseLocked(CWindow* win) REQUIRES(State().m_lock)
{
    // The visible parts must be taken before the reordering, since the difference between the two
    // states is what has to be painted.
    std::vector<RECT> before = VisibleRectsLocked(win);
    if (Reorder(win, HWND_TOP))
        InvalidateNewlyVisible(win, before);
}

} // namespace jxuser

using namespace jxuser;

// The window is built and listed under the lock, but hidden. The creation messages then go out
// with the lock released, the window is published if it is top-level, and it is shown last. Any of
// these messages may destroy it, so the handle is looked up again after them.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam)
{
    if (!lpClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only x is tested: a default x sets y to 0 as well, whatever y was given. In the same way a
    // default width makes the window as large as the screen, and nHeight is ignored.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (nWidth == CW_USEDEFAULT) {
        nWidth = jxplat::Screen().width;
        nHeight = jxplat::Screen().height;
    }
    HWND hWnd;
    std::u16string className;
    {
        Lock lock(State().m_lock);
        auto cls = FindClassLocked(lpClassName);
        if (!cls) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        CWindow* parent = nullptr;
        CWindow* owner = nullptr;
        if (hWndParent && hWndParent != DesktopHandle()) {
            CWindow* given = FindWindowObject(hWndParent);
            if (!given) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            // For a child, hWndParent is the parent. For other windows it names an owner, and a
            // child given there stands for its top-level window.
            if (dwStyle & WS_CHILD)
                parent = given;
            else
                owner = TopLevelOf(given);
        } else if (dwStyle & WS_CHILD) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto* win = new CWindow;
        win->m_hWnd = hWnd = AllocateWindowHandle();
        win->m_dwThreadId = jxplat::CurrentThreadId();
        win->m_pClass = cls;
        win->m_pfnWndProc = cls->m_pfnWndProc;
        // WS_VISIBLE is held back so that ShowWindow at the end sees a hidden window and really
        // shows it, with WM_SHOWWINDOW, painting and activation.
        win->m_dwStyle = dwStyle & ~DWORD(WS_VISIBLE);
        win->m_dwExStyle = dwExStyle;
        win->m_nId = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
        win->m_hInstance = hInstance;
        // Negative sizes count as 0, so the right and bottom edges do not lie before the left and
        // top ones.
        win->m_rc = RECT{x, y, x + std::max(nWidth, 0), y + std::max(nHeight, 0)};
        win->m_pParent = parent;
        win->m_pOwner = owner;
        win->m_extra.assign(size_t(cls->m_cbWndExtra), 0);
        cls->m_nWindows++;
        className = cls->m_strName;
        // From here on the handle can be found, which the messages below need: SendCore gets a
        // handle, not the object.
        State().m_windows.emplace(reinterpret_cast<uintptr_t>(hWnd), win);
        if (parent) {
            parent->m_children.push_back(win); // a new child goes below its siblings
        } else {
            State().m_topLevels.insert(State().m_topLevels.begin(), win);
            NormalizeTopLevelOrder();
        }
    }
    // This lives on the stack and is passed by address, so a window procedure may use it during
    // WM_NCCREATE and WM_CREATE but must not keep the pointer.
    CREATESTRUCTW cs{lpParam, hInstance, hMenu,         hWndParent,   nHeight,     nWidth,
                     y,       x,         LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
    // Two different refusals: 0 from WM_NCCREATE or -1 from WM_CREATE ends the creation. The
    // window is already listed, so it is taken down through DestroyWindow like a finished one.
    if (!Send(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (Send(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!IsWindow(hWnd))
        return nullptr;
    Send(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(std::max(nWidth, 0), std::max(nHeight, 0)));
    Send(hWnd, WM_MOVE, 0, MAKELPARAM(x, y));
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return nullptr;
        if (!win->m_pParent) {
            // The mark is set under the lock, so that StoreText and RemoveWindow know there is an
            // entry to update or to remove. The title is copied here because WM_NCCREATE or
            // WM_CREATE may have set it.
            win->m_bPublished = true;
            std::u16string title = win->m_strText;
            DWORD threadId = win->m_dwThreadId;
            lock.unlock();
            PublishTopLevel(hWnd, className, title, threadId);
        }
    }
    // The style argument is used, as the window's own style lost the bit above. A child is shown
    // with SW_SHOWNA, which does not activate.
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hWnd, (dwStyle & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return IsWindow(hWnd) ? hWnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    CDesktopRepaint desktop;
    std::vector<HWND> owned;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the thread that created a window may destroy it.
        if (win->m_dwThreadId != jxplat::CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A call made again from a handler, while the window is already being destroyed, succeeds
        // without doing anything.
        if (win->m_bDestroying)
            return TRUE;
        win->m_bDestroying = true;
        // Windows owned by this one go first, while their owner still exists. Those of another
        // thread are left out, since DestroyWindow would refuse them here; RemoveWindow clears
        // their owner pointer later.
        for (CWindow* top : State().m_topLevels)
            if (top->m_pOwner == win && top->m_dwThreadId == win->m_dwThreadId)
                owned.push_back(top->m_hWnd);
    }
    for (HWND w : owned)
        DestroyWindow(w);
    {
        // A window that goes is told by WM_DESTROY, not by WM_KILLFOCUS.
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return TRUE;
        HideLocked(win);
        // HideLocked leaves the focus alone when the window is top-level, so it is cleared here
        // for that case too.
        CWindow* focus = FindWindowObject(State().m_hWndFocus);
        if (focus && IsInTree(win, focus))
            State().m_hWndFocus = nullptr;
    }
    // The activation moves on before WM_DESTROY is sent. The window is hidden and marked by now,
    // so it cannot be chosen again.
    ActivateNext(hWnd);
    DestroyTree(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    if (!hWnd)
        return FALSE;
    if (hWnd == DesktopHandle())
        return TRUE;
    {
        Lock lock(State().m_lock);
        if (FindWindowObject(hWnd))
            return TRUE;
    }
    CPeerWindow peer;
    return FindPeerWindow(hWnd, &peer) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    CDesktopRepaint desktop;
    CPeerWindow peer;
    if (IsRemote(hWnd, &peer)) {
        LRESULT result = 0;
        PeerRequest(peer, PEER_OP_SHOW, UINT(nCmdShow), 0, 0, &result);
        return BOOL(result);
    }
    // Minimizing is treated like hiding; every other command shows the window.
    bool show = nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE;
    bool wasVisible;
    bool activate;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // This is the window's own bit, not IsShown: a child under a hidden parent still reports
        // itself as visible in the return value.
        wasVisible = (win->m_dwStyle & WS_VISIBLE) != 0;
        activate = show && !win->m_pParent && !(win->m_dwExStyle & WS_EX_NOACTIVATE) &&
                   nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE;
    }
    CLost lost;
    if (show != wasVisible) {
        // The message goes out before the style changes and with the lock released. The handler
        // may destroy the window, hence the second lookup.
        Send(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return wasVisible;
        if (show) {
            win->m_dwStyle |= WS_VISIBLE;
            InvalidateLocked(win, nullptr, true, true);
        } else {
            lost = HideLocked(win);
        }
    }
    NotifyLost(lost);
    // This also runs when the window was hidden before; ActivateNext returns at once while another
    // living window is active.
    if (!show)
        ActivateNext(hWnd);
    if (activate)
        ActivateWindow(hWnd, WA_ACTIVE, false);
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    {
        Lock lock(State().m_lock);
        // Unlike the return value of ShowWindow, this asks for the ancestors as well: a visible
        // child of a hidden parent gives FALSE.
        if (CWindow* win = FindWindowObject(hWnd))
            return IsShown(win) ? TRUE : FALSE;
    }
    CPeerWindow peer;
    LRESULT visible = 0;
    if (FindPeerWindow(hWnd, &peer) && PeerRequest(peer, PEER_OP_ISVISIBLE, 0, 0, 0, &visible))
        return visible ? TRUE : FALSE;
    return FALSE;
}

HWND WINAPI GetParent(HWND hWnd)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return nullptr;
    if (win->m_dwStyle & WS_CHILD)
        return win->m_pParent ? win->m_pParent->m_hWnd : nullptr;
    // An owner is reported for WS_POPUP windows only; an owned window without that style gives
    // null, though GetWindow with GW_OWNER still finds its owner.
    if ((win->m_dwStyle & WS_POPUP) && win->m_pOwner)
        return win->m_pOwner->m_hWnd;
    return nullptr;
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent)
{
    CDesktopRepaint desktop;
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWndChild);
    CWindow* parent =
        hWndNewParent && hWndNewParent != DesktopHandle() ? FindWindowObject(hWndNewParent) : nullptr;
    // Besides unknown handles this refuses a parent that is the window itself or lies below it.
    // Such a link would close a ring, and the loops that follow m_pParent upwards would not end.
    if (!win || (hWndNewParent && hWndNewParent != DesktopHandle() && !parent) ||
        (parent && IsInTree(win, parent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CWindow* old = win->m_pParent;
    bool wasShown = IsShown(win);
    // The old place must be exposed while m_pParent still leads to the old position on the screen.
    if (wasShown)
        ExposeScreenRect(ScreenRectOf(win), win);
    Unlink(win);
    // m_rc is kept, so the same numbers now count from the new parent's origin and the window may
    // jump on the screen.
    win->m_pParent = parent;
    if (parent) {
        win->m_pOwner = nullptr;
        parent->m_children.insert(parent->m_children.begin(), win);
    } else {
        State().m_topLevels.insert(State().m_topLevels.begin(), win);
        NormalizeTopLevelOrder();
    }
    // The new ancestors decide whether the window is in sight: it is painted afresh there, or its
    // pending updates are dropped.
    if (IsShown(win))
        InvalidateLocked(win, nullptr, true, true);
    else
        ValidateTree(win);
    // A former top-level window reports the desktop as its old parent, so that null is left to
    // mean failure.
    return old ? old->m_hWnd : DesktopHandle();
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win) {
        // The desktop has no CWindow object, so its one supported relation, the first child, is
        // answered from the top-level list.
        if (hWnd == DesktopHandle() && uCmd == GW_CHILD && !State().m_topLevels.empty())
            return State().m_topLevels.front()->m_hWnd;
        return nullptr;
    }
    auto& siblings = SiblingsOf(win);
    auto it = std::find(siblings.begin(), siblings.end(), win);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front()->m_hWnd;
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back()->m_hWnd;
    // The lists run from front to back, so "next" is the sibling just behind this window and
    // "previous" the one just in front.
    case GW_HWNDNEXT:
        return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : (*(it + 1))->m_hWnd;
    case GW_HWNDPREV:
        return (it == siblings.end() || it == siblings.begin()) ? nullptr : (*(it - 1))->m_hWnd;
    case GW_OWNER:
        return win->m_pOwner ? win->m_pOwner->m_hWnd : nullptr;
    case GW_CHILD:
        return win->m_children.empty() ? nullptr : win->m_children.front()->m_hWnd;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hWnd)
{
    if (!hWnd || hWnd == DesktopHandle()) {
        Lock lock(State().m_lock);
        return State().m_topLevels.empty() ? nullptr : State().m_topLevels.front()->m_hWnd;
    }
    return GetWindow(hWnd, GW_CHILD);
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    Lock lock(State().m_lock);
    CWindow* parent = FindWindowObject(hWndParent);
    CWindow* win = FindWindowObject(hWnd);
    // Descendants of any depth count, but a window is not its own child, which IsInTree alone
    // would accept.
    return parent && win && win != parent && IsInTree(parent, win) ? TRUE : FALSE;
}

HWND WINAPI GetDesktopWindow()
{
    return DesktopHandle();
}

namespace {

// The window rectangle or the client rectangle: the desktop is the screen; an unknown window fails.
template <class RectOf> BOOL CopyWindowRect(HWND hWnd, LPRECT lpRect, RectOf rectOf)
{
    if (!lpRect)
        return FALSE;
    if (hWnd == DesktopHandle()) {
        *lpRect = RECT{0, 0, jxplat::Screen().width, jxplat::Screen().height};
        return TRUE;
    }
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = rectOf(win);
    return TRUE;
}

} // namespace

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    return CopyWindowRect(hWnd, lpRect,
                          [](CWindow* win) REQUIRES(State().m_lock) { return ScreenRectOf(win); });
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    return CopyWindowRect(hWnd, lpRect, [](CWindow* win) {
        // The client area has the size of the whole window, as no frame is taken off; only the
        // origin moves to (0,0).
        return RECT{0, 0, win->m_rc.right - win->m_rc.left, win->m_rc.bottom - win->m_rc.top};
    });
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    CDesktopRepaint desktop;
    bool moved, sized, activate;
    CLost lost;
    bool hidden = false;
    RECT rc;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The old rectangle, screen position and visibility are taken before anything changes,
        // since the exposing and the messages below depend on the difference.
        RECT old = win->m_rc;
        RECT oldScreen = ScreenRectOf(win);
        bool wasShown = IsShown(win);
        rc = old;
        if (!(uFlags & SWP_NOMOVE))
            rc = RECT{X, Y, X + (old.right - old.left), Y + (old.bottom - old.top)};
        // The size is applied to the position already moved: (10,10)-(60,40) moved to (20,30) is
        // (20,30)-(70,60), and with cx = 100, cy = 80 it becomes (20,30)-(120,110).
        if (!(uFlags & SWP_NOSIZE)) {
            rc.right = rc.left + std::max(cx, 0);
            rc.bottom = rc.top + std::max(cy, 0);
        }
        moved = rc.left != old.left || rc.top != old.top;
        sized =
            (rc.right - rc.left) != (old.right - old.left) || (rc.bottom - rc.top) != (old.bottom - old.top);
        win->m_rc = rc;
        std::vector<RECT> visibleBefore = VisibleRectsLocked(win);
        // SWP_NOZORDER stops the evaluation before Reorder, so hWndInsertAfter is then ignored.
        bool reordered = !(uFlags & SWP_NOZORDER) && Reorder(win, hWndInsertAfter);
        bool shown = false;
        if ((uFlags & SWP_SHOWWINDOW) && !(win->m_dwStyle & WS_VISIBLE)) {
            win->m_dwStyle |= WS_VISIBLE;
            shown = true;
        } else if ((uFlags & SWP_HIDEWINDOW) && (win->m_dwStyle & WS_VISIBLE)) {
            win->m_rc = old; // exposes where it was
            lost = HideLocked(win);
            win->m_rc = rc;
            hidden = true;
        }
        if (!(uFlags & SWP_NOREDRAW)) {
            // After a change of order other windows may now lie over the old place, so all of it
            // is exposed. With the order unchanged, the part the window still covers needs no
            // repainting of what lies below.
            if (wasShown && reordered)
                ExposeScreenRect(oldScreen, win);
            else if (wasShown && (moved || sized))
                ExposeUncovered(oldScreen, ScreenRectOf(win), win);
            // A new place or size, or being shown, repaints the whole window; a change of order
            // alone repaints just the parts that were covered before.
            if (moved || sized || shown)
                InvalidateLocked(win, nullptr, true, true);
            else if (reordered)
                InvalidateNewlyVisible(win, visibleBefore);
        }
        // Decided under the lock, once style and position are final. A window that is already
        // active is not activated again.
        activate = !(uFlags & SWP_NOACTIVATE) && !hidden && !win->m_pParent && IsShown(win) &&
                   !(win->m_dwExStyle & WS_EX_NOACTIVATE) && State().m_hWndActive != hWnd;
    }
    NotifyLost(lost);
    if (hidden)
        ActivateNext(hWnd);
    if (activate)
        ActivateWindow(hWnd, WA_ACTIVE, false);
    // The messages go out after the lock is released and carry the rectangle computed above, even
    // if a handler run by the activation has moved the window again.
    if (moved)
        Send(hWnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
    if (sized)
        Send(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : UINT(SWP_NOREDRAW)));
}

BOOL WINAPI BringWindowToTop(HWND hWnd)
{
    CPeerWindow peer;
    if (IsRemote(hWnd, &peer))
        return PeerRequest(peer, PEER_OP_BRINGTOTOP, 0, 0, 0, nullptr) ? TRUE : FALSE;
    // SWP_NOACTIVATE is not given, so raising a top-level window this way can also make it active.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return hWnd == DesktopHandle() ? TRUE : FALSE;
    POINT origin = ClientOriginOf(win);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win)
        return hWnd == DesktopHandle() ? TRUE : FALSE;
    POINT origin = ClientOriginOf(win);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    Lock lock(State().m_lock);
    // A handle that is not found here, null and the desktop included, keeps the origin (0,0) and
    // so stands for the screen.
    POINT from{0, 0}, to{0, 0};
    if (CWindow* win = FindWindowObject(hWndFrom))
        from = ClientOriginOf(win);
    if (CWindow* win = FindWindowObject(hWndTo))
        to = ClientOriginOf(win);
    // With origins (100,50) and (30,20) the offset is (70,30), and the point (5,5) becomes
    // (75,35). The result packs 70 into the low word and 30 into the high word, even when no
    // points are given.
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    return int(MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy))));
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    Lock lock(State().m_lock);
    CWindow* parent = FindWindowObject(hWndParent);
    if (!parent)
        return nullptr;
    if (Point.x < 0 || Point.y < 0 || Point.x >= parent->m_rc.right - parent->m_rc.left ||
        Point.y >= parent->m_rc.bottom - parent->m_rc.top)
        return nullptr;
    // The children are tried from front to back, so the front one wins where they overlap. Hidden
    // and disabled children count as well, and the right and bottom edges lie outside.
    for (CWindow* child : parent->m_children) {
        if (Point.x >= child->m_rc.left && Point.x < child->m_rc.right && Point.y >= child->m_rc.top &&
            Point.y < child->m_rc.bottom)
            return child->m_hWnd;
    }
    return hWndParent;
}

namespace {

// The fields that can be read and replaced without side effects. The other indices are handled by
// the callers' own cases, and null means an unknown index.
LONG_PTR* LongField(CWindow* win, int index)
{
    switch (index) {
    case GWL_ID:
        return &win->m_nId;
    case GWL_USERDATA:
        return &win->m_nUserData;
    default:
        return nullptr;
    }
}

LONG_PTR GetLongCore(HWND hWnd, int nIndex, size_t size)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex >= 0) {
        // The whole value must fit: with 8 extra bytes, index 4 works for a size of 4 (4 + 4 = 8)
        // but not for a size of 8 (12).
        if (size_t(nIndex) + size > win->m_extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR value = 0;
        // Copied bytewise, as the index may be a multiple of nothing in particular and the address
        // therefore unaligned.
        memcpy(&value, win->m_extra.data() + nIndex, size);
        // A 32-bit value is sign-extended: the bytes FF FF FF FF read back as -1, not as
        // 4294967295.
        return size == sizeof(LONG) ? LONG_PTR(LONG(value)) : value;
    }
    switch (nIndex) {
    case GWL_STYLE:
        return LONG_PTR(LONG(win->m_dwStyle));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(win->m_dwExStyle));
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(win->m_pfnWndProc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(win->m_hInstance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(win->m_pParent ? win->m_pParent->m_hWnd
                                                         : (win->m_pOwner ? win->m_pOwner->m_hWnd : nullptr));
    default:
        if (LONG_PTR* field = LongField(win, nIndex))
            return *field;
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetLongCore(HWND hWnd, int nIndex, LONG_PTR value, size_t size)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    if (!win) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old;
    if (nIndex >= 0) {
        if (size_t(nIndex) + size > win->m_extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        old = 0;
        memcpy(&old, win->m_extra.data() + nIndex, size);
        memcpy(win->m_extra.data() + nIndex, &value, size);
        return size == sizeof(LONG) ? LONG_PTR(LONG(old)) : old;
    }
    switch (nIndex) {
    case GWL_STYLE: {
        old = LONG_PTR(LONG(win->m_dwStyle));
        // Visibility and enabling change through ShowWindow and EnableWindow, as their messages must go.
        DWORD keep = WS_VISIBLE | WS_DISABLED;
        // The two state bits come from the window and the rest from the caller: writing 0x00800000
        // to a visible window (0x10000000) gives 0x10800000.
        win->m_dwStyle = (DWORD(value) & ~keep) | (win->m_dwStyle & keep);
        return old;
    }
    case GWL_EXSTYLE:
        old = LONG_PTR(LONG(win->m_dwExStyle));
        win->m_dwExStyle = DWORD(value);
        // The topmost bit may have changed, and the z-order of the top-level windows depends on
        // it.
        if (!win->m_pParent)
            NormalizeTopLevelOrder();
        return old;
    case GWL_WNDPROC:
        // The previous procedure is returned so that a caller that replaces it can pass messages
        // on to it.
        old = reinterpret_cast<LONG_PTR>(win->m_pfnWndProc);
        win->m_pfnWndProc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(win->m_hInstance);
        win->m_hInstance = reinterpret_cast<HINSTANCE>(value);
        return old;
    default:
        if (LONG_PTR* field = LongField(win, nIndex)) {
            old = *field;
            *field = value;
            return old;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

std::u16string TextOf(HWND hWnd, bool* found)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    *found = win != nullptr;
    return win ? win->m_strText : std::u16string();
}

bool IsOwnThreadWindow(HWND hWnd)
{
    Lock lock(State().m_lock);
    CWindow* win = FindWindowObject(hWnd);
    return win && win->m_dwThreadId == jxplat::CurrentThreadId();
}

void StoreText(HWND hWnd, const WCHAR* text)
{
    // The text is copied before the lock is taken, and a null pointer stores an empty title. The
    // machine-wide table is updated after the lock is released, from copies, since the window may
    // be gone by then.
    std::u16string title = text ? text : u"";
    bool published = false;
    DWORD threadId = 0;
    std::u16string className;
    {
        Lock lock(State().m_lock);
        CWindow* win = FindWindowObject(hWnd);
        if (!win)
            return;
        win->m_strText = title;
        published = win->m_bPublished;
        threadId = win->m_dwThreadId;
        className = win->m_pClass->m_strName;
    }
    if (published)
        PublishTopLevel(hWnd, className, title, threadId);
}

} // namespace

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex)
{
    return LONG(GetLongCore(hWnd, nIndex, sizeof(LONG)));
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    LONG_PTR value = dwNewLong;
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        value = LONG_PTR(DWORD(dwNewLong));
    return LONG(SetLongCore(hWnd, nIndex, value, sizeof(LONG)));
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    return GetLongCore(hWnd, nIndex, sizeof(LONG_PTR));
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return SetLongCore(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    // The window's own thread goes through WM_SETTEXT, so its window procedure can react to the
    // text or refuse it.
    if (IsOwnThreadWindow(hWnd))
        return Send(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
    // Another thread's window: stored directly, so a thread never waits here for a busy owner.
    bool found;
    TextOf(hWnd, &found);
    if (!found)
        return FALSE;
    StoreText(hWnd, lpString);
    return TRUE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0)
        return 0;
    // Within the owning thread the window procedure answers and may give its own text. For other
    // threads the stored text is read without a message, and for another process the title from
    // the machine-wide table.
    if (IsOwnThreadWindow(hWnd))
        return int(Send(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
    bool found;
    std::u16string text = TextOf(hWnd, &found);
    if (!found) {
        CPeerWindow peer;
        if (FindPeerWindow(hWnd, &peer))
            text = peer.m_strTitle;
    }
    // nMaxCount includes the final zero: "Hello" with a count of 4 gives "Hel" and returns 3.
    size_t n = std::min(text.size(), size_t(nMaxCount - 1));
    text.copy(lpString, n);
    lpString[n] = 0;
    return int(n);
}

int WINAPI GetWindowTextLengthW(HWND hWnd)
{
    if (IsOwnThreadWindow(hWnd))
        return int(Send(hWnd, WM_GETTEXTLENGTH, 0, 0));
    bool found;
    std::u16string text = TextOf(hWnd, &found);
    if (!found) {
        CPeerWindow peer;
        if (FindPeerWindow(hWnd, &peer))
            text = peer.m_strTitle;
    }
    return int(text.size());
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    {
        Lock lock(State().m_lock);
        if (CWindow* win = FindWindowObject(hWnd)) {
            if (lpdwProcessId)
                *lpdwProcessId = GetCurrentProcessId();
            return win->m_dwThreadId;
        }
    }
    CPeerWindow peer;
    if (!FindPeerWindow(hWnd, &peer))
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = peer.m_dwProcessId;
    return peer.m_dwThreadId;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    {
        Lock lock(State().m_lock);
        // The search runs from front to back, so the frontmost match is returned. A null class or
        // title matches everything, and titles are compared without regard to case, like class
        // names. Other processes are asked only when nothing matches here.
        for (CWindow* top : State().m_topLevels) {
            if (top->m_bDestroying)
                continue;
            if (lpClassName && !SameName(top->m_pClass->m_strName, lpClassName))
                continue;
            if (lpWindowName && !SameName(top->m_strText, lpWindowName))
                continue;
            return top->m_hWnd;
        }
    }
    return FindPeerWindowByName(lpClassName, lpWindowName);
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The title given to CreateWindowExW is stored here, so a window procedure that handles
        // WM_NCCREATE without passing it on leaves the text empty. TRUE lets the creation go on.
        if (cs && cs->lpszName)
            StoreText(hWnd, cs->lpszName);
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SETTEXT:
        // Stored directly: SetWindowTextW would send WM_SETTEXT to this window again and recurse
        // without end.
        StoreText(hWnd, reinterpret_cast<const WCHAR*>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        bool found;
        std::u16string text = TextOf(hWnd, &found);
        // wParam is unsigned and counts the final zero; the test for 0 above keeps the subtraction
        // from wrapping round.
        size_t n = std::min(text.size(), size_t(wParam - 1));
        text.copy(buffer, n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        bool found;
        return LRESULT(TextOf(hWnd, &found).size());
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        RECT rc{};
        {
            Lock lock(State().m_lock);
            CWindow* win = FindWindowObject(hWnd);
            if (!win)
                return 0;
            // The brush and the size are copied under the lock and the drawing is done after it.
            // The result tells the sender whether the background was erased: 0 without a class
            // brush or a device context.
            brush = win->m_pClass->m_hbrBackground;
            rc = RECT{0, 0, win->m_rc.right - win->m_rc.left, win->m_rc.bottom - win->m_rc.top};
        }
        if (!brush || !wParam)
            return 0;
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    case WM_PAINT: {
        // Nothing is drawn, but the pair still has to run: BeginPaint is what marks the window as
        // painted, and without it WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        if (BeginPaint(hWnd, &ps))
            EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ACTIVATE:
        // The low word holds the kind of activation. A window that becomes active takes the focus
        // itself, unless its own procedure handles the message differently.
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(hWnd);
        return 0;
    default:
        // 0 also serves as consent for WM_CREATE, where CreateWindowExW takes just -1 as a
        // refusal.
        return 0;
    }
}
