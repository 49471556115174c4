// The library's debug-output lines.
#pragma once

#include <string>

#include "windef.h"

// printf-style; the line goes to the debug output as UTF-16.
void TvnTrace(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 form of a UTF-16 text, for %s in a trace.
std::string TvnNarrow(LPCWSTR pwsz);
