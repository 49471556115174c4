// The desktop's clipboard through SDL, asked on the presenter thread that owns the window.
#include <cstring>
#include <memory>

#include "SdlDisplay.h"
#include "SdlInput.h"
#include "jxplat/clipboard.h"

namespace {

// The desktop answers at once or not at all; a stuck presenter must not hang the program's thread.
constexpr DWORD kDesktopWaitMs = 500;

} // namespace

bool jxplat::DesktopClipboardRead(std::u16string* text)
{
    auto result = std::make_shared<std::u16string>();
    bool ran = CSdlDisplay::Get().RunOnPresenter(
        [result] {
            char* utf8 = SDL_GetClipboardText();
            if (utf8 == nullptr)
                return;
            *result = Utf8ToUtf16(utf8, std::strlen(utf8));
            SDL_free(utf8);
        },
        kDesktopWaitMs);
    if (ran)
        *text = *result;
    return ran;
}

void jxplat::DesktopClipboardWrite(const std::u16string& text)
{
    CSdlDisplay::Get().RunOnPresenter([utf8 = Utf16ToUtf8(text)] { SDL_SetClipboardText(utf8.c_str()); },
                                      kDesktopWaitMs);
}
