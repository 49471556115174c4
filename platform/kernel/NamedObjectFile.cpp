// The files in ObjectsDir that stand for machine-wide named objects.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "jxplat/device.h"
#include "jxplat/named.h"
#include "winerror.h"

namespace jxplat {
namespace {

// Open file description locks: per open file, released when it is closed or its process ends.
bool LockByte(int fd, off_t byte, short type, bool wait)
{
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Creating, opening and removing objects is one step at a time on the machine: the threads of this
// process take the mutex, the processes the lock on the folder's lock file.
class CDirectoryLock
{
public:
    CDirectoryLock() : m_lock(Mutex())
    {
        if (Fd() >= 0)
            LockByte(Fd(), 0, F_WRLCK, true);
    }
    ~CDirectoryLock()
    {
        if (Fd() >= 0)
            LockByte(Fd(), 0, F_UNLCK, false);
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex* m = new std::mutex;
        return *m;
    }
    static int Fd()
    {
        static const int fd = open((ObjectsDir() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return fd;
    }
    std::lock_guard<std::mutex> m_lock;
};

bool IsPlain(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-';
}

// A file name for kind/name: plain characters kept, others as %XXXX; long names are cut and hashed.
std::string FileNameFor(const char* kind, const WCHAR* name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    uint64_t hash = 1469598103934665603ull;
    for (const WCHAR* p = name; *p; ++p) {
        hash = (hash ^ (uint64_t)*p) * 1099511628211ull;
        if (IsPlain(*p)) {
            encoded.push_back((char)*p);
            continue;
        }
        encoded.push_back('%');
        for (int shift = 12; shift >= 0; shift -= 4)
            encoded.push_back(kHex[(*p >> shift) & 0xF]);
    }
    if (encoded.size() > 160) {
        encoded.resize(160);
        encoded.push_back('~');
        for (int shift = 60; shift >= 0; shift -= 4)
            encoded.push_back(kHex[(hash >> shift) & 0xF]);
    }
    return std::string(kind) + "." + encoded;
}

} // namespace

std::shared_ptr<CNamedObjectFile> OpenNamedObjectFile(const char* kind, const WCHAR* name, bool create,
                                                      uint64_t initialSize, DWORD* error)
{
    *error = ERROR_SUCCESS;
    if (!name || !*name) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    std::string path = ObjectsDir() + "/" + FileNameFor(kind, name);
    CDirectoryLock dirLock;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        return nullptr;
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    auto file = std::make_shared<CNamedObjectFile>();
    file->m_path = path;
    // Nobody else holding byte 0 means the object does not exist (any more): start it afresh.
    if (LockByte(fd, 0, F_WRLCK, false)) {
        if (!create) {
            unlink(path.c_str());
            close(fd);
            *error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, (off_t)initialSize) != 0) {
            unlink(path.c_str());
            close(fd);
            *error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        file->m_bExisted = false;
    } else {
        file->m_bExisted = true;
    }
    if (!LockByte(fd, 0, F_RDLCK, true)) {
        close(fd);
        *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    file->m_fd = fd;
    return file;
}

CNamedObjectFile::~CNamedObjectFile()
{
    if (m_fd < 0)
        return;
    CDirectoryLock dirLock;
    if (LockByte(m_fd, 0, F_WRLCK, false))
        unlink(m_path.c_str());
    close(m_fd);
}

void CNamedObjectFile::LockState() const
{
    LockByte(m_fd, 1, F_WRLCK, true);
}

void CNamedObjectFile::UnlockState() const
{
    LockByte(m_fd, 1, F_UNLCK, false);
}

} // namespace jxplat
