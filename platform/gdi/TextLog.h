// The GDI's side of the drawn-text log (jxplat/textlog.h).
#pragma once

#include <vector>

#include "windef.h"

namespace jxgdi {

// Called for every run of text drawn; cheap when the log is off.
void LogTextDraw(const std::vector<char32_t>& cps, const RECT& rcSurface, bool bScreen, COLORREF crText);

} // namespace jxgdi
