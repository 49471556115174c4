// The device root: the folder that stands for the handset's file system.
// DeviceRoot and ObjectsDir are implemented in kernel/ (named objects need them), MapDevicePath in storage/.
#pragma once

#include <string>

#include "windef.h"

namespace jxplat {

// $JXKIVO_DEVICE, or a folder in the user's data directory; created on first use.
const std::string& DeviceRoot();

// Maps a device path ("\Disk\JxKivo\Account") to a host path below the root, matching each existing
// component without regard to case. Returns false for a path that would leave the root.
bool MapDevicePath(const WCHAR* devicePath, std::string* hostPath);

// A folder below the root for the layer's machine-wide objects (named mutexes, queues, mappings),
// so that every device root is a machine of its own.
const std::string& ObjectsDir();

} // namespace jxplat
