// Texts the client makes from numbers. Account and group numbers are unsigned 32-bit everywhere.
#pragma once

#include <windows.h>

#include "WideString.h"

// The decimal text of n ("4294967295" at most).
CWideString UintToString(DWORD n);
// "(n)": the number after a name.
CWideString BracketedNumber(DWORD n);
