// Character classes shared by all text code: the link markers that open and close a link inside a
// text, and the format characters that take no space and are never drawn.
#pragma once

#include <windows.h>

enum : WCHAR
{
    LINK_NUMBER_BEGIN = 0x7F,
    LINK_NUMBER_END = 0x81,
    LINK_URL_BEGIN = 0x8D,
    LINK_URL_END = 0x8F,
    LINK_EMAIL_BEGIN = 0x90,
    LINK_EMAIL_END = 0x9D,
};

enum
{
    LINK_MARKER_BEGIN = 0,
    LINK_MARKER_END = 1,
};

// U+2001-U+200E, U+2029-U+202E, U+2060-U+2063, U+206B-U+206E, TAB and LF.
BOOL IsFormatChar(WCHAR ch);
// TRUE for the six link markers, with LINK_MARKER_BEGIN or LINK_MARKER_END in *pnKind (when given);
// FALSE and *pnKind untouched for every other character.
BOOL GetLinkMarkerKind(WCHAR ch, int* pnKind);
inline BOOL IsLinkMarker(WCHAR ch)
{
    return GetLinkMarkerKind(ch, nullptr);
}
