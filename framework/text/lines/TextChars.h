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

// U+2001-U+200E, U+2029-U+202E, U+2060-U+2063, U+206B-U+206E, TAB and LF. Inline: the layout asks it
// at every character.
inline BOOL IsFormatChar(WCHAR ch)
{
    if (ch < 0x2001)
        return ch == u'\t' || ch == u'\n';
    return ch <= 0x200E || (ch >= 0x2029 && ch <= 0x202E) || (ch >= 0x2060 && ch <= 0x2063) ||
           (ch >= 0x206B && ch <= 0x206E);
}
// TRUE for the six link markers, with LINK_MARKER_BEGIN or LINK_MARKER_END in *pnKind (when given);
// FALSE and *pnKind untouched for every other character.
inline BOOL GetLinkMarkerKind(WCHAR ch, int* pnKind)
{
    int nKind;
    switch (ch) {
    case LINK_NUMBER_BEGIN:
    case LINK_URL_BEGIN:
    case LINK_EMAIL_BEGIN:
        nKind = LINK_MARKER_BEGIN;
        break;
    case LINK_NUMBER_END:
    case LINK_URL_END:
    case LINK_EMAIL_END:
        nKind = LINK_MARKER_END;
        break;
    default:
        return FALSE;
    }
    if (pnKind)
        *pnKind = nKind;
    return TRUE;
}
inline BOOL IsLinkMarker(WCHAR ch)
{
    return GetLinkMarkerKind(ch, nullptr);
}
