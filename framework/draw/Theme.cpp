/*
 * Serves the theme's colours from one table that is built on the first GetThemeColor call and kept
 * for the life of the process. Building it walks the entries in index order: ReadThemeColor asks
 * the registry for the named value and, when that fails, takes the built-in default and tries to
 * store it, so a first run fills in the missing values. Since the table is built inside its own
 * static initialiser, nothing called from LoadThemeColors may ask for a theme colour.
 */
#include "draw/Theme.h"

#include <mutex>

namespace {

const WCHAR kColorsKey[] = u"SOFTWARE\\Corvane\\Theme\\Colors";

struct ThemeColorEntry
{
    const WCHAR* pszName;
    COLORREF crDefault;
};

// Row order must match the SYSCLR_* enum, because the index alone links the two: a new colour goes
// in at the same place in both. COLORREF holds blue in the high byte, so 0xCD8506 is red 0x06,
// green 0x85, blue 0xCD.
const ThemeColorEntry kThemeColors[SYSCLR_COUNT] = {
    {u"SYSCLR_WINDOW_BG", 0xECECEC},
    {u"SYSCLR_WINDOW_TEXT", 0x000000},
    {u"SYSCLR_BUTTON_TEXT", 0xFFFFFF},
    {u"SYSCLR_BUTTONEX_TEXT", 0x000000},
    {u"SYSCLR_BUTTONEX_TEXT2", 0x787878},
    {u"SYSCLR_CAPTION_TEXT", 0x000000},
    {u"SYSCLR_EDIT_TEXT", 0x000000},
    {u"SYSCLR_LIST_TEXT", 0x000000},
    {u"SYSCLR_LIST_TEXT2", 0x505050},
    {u"SYSCLR_LIST_TEXT3", 0x787878},
    {u"SYSCLR_STATIC_TEXT", 0x000000},
    {u"SYSCLR_TOOLBAR_TEXT", 0xFFFFFF},
    {u"SYSCLR_TOOLBAR_TEXT_DISABLED", 0xB4B4B4},
    {u"SYSCLR_CAPTION_BG1", 0xB4A8A2},
    {u"SYSCLR_CAPTION_BG2", 0xECE3DA},
    {u"SYSCLR_LIST_GRIDLINE1_COLOR1", 0xF2F2F2},
    {u"SYSCLR_LIST_GRIDLINE1_COLOR2", 0xFAFAFA},
    {u"SYSCLR_LIST_GRIDLINE2_COLOR1", 0xE6E6E6},
    {u"SYSCLR_LIST_GRIDLINE2_COLOR2", 0xC8C8C8},
    {u"SYSCLR_LIST_TEXT_HIGHLIGHT", 0xD77300},
    {u"SYSCLR_BUTTON_TEXT_NEGATIVE", 0x6F5646},
    {u"SYSCLR_LIST_SELECTED_BG_GRADIENT1", 0xCD8506},
    {u"SYSCLR_LIST_SELECTED_BG_GRADIENT2", 0xFFCC00},
    {u"SYSCLR_LIST_SELECTED_BG_GRADIENT3", 0xFDFF6B},
    {u"SYSCLR_CAPTION_OUTER_LINE", 0x9E9288},
    {u"SYSCLR_CAPTION_INNER_LINE", 0xEDECE3},
    {u"SYSCLR_LIST_SELECTED_FONT_COLOR", 0x643200},
    {u"SYSCLR_TEXT_DEFAULT", 0xFFFFFF},
    {u"SYSCLR_TEXT_PRESSED", 0x643200},
    {u"SYSCLR_LIST_PRESSED", 0x643200},
    {u"SYSCLR_LIST_TITLE", 0x000000},
    {u"SYSCLR_LIST_DESCRIPTION", 0x958E82},
    {u"SYSCLR_LIST_POSTSCRIPT", 0x958E82},
    {u"SYSCLR_TOOLBAR_TEXT_PRESSED", 0x643200},
    {u"SYSCLR_LIST_GRIDLINE_LIGHT", 0xFAFAFA},
    {u"SYSCLR_LIST_GRIDLINE_DARK", 0xC8C8C8},
    {u"SYSCLR_LIST_GRIDLINE_LIGHT_PRESSED", 0xFFE783},
    {u"SYSCLR_LIST_GRIDLINE_DARK_PRESSED", 0xAD8200},
    {u"SYSCLR_LIST_ITEMBG_YELLOW_LIGHT", 0xE2FAFF},
    {u"SYSCLR_LIST_ITEMBG_YELLOW_DARK", 0xBDECF6},
};

// Filled once; the layout thread of the rich text reads colours beside the window thread.
const COLORREF* ThemeColorTable()
{
    // Initialising a local static is thread-safe, so a second thread waits here until the table is
    // full. It is never freed, and registry changes made after this point are not picked up.
    static const COLORREF* s_pColors = [] {
        COLORREF* p = new COLORREF[SYSCLR_COUNT]();
        LoadThemeColors(p);
        return p;
    }();
    return s_pColors;
}

} // namespace

COLORREF GetThemeColor(UINT nIndex)
{
    // The index is unsigned, so a negative number passed in also ends up here and gives pure blue.
    if (nIndex >= SYSCLR_COUNT)
        return 0xFF0000;
    return ThemeColorTable()[nIndex];
}

void LoadThemeColors(COLORREF* pColors)
{
    for (UINT i = 0; i < SYSCLR_COUNT; ++i) {
        DWORD dw = 0;
        ReadThemeColor(&dw, kThemeColors[i].pszName, kThemeColors[i].crDefault);
        pColors[i] = dw;
    }
}

BOOL ReadThemeColor(DWORD* pdwOut, const WCHAR* pszValueName, DWORD dwDefault)
{
    *pdwOut = dwDefault;
    if (RegReadDword(HKEY_LOCAL_MACHINE, kColorsKey, pszValueName, pdwOut))
        return TRUE;
    *pdwOut = dwDefault;
    // The result is ignored: if the default cannot be stored, the caller still gets it, and the
    // next load tries again.
    RegWriteDword(HKEY_LOCAL_MACHINE, kColorsKey, pszValueName, dwDefault);
    return FALSE;
}

BOOL RegReadDword(HKEY hRoot, const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD* pdwOut)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwType = 0;
    DWORD dwValue = 0;
    // Goes in as the buffer size and comes back as the stored size. Longer data makes the query
    // fail, shorter data is caught by the size test below, and in both cases *pdwOut stays
    // untouched.
    DWORD cb = sizeof(dwValue);
    LONG lResult =
        RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb);
    RegCloseKey(hKey);
    // A value of another size is not a colour; the default stands and is written back.
    if (lResult != ERROR_SUCCESS || cb != sizeof(dwValue))
        return FALSE;
    *pdwOut = dwValue;
    return TRUE;
}

BOOL RegWriteDword(HKEY hRoot, const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD dwValue)
{
    HKEY hKey = nullptr;
    // Opening is tried first; creation is only the fallback when the open fails.
    if (RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) {
        DWORD dwDisposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                            &dwDisposition) != ERROR_SUCCESS)
            return FALSE;
    }
    RegFlushKey(hKey);
    LONG lResult = RegSetValueExW(hKey, pszValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                                  sizeof(dwValue));
    RegFlushKey(hKey);
    RegCloseKey(hKey);
    // Only the outcome of setting the value counts; a failed flush is not reported.
    return lResult == ERROR_SUCCESS;
}
