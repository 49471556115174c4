// Debug zones: bits of the mask read at start-up ("JXFC") that switch the framework's traces on.
#pragma once

#include <windows.h>

constexpr DWORD ZONE_MOUSE = 0x4;
constexpr DWORD ZONE_UILIST = 0x20;
constexpr DWORD ZONE_JXWND_MESSAGE = 0x40;
constexpr DWORD ZONE_JXWND = 0x80;
constexpr DWORD ZONE_UISCROLLWIN = 0x100;

DWORD GetDebugZones();
void SetDebugZones(DWORD dwMask);
inline bool IsDebugZoneOn(DWORD dwZone)
{
    return (GetDebugZones() & dwZone) != 0;
}

// Formats (wsprintf rules) and writes to the debug output; JxTraceZone only when the zone is on.
void JxTrace(const WCHAR* pszFormat, ...);
void JxTraceZone(DWORD dwZone, const WCHAR* pszFormat, ...);
