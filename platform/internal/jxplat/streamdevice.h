// Stream devices: names that CreateFile opens as a device, not as a file of the device root ("BKL1:",
// a driver's bus name). Implemented in storage/; the area that stands in for the driver registers it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "jxplat/handles.h"
#include "windef.h"

namespace jxplat {

// Returns the object behind the new handle (a kind of the driver's own, which its DeviceIoControl
// recognises), or nullptr after setting the last error.
using StreamDeviceOpener = std::function<std::shared_ptr<CKernelObject>(DWORD access, DWORD share)>;

// The name is matched whole and without regard to case; registering it again replaces the opener.
void RegisterStreamDevice(const std::u16string& name, StreamDeviceOpener opener);
void UnregisterStreamDevice(const std::u16string& name);

} // namespace jxplat
