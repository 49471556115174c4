// The client's own window messages (in the session's WM_USER + 200 range, beside WM_SESSION_*) and the
// dial thread's message.
#pragma once

#include <windows.h>

constexpr UINT WM_CLIENT_OPEN_CHAT = 1227;
// wParam: const WCHAR* of the text to insert, valid during the (sent) call.
constexpr UINT WM_CLIENT_INSERT_TEXT = 1236;
constexpr UINT WM_CLIENT_LOGGED_OUT = 1243;
constexpr UINT WM_CLIENT_CHAT_CLOSED = 1250;
constexpr UINT WM_CLIENT_CLOSE_CHAT = 1256;
constexpr UINT WM_CLIENT_CANCEL_LOGIN = 1257;
constexpr UINT WM_CLIENT_LOGIN_CANCELLED = 1258;
constexpr UINT TM_DIAL = 1259;
constexpr UINT WM_CLIENT_DIAL_RESULT = 1260;
constexpr UINT WM_CLIENT_CLOSE_DIALOGS = 1264;
constexpr UINT WM_CLIENT_ENABLE_CLEAR = 1266;
constexpr UINT WM_CLIENT_GROUP_RECEIVE_FLAG = 1267;
constexpr UINT WM_CLIENT_RECORDS_CLEARED = 1268;
// The main window's own: a chat window that closed itself is deleted once its handler has returned.
constexpr UINT WM_CLIENT_DROP_CLOSED_CHAT = 1270;
// Posted by the login window to itself: a main window let go while a dialog it opened still ran is
// deleted once that dialog's loop is over.
constexpr UINT WM_CLIENT_DELETE_RETIRED_MAIN = 1271;
// To the main window: a friend's remark was changed (wParam the friend); the pages' rows follow.
constexpr UINT WM_CLIENT_REMARK_CHANGED = 1272;

// Window timers of the client's controls on their host window.
constexpr UINT TIMER_SPINNER = 200;
