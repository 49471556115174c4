/*
 * Keeps the sharing rules between open files and translates attributes, times and not-found errors
 * between the host and the Win32-style calls. Opens are listed in one process-wide table keyed by
 * device and inode, so two paths to the same file meet in one list. A CFileObject takes effect
 * there through JoinShares and leaves the list at the latest when it is destroyed. Attributes that
 * mode bits cannot express are stored in an extended attribute of the host file.
 */
#include <cerrno>
#include <map>
#include <mutex>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "StorageFiles.h"
#include "fileapi.h"

namespace jxplat {

namespace {

constexpr const char* kAttributeName = "user.jxkivo.attributes";
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;
constexpr int64_t kEpochDifference = 11644473600LL; // seconds from 1601 to 1970

struct ShareEntry
{
    // Compared by address when the entry is removed, not dereferenced.
    const CFileObject* object;
    DWORD access;
    DWORD share;
};

struct ShareTable
{
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, std::vector<ShareEntry>> opens;
};

ShareTable& Shares()
{
    // Allocated once and not deleted, so objects destroyed during process exit can still take the
    // lock.
    static ShareTable* table = new ShareTable;
    return *table;
}

DWORD NormalAccess(DWORD access)
{
    if (access & GENERIC_ALL)
        access |= GENERIC_READ | GENERIC_WRITE;
    return access & (GENERIC_READ | GENERIC_WRITE);
}

// Sharing is tested both ways: the access of each open must be permitted by the share mode of the
// other. A reader sharing only reads refuses a later writer even if that writer shares everything.
bool Compatible(DWORD accessA, DWORD shareA, DWORD accessB, DWORD shareB)
{
    if ((accessA & GENERIC_READ) && !(shareB & FILE_SHARE_READ))
        return false;
    if ((accessA & GENERIC_WRITE) && !(shareB & FILE_SHARE_WRITE))
        return false;
    if ((accessB & GENERIC_READ) && !(shareA & FILE_SHARE_READ))
        return false;
    if ((accessB & GENERIC_WRITE) && !(shareA & FILE_SHARE_WRITE))
        return false;
    return true;
}

} // namespace

CFileObject::CFileObject(int fd, DWORD access, DWORD share, dev_t device, ino_t inode)
    : m_nFd(fd), m_dwAccess(NormalAccess(access)), m_dwShare(share), m_device(device), m_inode(inode)
{
}

bool CFileObject::JoinShares()
{
    ShareTable& table = Shares();
    // One lock covers the check and the insertion, so two conflicting opens cannot both pass. A
    // refusal needs an existing entry, so it leaves no empty list behind.
    std::lock_guard<std::mutex> guard(table.lock);
    std::vector<ShareEntry>& opens = table.opens[{m_device, m_inode}];
    for (const ShareEntry& e : opens)
        if (!Compatible(m_dwAccess, m_dwShare, e.access, e.share))
            return false;
    opens.push_back({this, m_dwAccess, m_dwShare});
    return true;
}

CFileObject::~CFileObject()
{
    // The entry goes before the descriptor is closed: while that is open the host cannot give the
    // inode number to another file.
    OnLastHandleClosed();
    close(m_nFd);
}

void CFileObject::OnLastHandleClosed()
{
    ShareTable& table = Shares();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.opens.find({m_device, m_inode});
    if (it == table.opens.end())
        return;
    std::erase_if(it->second, [this](const ShareEntry& e) { return e.object == this; });
    if (it->second.empty())
        table.opens.erase(it);
}

bool CFileObject::CanRead() const
{
    return (m_dwAccess & GENERIC_READ) != 0;
}

bool CFileObject::CanWrite() const
{
    return (m_dwAccess & GENERIC_WRITE) != 0;
}

bool ShareAllowsDelete(dev_t device, ino_t inode)
{
    ShareTable& table = Shares();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.opens.find({device, inode});
    if (it == table.opens.end())
        return true;
    for (const ShareEntry& e : it->second)
        if (!(e.share & FILE_SHARE_DELETE))
            return false;
    return true;
}

bool IsHostReadOnly(const struct stat& st)
{
    return !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

DWORD HostAttributes(const std::string& hostPath, const struct stat& st)
{
    DWORD attributes = 0;
    uint8_t stored[4] = {};
    // Only a value of exactly four bytes counts, lowest byte first; the mask keeps it from setting
    // DIRECTORY or READONLY, which come from the mode.
    if (lgetxattr(hostPath.c_str(), kAttributeName, stored, sizeof stored) == sizeof stored)
        attributes =
            (stored[0] | (stored[1] << 8) | (stored[2] << 16) | (DWORD(stored[3]) << 24)) & kStoredAttributes;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsHostReadOnly(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

bool ApplyHostAttributes(const std::string& hostPath, const struct stat& st, DWORD attributes)
{
    mode_t mode = st.st_mode & 07777;
    // READONLY clears all three write bits (0644 becomes 0444); without it only the owner's bit is
    // restored (0444 becomes 0644).
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!(mode & S_IWUSR))
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(hostPath.c_str(), mode) != 0)
        return false;
    const DWORD keep = attributes & kStoredAttributes;
    const uint8_t stored[4] = {uint8_t(keep), uint8_t(keep >> 8), uint8_t(keep >> 16), uint8_t(keep >> 24)};
    if (keep == 0) {
        lremovexattr(hostPath.c_str(), kAttributeName);
        return true;
    }
    // A host file system without extended attributes keeps only READONLY and DIRECTORY.
    lsetxattr(hostPath.c_str(), kAttributeName, stored, sizeof stored, 0);
    return true;
}

FILETIME FileTimeFromTimespec(const struct timespec& ts)
{
    // Ticks of 100 ns since 1601: the Unix epoch gives 116444736000000000, and nanoseconds below
    // 100 are dropped.
    const uint64_t ticks =
        uint64_t(int64_t(ts.tv_sec) + kEpochDifference) * 10000000ULL + uint64_t(ts.tv_nsec) / 100;
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

struct timespec TimespecFromFileTime(const FILETIME& ft)
{
    const uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    struct timespec ts;
    ts.tv_sec = time_t(int64_t(ticks / 10000000ULL) - kEpochDifference);
    ts.tv_nsec = long(ticks % 10000000ULL) * 100;
    return ts;
}

DWORD MissingFileError(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    // The parent is then the current folder or the root, so only the file itself can be missing.
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    const std::string folder = hostPath.substr(0, slash);
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

} // namespace jxplat
