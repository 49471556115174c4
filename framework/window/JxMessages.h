// The framework's window messages, notification codes and window timer identifiers.
#pragma once

#include <windows.h>

constexpr UINT JX_WM_CLICKMKEY_REPLY = 0xFFF00001;
// JX_WM_CLICKMKEY_REPLY's lParam: the program stays in front, or leaves it (ending or in the background).
constexpr LPARAM CLICKMKEY_REPLY_STAY = 1;
constexpr LPARAM CLICKMKEY_REPLY_LEAVE = 2;
// How long the answer that leaves the front may wait for the shell.
constexpr UINT CLICKMKEY_REPLY_TIMEOUT_MS = 200;
constexpr UINT JX_WM_COMMAND = 0xFFF10001;
constexpr UINT JX_WM_MOUSE_NOTIFY = 0xFFF10002;
constexpr UINT JX_WM_ACTIVATE = 0xFFF10003;
constexpr UINT JX_WM_MOUSE_NOTIFY_BIGY = 0xFFF10004;
constexpr UINT JX_WM_MOUSE_NOTIFY_BIGX = 0xFFF10005;
constexpr UINT JX_WM_PAINT_SNAPSHOT = 0xFFF10006;
constexpr UINT JX_WM_FOCUS_CHANGED = 0xFFF10020;
constexpr UINT JX_WM_POSTED_CALL = 0xFFF10021;
constexpr UINT JX_WM_HDRAG_START = 0xFFF10030;
constexpr UINT JX_WM_HDRAG_START_BIGY = 0xFFF10031;
constexpr UINT JX_WM_SCROLL_STARTED = 0xFFF10042;
constexpr UINT JX_WM_SCROLL_STOPPED = 0xFFF10043;
constexpr UINT JX_WM_EDIT_NOTIFY = 0xFFF10045;
constexpr UINT JX_WM_BUTTON_STATE = 0xFFF10050;
constexpr UINT JX_WM_RICHEDIT_HEIGHT = 0xFFF10061;
constexpr UINT JX_WM_RICHEDIT_TAP = 0xFFF10062;
constexpr UINT JX_WM_RICHEDIT_NOTIFY = 0xFFF10063;
constexpr UINT JX_WM_RICHEDIT_SCROLL_DOWN = 0xFFF10064;
constexpr UINT JX_WM_RICHEDIT_SCROLL_UP = 0xFFF10065;
constexpr UINT JX_WM_FOCUS_COMMAND1 = 0xFFF10071;
constexpr UINT JX_WM_FOCUS_COMMAND2 = 0xFFF10072;
constexpr UINT JX_WM_RICHEDIT_LINK = 0xFFF10079;
constexpr UINT JX_WM_WAITDIALOG_CLOSE = WM_USER + 160;
constexpr UINT JX_WM_RICHEDIT_PICTURE_REMOVED = WM_USER + 1072;

// High word of wParam of the mouse notifications.
constexpr UINT JX_MN_LBUTTONDOWN = 1;
constexpr UINT JX_MN_LBUTTONUP = 2;
constexpr UINT JX_MN_LBUTTONDBLCLK = 3;
constexpr UINT JX_MN_MOUSEMOVE = 4;
constexpr UINT JX_MN_LONGPRESS_BEGIN = 5;
constexpr UINT JX_MN_LONGPRESS = 6;

// Codes in JX_WM_COMMAND.
constexpr UINT JX_BN_CLICKED = 0;
constexpr UINT JX_BN_DBLCLK = 5;

// Low word of lParam of JX_WM_EDIT_NOTIFY (and of the rich edit's JX_WM_RICHEDIT_NOTIFY); the high
// word carries the typed character, or 1 for a gained and 0 for a lost focus.
constexpr UINT JX_MN_EDIT_INSERT = 1;
constexpr UINT JX_MN_EDIT_IME = 2;
constexpr UINT JX_MN_EDIT_DELETE = 3;
constexpr UINT JX_MN_EDIT_NOTHING = 4;
constexpr UINT JX_MN_EDIT_FOCUS = 5;
constexpr UINT JX_MN_EDIT_IME_CHAR = 6;
constexpr UINT JX_MN_EDIT_IME_COMPOSE = 7;
constexpr UINT JX_MN_EDIT_IME_CLEAR = 8;

// Window timers of the host window; the per-control ones add the control id.
constexpr UINT TIMER_KINETIC_SCROLL = 0x10010000;
constexpr UINT TIMER_LONG_PRESS = 0x10020000;
constexpr UINT TIMER_EDIT_CARET = 0x10030000;
constexpr UINT TIMER_PASSWORD_REVEAL = 0x10100000;
