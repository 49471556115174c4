// Picture identifiers the client's controls draw: the program's own pictures (PIC_, RT_RCDATA of the
// program's module) and those of the second skin library (RESV2_).
#pragma once

#include <windows.h>

constexpr UINT PIC_GROUP_RECEIVE_OFF = 387;
constexpr UINT PIC_SYSTEM_NOTICE = 379;
constexpr UINT PIC_UNREAD_BADGE = 378;
constexpr UINT PIC_EMOTICON_PRESSED = 367;
constexpr UINT PIC_GROUP_RECEIVE_ON = 122;
constexpr UINT PIC_FACE_FRAME = 121;
constexpr UINT PIC_CATEGORY_CLOSED = 111;
constexpr UINT PIC_CATEGORY_OPEN = 110;
constexpr UINT PIC_AWAY_OVERLAY = 104;

constexpr UINT RESV2_SPINNER_FIRST = 101; // frames 101 to 108
constexpr UINT RESV2_RADIO_OFF = 110;
constexpr UINT RESV2_RADIO_ON = 111;
constexpr UINT RESV2_PEER_BUBBLE = 138;
constexpr UINT RESV2_OWN_BUBBLE = 139;
constexpr UINT RESV2_ROW_ARROW = 152;
constexpr UINT RESV2_ADD_FRIEND = 156;
constexpr UINT RESV2_CHECK_ON = 171;
constexpr UINT RESV2_CHECK_OFF = 172;
constexpr UINT RESV2_PICKER_BACKGROUND = 177;
constexpr UINT RESV2_DELETE_FRIEND = 320;
constexpr UINT RESV2_DELETE_FRIEND_PRESSED = 321;

// The program's own module, where its pictures are packed.
inline HMODULE GetProgramModule()
{
    return GetModuleHandleW(nullptr);
}
