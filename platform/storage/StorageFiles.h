// File helpers shared by the storage area's calls: attributes kept on host files, times, and the
// handle object behind CreateFile.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "jxplat/handles.h"
#include "windef.h"

namespace jxplat {

// A file opened with CreateFile; the descriptor is closed when the last reference goes, so a call
// running on another thread never sees its descriptor number reused.
class CFileObject : public CKernelObject
{
public:
    CFileObject(int fd, DWORD access, DWORD share, dev_t device, ino_t inode);
    ~CFileObject() override;
    void OnLastHandleClosed() override;
    // Adds this open to the file's sharing record; false (nothing added) when an open of the file
    // does not share what this one asks for, or this one does not share what an open holds.
    bool JoinShares();

    int Fd() const { return m_nFd; }
    bool CanRead() const;
    bool CanWrite() const;

private:
    int m_nFd;
    DWORD m_dwAccess;
    DWORD m_dwShare;
    dev_t m_device;
    ino_t m_inode;
};

// Sharing is kept between the open handles of this process (the handset's share modes).
// True when every open of the file allows deleting or renaming it (or there is none).
bool ShareAllowsDelete(dev_t device, ino_t inode);

// FILE_ATTRIBUTE_* of a host file: DIRECTORY from its kind, READONLY from its write bits, the others
// from an extended attribute (kept when the host file system has them).
DWORD HostAttributes(const std::string& hostPath, const struct stat& st);
// FILE_ATTRIBUTE_READONLY alone, which needs no look at the extended attribute.
bool IsHostReadOnly(const struct stat& st);
bool ApplyHostAttributes(const std::string& hostPath, const struct stat& st, DWORD attributes);

FILETIME FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(const FILETIME& ft);

// ERROR_FILE_NOT_FOUND when the folder of hostPath exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingFileError(const std::string& hostPath);

} // namespace jxplat
