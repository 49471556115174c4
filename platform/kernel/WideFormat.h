// The formatting engine behind swprintf, wsprintf and the debug output's printf forms.
#pragma once

#include <cstdarg>
#include <string>

namespace jxplat {

// Appends the formatted text to out (wide format rules: %s is wide, %S / %hs narrow).
void FormatWide(std::u16string& out, const char16_t* format, va_list args);

} // namespace jxplat
