// The debug output's test sink (implemented in kernel/).
#pragma once

#include <functional>
#include <string>

namespace jxplat {

// Every debug output text (OutputDebugString, NKDbgPrintfW, RETAILMSG, DEBUGMSG) is also handed to the
// sink, as written, from the writing thread. An empty function removes the sink.
void SetDebugOutputSink(std::function<void(const std::u16string&)> sink);

} // namespace jxplat
