/*
 * Formats a trace line in a fixed buffer and hands it to the debugger as UTF-16, with a helper
 * that turns UTF-16 arguments into UTF-8.
 */
#include "TvnTrace.h"

#include <cstdarg>
#include <cstdio>

#include "windows.h"

void TvnTrace(const char* pszFormat, ...)
{
    char line[512];
    va_list args;
    va_start(args, pszFormat);
    // Longer text is cut to 511 bytes plus the terminator.
    std::vsnprintf(line, sizeof(line), pszFormat, args);
    va_end(args);
    WCHAR wide[512];
    int n = MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, 512);
    if (n <= 0)
        return;
    wide[511] = 0;
    OutputDebugStringW(wide);
}

std::string TvnNarrow(LPCWSTR pwsz)
{
    std::string out;
    if (!pwsz)
        return out;
    for (; *pwsz; ++pwsz) {
        char16_t c = *pwsz;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00E9, for example, becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
