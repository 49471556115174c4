// Services of the handset's platform besides windows and drawing: the network connection profiles
// kept in UTF-16 INI files, the shell's queues and registered messages, and the USB function driver.
#pragma once

#include <windows.h>

// One connection profile. The caller zeroes it and sets szName; keys missing from the profile leave
// their field as the caller put it.
struct ConnectNodeInfo
{
    WCHAR szName[255];
    WCHAR szApn[255];      // "APN"
    WCHAR szUser[255];     // "NAME"
    WCHAR szPassword[255]; // "PASSWORD": never logged or shown
    WCHAR szProxy[255];    // "AGENCY"; non-empty asks for the proxy
    DWORD dwPort;          // "PORT", decimal
    WCHAR szMmsc[255];     // "MMSC"
};

constexpr int CONNECT_NODE_TEXT_LENGTH = 255; // characters of each text field, terminator included

namespace PlatformApi {

// 1 with *pId = "subScriberId" under HKLM "DialParameter" (0 when unreadable); 3 for a NULL pointer.
int Dial_GetOperatorIdentifier(DWORD* pId);
// The operator file's working copy ("\Windows\<id>cpy.ini"), made once from "\Windows\<id>.ini";
// empty when the operator file does not exist. pszOut holds MAX_PATH characters.
void Dial_GetOperatorConnectFile(WCHAR* pszOut);
// Profiles of the operator copy, then of the user file.
int Dial_GetConnectNodeCount();
// pszOut holds CONNECT_NODE_TEXT_LENGTH characters; left unchanged when there is no such profile.
void Dial_GetConnectNodeName(WCHAR* pszOut, int nIndex);
BOOL Dial_GetConnectNodeInfo(ConnectNodeInfo* pInfo);

} // namespace PlatformApi

// TRUE with *pdwOut set only when the value was read with exactly 4 bytes; the key is created when missing.
BOOL RegGetDwordCreate(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD* pdwOut);

// Profile files: UTF-16 little-endian with the byte-order mark, "[section]" lines and key=value lines.
// A header's ']' is followed by LF, CR LF or the end of the text; keys count only at a line start.
int CountIniSections(LPCWSTR pszPath);
// pszOut holds CONNECT_NODE_TEXT_LENGTH characters (a longer name is cut); unchanged without the section.
BOOL GetIniSectionName(WCHAR* pszOut, int nIndex, LPCWSTR pszPath);
BOOL IniHasSection(LPCWSTR pszSection, LPCWSTR pszPath);
// *ppszValue is a new zero-terminated text that the caller frees with delete[].
BOOL GetIniString(LPCWSTR pszSection, LPCWSTR pszKey, WCHAR** ppszValue, LPCWSTR pszPath);
BOOL GetIniInt(LPCWSTR pszSection, LPCWSTR pszKey, int* pnOut, LPCWSTR pszPath);

// The shell's notification queue: {bSet ? 1 : 2, window, value}, written without waiting; FALSE when
// the queue cannot be opened or is full. Any thread.
BOOL ShellNotifyWrite(HWND hWnd, int nValue, BOOL bSet);
UINT GetShellClickMKeyMessage();
UINT GetShellClickTaskbarMessage();
UINT GetShellEntryLockphoneMessage();

constexpr DWORD APPS_ASK_SHELL_RECORD_SIZE = 232;
// The shell's event queue: the 232-byte record, written without waiting.
BOOL AppsAskShellWrite(const BYTE* pRecord);
BOOL AppsAskShellEvent10(HWND hWnd);
BOOL AppsAskShellEvent11();

// The USB function driver's bus, or INVALID_HANDLE_VALUE without the device.
HANDLE OpenUsbFunctionBus();
// "UsbNotifyMsgName", handed to the driver; (UINT)-1 without the device.
UINT RegisterUsbNotify();
// 0: the storage is lent to a computer. (DWORD)-1 without the device or when the query fails.
DWORD GetUsbFunctionState();
