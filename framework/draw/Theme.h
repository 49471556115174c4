// Theme colours by their SYSCLR_* index, read once from the registry.
#pragma once

#include <windows.h>

enum
{
    SYSCLR_WINDOW_BG = 0,
    SYSCLR_WINDOW_TEXT,
    SYSCLR_BUTTON_TEXT,
    SYSCLR_BUTTONEX_TEXT,
    SYSCLR_BUTTONEX_TEXT2,
    SYSCLR_CAPTION_TEXT,
    SYSCLR_EDIT_TEXT,
    SYSCLR_LIST_TEXT,
    SYSCLR_LIST_TEXT2,
    SYSCLR_LIST_TEXT3,
    SYSCLR_STATIC_TEXT,
    SYSCLR_TOOLBAR_TEXT,
    SYSCLR_TOOLBAR_TEXT_DISABLED,
    SYSCLR_CAPTION_BG1,
    SYSCLR_CAPTION_BG2,
    SYSCLR_LIST_GRIDLINE1_COLOR1,
    SYSCLR_LIST_GRIDLINE1_COLOR2,
    SYSCLR_LIST_GRIDLINE2_COLOR1,
    SYSCLR_LIST_GRIDLINE2_COLOR2,
    SYSCLR_LIST_TEXT_HIGHLIGHT,
    SYSCLR_BUTTON_TEXT_NEGATIVE,
    SYSCLR_LIST_SELECTED_BG_GRADIENT1,
    SYSCLR_LIST_SELECTED_BG_GRADIENT2,
    SYSCLR_LIST_SELECTED_BG_GRADIENT3,
    SYSCLR_CAPTION_OUTER_LINE,
    SYSCLR_CAPTION_INNER_LINE,
    SYSCLR_LIST_SELECTED_FONT_COLOR,
    SYSCLR_TEXT_DEFAULT,
    SYSCLR_TEXT_PRESSED,
    SYSCLR_LIST_PRESSED,
    SYSCLR_LIST_TITLE,
    SYSCLR_LIST_DESCRIPTION,
    SYSCLR_LIST_POSTSCRIPT,
    SYSCLR_TOOLBAR_TEXT_PRESSED,
    SYSCLR_LIST_GRIDLINE_LIGHT,
    SYSCLR_LIST_GRIDLINE_DARK,
    SYSCLR_LIST_GRIDLINE_LIGHT_PRESSED,
    SYSCLR_LIST_GRIDLINE_DARK_PRESSED,
    SYSCLR_LIST_ITEMBG_YELLOW_LIGHT,
    SYSCLR_LIST_ITEMBG_YELLOW_DARK,
    SYSCLR_COUNT
};

// The colour of the table, read from the registry on first use; 0xFF0000 for an index of SYSCLR_COUNT
// or more.
COLORREF GetThemeColor(UINT nIndex);
// Fills the table (every value read, or written back with its default when missing).
void LoadThemeColors(COLORREF* pColors);
// *pdwOut = dwDefault, then the theme's value; a missing value is written back with the default.
// TRUE when the value was read.
BOOL ReadThemeColor(DWORD* pdwOut, const WCHAR* pszValueName, DWORD dwDefault);

BOOL RegReadDword(HKEY hRoot, const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD* pdwOut);
// The key is created (under HKEY_LOCAL_MACHINE) when missing.
BOOL RegWriteDword(HKEY hRoot, const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD dwValue);

// The font cache and the drawing helpers are used beside the colours by every painter.
#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
