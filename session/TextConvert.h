// Text and time conversions of the data files: code-page text, record times, file sizes.
#pragma once

#include <string>

#include <windows.h>

#include "WideString.h"

// Converts UTF-16 text to the given code page; characters outside it become "?".
std::string WideToNarrow(const WCHAR* pszText, UINT nCodePage);
std::string WideToNarrow(const std::u16string& strText, UINT nCodePage);
// Converts cbBytes bytes of code-page text to UTF-16.
std::u16string NarrowToWide(const char* pBytes, int cbBytes, UINT nCodePage);

// "3-9 8:05:07": month, day and hour without leading zeros, minute and second with two digits.
CWideString FormatRecordTime(const SYSTEMTIME& st);
// "8:05:07".
CWideString FormatClockTime(const SYSTEMTIME& st);

// The size in bytes from the file's directory entry; 0 when the file is missing.
DWORD QueryFileSize(const WCHAR* pszPath);

// Creates every missing folder on the way to the file at pszPath (not the file itself).
BOOL EnsureParentFolders(const WCHAR* pszPath);
