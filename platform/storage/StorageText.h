// Text helpers of the storage area: UTF-8 to UTF-16 for host names (the other way is jxplat/utf.h),
// and the case folding with which device names, registry keys and resource names are matched.
#pragma once

#include <string>
#include <string_view>

#include "windef.h"
#include "jxplat/utf.h"

namespace jxplat {

// False for malformed UTF-8 (overlong forms, surrogates, truncated sequences).
bool Utf8ToUtf16(std::string_view text, std::u16string* out);

// Simple one-to-one folding: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and full-width Latin.
char32_t FoldCase(char32_t ch);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// UTF-8 names, compared as their folded code points; malformed bytes compare as themselves.
bool EqualNoCaseUtf8(std::string_view a, std::string_view b);

inline size_t WideLength(const WCHAR* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace jxplat
