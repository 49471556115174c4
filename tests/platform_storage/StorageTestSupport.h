// Helpers of the storage tests: host paths of the test's device root and a fresh folder per test.
#pragma once

#include <filesystem>
#include <string>

#include "jxplat/device.h"

namespace storagetest {

inline std::filesystem::path HostPath(const std::string& relative)
{
    return std::filesystem::path(jxplat::DeviceRoot()) / relative;
}

// An empty folder "\<name>" in the device root, replacing what an earlier run left.
inline void FreshFolder(const std::string& name)
{
    std::filesystem::remove_all(HostPath(name));
    std::filesystem::create_directories(HostPath(name));
}

} // namespace storagetest
