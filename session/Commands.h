// Command numbers of the service's frames.
#pragma once

#include <windef.h>

// Numbers that ParseFrame reads from a frame's header and hands to ParseReplyBody to choose the
// parser. CMD_PRELOGIN also decides that a body is parsed as received, without deciphering.
constexpr WORD CMD_PRELOGIN = 73;
constexpr WORD CMD_LOGIN = 80;
constexpr WORD CMD_LOGOUT = 81;
// ParseFrame makes EVENT_SERVER_EMPTY from the header alone, so a body sent with this number is
// not read.
constexpr WORD CMD_SERVER_EMPTY = 82;
constexpr WORD CMD_GET_FRIEND_LIST = 84;
constexpr WORD CMD_SEND_MESSAGE = 85;
constexpr WORD CMD_RECV_MESSAGE = 86;
constexpr WORD CMD_SET_STATUS = 87;
constexpr WORD CMD_FRIEND_STATUS = 88;
constexpr WORD CMD_GET_USER_INFO = 90;
constexpr WORD CMD_SEARCH_USERS = 91;
constexpr WORD CMD_ADD_FRIEND = 92;
constexpr WORD CMD_ADD_FRIEND_AUTH = 93;
constexpr WORD CMD_DELETE_FRIEND = 94;
constexpr WORD CMD_PUSH_TEXT = 101;
// Like CMD_SERVER_EMPTY, recognised before deciphering, so it takes effect whatever the session
// key is.
constexpr WORD CMD_FORCE_OFFLINE = 102;
constexpr WORD CMD_GET_FRIEND_INFO = 105;
constexpr WORD CMD_GET_SIGNATURES = 106;
constexpr WORD CMD_FRIEND_MEMO = 107;
constexpr WORD CMD_GET_TEAM_LIST = 108;
constexpr WORD CMD_GROUP = 109;
constexpr WORD CMD_USER_LIST = 111;
constexpr WORD CMD_SET_GROUP_MASK = 112;
constexpr WORD CMD_GET_STATUS_LIST = 113;
constexpr WORD CMD_VERIFY_CODE = 119;

// Sub-commands of CMD_GROUP (the first body byte).
constexpr BYTE CMD_GROUP_SUB_INFO = 4;
constexpr BYTE CMD_GROUP_SUB_LIST = 11;
constexpr BYTE CMD_GROUP_SUB_MEMBERS = 12;
constexpr BYTE CMD_GROUP_SUB_MESSAGE = 26;
