// The layer's one UTF-16 to UTF-8 conversion, used by storage, debug output, code pages, fonts, queue
// names and the desktop clipboard, with one rule for a lone surrogate: it becomes U+FFFD and the
// conversion says so. Names (paths, registry keys, queue names) refuse such text, since two names would
// meet in one; text that is only shown (logs, code-page output, font names) keeps the replacement.
// Header only, so that every area of the layer has it without linking another.
#pragma once

#include <string>
#include <string_view>

namespace jxplat {

inline constexpr char32_t kUtfReplacement = 0xFFFD;

inline bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Appends the UTF-8 form of one code point (below 0x110000, not a surrogate).
inline void AppendUtf8(char32_t cp, std::string* out)
{
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Replaces *out with the UTF-8 form of text; false when a lone surrogate was replaced.
inline bool Utf16ToUtf8(std::u16string_view text, std::string* out)
{
    out->clear();
    out->reserve(text.size());
    bool bWhole = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            cp = kUtfReplacement;
            bWhole = false;
        }
        AppendUtf8(cp, out);
    }
    return bWhole;
}

} // namespace jxplat
