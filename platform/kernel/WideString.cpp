// The wide string and character functions for char16_t.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tchar.h"
#include "winbase.h"

// Provides the C runtime's wide string, character and number functions for 16-bit units, whatever
// the width of the host's own wchar_t. Searching, copying and comparing work on single units up to
// a zero terminator, and the case-insensitive forms fold through towlower. Text becomes a number
// through ParseInteger, whose callers apply the sign and the range of their type; numbers become
// text through FormatUnsigned, whose callers choose sign and width. The lstr functions at the end
// are thin wrappers that mostly add null handling.
size_t wcslen(const char16_t* s)
{
    const char16_t* p = s;
    while (*p)
        ++p;
    return (size_t)(p - s);
}

size_t wcsnlen(const char16_t* s, size_t maxCount)
{
    size_t n = 0;
    // The count is tested first, so s[maxCount] is never read and s needs no terminator within
    // maxCount units.
    while (n < maxCount && s[n])
        ++n;
    return n;
}

char16_t* wcscpy(char16_t* dst, const char16_t* src)
{
    // The length is measured before anything moves, and memmove allows the two ranges to overlap.
    std::memmove(dst, src, (wcslen(src) + 1) * sizeof(char16_t));
    return dst;
}

// Fills exactly count units: a shorter source is padded with zeros, while one of count units or
// more leaves dst without a terminator.
char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t count)
{
    size_t n = wcsnlen(src, count);
    std::memmove(dst, src, n * sizeof(char16_t));
    for (size_t i = n; i < count; ++i)
        dst[i] = 0;
    return dst;
}

char16_t* wcscat(char16_t* dst, const char16_t* src)
{
    wcscpy(dst + wcslen(dst), src);
    return dst;
}

// Unlike wcsncpy it always terminates, so dst needs room for its own text, up to count units and
// one more.
char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t count)
{
    char16_t* end = dst + wcslen(dst);
    size_t n = wcsnlen(src, count);
    std::memmove(end, src, n * sizeof(char16_t));
    end[n] = 0;
    return dst;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        // Orders by unit value, not by any language's rules, and returns exactly -1, 0 or 1.
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (!*a)
            return 0;
    }
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            return 0;
    }
    return 0;
}

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        char16_t ca = towlower(a[i]);
        char16_t cb = towlower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b)
{
    // The largest count serves as no limit; the comparison ends at the first difference or
    // terminator.
    return _wcsnicmp(a, b, (size_t)-1);
}

const char16_t* wcschr(const char16_t* s, char16_t c)
{
    for (;; ++s) {
        // Testing for c before the terminator lets a search for 0 return the end of the string;
        // wcsrchr keeps the same order.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

char16_t* wcschr(char16_t* s, char16_t c)
{
    return const_cast<char16_t*>(wcschr(const_cast<const char16_t*>(s), c));
}

const char16_t* wcsrchr(const char16_t* s, char16_t c)
{
    const char16_t* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

char16_t* wcsrchr(char16_t* s, char16_t c)
{
    return const_cast<char16_t*>(wcsrchr(const_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* sub)
{
    size_t n = wcslen(sub);
    if (n == 0)
        return s;
    // Comparing the first unit here saves a wcsncmp call at most positions. wcsncmp stops at the
    // end of s, so a long sub cannot read past it.
    for (; *s; ++s)
        if (*s == *sub && wcsncmp(s, sub, n) == 0)
            return s;
    return nullptr;
}

char16_t* wcsstr(char16_t* s, const char16_t* sub)
{
    return const_cast<char16_t*>(wcsstr(const_cast<const char16_t*>(s), sub));
}

const char16_t* wcspbrk(const char16_t* s, const char16_t* set)
{
    for (; *s; ++s)
        for (const char16_t* p = set; *p; ++p)
            if (*s == *p)
                return s;
    return nullptr;
}

char16_t* wcspbrk(char16_t* s, const char16_t* set)
{
    return const_cast<char16_t*>(wcspbrk(const_cast<const char16_t*>(s), set));
}

namespace {

bool InSet(char16_t c, const char16_t* set)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

size_t wcsspn(const char16_t* s, const char16_t* set)
{
    size_t n = 0;
    while (s[n] && InSet(s[n], set))
        ++n;
    return n;
}

size_t wcscspn(const char16_t* s, const char16_t* set)
{
    size_t n = 0;
    // The test of s[n] is needed because InSet never matches the terminator; without it the loop
    // would run past the end. With an empty set the result is the whole length.
    while (s[n] && !InSet(s[n], set))
        ++n;
    return n;
}

// The copy comes from malloc, so the caller releases it with free. Null is returned for null input
// or when memory runs out.
char16_t* _wcsdup(const char16_t* s)
{
    if (!s)
        return nullptr;
    size_t bytes = (wcslen(s) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, s, bytes);
    return copy;
}

char16_t* _wcslwr(char16_t* s)
{
    for (char16_t* p = s; *p; ++p)
        *p = towlower(*p);
    return s;
}

char16_t* _wcsupr(char16_t* s)
{
    for (char16_t* p = s; *p; ++p)
        *p = towupper(*p);
    return s;
}

char16_t* _wcsrev(char16_t* s)
{
    size_t n = wcslen(s);
    // Half the length is enough, as each step swaps two units; with 5 units the middle one stays
    // put.
    for (size_t i = 0; i < n / 2; ++i) {
        char16_t c = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = c;
    }
    return s;
}

// Cuts tokens in place by writing zeros over delimiters, with the position kept in *context
// between calls. For "a,,b" and ",", the first call returns "a" and leaves ",b"; a call with null
// s then skips the comma and returns "b".
char16_t* wcstok(char16_t* s, const char16_t* delimiters, char16_t** context)
{
    if (!s)
        s = *context;
    if (!s)
        return nullptr;
    s += wcsspn(s, delimiters);
    if (!*s) {
        *context = s;
        return nullptr;
    }
    char16_t* end = s + wcscspn(s, delimiters);
    // At the end of the string, end stays on the terminator, so the next call finds no token and
    // returns null.
    if (*end)
        *end++ = 0;
    *context = end;
    return s;
}

errno_t wcscpy_s(char16_t* dst, size_t dstCount, const char16_t* src)
{
    if (!dst || dstCount == 0)
        return EINVAL;
    if (!src) {
        dst[0] = 0;
        return EINVAL;
    }
    size_t n = wcsnlen(src, dstCount);
    // dstCount includes the terminator: "abc" fits in 4 units but not in 3. On failure dst becomes
    // empty rather than cut short.
    if (n >= dstCount) {
        dst[0] = 0;
        return ERANGE;
    }
    std::memmove(dst, src, (n + 1) * sizeof(char16_t));
    return 0;
}

errno_t wcsncpy_s(char16_t* dst, size_t dstCount, const char16_t* src, size_t count)
{
    if (!dst || dstCount == 0)
        return EINVAL;
    if (!src) {
        dst[0] = 0;
        return EINVAL;
    }
    // src is read for at most count units and may lack a terminator within them. With count 3,
    // "abcdef" copies as "abc" if dstCount is at least 4.
    size_t n = wcsnlen(src, count);
    if (n >= dstCount) {
        dst[0] = 0;
        return ERANGE;
    }
    std::memmove(dst, src, n * sizeof(char16_t));
    dst[n] = 0;
    return 0;
}

errno_t wcscat_s(char16_t* dst, size_t dstCount, const char16_t* src)
{
    if (!dst || dstCount == 0)
        return EINVAL;
    // used equals dstCount when dst has no terminator within its size; there is then no end to
    // append to, and dst is left as it was.
    size_t used = wcsnlen(dst, dstCount);
    if (used == dstCount || !src)
        return EINVAL;
    size_t n = wcslen(src);
    // With "abc" in dst and "de" to add, 3 + 2 units and the terminator need a dstCount of 6.
    if (used + n >= dstCount) {
        dst[0] = 0;
        return ERANGE;
    }
    std::memmove(dst + used, src, (n + 1) * sizeof(char16_t));
    return 0;
}

// ---- Characters ----

char16_t towlower(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return (char16_t)(c + 32);
    if (c < 0x80)
        return c;
    // In these Latin-1, Greek and Cyrillic blocks the lower-case letter lies 32 above the capital.
    // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so both stay unchanged.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return (char16_t)(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return (char16_t)(c + 80);
    // The excluded values have no partner next to them; 0x178 pairs with 0xFF and is handled
    // below.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
        // Latin Extended-A pairs: even upper / odd lower, except the runs that pair odd / even.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // The capital comes first in each pair, so 0x100 becomes 0x101 and, in the odd runs, 0x139
        // becomes 0x13A.
        if (oddUpper ? (c & 1) : !(c & 1))
            return (char16_t)(c + 1);
        return c;
    }
    if (c == 0x178)
        return 0xFF;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return (char16_t)(c + 32);
    return c;
}

char16_t towupper(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return (char16_t)(c - 32);
    if (c < 0x80)
        return c;
    // Mirrors towlower. 0x3C2, the final sigma, is left out because 32 below it lies the
    // unassigned 0x3A2.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return (char16_t)(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return (char16_t)(c - 80);
    if (c == 0xFF)
        return 0x178;
    // 0x131 is excluded because subtracting 1 would give 0x130, which is not its capital.
    if (c >= 0x100 && c <= 0x17E && c != 0x131 && c != 0x138 && c != 0x149) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? !(c & 1) : (c & 1))
            return (char16_t)(c - 1);
        return c;
    }
    if (c >= 0xFF41 && c <= 0xFF5A)
        return (char16_t)(c - 32);
    return c;
}

int iswdigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
int iswxdigit(char16_t c)
{
    return iswdigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
int iswspace(char16_t c)
{
    // Zero is not a space, so loops that skip whitespace stop at the terminator by themselves.
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x3000 || c == 0x2028 || c == 0x2029 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0xFEFF;
}
int iswupper(char16_t c)
{
    // Upper case means that towlower changes the unit, so the case tests follow the mapping
    // tables: a range added there changes iswupper, iswlower and iswalpha too.
    return towlower(c) != c;
}
int iswlower(char16_t c)
{
    return towupper(c) != c;
}
int iswalpha(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // These East Asian ranges have no case, so the mappings cannot reveal them as letters.
    return iswupper(c) || iswlower(c) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF);
}
int iswalnum(char16_t c)
{
    return iswalpha(c) || iswdigit(c);
}
int iswcntrl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
int iswpunct(char16_t c)
{
    if (c < 0x80)
        return c > 0x20 && c < 0x7F && !iswalnum(c);
    return (c >= 0x3000 && c <= 0x303F && c != 0x3000) || (c >= 0xFF01 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0x2010 && c <= 0x2027);
}
int iswprint(char16_t c)
{
    // Half of a surrogate pair is no character by itself, so it does not count as printable.
    return !iswcntrl(c) && !(c >= 0xD800 && c <= 0xDFFF);
}

// ---- Conversions ----

namespace {

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // Larger than the highest base, 36, so a unit that is no digit, the terminator included, ends
    // a number in any base.
    return 99;
}

// Parses like strtoull: spaces, a sign, a 0x / 0 prefix for base 0 or 16. *negative gets the sign;
// *overflow is set when the magnitude does not fit 64 bits.
unsigned long long ParseInteger(const char16_t* s, char16_t** end, int base, bool* negative, bool* overflow)
{
    const char16_t* p = s;
    *negative = false;
    *overflow = false;
    if (base < 0 || base == 1 || base > 36) {
        if (end)
            *end = const_cast<char16_t*>(s);
        errno = EINVAL;
        return 0;
    }
    while (iswspace(*p))
        ++p;
    if (*p == u'+' || *p == u'-')
        *negative = *p++ == u'-';
    // The prefix is taken only when a hex digit follows. For "0xg" just the 0 is read, and *end
    // points at the x.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
        DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // The 0 itself stays to be read as a digit, so "0" alone is a valid number.
        base = p[0] == u'0' ? 8 : 10;
    }
    const char16_t* digits = p;
    unsigned long long value = 0;
    for (; DigitValue(*p) < base; ++p) {
        unsigned d = (unsigned)DigitValue(*p);
        // Tests whether value * base + d would pass 64 bits without computing it. In base 10,
        // after 1844674407370955161 a 5 still fits and a 6 does not. Digits are consumed even
        // after an overflow, so *end lands behind the whole number.
        if (value > (ULLONG_MAX - d) / (unsigned)base)
            *overflow = true;
        else
            value = value * (unsigned)base + d;
    }
    // Without digits *end goes back to s itself, before any spaces or sign that were skipped.
    if (end)
        *end = const_cast<char16_t*>(p == digits ? s : p);
    return value;
}

} // namespace

long long wcstoll(const char16_t* s, char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long v = ParseInteger(s, end, base, &negative, &overflow);
    // A negative number may be one larger in magnitude: 9223372036854775808 is in range only with
    // a minus sign.
    if (overflow || v > (negative ? (unsigned long long)LLONG_MAX + 1 : (unsigned long long)LLONG_MAX)) {
        errno = ERANGE;
        return negative ? LLONG_MIN : LLONG_MAX;
    }
    return negative ? (long long)(0 - v) : (long long)v;
}

unsigned long long wcstoull(const char16_t* s, char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long v = ParseInteger(s, end, base, &negative, &overflow);
    if (overflow) {
        errno = ERANGE;
        return ULLONG_MAX;
    }
    // A minus sign wraps the value rather than failing, so "-1" gives ULLONG_MAX.
    return negative ? 0 - v : v;
}

// long is 32 bits on the platform: results are kept in the 32-bit range.
long wcstol(const char16_t* s, char16_t** end, int base)
{
    // Values beyond 64 bits arrive already clamped and are clamped again here: "3000000000" gives
    // 2147483647 with errno set to ERANGE.
    long long v = wcstoll(s, end, base);
    if (v > INT32_MAX) {
        errno = ERANGE;
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        errno = ERANGE;
        return INT32_MIN;
    }
    return (long)v;
}

unsigned long wcstoul(const char16_t* s, char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long v = ParseInteger(s, end, base, &negative, &overflow);
    // The range check applies to the magnitude before the sign, so "-1" passes and gives
    // 4294967295.
    if (overflow || v > UINT32_MAX) {
        errno = ERANGE;
        return UINT32_MAX;
    }
    // The cast through uint32_t drops the upper half, which a host with a 64-bit long would
    // otherwise keep after the negation.
    return (unsigned long)(uint32_t)(negative ? 0 - v : v);
}

double wcstod(const char16_t* s, char16_t** end)
{
    std::string narrow;
    const char16_t* p = s;
    // Only ASCII is copied, one char per unit, so the offset where strtod stops is also the offset
    // in s.
    while (*p && *p < 0x80)
        narrow.push_back((char)*p++);
    char* narrowEnd = nullptr;
    double v = std::strtod(narrow.c_str(), &narrowEnd);
    if (end)
        *end = const_cast<char16_t*>(s + (narrowEnd - narrow.c_str()));
    return v;
}

int _wtoi(const char16_t* s)
{
    // Inherits wcstol's clamping, so text beyond the int range gives the nearest limit.
    return (int)wcstol(s, nullptr, 10);
}
long _wtol(const char16_t* s)
{
    return wcstol(s, nullptr, 10);
}
long long _wtoi64(const char16_t* s)
{
    return wcstoll(s, nullptr, 10);
}
double _wtof(const char16_t* s)
{
    return wcstod(s, nullptr);
}

namespace {

// Writes the digits of v, with a minus sign if asked, and returns the start of buffer. The caller
// provides the room: 64 binary digits and the terminator take 65 units.
char16_t* FormatUnsigned(unsigned long long v, bool negative, char16_t* buffer, int radix)
{
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    char16_t tmp[72];
    int n = 0;
    // Digits come out lowest first and are reversed below; running the body once before testing v
    // makes zero print as "0".
    do {
        int d = (int)(v % (unsigned)radix);
        tmp[n++] = (char16_t)(d < 10 ? u'0' + d : u'a' + d - 10);
        v /= (unsigned)radix;
    } while (v);
    char16_t* p = buffer;
    if (negative)
        *p++ = u'-';
    while (n)
        *p++ = tmp[--n];
    *p = 0;
    return buffer;
}

} // namespace

// As on the platform, only radix 10 writes a sign; other radixes show the two's complement bits.
char16_t* _itow(int value, char16_t* buffer, int radix)
{
    // Widening before the negation lets the lowest int through: -2147483648 gives the magnitude
    // 2147483648, which an int cannot hold.
    if (radix == 10 && value < 0)
        return FormatUnsigned(0 - (unsigned long long)(long long)value, true, buffer, radix);
    // The cast to 32 bits keeps sign extension out of the digits: -1 in radix 16 gives "ffffffff",
    // not sixteen digits.
    return FormatUnsigned((uint32_t)value, false, buffer, radix);
}

char16_t* _ltow(long value, char16_t* buffer, int radix)
{
    return _itow((int)value, buffer, radix);
}

char16_t* _ultow(unsigned long value, char16_t* buffer, int radix)
{
    // Only the low 32 bits are shown, even where the host's long is wider.
    return FormatUnsigned((uint32_t)value, false, buffer, radix);
}

char16_t* _i64tow(long long value, char16_t* buffer, int radix)
{
    // Negating as unsigned is defined even for LLONG_MIN, whose magnitude no long long can hold.
    if (radix == 10 && value < 0)
        return FormatUnsigned(0 - (unsigned long long)value, true, buffer, radix);
    return FormatUnsigned((unsigned long long)value, false, buffer, radix);
}

char16_t* _ui64tow(unsigned long long value, char16_t* buffer, int radix)
{
    return FormatUnsigned(value, false, buffer, radix);
}

// ---- The base library's string helpers ----

int WINAPI lstrlenW(LPCWSTR s)
{
    return s ? (int)wcslen(s) : 0;
}
LPWSTR WINAPI lstrcpyW(LPWSTR a, LPCWSTR b)
{
    return wcscpy(a, b);
}
LPWSTR WINAPI lstrcpynW(LPWSTR a, LPCWSTR b, int n)
{
    if (n <= 0)
        return a;
    // n counts the terminator: "abcdef" with n 4 becomes "abc", and n 1 just empties a. Text that
    // is too long is cut without an error.
    size_t len = wcsnlen(b, (size_t)n - 1);
    std::memmove(a, b, len * sizeof(char16_t));
    a[len] = 0;
    return a;
}
LPWSTR WINAPI lstrcatW(LPWSTR a, LPCWSTR b)
{
    return wcscat(a, b);
}
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b)
{
    // Null compares as an empty string, so null and "" are equal and null sorts before other text.
    return wcscmp(a ? a : u"", b ? b : u"");
}
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b)
{
    return _wcsicmp(a ? a : u"", b ? b : u"");
}
