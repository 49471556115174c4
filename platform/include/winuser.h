// Windows, classes, messages, queues, timers, input, caret, focus, capture, clipboard, system metrics.
// Functions carry the wide (W) names; the plain names are inline forwarders, since text is always UTF-16.
#pragma once

#include "windef.h"

// ---------------------------------------------------------------------------------------------------------
// Callback and record types

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A timer set with such a callback names the window, the message, the timer id and the tick time,
// in that order. It returns nothing, unlike WNDPROC, so the two types cannot stand in for each
// other.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Pointer-sized, so that SendMessageTimeoutW can hand back a full LRESULT through it even where
// pointers are 64 bits wide.
typedef DWORD_PTR* PDWORD_PTR;

// Describes a window class for RegisterClassW, and is filled back in by GetClassInfoW. Start from
// a zeroed structure: cbClsExtra and cbWndExtra are byte counts of extra storage, so leftover
// values there would be taken as sizes.
struct WNDCLASSW
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Extra bytes kept for each window of the class, reached through GetWindowLongPtrW with
    // offsets from 0 upwards; the negative GWL_ indexes name the built-in fields instead.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
// The plain type names are the same type as the W names, so a WNDCLASS can be passed to
// RegisterClassW or to the RegisterClass forwarder without a cast.
typedef WNDCLASSW WNDCLASS;
typedef WNDCLASSW* PWNDCLASSW;
typedef WNDCLASSW* LPWNDCLASSW;
typedef WNDCLASSW* LPWNDCLASS;

// The creation arguments as the window procedure sees them, through lParam of WM_NCCREATE and
// WM_CREATE. The fields run in exactly the reverse order of CreateWindowExW's parameters, so cy
// stands before cx and y before x; positional initialisation in the usual x, y, cx, cy order would
// swap them silently.
struct CREATESTRUCTW
{
    // Carries the lpParam of CreateWindowExW unchanged. This is the usual way to give a window
    // procedure its object pointer before the creating call has returned a handle.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW CREATESTRUCT;
typedef CREATESTRUCTW* LPCREATESTRUCTW;
typedef CREATESTRUCTW* LPCREATESTRUCT;

// Working record of one paint cycle: BeginPaint fills it in and EndPaint takes it back as const,
// so the same structure has to stay alive and unaltered between the two calls.
struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    // The area that needs repainting, in client coordinates; it can be smaller than the whole
    // client area.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* PPAINTSTRUCT;
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Holds the arguments of SetWindowPos in the same order, and travels by pointer in lParam of
// WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. A handler of the first may edit the fields to
// alter the move before it happens.
struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // SWP_ bits. Look here first: with SWP_NOMOVE set, x and y mean nothing, and with SWP_NOSIZE
    // set, cx and cy mean nothing.
    UINT flags;
};
typedef WINDOWPOS* PWINDOWPOS;
typedef WINDOWPOS* LPWINDOWPOS;

// ---------------------------------------------------------------------------------------------------------
// Window messages

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
// The same number under two names, so one switch statement cannot have a case for both.
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
// Message numbers say nothing about order: this one reaches a new window before WM_CREATE although
// its number is higher, and WM_NCDESTROY arrives after WM_DESTROY.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
// WM_KEYFIRST and WM_KEYLAST are bounds for the filter arguments of GetMessageW and PeekMessageW.
// The range 0x0100 to 0x0108 takes in the key and character messages but stops short of the
// composition messages, which begin at 0x010D.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_IME_KEYLAST 0x010F
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Lower bound of the mouse filter range and equal to WM_MOUSEMOVE. The upper bound, 0x020D, lies
// three numbers past WM_MOUSEWHEEL (0x020A), so the range also lets through numbers that have no
// name here.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020D
#define WM_CAPTURECHANGED 0x0215
#define WM_IME_SETCONTEXT 0x0281
#define WM_IME_NOTIFY 0x0282
#define WM_IME_CONTROL 0x0283
#define WM_IME_COMPOSITIONFULL 0x0284
#define WM_IME_SELECT 0x0285
#define WM_IME_CHAR 0x0286
#define WM_IME_REQUEST 0x0288
#define WM_IME_KEYDOWN 0x0290
#define WM_IME_KEYUP 0x0291
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// Numbers from 0x0400 to 0x7FFF are private to a window class, and those from WM_APP up to 0xBFFF
// to an application. RegisterWindowMessageW hands out numbers from 0xC000, so fixed private
// messages must stay below that.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE low word
#define WA_INACTIVE 0
// Both activating values are non-zero, so a test of the low word for zero is enough to tell
// activation from deactivation.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE wParam
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// ---------------------------------------------------------------------------------------------------------
// Styles

#define WS_OVERLAPPED 0x00000000L
// This is bit 31. Read back through GetWindowLongW as a signed 32-bit LONG, a popup's style is
// negative, so test styles with & and not with a greater-than-zero comparison.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits at once: WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A window with just a border
// also gives a non-zero result for style & WS_CAPTION, so compare the masked result with
// WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Which meaning applies
// depends on the window: group and tab stop for controls, title bar buttons for framed windows
// with a system menu.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Adds up to 0x00CF0000. WS_OVERLAPPED is zero and contributes no bit, so it cannot be found with
// an & test; an overlapped window is one with neither WS_POPUP nor WS_CHILD.
#define WS_OVERLAPPEDWINDOW                                                                                  \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

// Extended styles live in a word of their own (GWL_EXSTYLE) and reuse bits of the ordinary one:
// 0x00010000 is WS_EX_CONTROLPARENT here and WS_TABSTOP there. Mixing the two sets compiles
// without complaint.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this bit a class receives a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// The smallest 32-bit int, used as a marker and not as a coordinate. Check for it before doing
// arithmetic: subtracting even 1 from it overflows.
#define CW_USEDEFAULT ((int)0x80000000)

// ---------------------------------------------------------------------------------------------------------
// Showing, placing and walking windows

#define SW_HIDE 0
// The SW_ values are commands to pick one from, not bits to combine: SW_MAXIMIZE is 3, which is
// not SW_SHOWNORMAL together with SW_SHOWMINIMIZED.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// The NO bits switch parts of SetWindowPos off, so flags of 0 move, resize, reorder and activate
// all at once. To change just the size, pass SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, which is
// 0x0016.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// These are small fixed values in place of real handles, and their meaning depends on the
// parameter. Null is HWND_TOP as an insert-after argument and HWND_DESKTOP as a coordinate space.
// Code taking such a parameter must compare against them before using it as a window.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_DESKTOP ((HWND)0)
#define HWND_BROADCAST ((HWND)0xFFFF)

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// Negative indexes select built-in fields, which keeps them apart from the byte offsets 0 and up
// into the cbWndExtra storage.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The GWLP_ names are the same numbers; the width comes from the function called. Procedures,
// handles and user data that hold pointers belong with the LongPtr functions, because a 32-bit
// LONG would drop the upper half of a 64-bit pointer.
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA

// ---------------------------------------------------------------------------------------------------------
// Queues

#define PM_NOREMOVE 0x0000
// PM_NOREMOVE is zero, so peeking without removal is simply the absence of this bit.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
// Set in addition to ISMEX_SEND once ReplyMessage has been called. A sender is still blocked when
// the result masked with (ISMEX_SEND | ISMEX_REPLIED), 0x9, equals 0x1.
#define ISMEX_REPLIED 0x00000008

// ---------------------------------------------------------------------------------------------------------
// Input

#define MK_LBUTTON 0x0001
// MK_ values are bits in the wParam of mouse messages, whereas VK_ values are key codes: the
// middle button is 0x0010 here but 0x04 as VK_MBUTTON. For WM_MOUSEWHEEL mask off the low word
// first, since the high word carries the wheel distance.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad codes are consecutive, so digit n is VK_NUMPAD0 + n. The digits of the main row and
// the letters have no names here, as their codes equal the characters '0' to '9' and 'A' to 'Z'.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// Function keys are consecutive too: key n is VK_F1 + n - 1, so F12 is 0x70 + 11 = 0x7B.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// Arrives in WM_KEYDOWN when the input method has taken the key, so the real key is not in wParam
// and shortcuts should not act on it.
#define VK_PROCESSKEY 0xE5

// ---------------------------------------------------------------------------------------------------------
// System settings and metrics

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50

#define SPI_SETWORKAREA 47
#define SPI_GETWORKAREA 48
// SPIF_ bits go in the last argument of SystemParametersInfoW, while the SPI_ numbers are the
// action in the first.
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// Sound choices for MessageBeep. winnls.h uses the MB_ prefix as well, for conversion flags, and
// the two sets are unrelated. The icon values are codes and not separate bits: 0x30 contains both
// 0x10 and 0x20, so compare the whole value.
#define MB_OK 0x00000000L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L

// ---------------------------------------------------------------------------------------------------------
// Clipboard formats

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_UNICODETEXT 13

// ---------------------------------------------------------------------------------------------------------
// Window classes and windows

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

// The window procedure runs inside this call, for WM_NCCREATE and WM_CREATE, so a handle that the
// caller stores from the result is not yet set when those handlers run. For a WS_CHILD window
// hMenu carries the child's id. The result is null on failure.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
// Child windows are destroyed along with their parent. WM_NCDESTROY is the last message a window
// gets, which makes it the place to release an object tied to the window.
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
// The result tells whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI IsWindowVisible(HWND hWnd);
// The result tells whether the window was disabled before, so zero is a normal answer for a window
// that was enabled.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);

HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus();
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();
HWND WINAPI SetActiveWindow(HWND hWnd);
HWND WINAPI GetActiveWindow();
BOOL WINAPI SetForegroundWindow(HWND hWnd);
HWND WINAPI GetForegroundWindow();
BOOL WINAPI BringWindowToTop(HWND hWnd);

// For a popup this gives the owner rather than a parent; GetWindow with GW_OWNER asks for the
// owner explicitly.
HWND WINAPI GetParent(HWND hWnd);
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
HWND WINAPI GetTopWindow(HWND hWnd);
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
HWND WINAPI GetDesktopWindow();

// Screen coordinates, whereas GetClientRect reports client coordinates whose left and top are 0.
// Go through ClientToScreen or MapWindowPoints before comparing the two.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// Converts cPoints points in place; a RECT can be passed as two. The shift comes back packed,
// horizontal in the low word and vertical in the high word, so 0 may just mean that both windows
// share an origin.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
HWND WINAPI WindowFromPoint(POINT Point);
HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
// Returns the previous value. When replacing GWLP_WNDPROC keep it, because messages the new
// procedure does not handle have to go on to it through CallWindowProcW.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int WINAPI GetWindowTextLengthW(HWND hWnd);
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);

// ---------------------------------------------------------------------------------------------------------
// Messages and queues

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL WINAPI WaitMessage();
// Returns without waiting for the message to be handled, so lParam must not point to a local
// variable of the caller. SendMessageW waits for the result, and there such a pointer is fine.
BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value only says whether the message was handled in time; the handler's own result
// arrives through lpdwResult, which should not be read after a zero return.
LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR lpdwResult);
BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ReplyMessage(LRESULT lResult);
BOOL WINAPI InSendMessage();
DWORD WINAPI InSendMessageEx(LPVOID lpReserved);
// Call it before DispatchMessageW in the message loop. It leaves the key message as it is and
// posts a WM_CHAR separately, so without it text input does not arrive.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LONG WINAPI GetMessageTime();
// Packs x in the low word and y in the high word. Both are signed 16-bit values, so widen them as
// signed: a low word of 0xFFFF is -1, not 65535.
DWORD WINAPI GetMessagePos();
UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);

// ---------------------------------------------------------------------------------------------------------
// Timers

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// A WM_TIMER already in the queue can still arrive afterwards, so handlers have to tolerate a late
// one.
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---------------------------------------------------------------------------------------------------------
// Painting

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
BOOL WINAPI UpdateWindow(HWND hWnd);
// Call it just while handling WM_PAINT and pair it with EndPaint. It validates the update area; a
// handler that skips it without validating keeps receiving WM_PAINT.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// Each context from GetDC or GetWindowDC goes back through ReleaseDC, while one from BeginPaint
// goes back through EndPaint.
HDC WINAPI GetDC(HWND hWnd);
HDC WINAPI GetWindowDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// ---------------------------------------------------------------------------------------------------------
// Caret

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL WINAPI DestroyCaret();
BOOL WINAPI SetCaretPos(int X, int Y);
BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
BOOL WINAPI ShowCaret(HWND hWnd);
// Hiding adds up: after two HideCaret calls it takes two ShowCaret calls before the caret is seen
// again.
BOOL WINAPI HideCaret(HWND hWnd);
BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds);
UINT WINAPI GetCaretBlinkTime();

// ---------------------------------------------------------------------------------------------------------
// Keyboard and pointer state

// A key that is down reads as 0xFF80 (every bit of the high byte set); lock keys keep their toggle in bit 0.
SHORT WINAPI GetKeyState(int nVirtKey);
// Reads the key as it is now, while GetKeyState follows the messages the thread has taken from its
// queue. In both a key that is down makes the SHORT negative (0xFF80 is -128), so test for less
// than zero.
SHORT WINAPI GetAsyncKeyState(int vKey);
UINT WINAPI GetDoubleClickTime();
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);

// ---------------------------------------------------------------------------------------------------------
// System settings

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
int WINAPI GetSystemMetrics(int nIndex);
BOOL WINAPI MessageBeep(UINT uType);

// ---------------------------------------------------------------------------------------------------------
// Clipboard (text in memory from LocalAlloc; the clipboard owns what SetClipboardData is given)

BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
BOOL WINAPI CloseClipboard();
// Belongs between OpenClipboard and SetClipboardData: it drops the old contents and makes the
// window that opened the clipboard its owner.
BOOL WINAPI EmptyClipboard();
// After success the memory is no longer the caller's and must not be freed; after a null result it
// still is.
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard keeps the handle it returns, so copy the text out before CloseClipboard and do not
// free the handle.
HANDLE WINAPI GetClipboardData(UINT uFormat);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// ---------------------------------------------------------------------------------------------------------
// Rectangles and points

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL WINAPI SetRectEmpty(LPRECT lprc);
BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL WINAPI IsRectEmpty(const RECT* lprc);
BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
// The right and bottom edges lie outside: for (0, 0, 10, 10) the point (9, 9) is inside and (10,
// 9) is not. Neighbouring rectangles that share an edge therefore never both claim a point.
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
// Moves each side outwards, so the width grows by twice dx: left 0, right 10 and dx 2 give -2 and
// 12, which is 14 wide. Negative amounts shrink the rectangle.
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
// (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10). Without an overlap the result is zero and
// the destination becomes empty.
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The result has to be one rectangle, so a part is removed only if it spans the full width or
// height. (0, 0, 10, 10) less (6, 0, 12, 10) leaves (0, 0, 6, 10), but less (6, 6, 12, 12) it
// stays whole.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);

// ---------------------------------------------------------------------------------------------------------
// The plain names

inline ATOM RegisterClass(const WNDCLASSW* lpWndClass)
{
    return RegisterClassW(lpWndClass);
}
// Being functions and not macros like those in winreg.h, these names follow scope rules: a class
// may have a member called GetClassInfo or SendMessage without the preprocessor rewriting it.
inline BOOL UnregisterClass(LPCWSTR lpClassName, HINSTANCE hInstance)
{
    return UnregisterClassW(lpClassName, hInstance);
}
inline BOOL GetClassInfo(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass)
{
    return GetClassInfoW(hInstance, lpClassName, lpWndClass);
}
inline int GetClassName(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    return GetClassNameW(hWnd, lpClassName, nMaxCount);
}
inline HWND CreateWindowEx(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x,
                           int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                           LPVOID lpParam)
{
    return CreateWindowExW(dwExStyle, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                           hMenu, hInstance, lpParam);
}
// Supplies 0 for the extended style, the one argument it lacks compared with CreateWindowEx.
// CreateWindow below repeats the same body, so a change to one belongs in both.
inline HWND CreateWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                          int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowExW(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,
                           hInstance, lpParam);
}
inline HWND CreateWindow(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowExW(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,
                           hInstance, lpParam);
}
inline LONG GetWindowLong(HWND hWnd, int nIndex)
{
    return GetWindowLongW(hWnd, nIndex);
}
inline LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return SetWindowLongW(hWnd, nIndex, dwNewLong);
}
inline LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    return GetWindowLongPtrW(hWnd, nIndex);
}
inline LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return SetWindowLongPtrW(hWnd, nIndex, dwNewLong);
}
inline BOOL SetWindowText(HWND hWnd, LPCWSTR lpString)
{
    return SetWindowTextW(hWnd, lpString);
}
inline int GetWindowText(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    return GetWindowTextW(hWnd, lpString, nMaxCount);
}
inline int GetWindowTextLength(HWND hWnd)
{
    return GetWindowTextLengthW(hWnd);
}
inline HWND FindWindow(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    return FindWindowW(lpClassName, lpWindowName);
}
// Passes the result through untouched, which matters because it has three cases: positive for a
// message, 0 for WM_QUIT and -1 for an error. A loop that tests just for non-zero would carry on
// after an error.
inline BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    return GetMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax);
}
inline BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    return PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}
inline BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return PostMessageW(hWnd, Msg, wParam, lParam);
}
inline BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return PostThreadMessageW(idThread, Msg, wParam, lParam);
}
inline LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hWnd, Msg, wParam, lParam);
}
inline LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                  UINT uTimeout, PDWORD_PTR lpdwResult)
{
    return SendMessageTimeoutW(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, lpdwResult);
}
inline BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return SendNotifyMessageW(hWnd, Msg, wParam, lParam);
}
inline LRESULT DispatchMessage(const MSG* lpMsg)
{
    return DispatchMessageW(lpMsg);
}
inline LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, Msg, wParam, lParam);
}
inline LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(lpPrevWndFunc, hWnd, Msg, wParam, lParam);
}
inline UINT RegisterWindowMessage(LPCWSTR lpString)
{
    return RegisterWindowMessageW(lpString);
}
inline BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    return SystemParametersInfoW(uiAction, uiParam, pvParam, fWinIni);
}
