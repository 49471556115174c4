// The layer's one UTF-16 to UTF-8 conversion, used by storage, debug output, code pages, fonts and
// queue names, with one rule for a lone surrogate: it becomes U+FFFD and the conversion says so.
// Names (paths, registry keys, queue names) refuse such text, since two names would meet in one;
// text that is only shown (logs, code-page output, font names) keeps the replacement.
#pragma once

#include <string>
#include <string_view>

namespace jxplat {

// Appends the UTF-8 form of one code point (below 0x110000, not a surrogate).
void AppendUtf8(char32_t cp, std::string* out);

// Replaces *out with the UTF-8 form of text; false when a lone surrogate was replaced.
bool Utf16ToUtf8(std::u16string_view text, std::string* out);

} // namespace jxplat
