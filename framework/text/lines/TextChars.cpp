/*
 * Sorts characters by fixed ranges and cases, with no state, for layout and drawing alike; CR
 * falls in neither class, so code that must not draw it or give it width tests for it separately.
 */
#include "lines/TextChars.h"

BOOL IsFormatChar(WCHAR ch)
{
    return (ch >= 0x2001 && ch <= 0x200E) || (ch >= 0x2029 && ch <= 0x202E) ||
           (ch >= 0x2060 && ch <= 0x2063) || (ch >= 0x206B && ch <= 0x206E) || ch == u'\t' || ch == u'\n';
}

BOOL GetLinkMarkerKind(WCHAR ch, int* pnKind)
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
