// Machine-wide named objects (implemented in kernel/): each is a file in ObjectsDir() that every process
// using the object keeps open with a shared lock on byte 0, so the object exists exactly while some
// process holds it (a process that dies drops its lock with it). The last holder to close removes the file.
// Message queues, mutexes, events and file mappings share their state through these files.
#pragma once

#include <memory>
#include <string>

#include "windef.h"

namespace jxplat {

class CNamedObjectFile
{
public:
    ~CNamedObjectFile(); // removes the file when no other process holds it

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // True when the object existed (in some process) before this open.
    bool Existed() const { return m_bExisted; }

    // Serialises changes of the object's shared state between processes (a lock on byte 1 of the file).
    // Threads of one process must serialise among themselves too (this lock is per open file).
    void LockState() const;
    void UnlockState() const;

private:
    friend std::shared_ptr<CNamedObjectFile> OpenNamedObjectFile(const char*, const WCHAR*, bool, uint64_t,
                                                                 DWORD*);
    int m_fd = -1;
    std::string m_path;
    bool m_bExisted = false;
};

// Opens the object kind/name (kind: a short tag such as "mutex" or "msgq"; names are case-sensitive).
// create: a missing (or abandoned) object is made with initialSize zero bytes; an existing one is opened
// as it is. !create: a missing object fails with ERROR_FILE_NOT_FOUND. Other failures set *error too.
std::shared_ptr<CNamedObjectFile> OpenNamedObjectFile(const char* kind, const WCHAR* name, bool create,
                                                      uint64_t initialSize, DWORD* error);

} // namespace jxplat
