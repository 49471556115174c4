// The platform's input panel as windows that move or animate see it: they only hide it and bring it
// back. Showing it for an input mode is the text library's (ShowSip), which builds on these.
#pragma once

#include <windows.h>

namespace SipPanel {

BOOL IsShown();
// Nothing when the panel is hidden already.
void Hide();
// Brings the panel back as it stood before it was hidden.
void Show();

} // namespace SipPanel
