// The three vocabularies between the session and the screens: window messages from the session's
// threads, thread messages to the worker, and the request timers on the screens' windows.
#pragma once

#include <windows.h>

// Window messages from the session's threads to the registered windows.
// WM_SESSION_BASE + n is message 1200 + n, as the screens number the range.
constexpr UINT WM_SESSION_BASE = WM_USER + 176;
constexpr UINT WM_SESSION_LOGIN_OK = WM_SESSION_BASE + 24;           // 1224
constexpr UINT WM_SESSION_NEW_MESSAGE = WM_SESSION_BASE + 25;        // 1225
constexpr UINT WM_SESSION_FRIEND_STATUS = WM_SESSION_BASE + 26;      // 1226
constexpr UINT WM_SESSION_NEED_AUTH = WM_SESSION_BASE + 28;          // 1228
constexpr UINT WM_SESSION_ADD_REFUSED = WM_SESSION_BASE + 30;        // 1230
constexpr UINT WM_SESSION_FRIEND_ADDED = WM_SESSION_BASE + 31;       // 1231
constexpr UINT WM_SESSION_USER_INFO = WM_SESSION_BASE + 32;          // 1232
constexpr UINT WM_SESSION_FRIEND_REQUEST = WM_SESSION_BASE + 33;     // 1233: lParam keys the text (TakeFriendRequestText)
constexpr UINT WM_SESSION_SEARCH_RESULT = WM_SESSION_BASE + 34;      // 1234
constexpr UINT WM_SESSION_REMARK_RESULT = WM_SESSION_BASE + 35;      // 1235
constexpr UINT WM_SESSION_GROUP_MEMBERS = WM_SESSION_BASE + 37;      // 1237
constexpr UINT WM_SESSION_LOGIN_FAILED = WM_SESSION_BASE + 38;       // 1238
constexpr UINT WM_SESSION_SIGNATURES = WM_SESSION_BASE + 39;         // 1239
constexpr UINT WM_SESSION_GROUPS_CHANGED = WM_SESSION_BASE + 40;     // 1240
constexpr UINT WM_SESSION_SIGNATURES_LOADED = WM_SESSION_BASE + 41;  // 1241
constexpr UINT WM_SESSION_STATUS_LIST = WM_SESSION_BASE + 42;        // 1242
constexpr UINT WM_SESSION_CONNECT_FAILED = WM_SESSION_BASE + 45;     // 1245
constexpr UINT WM_SESSION_FRIEND_DELETED = WM_SESSION_BASE + 46;     // 1246: lParam a FriendDeleted
constexpr UINT WM_SESSION_MEMOS_LOADED = WM_SESSION_BASE + 47;       // 1247
constexpr UINT WM_SESSION_VERIFY_PICTURE = WM_SESSION_BASE + 48;     // 1248
constexpr UINT WM_SESSION_FORCED_OFFLINE = WM_SESSION_BASE + 49;     // 1249
constexpr UINT WM_SESSION_TEAMS_LOADED = WM_SESSION_BASE + 51;       // 1251
constexpr UINT WM_SESSION_FRIENDS_CHANGED = WM_SESSION_BASE + 52;    // 1252
constexpr UINT WM_SESSION_NEW_STRANGER = WM_SESSION_BASE + 53;       // 1253
constexpr UINT WM_SESSION_STRANGER_INFO = WM_SESSION_BASE + 54;      // 1254
constexpr UINT WM_SESSION_PROFILE = WM_SESSION_BASE + 55;            // 1255
constexpr UINT WM_SESSION_RECONNECT = WM_SESSION_BASE + 62;          // 1262
constexpr UINT WM_SESSION_REDIRECT = WM_SESSION_BASE + 63;           // 1263
constexpr UINT WM_SESSION_RESTART_CONNECT = WM_SESSION_BASE + 69;    // 1269

// Reasons that WM_SESSION_LOGIN_FAILED carries in wParam.
constexpr WPARAM LOGIN_FAILED_NO_SERVER = 3;

// Thread messages to the worker: WM_USER + 100 + step.
constexpr UINT TM_BASE = WM_USER + 76; // TM_BASE + n is message 1100 + n
constexpr UINT TM_PRELOGIN = TM_BASE + 24;         // 1124
constexpr UINT TM_LOGIN = TM_BASE + 25;            // 1125
constexpr UINT TM_GET_FRIEND_LIST = TM_BASE + 26;  // 1126
constexpr UINT TM_GET_TEAM_LIST = TM_BASE + 27;    // 1127
constexpr UINT TM_GET_STATUS_LIST = TM_BASE + 28;  // 1128: lParam 1 from the keep-alive timer
constexpr UINT TM_GET_FRIEND_INFO = TM_BASE + 29;  // 1129
constexpr UINT TM_GET_GROUP_INFO = TM_BASE + 30;   // 1130
constexpr UINT TM_GET_SIGNATURES = TM_BASE + 31;   // 1131
constexpr UINT TM_SET_GROUP_MASK = TM_BASE + 32;   // 1132: group number (0 = all), receive flag
constexpr UINT TM_GET_USER_INFO = TM_BASE + 33;    // 1133: account
constexpr UINT TM_DELETE_FRIEND = TM_BASE + 35;    // 1135: account
constexpr UINT TM_GET_MEMOS = TM_BASE + 36;        // 1136
constexpr UINT TM_SEND_VERIFY_CODE = TM_BASE + 37; // 1137: length, heap text the worker frees
constexpr UINT TM_QUIT = TM_BASE + 38;             // 1138
constexpr UINT TM_GET_PROFILE = TM_BASE + 39;      // 1139: account

// Request timers on the screens' windows, and their periods.
constexpr UINT_PTR TIMER_LOGIN = 100;
constexpr UINT_PTR TIMER_PRELOGIN = 101;
constexpr UINT_PTR TIMER_FRIEND_LIST = 102;
constexpr UINT_PTR TIMER_TEAM_LIST = 103;
constexpr UINT_PTR TIMER_STATUS_LIST = 104;
constexpr UINT_PTR TIMER_FRIEND_INFO = 105;
constexpr UINT_PTR TIMER_GROUP_INFO = 106;
constexpr UINT_PTR TIMER_SIGNATURES = 107;
constexpr UINT_PTR TIMER_MEMOS = 108;
constexpr UINT_PTR TIMER_SEARCH = 110;
constexpr UINT_PTR TIMER_ADD_FRIEND = 111;
constexpr UINT_PTR TIMER_OWN_INFO = 112;
constexpr UINT_PTR TIMER_NET_CHECK = 113;
constexpr UINT_PTR TIMER_KEEP_ALIVE = 200;

constexpr UINT TIMER_LOGIN_MS = 30000;
constexpr UINT TIMER_PRELOGIN_MS = 6000;
constexpr UINT TIMER_LIST_MS = 10000;
constexpr UINT TIMER_SEARCH_MS = 10000;
constexpr UINT TIMER_ADD_FRIEND_MS = 6000;
constexpr UINT TIMER_OWN_INFO_MS = 10000;
constexpr UINT TIMER_NET_CHECK_MS = 10000;
constexpr UINT TIMER_NET_CHECK_AFTER_DIAL_FAILURE_MS = 60000;
constexpr UINT TIMER_KEEP_ALIVE_GATEWAY_MS = 60000;
constexpr UINT TIMER_KEEP_ALIVE_DIRECT_MS = 180000;
// Expiries of TIMER_STATUS_LIST that re-send the request before the connection counts as stale.
constexpr UINT STATUS_LIST_RETRIES = 3;

// lParam of WM_SESSION_FRIEND_DELETED: the answer to the user's own deletion, or the service's notice
// that the other side ended the friendship, which is no failure of anything the user asked.
enum FriendDeleted : LPARAM
{
    FRIEND_DELETE_FAILED = 0,
    FRIEND_DELETE_DONE = 1,
    FRIEND_DELETED_BY_PEER = 2,
};

static_assert(WM_SESSION_LOGIN_OK == 1224 && WM_SESSION_RESTART_CONNECT == 1269, "screens share this range");
static_assert(TM_PRELOGIN == 1124 && TM_GET_PROFILE == 1139, "worker messages");
