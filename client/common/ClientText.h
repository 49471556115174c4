// Texts the client makes from numbers. Account and group numbers are unsigned 32-bit everywhere.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "WideString.h"

// The decimal text of n ("4294967295" at most).
CWideString UintToString(DWORD n);
// "(n)": the number after a name.
CWideString BracketedNumber(DWORD n);
// The text of a fixed field of a session record, read only to the field's end, terminated or not.
template <size_t N> CWideString FieldText(const WCHAR (&szField)[N])
{
    std::u16string str(szField, std::find(szField, szField + N, u'\0'));
    return CWideString(str.c_str());
}
