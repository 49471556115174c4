// Platform settings the framework reads: registry values, code page, animations, sounds, the system
// string module, the theme and the work area. Missing values give the defaults, never an error.
#pragma once

#include <windows.h>

#include "WideString.h"

// The shell's home-key message "ShellNotifyMsg/ClickMKey", registered on first use.
UINT GetClickMKeyMessage();
// DWORD under HKEY_LOCAL_MACHINE "SOFTWARE\Corvane\Debug"; 0 when missing.
DWORD GetDebugZoneMask(const WCHAR* pszValueName);

BOOL ReadRegDword(HKEY hRoot, const WCHAR* pszSubKey, const WCHAR* pszValueName, DWORD* pdwOut);
BOOL QueryRegDword(DWORD* pdwOut, const WCHAR* pszValueName, const WCHAR* pszSubKey, HKEY hRoot);

// "DefaultCodePage" under "System\TextCodec"; 936 when missing.
UINT GetDefaultCodePage();
// Kind 1: start animation, 2: end animation; TRUE only when the value is 1.
BOOL IsAppAnimationEnabled(int nKind);
RECT* GetWorkArea(RECT* prcOut);

BOOL IsSoundSilenced();
BOOL IsKeySoundOn();
void PlayKeyClickSound();
void PlaySwitchSound();

// The string resource id of module; empty when it does not exist.
CWideString LoadResString(UINT nId, HMODULE hModule);
// "\Windows\JxStrRes.XXXX.mui" for the user-interface language; NULL (and tried again next time) when
// missing.
HMODULE GetSystemStringModule();

// The theme's folder name; empty when unset or when it is not a plain folder name.
CWideString GetThemeName();
CWideString GetThemeFontName();
// "\Windows\Themes\<theme>\<file>" with a theme, else "\Windows\<file>".
CWideString GetThemeFilePath(const WCHAR* pszFileName);
HMODULE LoadThemeLibrary(const WCHAR* pszFileName);
