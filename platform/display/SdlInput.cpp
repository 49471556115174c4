/*
 * Turns SDL key codes and UTF-8 text into the virtual keys and UTF-16 units the handset
 * understands, and UTF-16 back into UTF-8. The functions keep no state and do not call each other,
 * so any thread may use them in any order. Unknown keys give 0 and malformed text gives U+FFFD, so
 * callers get a result for every input.
 */
#include "SdlInput.h"

#include "jxplat/utf.h"
#include "winuser.h"

namespace jxplat {

namespace {

struct KeyMapEntry
{
    SDL_Keycode key;
    UINT virtualKey;
};

// Left and right modifiers share one virtual key, so the side is lost here.
constexpr KeyMapEntry kKeyMap[] = {
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},   {SDLK_RSHIFT, VK_SHIFT},  {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},      {SDLK_RALT, VK_MENU},     {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_AC_BACK, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},    {SDLK_PAGEUP, VK_PRIOR},  {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},      {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},         {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},      {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE},
};

} // namespace

UINT SdlKeyToVirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + static_cast<UINT>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + static_cast<UINT>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    // SDL numbers keypad 0 after keypad 9, so it cannot join the range below.
    if (key == SDLK_KP_0)
        return VK_NUMPAD0;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
    for (const KeyMapEntry& entry : kKeyMap) {
        if (entry.key == key)
            return entry.virtualKey;
    }
    return 0;
}

WCHAR ControlCharForVirtualKey(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        // These four virtual keys have the same values as their control characters, such as 0x0D
        // for return, so a cast is enough.
        return static_cast<WCHAR>(virtualKey);
    default:
        return 0;
    }
}

std::u16string Utf8ToUtf16(const char* text, size_t length)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char lead = p[i];
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this length; a lower result is an overlong form, as
        // C0 80 is for 0, and is rejected.
        char32_t min = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            min = 0x10000;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= length || (p[i + j] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[i + j] & 0x3F);
        }
        if (j <= static_cast<size_t>(extra) || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            // Skips only the bytes accepted so far: E2 41 gives one U+FFFD, then 'A' is read
            // normally.
            i += j;
            continue;
        }
        i += j;
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    // The layer's one rule: a lone surrogate becomes U+FFFD.
    std::string out;
    Utf16ToUtf8(text, &out);
    return out;
}

} // namespace jxplat
