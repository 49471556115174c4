// Device paths of the storage area: the mapping behind MapDevicePath with its Win32 error, the way back
// from a host path, and the error codes of host failures.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "windef.h"

namespace jxplat {

// ERROR_SUCCESS, ERROR_ACCESS_DENIED (the path leaves the root, passes a symbolic link or names one of
// the layer's own files in the root),
// ERROR_INVALID_NAME (a character no device name may hold) or ERROR_FILENAME_EXCED_RANGE.
DWORD MapDevicePathEx(std::u16string_view devicePath, std::string* hostPath);
// The layer's own files in the root folder (the registry, the machine-wide objects, the data-protection
// key): not part of the device.
bool IsLayerFileName(std::string_view rootEntry);
// The device path of a host path at or below the root ("\" for the root itself).
bool HostToDevicePath(const std::string& hostPath, std::u16string* devicePath);
// Splits a device path at its last separator; the folder part keeps a leading "\" ("\" for the root).
void SplitDevicePath(std::u16string_view devicePath, std::u16string* folder, std::u16string* name);
// open(2) of a host path at or below the root, resolved beneath the root without following any symbolic
// link (ELOOP or EACCES where one stands in the way).
int OpenBeneathRoot(const std::string& hostPath, int flags, mode_t mode);
// Whether a host path at or below the root exists under exactly its names, with no symbolic link on the
// way or at its end (false also where the host cannot tell that in one step).
bool ExistsBeneathRootWithoutLinks(const std::string& hostPath);
// The Win32 error code that stands for a host errno.
DWORD ErrorFromErrno(int err);

} // namespace jxplat
