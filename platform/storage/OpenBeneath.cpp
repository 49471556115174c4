// Opening a host file beneath the device root without following links, so a host process that swaps
// a folder of the path for a symbolic link after the path was mapped cannot lead an open outside.
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "StoragePaths.h"
#include "jxplat/device.h"

namespace jxplat {
namespace {

int RootFd()
{
    static const int fd = open(DeviceRoot().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Kernels without openat2: one component at a time, none of them a link.
int OpenByComponents(int rootFd, const std::string& relative, int flags, mode_t mode)
{
    int dirFd = rootFd;
    size_t pos = 0;
    for (;;) {
        const size_t slash = relative.find('/', pos);
        if (slash == std::string::npos)
            break;
        const std::string part = relative.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        const int next = openat(dirFd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        if (dirFd != rootFd)
            close(dirFd);
        if (next < 0) {
            errno = err;
            return -1;
        }
        dirFd = next;
    }
    const int fd = openat(dirFd, relative.c_str() + pos, flags | O_NOFOLLOW, mode);
    const int err = errno;
    if (dirFd != rootFd)
        close(dirFd);
    errno = err;
    return fd;
}

// The part of hostPath below the root; false when it is not below it.
bool RelativeToRoot(const std::string& hostPath, std::string* relative)
{
    std::string root = DeviceRoot();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (hostPath.size() <= root.size() + 1 || hostPath.compare(0, root.size(), root) != 0 ||
        hostPath[root.size()] != '/')
        return false;
    *relative = hostPath.substr(root.size() + 1);
    return true;
}

int OpenAt2BeneathRoot(int rootFd, const std::string& relative, int flags, mode_t mode)
{
    open_how how{};
    how.flags = uint64_t(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

} // namespace

int OpenBeneathRoot(const std::string& hostPath, int flags, mode_t mode)
{
    const int rootFd = RootFd();
    std::string relative;
    if (rootFd < 0 || !RelativeToRoot(hostPath, &relative)) {
        errno = EACCES;
        return -1;
    }
    const int fd = OpenAt2BeneathRoot(rootFd, relative, flags, mode);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return fd < 0 && errno == EXDEV ? (errno = EACCES, -1) : fd;
    return OpenByComponents(rootFd, relative, flags, mode);
}

bool ExistsBeneathRootWithoutLinks(const std::string& hostPath)
{
    const int rootFd = RootFd();
    std::string relative;
    if (rootFd < 0 || !RelativeToRoot(hostPath, &relative))
        return false;
    // Without O_NOFOLLOW: a link as the last name fails like one on the way, instead of being opened.
    const int fd = OpenAt2BeneathRoot(rootFd, relative, O_PATH | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace jxplat
