// The storage area's side of the stream devices: CreateFile asks here before it maps a path.
#pragma once

#include <string_view>

#include "jxplat/streamdevice.h"

namespace jxplat {

bool FindStreamDevice(std::u16string_view name, StreamDeviceOpener* opener);

} // namespace jxplat
