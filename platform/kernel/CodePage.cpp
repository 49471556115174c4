// Code page conversions: 936 (and any page iconv knows) through iconv, UTF-8 by hand, and the
// user-interface language.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "jxplat/utf.h"
#include "winbase.h"
#include "tchar.h"
#include "winnls.h"

namespace {

// Converts text between code pages and UTF-16 for the Win32 calls, and answers which code page and
// language the system has. Both conversion calls first map the system aliases to a real page, then
// use the hand-written UTF-8 code or a pair of iconv descriptors cached for the thread. The whole
// text is converted into a temporary string before the caller's buffer is looked at, so a size
// query and a real call do the same work and a buffer that is too small receives nothing. The
// language functions all report one value, fixed at its first use.
constexpr UINT kSystemCodePage = 936;

// CP_UTF8 by hand; every other code page through iconv ("CP<number>"), the system's (936) for CP_ACP.
UINT Resolve(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_MACCP:
        return kSystemCodePage;
    default:
        return codePage;
    }
}

// One pair of conversion descriptors per code page and thread (iconv descriptors keep state and must not
// be shared between threads).
struct CConverter
{
    // (iconv_t)-1 is what iconv_open returns on failure, so it serves for "not open" here and in
    // the destructor's checks.
    iconv_t m_toWide = (iconv_t)-1;
    iconv_t m_toNarrow = (iconv_t)-1;
};

struct CConverters
{
    std::map<UINT, CConverter> m_byPage;
    // Runs at the end of each thread that converted something, because ConverterFor keeps this
    // object thread-local.
    ~CConverters()
    {
        for (auto& [page, c] : m_byPage) {
            if (c.m_toWide != (iconv_t)-1)
                iconv_close(c.m_toWide);
            if (c.m_toNarrow != (iconv_t)-1)
                iconv_close(c.m_toNarrow);
        }
    }
};

// NULL when iconv does not know the code page.
const CConverter* ConverterFor(UINT codePage)
{
    thread_local CConverters converters;
    auto it = converters.m_byPage.find(codePage);
    if (it == converters.m_byPage.end()) {
        std::string name = "CP" + std::to_string(codePage);
        CConverter c;
        // The byte order is named so that iconv neither writes nor expects a byte order mark.
        c.m_toWide = iconv_open("UTF-16LE", name.c_str());
        c.m_toNarrow = iconv_open(name.c_str(), "UTF-16LE");
        // A failed open is cached too, so an unknown page is not looked up again by this thread.
        it = converters.m_byPage.emplace(codePage, c).first;
    }
    const CConverter& c = it->second;
    // A page counts as known only if iconv can convert it both ways. The pointer stays good for
    // the life of the thread, since map entries do not move and none are erased.
    return c.m_toWide != (iconv_t)-1 && c.m_toNarrow != (iconv_t)-1 ? &c : nullptr;
}

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// Expects a valid code point. U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower ten
// bits 0x200 give the pair D83D DE00.
void AppendCodePoint(std::u16string& out, uint32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back((char16_t)(0xD800 + (cp >> 10)));
        out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back((char16_t)cp);
    }
}

// UTF-8 to UTF-16; malformed sequences (overlong, surrogates, beyond U+10FFFF, cut short) become
// U+FFFD, or fail when strict.
bool Utf8ToWide(const unsigned char* s, size_t n, bool strict, std::u16string& out)
{
    // No text has more UTF-16 units than UTF-8 bytes: one allocation, not a growing one.
    out.reserve(out.size() + n);
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Length by lead byte, 0 for a byte that cannot lead: a continuation byte, C0 and C1
        // (which could only start overlong forms), and F5 upward.
        int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? (c < 0xF0 ? 3 : 0) : c >= 0xC2 ? 2 : 0;
        uint32_t cp = len == 4 ? (c & 0x07u) : len == 3 ? (c & 0x0Fu) : (c & 0x1Fu);
        // The whole sequence must lie within n before its bytes are read, so text cut short is
        // treated as malformed and not read past its end.
        bool ok = len != 0 && i + (size_t)len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        // Two-byte forms need no test here because leads below C2 are already refused. ED A0 80,
        // for instance, decodes to the surrogate 0xD800 and is rejected.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            if (strict)
                return false;
            out.push_back(0xFFFD);
            // Skip the lead byte and any continuation bytes that followed it.
            ++i;
            // At most len - 1 bytes are skipped, so ED A0 80 yields a single U+FFFD, while E4 BD
            // 41 yields U+FFFD and then 'A'. A stray continuation byte has len 0 and is replaced
            // on its own.
            while (i < n && (s[i] & 0xC0) == 0x80 && len > 1) {
                ++i;
                --len;
            }
            continue;
        }
        AppendCodePoint(out, cp);
        i += (size_t)len;
    }
    return true;
}

// A code page to UTF-16; a byte that starts no valid character becomes '?', or fails when strict.
bool PageToWide(const CConverter& conv, const char* s, size_t n, bool strict, std::u16string& out)
{
    iconv_t cd = conv.m_toWide;
    // Clears any state that an earlier conversion left in the cached descriptor.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(s);
    size_t inLeft = n;
    char16_t buffer[256];
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof(buffer);
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Appended before the result is examined, since iconv may have converted characters ahead
        // of the one it stopped at.
        out.append(buffer, (size_t)(reinterpret_cast<char16_t*>(outPtr) - buffer));
        // E2BIG only means that the buffer is full; iconv has moved in and inLeft forward, so the
        // loop goes on from there.
        if (r != (size_t)-1 || errno == E2BIG)
            continue;
        if (strict)
            return false;
        // An invalid byte and a character cut off at the end are handled alike: one byte is given
        // up and conversion restarts at the next. 'A' followed by a lone lead byte 0x81 in page
        // 936 gives "A?".
        out.push_back(u'?');
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// UTF-16 to a code page; characters outside it become defaultChar.
void WideToPage(const CConverter& conv, const char16_t* s, size_t n, const std::string& defaultChar,
                bool* usedDefault, std::string& out)
{
    iconv_t cd = conv.m_toNarrow;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(s));
    size_t inLeft = n * sizeof(char16_t);
    char buffer[512];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, (size_t)(outPtr - buffer));
        if (r != (size_t)-1 || errno == E2BIG)
            continue;
        out += defaultChar;
        *usedDefault = true;
        // On an error iconv leaves in at the character it could not convert. A surrogate pair is
        // skipped as a whole, so one character outside the page gives one default character, not
        // two.
        auto* at = reinterpret_cast<const char16_t*>(in);
        size_t skip = (inLeft >= 4 && IsHigh(at[0]) && IsLow(at[1])) ? 4 : 2;
        skip = skip > inLeft ? inLeft : skip;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace

int WINAPI MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    codePage = Resolve(codePage);
    const CConverter* conv = codePage == CP_UTF8 ? nullptr : ConverterFor(codePage);
    // A null conv is normal for UTF-8 and an error for other pages. The length must be positive,
    // or -1 for text that ends in a null.
    if ((codePage != CP_UTF8 && !conv) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted too: "abc" returns 4. With an explicit
    // length of 3 it returns 3 and the output is not terminated.
    size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : (size_t)cbMultiByte;
    bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    std::u16string wide;
    bool ok = !conv ? Utf8ToWide(reinterpret_cast<const unsigned char*>(lpMultiByteStr), n, strict, wide)
                    : PageToWide(*conv, lpMultiByteStr, n, strict, wide);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A size query: the count is in UTF-16 units and the output pointer is not used. Invalid input
    // in strict mode has already failed above.
    if (cchWideChar == 0)
        return (int)wide.size();
    if (wide.size() > (size_t)cchWideChar) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(char16_t));
    return (int)wide.size();
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar)
{
    codePage = Resolve(codePage);
    const CConverter* conv = codePage == CP_UTF8 ? nullptr : ConverterFor(codePage);
    // For UTF-8 the default character arguments must both be null, as no character lies outside
    // that page.
    if ((codePage != CP_UTF8 && !conv) || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr) ||
        (codePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = cchWideChar == -1 ? wcslen(lpWideCharStr) + 1 : (size_t)cchWideChar;
    std::string narrow;
    bool usedDefault = false;
    if (!conv) {
        // A lone surrogate becomes U+FFFD, as the handset writes it.
        jxplat::Utf16ToUtf8(std::u16string_view(lpWideCharStr, n), &narrow);
    } else {
        // The default character is one character of the code page: one byte, or a lead and a trail byte.
        std::string def =
            lpDefaultChar && *lpDefaultChar ? std::string(lpDefaultChar, strnlen(lpDefaultChar, 2)) : "?";
        // With a null or empty lpDefaultChar, '?' stands in for what the page lacks.
        WideToPage(*conv, lpWideCharStr, n, def, &usedDefault, narrow);
    }
    // Set before the size checks, so a size query or a call whose buffer is too small also learns
    // whether a character was replaced.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0)
        return (int)narrow.size();
    if (narrow.size() > (size_t)cbMultiByte) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
    return (int)narrow.size();
}

UINT WINAPI GetACP()
{
    return kSystemCodePage;
}
UINT WINAPI GetOEMCP()
{
    return kSystemCodePage;
}
BOOL WINAPI IsValidCodePage(UINT codePage)
{
    // The system aliases, numbered up to CP_THREAD_ACP, are not valid pages here although the
    // conversion calls accept them. Asking about another page opens and caches its descriptors.
    return codePage == CP_UTF8 || (codePage > CP_THREAD_ACP && ConverterFor(codePage) != nullptr);
}

namespace {

LANGID UiLanguage()
{
    // Initialised once, safely even when threads race for it; later changes to the environment
    // variable have no effect.
    static const LANGID language = [] {
        const char* env = std::getenv("JXKIVO_UILANG");
        if (env && *env) {
            char* end = nullptr;
            unsigned long v = std::strtoul(env, &end, 16);
            // The value is read as hexadecimal and must be used up entirely and fit a LANGID:
            // "409" gives 0x0409, while "409x", "0" and "10000" fall back to simplified Chinese.
            if (end && *end == 0 && v > 0 && v <= 0xFFFF)
                return (LANGID)v;
        }
        return (LANGID)MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    }();
    return language;
}

} // namespace

LANGID WINAPI GetUserDefaultUILanguage()
{
    return UiLanguage();
}
LANGID WINAPI GetSystemDefaultUILanguage()
{
    return UiLanguage();
}
LANGID WINAPI GetUserDefaultLangID()
{
    return UiLanguage();
}
LANGID WINAPI GetSystemDefaultLangID()
{
    return UiLanguage();
}
LCID WINAPI GetUserDefaultLCID()
{
    // SORT_DEFAULT is 0 and sits above the low 16 bits, so the LCID has the same number as the
    // LANGID.
    return MAKELCID(UiLanguage(), SORT_DEFAULT);
}
LCID WINAPI GetSystemDefaultLCID()
{
    return MAKELCID(UiLanguage(), SORT_DEFAULT);
}
