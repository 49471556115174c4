// swscanf: the scanning forms the system's code uses, on char16_t.
#include <cstdarg>
#include <cstdint>

#include "tchar.h"

namespace {

// Reads values out of a wide string as a format directs and stores them through pointers taken
// from the variable arguments. Format and input are walked side by side: whitespace and literals
// are matched in place, integers go through ScanInteger and then Store, and text, characters and
// positions are written directly. Both functions share one va_list, so targets are taken strictly
// in format order. A mismatch, an unsupported conversion or missing input stops the walk, and the
// number of assignments made so far decides the result.
enum class Size
{
    Short,
    Default,
    LongLong
};

// Takes args by reference so that the advance made by va_arg carries over to the next conversion.
// Narrowing keeps the low bits: 4294967295 read by %u fills the 32-bit target with ones.
template <class T> void Store(va_list& args, Size size, T value)
{
    switch (size) {
    case Size::Short:
        *va_arg(args, short*) = (short)value;
        break;
    case Size::LongLong:
        *va_arg(args, long long*) = (long long)value;
        break;
    default:
        *va_arg(args, int*) = (int)value;
        break; // long is 32 bits on the platform
    }
}

// Reads an integer of at most width characters in base (0: by prefix); false when no digit was read.
bool ScanInteger(const char16_t*& p, int width, int base, unsigned long long* magnitude, bool* negative)
{
    const char16_t* start = p;
    // Without a width, 2^30 stands for no limit. A sign or prefix uses up width too: %2d on "-12"
    // stores -1 and leaves the 2 for the next conversion.
    int left = width > 0 ? width : 1 << 30;
    *negative = false;
    if (left > 0 && (*p == u'-' || *p == u'+')) {
        *negative = *p == u'-';
        ++p;
        --left;
    }
    if ((base == 0 || base == 16) && left >= 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        p += 2;
        left -= 2;
        base = 16;
    } else if (base == 0) {
        // The leading 0 is not skipped but read as an octal digit, so a lone "0" still counts as a
        // number and "010" gives 8.
        base = (left > 0 && *p == u'0') ? 8 : 10;
    }
    unsigned long long v = 0;
    const char16_t* digits = p;
    for (; left > 0; ++p, --left) {
        int d = iswdigit(*p)                 ? *p - u'0'
                : (*p >= u'a' && *p <= u'z') ? *p - u'a' + 10
                : (*p >= u'A' && *p <= u'Z') ? *p - u'A' + 10
                                             : 99;
        if (d >= base)
            break;
        v = v * (unsigned)base + (unsigned)d;
    }
    // p is the caller's own position, so moving it back undoes a sign that no digit followed.
    if (p == digits) {
        p = start;
        return false;
    }
    *magnitude = v;
    return true;
}

} // namespace

int swscanf(const char16_t* buffer, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const char16_t* in = buffer;
    int assigned = 0;
    bool inputEnded = false;
    for (const char16_t* f = format; *f; ++f) {
        if (iswspace(*f)) {
            while (iswspace(*in))
                ++in;
            continue;
        }
        if (*f != u'%' || f[1] == u'%') {
            // For %% this steps onto the second percent sign, which is then matched like any other
            // literal.
            if (*f == u'%')
                ++f;
            if (*in != *f) {
                inputEnded = *in == 0;
                break;
            }
            ++in;
            continue;
        }
        ++f;
        bool suppress = *f == u'*';
        if (suppress)
            ++f;
        int width = 0;
        for (; iswdigit(*f); ++f)
            width = width * 10 + (*f - u'0');
        Size size = Size::Default;
        if (f[0] == u'h') {
            size = Size::Short;
            ++f;
        } else if (f[0] == u'l' && f[1] == u'l') {
            size = Size::LongLong;
            f += 2;
        } else if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4') {
            size = Size::LongLong;
            f += 3;
        } else if (f[0] == u'l') {
            ++f;
        }
        char16_t conv = *f;
        if (conv == 0)
            break;
        // Handled before the end-of-input test, so %n still stores the position once all input is
        // read. It does not count as an assignment.
        if (conv == u'n') {
            if (!suppress)
                *va_arg(args, int*) = (int)(in - buffer);
            continue;
        }
        // %c takes whitespace as data, so only the other conversions skip it.
        if (conv != u'c') {
            while (iswspace(*in))
                ++in;
        }
        if (*in == 0) {
            inputEnded = true;
            break;
        }
        if (conv == u'c') {
            int count = width > 0 ? width : 1;
            // No terminator is added, and input that ends before width units were read still
            // counts as one assignment.
            char16_t* out = suppress ? nullptr : va_arg(args, char16_t*);
            for (int i = 0; i < count; ++i) {
                if (*in == 0)
                    break;
                if (out)
                    out[i] = *in;
                ++in;
            }
            assigned += suppress ? 0 : 1;
            continue;
        }
        if (conv == u's') {
            // The terminator follows the counted units, so a target for %5s needs room for 6.
            char16_t* out = suppress ? nullptr : va_arg(args, char16_t*);
            int count = 0;
            while (*in && !iswspace(*in) && (width == 0 || count < width)) {
                if (out)
                    out[count] = *in;
                ++count;
                ++in;
            }
            if (out)
                out[count] = 0;
            assigned += suppress ? 0 : 1;
            continue;
        }
        int base = conv == u'd' || conv == u'u'   ? 10
                   : conv == u'x' || conv == u'X' ? 16
                   : conv == u'o'                 ? 8
                                                  : 0;
        if (conv != u'd' && conv != u'u' && conv != u'x' && conv != u'X' && conv != u'o' && conv != u'i')
            break;
        unsigned long long magnitude = 0;
        bool negative = false;
        if (!ScanInteger(in, width, base, &magnitude, &negative))
            break;
        if (!suppress) {
            // Negating the unsigned magnitude wraps instead of overflowing: 5 becomes 2^64 - 5,
            // which converts to -5.
            long long value = (long long)(negative ? 0 - magnitude : magnitude);
            Store(args, size, value);
            ++assigned;
        }
    }
    va_end(args);
    // Empty input for %d gives -1, while "abc" gives 0: there was input, but it did not match.
    return (assigned == 0 && inputEnded) ? -1 : assigned;
}
