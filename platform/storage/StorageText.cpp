/*
 * Decodes UTF-8 and folds letter case, for turning host text into UTF-16 and for comparing names.
 * One decoder serves both UTF-8 entry points: the conversion gives up at the first malformed
 * sequence, while the comparison ignores the decoder's verdict and goes on with the raw byte.
 * Folding maps one code point to one code point, without locale, and no state is kept between
 * calls.
 */
#include "StorageText.h"

namespace jxplat {

namespace {

// Decodes one code point at text[*pos]; returns false (and steps one byte) for malformed input.
bool DecodeUtf8(std::string_view text, size_t* pos, char32_t* cp)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*pos);
    int extra = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *cp = lead;
        ++*pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        *cp = lead;
        ++*pos;
        return false;
    }
    // The last byte needed is at *pos + extra, so a sequence cut off by the end of the text fails
    // here, before any read past it.
    if (*pos + extra >= text.size()) {
        *cp = lead;
        ++*pos;
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(*pos + i);
        if ((b & 0xC0) != 0x80) {
            *cp = lead;
            ++*pos;
            return false;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // The minimum rejects values that a shorter form could hold: C0 80 decodes to 0, below the
    // two-byte minimum of 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        *cp = lead;
        ++*pos;
        return false;
    }
    *cp = value;
    *pos += extra + 1;
    return true;
}

} // namespace

// On failure out still holds the units decoded before the bad sequence, so the result has to be
// checked first.
bool Utf8ToUtf16(std::string_view text, std::u16string* out)
{
    out->clear();
    out->reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(text, &pos, &cp))
            return false;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper bits give 0xD83D and its lower ten give
            // 0xDE00.
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

char32_t FoldCase(char32_t ch)
{
    if (ch < 0x80)
        return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
    if ((ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) || (ch >= 0x391 && ch <= 0x3AB && ch != 0x3A2) ||
        (ch >= 0x410 && ch <= 0x42F) || (ch >= 0xFF21 && ch <= 0xFF3A))
        return ch + 0x20;
    if (ch >= 0x400 && ch <= 0x40F)
        return ch + 0x50;
    if (ch >= 0x100 && ch <= 0x17F && ch != 0x130 && ch != 0x131 && ch != 0x138 && ch != 0x149 &&
        ch != 0x17F) {
        // Latin Extended-A pairs upper/lower as even/odd, except 0x139-0x148 and 0x179-0x17E (odd/even).
        const bool oddUpper = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
        if (oddUpper)
            return (ch & 1) ? ch + 1 : ch;
        return (ch & 1) ? ch : ch + 1;
    }
    return ch;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding never changes the number of units, so unequal lengths cannot match. Surrogate units
    // fold to themselves, so characters above U+FFFF must match exactly.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool EqualNoCaseUtf8(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = 0;
        char32_t cb = 0;
        DecodeUtf8(a, &i, &ca);
        DecodeUtf8(b, &j, &cb);
        if (ca != cb && FoldCase(ca) != FoldCase(cb))
            return false;
    }
    return i == a.size() && j == b.size();
}

} // namespace jxplat
