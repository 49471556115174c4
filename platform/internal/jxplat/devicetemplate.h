// The device template: the files the build writes for the device root (data modules of
// jx_add_device_module), installed by scripts/run.sh for the program and by tests for themselves.
#pragma once

namespace jxplat {

// Copies $JXKIVO_BUILD/device-template into the current device root, replacing files of the same name.
// False when JXKIVO_BUILD is unset, the template is missing or a copy failed.
bool InstallDeviceTemplate();

} // namespace jxplat
