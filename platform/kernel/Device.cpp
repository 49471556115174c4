// The device root and the folder of machine-wide objects below it.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "jxplat/device.h"

namespace jxplat {
namespace {

// Creates every missing folder of path (mode for the ones it creates).
void MakeFolders(const std::string& path, mode_t mode)
{
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return;
    }
}

std::string ChooseRoot()
{
    const char* device = std::getenv("JXKIVO_DEVICE");
    if (device && *device)
        return device;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/jxkivo/device";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/jxkivo/device";
}

} // namespace

const std::string& DeviceRoot()
{
    static const std::string* root = [] {
        std::string path = ChooseRoot();
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // Chat records and the registry are the user's own: no other user of the host reads them.
        MakeFolders(path, 0700);
        // An absolute, resolved root: later changes of the working folder or links cannot move it.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path = resolved;
            free(resolved);
        }
        return new std::string(path);
    }();
    return *root;
}

const std::string& ObjectsDir()
{
    static const std::string* dir = [] {
        std::string path = DeviceRoot() + "/.objects";
        mkdir(path.c_str(), 0700);
        chmod(path.c_str(), 0700);
        return new std::string(path);
    }();
    return *dir;
}

} // namespace jxplat
