// The clipboard's two outside ends: the desktop's clipboard while the SDL window is open (owned by
// display/), and a switch that tests use to make OpenClipboard fail (owned by user/).
#pragma once

#include <string>

namespace jxplat {

// The desktop's clipboard text. False when there is no desktop (headless) or it did not answer; an
// empty text is a desktop clipboard that holds no text. Never call with the window manager's lock held:
// the answer comes from the presenter thread, which may be waiting for that lock.
bool DesktopClipboardRead(std::u16string* text);
// Puts text on the desktop's clipboard; nothing when headless.
void DesktopClipboardWrite(const std::u16string& text);

// While set, OpenClipboard fails with ERROR_ACCESS_DENIED, as when another program holds it open.
void SetClipboardOpenFails(bool bFails);

} // namespace jxplat
