// The wide C runtime for char16_t: string, conversion, formatting and file functions.
// These are C++ overloads on char16_t, so they never clash with the C library's wchar_t functions.
#pragma once

#include <cstdarg>
#include <cstdio>
// The standard headers come first: they take the names wcstol, wcslen... into std before the
// char16_t overloads below exist, so std::stoi and friends stay unambiguous.
#include <cstdlib>
#include <cwchar>
#include <string>

#include "windef.h"

typedef int errno_t;

// ---- Strings ----
size_t wcslen(const char16_t* s);
size_t wcsnlen(const char16_t* s, size_t maxCount);
char16_t* wcscpy(char16_t* dst, const char16_t* src);
// Pads with zeros up to count; writes no terminator when src has count characters or more.
char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t count);
char16_t* wcscat(char16_t* dst, const char16_t* src);
char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t count);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
// Case-insensitive comparisons fold each character with towlower.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* sub);
char16_t* wcsstr(char16_t* s, const char16_t* sub);
const char16_t* wcspbrk(const char16_t* s, const char16_t* set);
char16_t* wcspbrk(char16_t* s, const char16_t* set);
size_t wcsspn(const char16_t* s, const char16_t* set);
size_t wcscspn(const char16_t* s, const char16_t* set);
// The copy comes from malloc (free it with free).
char16_t* _wcsdup(const char16_t* s);
char16_t* _wcslwr(char16_t* s);
char16_t* _wcsupr(char16_t* s);
char16_t* _wcsrev(char16_t* s);
char16_t* wcstok(char16_t* s, const char16_t* delimiters, char16_t** context);
errno_t wcscpy_s(char16_t* dst, size_t dstCount, const char16_t* src);
errno_t wcsncpy_s(char16_t* dst, size_t dstCount, const char16_t* src, size_t count);
errno_t wcscat_s(char16_t* dst, size_t dstCount, const char16_t* src);

// ---- Characters (Latin and full-width letters fold; others are returned unchanged) ----
char16_t towlower(char16_t c);
char16_t towupper(char16_t c);
int iswdigit(char16_t c);
int iswxdigit(char16_t c);
int iswspace(char16_t c);
int iswalpha(char16_t c);
int iswalnum(char16_t c);
int iswupper(char16_t c);
int iswlower(char16_t c);
int iswpunct(char16_t c);
int iswprint(char16_t c);
int iswcntrl(char16_t c);
// An int argument (a character after arithmetic) would be ambiguous between the char16_t forms above and
// the C library's wint_t ones; these take it as a UTF-16 code unit.
inline int towlower(int c)
{
    return c >= 0 && c <= 0xFFFF ? towlower((char16_t)c) : c;
}
inline int towupper(int c)
{
    return c >= 0 && c <= 0xFFFF ? towupper((char16_t)c) : c;
}
inline int iswdigit(int c)
{
    return c >= 0 && c <= 0xFFFF && iswdigit((char16_t)c);
}
inline int iswxdigit(int c)
{
    return c >= 0 && c <= 0xFFFF && iswxdigit((char16_t)c);
}
inline int iswspace(int c)
{
    return c >= 0 && c <= 0xFFFF && iswspace((char16_t)c);
}
inline int iswalpha(int c)
{
    return c >= 0 && c <= 0xFFFF && iswalpha((char16_t)c);
}
inline int iswalnum(int c)
{
    return c >= 0 && c <= 0xFFFF && iswalnum((char16_t)c);
}
inline int iswupper(int c)
{
    return c >= 0 && c <= 0xFFFF && iswupper((char16_t)c);
}
inline int iswlower(int c)
{
    return c >= 0 && c <= 0xFFFF && iswlower((char16_t)c);
}
inline int iswpunct(int c)
{
    return c >= 0 && c <= 0xFFFF && iswpunct((char16_t)c);
}

// ---- Conversions ----
long wcstol(const char16_t* s, char16_t** end, int base);
unsigned long wcstoul(const char16_t* s, char16_t** end, int base);
long long wcstoll(const char16_t* s, char16_t** end, int base);
unsigned long long wcstoull(const char16_t* s, char16_t** end, int base);
double wcstod(const char16_t* s, char16_t** end);
int _wtoi(const char16_t* s);
long _wtol(const char16_t* s);
long long _wtoi64(const char16_t* s);
double _wtof(const char16_t* s);
char16_t* _itow(int value, char16_t* buffer, int radix);
char16_t* _ltow(long value, char16_t* buffer, int radix);
char16_t* _ultow(unsigned long value, char16_t* buffer, int radix);
char16_t* _i64tow(long long value, char16_t* buffer, int radix);
char16_t* _ui64tow(unsigned long long value, char16_t* buffer, int radix);

// ---- Formatting ----
// In these wide formats %s and %c take wide text, %S / %hs / %hc narrow, %ls / %lc wide; also
// %d %i %u %x %X %o %p %e %f %g %%, flags '-' '0' '+' ' ' '#', width and precision (also '*'),
// the size prefixes h, l, ll, I64, I32, z. Every form writes the terminating zero.
// Without a count (swprintf, wsprintf, vswprintf, wvsprintf): the caller's buffer must be large enough.
int swprintf(char16_t* buffer, const char16_t* format, ...);
int vswprintf(char16_t* buffer, const char16_t* format, va_list args);
// With a count: at most count characters including the terminator; returns -1 when cut short.
int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int swprintf_s(char16_t* buffer, size_t count, const char16_t* format, ...);
int _snwprintf_s(char16_t* buffer, size_t count, size_t maxCount, const char16_t* format, ...);
int _scwprintf(const char16_t* format, ...);
int _vscwprintf(const char16_t* format, va_list args);
// wsprintf writes at most 1024 characters, terminator included, as on the platform.
int wsprintfW(char16_t* buffer, const char16_t* format, ...);
int wvsprintfW(char16_t* buffer, const char16_t* format, va_list args);
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW
// Scans %d %i %u %x %X %o %s %c %n with widths, the sizes h, l, ll, I64 and '*' (assignment suppressed);
// %s and %c fill wide text. Returns the fields assigned, or -1 when the input ended before the first.
int swscanf(const char16_t* buffer, const char16_t* format, ...);

// ---- Files of the device root (the path is a device path) ----
// _wfopen, _wremove and _wrename live with the files (storage); fileapi.h declares them as well.
FILE* _wfopen(const char16_t* path, const char16_t* mode);
int _wremove(const char16_t* path);
int _wrename(const char16_t* oldPath, const char16_t* newPath);
inline errno_t _wfopen_s(FILE** file, const char16_t* path, const char16_t* mode)
{
    if (!file)
        return 22; // EINVAL
    *file = _wfopen(path, mode);
    return *file ? 0 : 2; // ENOENT
}
// Wide text in a stream is UTF-16 (little-endian code units), in text and binary mode alike.
int fputws(const char16_t* s, FILE* file);
char16_t* fgetws(char16_t* buffer, int count, FILE* file);
int fwprintf(FILE* file, const char16_t* format, ...);
int vfwprintf(FILE* file, const char16_t* format, va_list args);

// ---- The generic-text names: TCHAR is WCHAR ----
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcspbrk wcspbrk
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcsrev _wcsrev
#define _tcstok_s wcstok
#define _tcscpy_s wcscpy_s
#define _tcsncpy_s wcsncpy_s
#define _tcscat_s wcscat_s
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstod wcstod
#define _ttoi _wtoi
#define _ttol _wtol
#define _tstoi _wtoi
#define _ttoi64 _wtoi64
#define _tstof _wtof
#define _itot _itow
#define _ltot _ltow
#define _ultot _ultow
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _stprintf_s swprintf_s
#define _vstprintf vswprintf
#define _vsntprintf _vsnwprintf
#define _stscanf swscanf
#define _totlower towlower
#define _totupper towupper
#define _istdigit iswdigit
#define _istxdigit iswxdigit
#define _istspace iswspace
#define _istalpha iswalpha
#define _istalnum iswalnum
#define _istupper iswupper
#define _istlower iswlower
#define _istpunct iswpunct
#define _istprint iswprint
#define _tfopen _wfopen
#define _tfopen_s _wfopen_s
#define _fputts fputws
#define _fgetts fgetws
#define _ftprintf fwprintf
#define _tremove _wremove
#define _trename _wrename
