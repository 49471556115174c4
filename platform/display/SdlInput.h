// Translation of the window's keyboard and text into the handset's virtual keys and characters.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "windef.h"

namespace jxplat {

// The virtual key for an SDL key, or 0 when the handset has no such key.
UINT SdlKeyToVirtualKey(SDL_Keycode key);

// The character a key press types by itself (return, backspace, escape, tab), or 0.
WCHAR ControlCharForVirtualKey(UINT virtualKey);

// UTF-8 text to UTF-16; malformed sequences become U+FFFD and never read past the end.
std::u16string Utf8ToUtf16(const char* text, size_t length);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace jxplat
