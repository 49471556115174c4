// The wide C runtime's stdio calls on device paths.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "StorageFiles.h"
#include "StoragePaths.h"
#include "StorageText.h"
#include "fileapi.h"

using namespace jxplat;

namespace {

int ErrnoFromError(DWORD err)
{
    switch (err) {
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EACCES;
    }
}

// Fills host and returns true, or sets errno and returns false, so callers can return their own
// failure value at once.
bool MapForCrt(const WCHAR* path, std::string* host)
{
    if (!path) {
        errno = EINVAL;
        return false;
    }
    // MapDevicePathEx reports success as 0, so the branch runs only for an error code.
    if (DWORD err = MapDevicePathEx(std::u16string_view(path, WideLength(path)), host)) {
        errno = ErrnoFromError(err);
        return false;
    }
    return true;
}

// "r", "w", "a" with "+", "b", "t" in any order after the first; anything else (",ccs=") is refused.
bool NarrowMode(const WCHAR* mode, std::string* out)
{
    if (!mode || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a'))
        return false;
    out->assign(1, char(mode[0]));
    for (const WCHAR* p = mode + 1; *p; ++p) {
        if (*p == u'+' || *p == u'b' || *p == u'x')
            out->push_back(char(*p));
        else if (*p != u't')
            return false;
    }
    // glibc reads e as close-on-exec, so the stream is not passed on to programs this process
    // starts; rt+ comes out as r+e.
    out->push_back('e');
    return true;
}

} // namespace

FILE* _wfopen(const WCHAR* filename, const WCHAR* mode)
{
    std::string host;
    std::string narrowMode;
    if (!NarrowMode(mode, &narrowMode)) {
        errno = EINVAL;
        return nullptr;
    }
    if (!MapForCrt(filename, &host))
        return nullptr;
    struct stat st;
    // A path that cannot be examined, such as a missing file, goes on to fopen, which creates it
    // or sets errno. lstat does not follow links, so a symbolic link is refused as not regular.
    if (lstat(host.c_str(), &st) == 0) {
        // Modes w and a always write, r only with a plus sign, so a read-only file can still be
        // opened for plain reading.
        const bool writes = narrowMode[0] != 'r' || narrowMode.find('+') != std::string::npos;
        if (!S_ISREG(st.st_mode) || (writes && IsHostReadOnly(st))) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
            return nullptr;
        }
    }
    return fopen(host.c_str(), narrowMode.c_str());
}

int _wremove(const WCHAR* filename)
{
    std::string host;
    if (!MapForCrt(filename, &host))
        return -1;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return -1;
    // unlink goes by the rights of the directory, not those of the file, so a read-only file has
    // to be refused here.
    if (!S_ISREG(st.st_mode) || IsHostReadOnly(st)) {
        errno = EACCES;
        return -1;
    }
    return unlink(host.c_str());
}

int _wrename(const WCHAR* oldname, const WCHAR* newname)
{
    std::string from;
    std::string to;
    if (!MapForCrt(oldname, &from) || !MapForCrt(newname, &to))
        return -1;
    // As on the handset's runtime, an existing new name is not replaced.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        errno = EACCES;
    return -1;
}
