// Wide text on C streams: UTF-16 code units, little-endian.
#include <cstdio>
#include <string>

#include "WideFormat.h"
#include "tchar.h"

// Moves text between char16_t strings and C streams as two bytes per unit, low byte first. The
// printf forms build the whole text with FormatWide before handing it to fputws, so a short write
// turns into -1.
int fputws(const char16_t* s, FILE* file)
{
    if (!s || !file)
        return EOF;
    std::string bytes;
    for (; *s; ++s) {
        bytes.push_back((char)(*s & 0xFF));
        bytes.push_back((char)(*s >> 8));
    }
    return fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? 0 : EOF;
}

char16_t* fgetws(char16_t* buffer, int count, FILE* file)
{
    if (!buffer || count <= 0 || !file)
        return nullptr;
    int n = 0;
    while (n < count - 1) {
        int lo = fgetc(file);
        if (lo == EOF)
            break;
        int hi = fgetc(file);
        // A lone trailing byte is dropped; the units read before it are still returned.
        if (hi == EOF)
            break;
        char16_t c = (char16_t)(lo | (hi << 8));
        buffer[n++] = c;
        if (c == u'\n')
            break;
    }
    // A count of 1 leaves room only for the terminator, so it reads nothing and also ends here.
    if (n == 0)
        return nullptr;
    buffer[n] = 0;
    return buffer;
}

int vfwprintf(FILE* file, const char16_t* format, va_list args)
{
    std::u16string text;
    jxplat::FormatWide(text, format, args);
    return fputws(text.c_str(), file) == 0 ? (int)text.size() : -1;
}

int fwprintf(FILE* file, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vfwprintf(file, format, args);
    va_end(args);
    return n;
}
