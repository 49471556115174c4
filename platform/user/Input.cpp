// Input from the display and the harness: pointer routing (capture, hit test, double taps, activation),
// keys and characters to the focus window, the key state and key translation.
#include <cstdlib>

#include "UserState.h"
#include "jxplat/clock.h"
#include "jxplat/input.h"

namespace jxuser {

namespace {

// GetDoubleClickTime reports this same value, so a program that times taps itself agrees with the
// pairing done in InjectPointer.
constexpr UINT kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 4;
constexpr SHORT kKeyDown = SHORT(0xFF80); // every bit of the high byte, as the handset reports it

// Everything the injection functions remember between calls. The last-down fields describe one
// press together and mean something only while m_bLastDownValid is true.
struct CInputState
{
    // Indexed by virtual key. A left or right modifier is kept both in its own slot and in the
    // generic one, so a test of VK_SHIFT sees either.
    BYTE m_keys[256] = {}; // bit 0x80 down, bit 0x01 toggled
    // Cleared by a completed double tap and by a press that hits no window, so the next press
    // starts a new pair.
    bool m_bLastDownValid = false;
    HWND m_hWndLastDown = nullptr;
    DWORD m_dwLastDownTime = 0;
    POINT m_ptLastDown{};
};

CInputState& Input()
{
    static CInputState* s_input = new CInputState; // guarded by the window manager's lock
    return *s_input;
}

bool PointIn(const RECT& rc, POINT pt)
{
    // Left and top are inside, right and bottom are not: a span from 0 to 10 holds 9 but not 10.
    // Two windows that share an edge therefore never both claim a point on it.
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Descends to the deepest child under the point, with the first match in m_children order winning
// at each level. A disabled child is skipped here, so its parent takes the tap, whereas HitTest
// gives the tap to nobody when the top-level window is disabled.
CWindow* HitChild(CWindow* win, POINT ptScreen) REQUIRES(State().m_lock)
{
    for (CWindow* child : win->m_children) {
        if (!(child->m_dwStyle & WS_VISIBLE) || (child->m_dwStyle & WS_DISABLED) ||
            (child->m_dwExStyle & WS_EX_TRANSPARENT))
            continue;
        if (PointIn(ScreenRectOf(child), ptScreen))
            return HitChild(child, ptScreen);
    }
    return win;
}

// The window that takes input at a screen point: none when the frontmost window there is disabled
// (the owner of a modal dialog), so a tap never falls through to a window behind it.
CWindow* HitTest(POINT pt) REQUIRES(State().m_lock)
{
    for (CWindow* top : State().m_topLevels) {
        if (!(top->m_dwStyle & WS_VISIBLE) || (top->m_dwExStyle & WS_EX_TRANSPARENT) || top->m_bDestroying)
            continue;
        if (!PointIn(ScreenRectOf(top), pt))
            continue;
        return (top->m_dwStyle & WS_DISABLED) ? nullptr : HitChild(top, pt);
    }
    return nullptr;
}

// Builds the wParam of a pointer message from the key table. InjectPointer calls SetKey first, so
// MK_LBUTTON is set in the message for a press and clear in the one for a release.
WPARAM ModifierKeys()
{
    WPARAM keys = 0;
    if (Input().m_keys[VK_SHIFT] & 0x80)
        keys |= MK_SHIFT;
    if (Input().m_keys[VK_CONTROL] & 0x80)
        keys |= MK_CONTROL;
    if (Input().m_keys[VK_LBUTTON] & 0x80)
        keys |= MK_LBUTTON;
    return keys;
}

// Focus comes first and the active window stands in for it. The result is null when neither handle
// names a live window, and callers then drop the key.
CWindow* KeyTarget() REQUIRES(State().m_lock)
{
    CWindow* win = FindWindowObject(State().m_hWndFocus);
    return win ? win : FindWindowObject(State().m_hWndActive);
}

// Only the lock keys keep a toggle state, so any other key reads 0 whenever it is up: callers test the
// whole state of Ctrl for "held".
void SetKey(UINT vk, bool down)
{
    BYTE& state = Input().m_keys[vk & 0xFF];
    bool lockKey = vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL;
    // Only the change from up to down flips the toggle, so auto-repeat leaves it alone. Caps Lock
    // goes 0x00, 0x81 on press, 0x81 on repeat, 0x01 on release, then 0x80 and 0x00 for the second
    // stroke.
    if (down && !(state & 0x80) && lockKey)
        state ^= 0x01;
    state = BYTE(down ? (state | 0x80) : (state & ~0x80));
}

// Returns the key itself when it has no left or right form. InjectKey relies on that to tell
// whether there is a second slot to update.
UINT GenericKey(UINT vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// The last key press this thread read from injected input: its characters arrive on their own.
thread_local MSG t_injectedKey{};

} // namespace

void NoteRetrievedImeComposition(const MSG& msg);

// FindMessage calls this, with the lock held, for messages it removes from the input list. Key
// messages that a program posts itself do not pass here, which is how TranslateKey tells the two
// apart.
void NoteRetrievedInput(const MSG& msg)
{
    if (msg.message == WM_KEYDOWN)
        t_injectedKey = msg;
    else if (msg.message == WM_IME_COMPOSITION)
        NoteRetrievedImeComposition(msg);
}

// Returns false, with out unwritten, when the key makes no character or when msg is the injected
// key press this thread retrieved last. It takes the window manager's lock, so the caller must not
// hold it.
bool TranslateKey(UINT vk, WCHAR* out, const MSG& msg)
{
    if (t_injectedKey.hwnd == msg.hwnd && t_injectedKey.message == msg.message &&
        t_injectedKey.wParam == msg.wParam && t_injectedKey.lParam == msg.lParam &&
        t_injectedKey.time == msg.time)
        return false;
    bool shift, caps, control;
    {
        Lock lock(State().m_lock);
        shift = (Input().m_keys[VK_SHIFT] & 0x80) != 0;
        caps = (Input().m_keys[VK_CAPITAL] & 0x01) != 0;
        control = (Input().m_keys[VK_CONTROL] & 0x80) != 0;
    }
    // Ctrl+C gives 'C' - 'A' + 1 = 3. Shift and Caps Lock cancel each other: with both on, shift
    // != caps is false and 'C' becomes 67 + 32 = 99, which is 'c'.
    if (vk >= 'A' && vk <= 'Z') {
        *out = control ? WCHAR(vk - 'A' + 1) : WCHAR((shift != caps) ? vk : vk + 32);
        return true;
    }
    // Past the letters, Ctrl suppresses the character altogether, for digits and for keys such as
    // Enter and Tab too.
    if (control)
        return false;
    // Indexed by the digit on the key, starting at 0: Shift+2 picks the third entry, '@'.
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9') {
        *out = shift ? WCHAR(kShiftedDigits[vk - '0']) : WCHAR(vk);
        return true;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        *out = WCHAR('0' + (vk - VK_NUMPAD0));
        return true;
    }
    struct CKeyChar
    {
        UINT vk;
        char plain;
        char shifted;
    };
    // Keys that Shift does not change list the same character twice. A key missing from the table,
    // such as an arrow, falls out of the loop and yields no character.
    static const CKeyChar kKeys[] = {
        {VK_SPACE, ' ', ' '},   {VK_RETURN, '\r', '\r'}, {VK_BACK, 8, 8},    {VK_TAB, 9, 9},
        {VK_ESCAPE, 27, 27},    {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'},
        {VK_DECIMAL, '.', '.'}, {VK_DIVIDE, '/', '/'},   {0xBA, ';', ':'},   {0xBB, '=', '+'},
        {0xBC, ',', '<'},       {0xBD, '-', '_'},        {0xBE, '.', '>'},   {0xBF, '/', '?'},
        {0xC0, '`', '~'},       {0xDB, '[', '{'},        {0xDC, '\\', '|'},  {0xDD, ']', '}'},
        {0xDE, '\'', '"'},
    };
    for (const CKeyChar& key : kKeys) {
        if (key.vk == vk) {
            *out = WCHAR(shift ? key.shifted : key.plain);
            return true;
        }
    }
    return false;
}

} // namespace jxuser

using namespace jxuser;

void jxplat::InjectPointer(PointerAction action, int x, int y)
{
    POINT pt{x, y};
    HWND activate = nullptr;
    {
        Lock lock(State().m_lock);
        State().m_ptCursor = pt;
        // The cursor and button state are updated before a target is sought, so GetCursorPos and
        // GetKeyState stay right even when no window takes the event.
        if (action != PointerAction::Move)
            SetKey(VK_LBUTTON, action == PointerAction::Down);
        // A window with the capture gets the event wherever the point lies. HitTest, with its
        // checks for visible and disabled windows, runs only without one.
        CWindow* target = FindWindowObject(State().m_hWndCapture);
        if (!target)
            target = HitTest(pt);
        if (!target) {
            if (action == PointerAction::Down)
                Input().m_bLastDownValid = false;
            return;
        }
        POINT origin = ClientOriginOf(target);
        // Under capture the point may lie left of or above the client area. Going through SHORT
        // keeps the sign: x = 5 with an origin of 20 gives -15, stored as 0xFFF1.
        LPARAM lParam = MAKELPARAM(WORD(SHORT(x - origin.x)), WORD(SHORT(y - origin.y)));
        UINT msg = WM_MOUSEMOVE;
        if (action == PointerAction::Up) {
            msg = WM_LBUTTONUP;
        } else if (action == PointerAction::Down) {
            CInputState& in = Input();
            DWORD now = jxplat::TickNow();
            // The unsigned subtraction survives a wrap of the tick counter: a press at 0xFFFFFFF0
            // followed by one at 0x10 is 0x20 = 32 ticks apart. Both the time and the distance
            // limits are inclusive.
            bool second = in.m_bLastDownValid && in.m_hWndLastDown == target->m_hWnd &&
                          now - in.m_dwLastDownTime <= kDoubleClickTime &&
                          std::abs(x - in.m_ptLastDown.x) <= kDoubleClickDistance &&
                          std::abs(y - in.m_ptLastDown.y) <= kDoubleClickDistance;
            // A class without CS_DBLCLKS gets the second press as a plain WM_LBUTTONDOWN, and that
            // press becomes the first of the next possible pair.
            if (second && (target->m_pClass->m_uStyle & CS_DBLCLKS)) {
                msg = WM_LBUTTONDBLCLK;
                // Three quick taps thus arrive as down, double click, down, and not as two double
                // clicks.
                in.m_bLastDownValid = false;
            } else {
                msg = WM_LBUTTONDOWN;
                in.m_bLastDownValid = true;
                in.m_hWndLastDown = target->m_hWnd;
                in.m_dwLastDownTime = now;
                in.m_ptLastDown = pt;
            }
            CWindow* top = TopLevelOf(target);
            if (top->m_hWnd != State().m_hWndActive && !(top->m_dwExStyle & WS_EX_NOACTIVATE))
                activate = top->m_hWnd;
        }
        QueueInputLocked(target, msg, ModifierKeys(), lParam, pt);
    }
    // Queued, not called: the window sees its activation before the tap, on its own thread.
    if (activate)
        ActivateWindow(activate, WA_CLICKACTIVE, true);
}

void jxplat::InjectKey(UINT virtualKey, bool down)
{
    Lock lock(State().m_lock);
    UINT vk = virtualKey & 0xFF;
    // Must be read before SetKey overwrites the slot, since it decides whether this press is
    // reported as a repeat.
    bool wasDown = (Input().m_keys[vk] & 0x80) != 0;
    SetKey(vk, down);
    if (GenericKey(vk) != vk)
        SetKey(GenericKey(vk), down);
    CWindow* target = KeyTarget();
    if (!target)
        return;
    // The low word is a repeat count of 1, bit 30 says the key was already down and bit 31 marks a
    // release: 1 for a first press, 0x40000001 for a repeat, 0xC0000001 for a release.
    LPARAM lParam = down ? (wasDown ? LPARAM(0x40000001) : LPARAM(1)) : LPARAM(DWORD(0xC0000001));
    QueueInputLocked(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lParam, State().m_ptCursor);
}

// The character joins the input list and not the posted one, so it stays behind a key press
// injected before it. TranslateKey refuses that key press, so the character is not made twice.
void jxplat::InjectChar(WCHAR ch)
{
    Lock lock(State().m_lock);
    CWindow* target = KeyTarget();
    if (target)
        QueueInputLocked(target, WM_CHAR, ch, 1, State().m_ptCursor);
}

SHORT WINAPI GetKeyState(int nVirtKey)
{
    Lock lock(State().m_lock);
    BYTE state = Input().m_keys[nVirtKey & 0xFF];
    // A lock key that is held and toggled on reads 0xFF81, one that is up and toggled on reads 1.
    return SHORT(((state & 0x80) ? kKeyDown : 0) | (state & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey)
{
    Lock lock(State().m_lock);
    return (Input().m_keys[vKey & 0xFF] & 0x80) ? SHORT(0x8000) : SHORT(0);
}

UINT WINAPI GetDoubleClickTime()
{
    return kDoubleClickTime;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    Lock lock(State().m_lock);
    *lpPoint = State().m_ptCursor;
    return TRUE;
}

HWND WINAPI WindowFromPoint(POINT Point)
{
    Lock lock(State().m_lock);
    // Uses the same hit test as a tap but ignores the capture, so a point over a disabled
    // top-level window gives null.
    CWindow* win = HitTest(Point);
    return win ? win->m_hWnd : nullptr;
}
