// Resource modules: data modules loaded from the device root with LoadLibraryEx(LOAD_LIBRARY_AS_DATAFILE),
// the program's own module (its resources are embedded at build time), FindResource, LoadResource,
// LoadString and module names.
#pragma once

#include "fileapi.h"
#include "windef.h"

#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)((WORD)(i)))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_HTML MAKEINTRESOURCE(23)

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u

// A module is a resource container file (a device path; a bare name is looked for in "\Windows\").
// Loading the same file again gives the same handle with one more reference; FreeLibrary drops one.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
// NULL gives the program's own module (its embedded resources); a name gives a loaded module of that
// file name, or NULL.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// The module's device path; for the program, "\Windows\" followed by the executable's file name.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// lpName and lpType are integer identifiers (MAKEINTRESOURCE) or names (matched without case; "#123" is
// identifier 123). A NULL module finds nothing.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The resource's bytes, read-only, valid until the module is freed.
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

// Copies the string into lpBuffer (at most cchBufferMax - 1 characters, terminated) and returns its length.
// cchBufferMax 0: *(LPCWSTR*)lpBuffer receives a read-only pointer to the text (not terminated; its length
// also stands in the 16-bit word in front of it). lpBuffer NULL: only the length is returned.
// 0 when the module has no such string.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

#define LoadLibrary LoadLibraryW
#define LoadLibraryEx LoadLibraryExW
#define GetModuleHandle GetModuleHandleW
#define GetModuleFileName GetModuleFileNameW
#define FindResource FindResourceW
#define LoadString LoadStringW
