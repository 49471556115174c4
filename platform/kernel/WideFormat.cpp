// swprintf and its family: the platform's wide printf rules on char16_t.
#include "WideFormat.h"

#include <cstdio>
#include <cstring>

#include "tchar.h"
#include "winnls.h"

namespace jxplat {
namespace {

// Expands printf-style formats on char16_t text into a std::u16string and then copies the result
// out under each public function's own length rule. FormatWide parses every % specification into a
// CSpec and passes it, with the one shared argument list, to the formatter for its conversion. A
// formatter must read exactly the argument type that the size and the conversion call for, or the
// later ones are read wrongly. CopyOut serves the functions that are given a buffer size, CopyAll
// those that are not.
enum class Size
{
    Default,
    Short,
    Char,
    Long,
    LongLong,
    SizeT,
    Wide64
};

struct CSpec
{
    bool m_bLeft = false;
    bool m_bZero = false;
    bool m_bPlus = false;
    bool m_bSpace = false;
    bool m_bAlt = false;
    int m_nWidth = -1;
    // -1 means that none was given. This differs from 0, with which an integer zero prints no
    // digits at all.
    int m_nPrecision = -1;
    Size m_size = Size::Default;
    char16_t m_conv = 0;
};

// A count of zero or less adds nothing, so callers can pass width minus length as it comes out.
void Pad(std::u16string& out, int count, char16_t c)
{
    if (count > 0)
        out.append((size_t)count, c);
}

// The width is a minimum and longer text is not cut. Width 5 and "abc" give two spaces before the
// text, or after it with the '-' flag.
void AppendField(std::u16string& out, const CSpec& spec, const std::u16string& body)
{
    int padding = spec.m_nWidth - (int)body.size();
    if (!spec.m_bLeft)
        Pad(out, padding, u' ');
    out += body;
    if (spec.m_bLeft)
        Pad(out, padding, u' ');
}

// Narrow text is in the system's code page (936), as on the platform.
std::u16string WidenAcp(const char* s, int limit)
{
    if (!s)
        return u"(null)";
    // With a limit, no byte beyond it is read, so the text needs no terminator within a given
    // precision.
    size_t n = limit < 0 ? std::strlen(s) : strnlen(s, (size_t)limit);
    if (n == 0)
        return std::u16string();
    // A character of the code page takes one or two bytes and becomes one unit, so n units are
    // enough. The string is then cut to the length really written, or to nothing on failure.
    std::u16string r(n, u'\0');
    int got = MultiByteToWideChar(CP_ACP, 0, s, (int)n, r.data(), (int)n);
    r.resize(got > 0 ? (size_t)got : 0);
    return r;
}

std::u16string Widen(const char* s)
{
    std::u16string r;
    // The cast through unsigned char keeps bytes above 0x7F from being sign-extended.
    for (; *s; ++s)
        r.push_back((char16_t)(unsigned char)*s);
    return r;
}

// Splits the value into a sign and an unsigned magnitude, so one digit loop serves all sizes and
// bases; precision, prefix and width are then applied in that order.
void FormatInteger(std::u16string& out, const CSpec& spec, va_list& args)
{
    bool isSigned = spec.m_conv == u'd' || spec.m_conv == u'i';
    unsigned long long magnitude = 0;
    bool negative = false;
    if (isSigned) {
        long long v;
        switch (spec.m_size) {
        case Size::LongLong:
        case Size::Wide64:
            v = va_arg(args, long long);
            break;
        case Size::SizeT:
            v = (long long)va_arg(args, ptrdiff_t);
            break;
        case Size::Short:
            // Short and char arguments arrive promoted to int and are cut back here: 70000 with
            // %hd prints 4464.
            v = (short)va_arg(args, int);
            break;
        case Size::Char:
            v = (signed char)va_arg(args, int);
            break;
        default:
            v = va_arg(args, int);
            break; // long is 32 bits on the platform
        }
        negative = v < 0;
        // Negated as unsigned, because the smallest long long has no positive counterpart and
        // would overflow.
        magnitude = negative ? 0 - (unsigned long long)v : (unsigned long long)v;
    } else {
        switch (spec.m_size) {
        case Size::LongLong:
        case Size::Wide64:
            magnitude = va_arg(args, unsigned long long);
            break;
        case Size::SizeT:
            magnitude = va_arg(args, size_t);
            break;
        case Size::Short:
            magnitude = (unsigned short)va_arg(args, unsigned);
            break;
        case Size::Char:
            magnitude = (unsigned char)va_arg(args, unsigned);
            break;
        default:
            magnitude = va_arg(args, unsigned);
            break;
        }
    }
    unsigned base = 10;
    const char* digitsOf = "0123456789abcdef";
    if (spec.m_conv == u'x' || spec.m_conv == u'X')
        base = 16;
    else if (spec.m_conv == u'o')
        base = 8;
    if (spec.m_conv == u'X')
        digitsOf = "0123456789ABCDEF";
    std::u16string digits;
    // Takes the digits from the lowest up. Zero leaves the string empty, and the precision decides
    // below what that means.
    for (unsigned long long v = magnitude; v; v /= base)
        digits.insert(digits.begin(), (char16_t)digitsOf[v % base]);
    // Precision is the least number of digits: %.5d of 42 gives 00042. Zero prints as nothing with
    // precision 0 and as "0" when none was given.
    if (spec.m_nPrecision >= 0) {
        if ((int)digits.size() < spec.m_nPrecision)
            digits.insert(0, (size_t)(spec.m_nPrecision - (int)digits.size()), u'0');
    } else if (digits.empty()) {
        digits = u"0";
    }
    std::u16string prefix;
    if (negative)
        prefix = u"-";
    else if (isSigned && spec.m_bPlus)
        prefix = u"+";
    else if (isSigned && spec.m_bSpace)
        prefix = u" ";
    // Zero takes no base prefix. In octal the extra 0 is left out if the precision has already put
    // one in front: 8 gives 010 with %#o and 0010 with %#.4o.
    if (spec.m_bAlt && magnitude != 0) {
        if (base == 16)
            prefix += spec.m_conv == u'X' ? u"0X" : u"0x";
        else if (base == 8 && digits[0] != u'0')
            prefix += u"0";
    }
    int fill = spec.m_nWidth - (int)(prefix.size() + digits.size());
    // Zeros go between the sign or base prefix and the digits: %06d of -42 has fill 3 and gives
    // -00042. A '-' flag or a precision turns this off, and spaces are used instead.
    if (spec.m_bZero && !spec.m_bLeft && spec.m_nPrecision < 0 && fill > 0) {
        out += prefix;
        Pad(out, fill, u'0');
        out += digits;
        return;
    }
    AppendField(out, spec, prefix + digits);
}

// Rebuilds a narrow format from the flags and leaves the digits to snprintf. Width and precision
// are passed through '*', so the format stays short whatever their values.
void FormatFloat(std::u16string& out, const CSpec& spec, va_list& args)
{
    double v = va_arg(args, double);
    char fmt[32];
    char* p = fmt;
    *p++ = '%';
    if (spec.m_bLeft)
        *p++ = '-';
    if (spec.m_bZero)
        *p++ = '0';
    if (spec.m_bPlus)
        *p++ = '+';
    if (spec.m_bSpace)
        *p++ = ' ';
    if (spec.m_bAlt)
        *p++ = '#';
    *p++ = '*';
    *p++ = '.';
    *p++ = '*';
    *p++ = (char)spec.m_conv;
    *p = 0;
    char buffer[512];
    // The limits keep the result within the buffer: the longest %f has a sign, 309 digits, a point
    // and 100 decimals, 411 characters. A missing precision becomes 6.
    int precision = spec.m_nPrecision < 0 ? 6 : (spec.m_nPrecision > 100 ? 100 : spec.m_nPrecision);
    int width = spec.m_nWidth > 300 ? 300 : spec.m_nWidth;
    snprintf(buffer, sizeof(buffer), fmt, width < 0 ? 0 : width, precision, v);
    out += Widen(buffer);
}

void FormatPointer(std::u16string& out, const CSpec& spec, va_list& args)
{
    // The platform shows a pointer as its upper-case hexadecimal digits, pointer-sized.
    uintptr_t v = (uintptr_t)va_arg(args, void*);
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%0*llX", (int)(2 * sizeof(void*)), (unsigned long long)v);
    AppendField(out, spec, Widen(buffer));
}

void FormatString(std::u16string& out, const CSpec& spec, bool wide, va_list& args)
{
    std::u16string body;
    if (wide) {
        const char16_t* s = va_arg(args, const char16_t*);
        if (!s)
            s = u"(null)";
        // With a precision the count is bounded, so the text may lack a terminator if it is at
        // least that long.
        size_t n = spec.m_nPrecision >= 0 ? wcsnlen(s, (size_t)spec.m_nPrecision) : wcslen(s);
        body.assign(s, n);
    } else {
        body = WidenAcp(va_arg(args, const char*), spec.m_nPrecision);
        // For narrow text the precision has already limited the bytes read. This cut matters for a
        // null pointer, whose "(null)" comes back whole: precision 3 leaves "(nu".
        if (spec.m_nPrecision >= 0 && (int)body.size() > spec.m_nPrecision)
            body.resize((size_t)spec.m_nPrecision);
    }
    AppendField(out, spec, body);
}

} // namespace

// Appends to out without clearing it. Unknown conversions are kept as text, so a bad format does
// not fail.
void FormatWide(std::u16string& out, const char16_t* format, va_list argsIn)
{
    va_list args;
    // Works on a copy, which each way out must release with va_end. The formatters take it by
    // reference so that their reads move it on; where va_list is an array type, the parameter
    // itself could not bind to such a reference.
    va_copy(args, argsIn);
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        const char16_t* start = p++;
        CSpec spec;
        // Flags may come in any order and be repeated. They are read before the width, so in %08d
        // the 0 is a flag and the width is 8.
        for (;; ++p) {
            if (*p == u'-')
                spec.m_bLeft = true;
            else if (*p == u'0')
                spec.m_bZero = true;
            else if (*p == u'+')
                spec.m_bPlus = true;
            else if (*p == u' ')
                spec.m_bSpace = true;
            else if (*p == u'#')
                spec.m_bAlt = true;
            else
                break;
        }
        if (*p == u'*') {
            spec.m_nWidth = va_arg(args, int);
            // A negative width argument means left alignment with its absolute value, as in C.
            if (spec.m_nWidth < 0) {
                spec.m_bLeft = true;
                spec.m_nWidth = -spec.m_nWidth;
            }
            ++p;
        } else {
            for (; iswdigit(*p); ++p)
                spec.m_nWidth = (spec.m_nWidth < 0 ? 0 : spec.m_nWidth) * 10 + (*p - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A point without digits means precision 0. A negative value from '*' stays negative,
            // which the formatters treat as none given.
            spec.m_nPrecision = 0;
            if (*p == u'*') {
                spec.m_nPrecision = va_arg(args, int);
                ++p;
            } else {
                for (; iswdigit(*p); ++p)
                    spec.m_nPrecision = spec.m_nPrecision * 10 + (*p - u'0');
            }
        }
        // Widths beyond any sane buffer are clamped rather than allocated.
        if (spec.m_nWidth > 4096)
            spec.m_nWidth = 4096;
        if (spec.m_nPrecision > 4096)
            spec.m_nPrecision = 4096;
        // Longer prefixes are tested before the shorter ones they begin with: hh before h, ll
        // before l, I64 and I32 before I. Each further character is read only if the one before
        // matched, so the tests stop at the terminator.
        if (p[0] == u'h' && p[1] == u'h')
            spec.m_size = Size::Char, p += 2;
        else if (p[0] == u'h')
            spec.m_size = Size::Short, ++p;
        else if (p[0] == u'l' && p[1] == u'l')
            spec.m_size = Size::LongLong, p += 2;
        else if (p[0] == u'l' || p[0] == u'w')
            spec.m_size = Size::Long, ++p;
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
            spec.m_size = Size::Wide64, p += 3;
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
            spec.m_size = Size::Default, p += 3;
        else if (p[0] == u'z' || p[0] == u'I' || p[0] == u't')
            spec.m_size = Size::SizeT, ++p;
        else if (p[0] == u'L' || p[0] == u'j')
            spec.m_size = Size::LongLong, ++p;
        spec.m_conv = *p;
        switch (spec.m_conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            FormatInteger(out, spec, args);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            FormatFloat(out, spec, args);
            break;
        case u'p':
            FormatPointer(out, spec, args);
            break;
        // %s takes wide text unless h is given; %S takes narrow text unless l or w is given.
        case u's':
            FormatString(out, spec, spec.m_size != Size::Short, args);
            break;
        case u'S':
            FormatString(out, spec, spec.m_size == Size::Long, args);
            break;
        case u'c':
        case u'C': {
            // Follows the same wide and narrow rule as %s and %S. The narrow form keeps the low
            // byte as the character code and does not go through the code page.
            bool wide = spec.m_conv == u'c' ? spec.m_size != Size::Short : spec.m_size == Size::Long;
            int c = va_arg(args, int);
            AppendField(out, spec, std::u16string(1, wide ? (char16_t)c : (char16_t)(unsigned char)c));
            break;
        }
        // The pointer is still taken from the list, so the conversions after it read their own
        // arguments.
        case u'n':
            (void)va_arg(args, void*);
            break; // never writes through the argument
        case u'%':
            out.push_back(u'%');
            break;
        // Must return here, as the loop's ++p would step over the terminator.
        case 0:
            // A lone '%' at the end is kept as written.
            out.append(start, (size_t)(p - start));
            va_end(args);
            return;
        // Copies the text from '%' through the unknown letter and takes no argument for it: %5y
        // comes out as %5y.
        default:
            out.append(start, (size_t)(p - start + 1));
            break;
        }
    }
    va_end(args);
}

} // namespace jxplat

using jxplat::FormatWide;

namespace {

// Copies text into buffer with at most count characters including the terminator; -1 when cut short.
int CopyOut(char16_t* buffer, size_t count, const std::u16string& text, bool terminateWhenCut)
{
    if (!buffer || count == 0)
        return -1;
    // Text as long as count leaves no room for the terminator and so counts as cut. With count 4,
    // "abc" returns 3, while "abcd" is stored as "abc" and returns -1.
    if (text.size() < count) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
        buffer[text.size()] = 0;
        return (int)text.size();
    }
    std::memcpy(buffer, text.data(), (count - (terminateWhenCut ? 1 : 0)) * sizeof(char16_t));
    if (terminateWhenCut)
        buffer[count - 1] = 0;
    return -1;
}

// Has no size to check against: the caller's buffer must hold the whole text and its terminator.
int CopyAll(char16_t* buffer, const std::u16string& text)
{
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return (int)text.size();
}

constexpr size_t kWsprintfLimit = 1024;

} // namespace

int vswprintf(char16_t* buffer, const char16_t* format, va_list args)
{
    std::u16string text;
    FormatWide(text, format, args);
    return CopyAll(buffer, text);
}

int swprintf(char16_t* buffer, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf(buffer, format, args);
    va_end(args);
    return n;
}

// Text that does not fit is cut but still terminated, and the result is -1, not the length needed;
// _vscwprintf gives that.
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args)
{
    std::u16string text;
    FormatWide(text, format, args);
    return CopyOut(buffer, count, text, true);
}

int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int swprintf_s(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text;
    FormatWide(text, format, args);
    va_end(args);
    int n = CopyOut(buffer, count, text, true);
    // Text that does not fit leaves an empty string, not a cut one. CopyOut also returns -1 for a
    // null buffer or a zero count, when nothing may be written.
    if (n < 0 && buffer && count)
        buffer[0] = 0;
    return n;
}

int _snwprintf_s(char16_t* buffer, size_t count, size_t maxCount, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text;
    FormatWide(text, format, args);
    va_end(args);
    // A maxCount of (size_t)-1 means no limit of its own. Text cut here counts as complete if it
    // then fits: "abcdef" with maxCount 3 and count 10 stores "abc" and returns 3.
    if (maxCount != (size_t)-1 && text.size() > maxCount)
        text.resize(maxCount);
    return CopyOut(buffer, count, text, true);
}

// The length leaves out the terminator, so a buffer for the text needs one unit more.
int _vscwprintf(const char16_t* format, va_list args)
{
    std::u16string text;
    FormatWide(text, format, args);
    return (int)text.size();
}

int _scwprintf(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vscwprintf(format, args);
    va_end(args);
    return n;
}

int wvsprintfW(char16_t* buffer, const char16_t* format, va_list args)
{
    std::u16string text;
    FormatWide(text, format, args);
    // Cuts to 1023 characters, so with the terminator at most 1024 units are written. The result
    // is then the cut length, not -1.
    if (text.size() >= kWsprintfLimit)
        text.resize(kWsprintfLimit - 1);
    return CopyAll(buffer, text);
}

int wsprintfW(char16_t* buffer, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(buffer, format, args);
    va_end(args);
    return n;
}
