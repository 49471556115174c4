#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "jxplat/device.h"
#include "jxplat/devicetemplate.h"

namespace jxplat {

bool InstallDeviceTemplate()
{
    const char* build = getenv("JXKIVO_BUILD");
    if (!build || !*build)
        return false;
    namespace fs = std::filesystem;
    const fs::path source = fs::path(build) / "device-template";
    std::error_code error;
    if (!fs::is_directory(source, error))
        return false;
    // Symbolic links are skipped: nothing in the template may point out of the device root.
    fs::copy(source, DeviceRoot(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                 fs::copy_options::skip_symlinks,
             error);
    return !error;
}

} // namespace jxplat
