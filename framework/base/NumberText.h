// Decimal text of 32-bit integers, as the list files and the screens write and read it.
#pragma once

#include "WideString.h"

// "-2147483648" for the smallest value; no grouping, no padding.
CWideString IntToString(int nValue);
// Skips leading white space, takes an optional sign and the digits up to the first non-digit.
// A text without digits gives 0; a number beyond the 32-bit range is clamped to it.
int StringToInt(const WCHAR* pszText);
