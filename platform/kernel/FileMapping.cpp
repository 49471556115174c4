// File mappings backed by memory: named ones are shared by every process through a named object file.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "jxplat/handles.h"
#include "jxplat/named.h"
#include "winbase.h"

namespace jxplat {
namespace {

// Offers memory sharing through Win32 mapping handles on top of mmap. Creating or opening yields a
// mapping object, holding a descriptor and a size, that callers reach through the handle table.
// Mapping a view records its address and length with a reference to that object, and unmapping or
// flushing finds the record again by address. Named mappings also pass through a per-process
// table, so that one name gives one live object. The two tables have a mutex each and are never
// destroyed, so they stay usable during process exit.
class CFileMapping : public CKernelObject
{
public:
    ~CFileMapping() override
    {
        // A named mapping only borrows its descriptor from m_file, whose destructor closes it;
        // closing it here too would close the same number twice.
        if (!m_file && m_fd >= 0)
            close(m_fd);
    }

    std::shared_ptr<CNamedObjectFile> m_file; // named mappings
    int m_fd = -1;
    uint64_t m_nSize = 0;
    bool m_bWritable = true;
};

struct CView
{
    std::shared_ptr<CFileMapping> m_mapping; // a view keeps its mapping alive
    size_t m_nLength;
};

struct CViews
{
    std::mutex m_mutex;
    // Keyed by the address mmap returned; the ordering lets a flush find the view around an inner
    // address.
    std::map<uintptr_t, CView> m_views;
};

CViews& Views()
{
    static CViews* views = new CViews;
    return *views;
}

struct CMappingNames
{
    std::mutex m_mutex;
    // Weak, so that the table does not keep a mapping, and with it the named object, alive after
    // its last handle and view are gone.
    std::map<std::u16string, std::weak_ptr<CFileMapping>> m_mappings;
};

CMappingNames& MappingNames()
{
    static CMappingNames* names = new CMappingNames;
    return *names;
}

std::shared_ptr<CFileMapping> OpenNamed(const WCHAR* name, bool create, uint64_t size, bool* existed,
                                        DWORD* error)
{
    CMappingNames& names = MappingNames();
    // Held across the file open as well, so two threads asking for the same new name cannot build
    // two objects for it.
    std::lock_guard<std::mutex> lock(names.m_mutex);
    // Drops names whose mapping has ended, including slots left empty by an open that failed.
    for (auto it = names.m_mappings.begin(); it != names.m_mappings.end();)
        it = it->second.expired() ? names.m_mappings.erase(it) : std::next(it);
    auto& slot = names.m_mappings[name];
    if (auto mapping = slot.lock()) {
        *existed = true;
        return mapping;
    }
    auto file = OpenNamedObjectFile("map", name, create, size, error);
    if (!file)
        return nullptr;
    struct stat st
    {
    };
    // The real size comes from the file, since another process may have created it with a size
    // other than the one asked for here. An empty file cannot be mapped and is refused.
    if (fstat(file->Fd(), &st) != 0 || st.st_size <= 0) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    auto mapping = std::make_shared<CFileMapping>();
    mapping->m_fd = file->Fd();
    mapping->m_nSize = (uint64_t)st.st_size;
    *existed = file->Existed();
    mapping->m_file = std::move(file);
    slot = mapping;
    return mapping;
}

} // namespace
} // namespace jxplat

using namespace jxplat;

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName)
{
    // The size arrives in two halves: high 1 and low 0x1000 give 0x100001000 bytes.
    uint64_t size = ((uint64_t)dwMaximumSizeHigh << 32) | dwMaximumSizeLow;
    // The page protection sits in the low byte; section flags above it are ignored.
    DWORD protect = flProtect & 0xFF;
    if (hFile != INVALID_HANDLE_VALUE) {
        // Only memory-backed mappings are offered; files are read and written through their handles.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (protect != PAGE_READWRITE && protect != PAGE_READONLY && protect != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<CFileMapping> mapping;
    if (lpName && *lpName) {
        mapping = OpenNamed(lpName, true, size, &existed, &error);
        if (!mapping && error == ERROR_SUCCESS)
            error = ERROR_INVALID_PARAMETER;
        // A new mapping needs a size; an existing one keeps the size its creator gave.
        if (mapping && !existed && size == 0)
            mapping.reset(), error = ERROR_INVALID_PARAMETER;
    } else if (size == 0) {
        error = ERROR_INVALID_PARAMETER;
    } else {
        // An unnamed mapping has no m_file, so the object owns this descriptor and closes it
        // itself.
        int fd = memfd_create("jxkivo-mapping", MFD_CLOEXEC);
        if (fd >= 0 && ftruncate(fd, (off_t)size) == 0) {
            mapping = std::make_shared<CFileMapping>();
            mapping->m_fd = fd;
            mapping->m_nSize = size;
        } else {
            if (fd >= 0)
                close(fd);
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (!mapping) {
        SetLastError(error);
        return nullptr;
    }
    mapping->m_bWritable = mapping->m_bWritable && protect != PAGE_READONLY;
    HANDLE h = InsertHandle(mapping);
    // Set on success too, after the handle is made: the last error is how a caller tells a new
    // mapping from one that already existed.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName)
{
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    // With create false a name that no process holds fails as not found, and no object is made for
    // it.
    auto mapping = OpenNamed(lpName, false, 0, &existed, &error);
    if (!mapping) {
        SetLastError(error);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(mapping);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap)
{
    auto mapping = LookupHandleAs<CFileMapping>(hFileMappingObject);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t offset = ((uint64_t)dwFileOffsetHigh << 32) | dwFileOffsetLow;
    uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    // The offset is checked against the size before the subtraction, which could otherwise wrap.
    // With 0x3000 bytes and offset 0x1000, a request for 0x2000 passes and 0x2001 fails.
    if (offset % page != 0 || offset >= mapping->m_nSize ||
        dwNumberOfBytesToMap > mapping->m_nSize - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Zero means up to the end of the mapping: 0x2000 bytes in that same case.
    size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : (size_t)(mapping->m_nSize - offset);
    // FILE_MAP_ALL_ACCESS carries the copy bit too: a view is private only when asked for copy without write.
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !(dwDesiredAccess & FILE_MAP_WRITE);
    bool write = copy || (dwDesiredAccess & FILE_MAP_WRITE);
    // A copy view is allowed on a read-only mapping because its writes go to private pages and do
    // not reach the shared memory.
    if (write && !copy && !mapping->m_bWritable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int flags = copy ? MAP_PRIVATE : MAP_SHARED;
    void* p = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, flags, mapping->m_fd,
                   (off_t)offset);
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CViews& views = Views();
    std::lock_guard<std::mutex> lock(views.m_mutex);
    // The reference matters after the handle is closed: it keeps a named object's file locked, so
    // other processes still find the name while a view exists.
    views.m_views[(uintptr_t)p] = CView{mapping, length};
    return p;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    // Declared outside the locked block so that the mapping reference, perhaps the last one, is
    // dropped after the mutex is released and the memory unmapped.
    CView view;
    {
        CViews& views = Views();
        std::lock_guard<std::mutex> lock(views.m_mutex);
        // Only the exact start of a view is accepted, not an address inside it.
        auto it = views.m_views.find((uintptr_t)lpBaseAddress);
        if (it == views.m_views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        // Erased before munmap: once unmapped, the address may be given to another thread's new
        // view, whose record a later erase would remove.
        views.m_views.erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), view.m_nLength);
    return TRUE;
}

BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush)
{
    CViews& views = Views();
    // Kept until msync returns, so the view cannot be unmapped meanwhile.
    std::lock_guard<std::mutex> lock(views.m_mutex);
    // Finds the first view starting above the address; the one before it is the only candidate to
    // contain it.
    auto it = views.m_views.upper_bound((uintptr_t)lpBaseAddress);
    if (it == views.m_views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    uintptr_t base = it->first;
    uintptr_t at = (uintptr_t)lpBaseAddress;
    if (at >= base + it->second.m_nLength) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    // msync needs a page-aligned start, so the range grows downwards. For a 0x3000-byte view at
    // 0x10000, 4096-byte pages, address 0x11010 and length 0, start is 0x11000 and 0x1FF0 + 0x10 =
    // 0x2000 bytes are flushed.
    uintptr_t start = at & ~(page - 1);
    size_t length = dwNumberOfBytesToFlush ? dwNumberOfBytesToFlush : base + it->second.m_nLength - at;
    msync((void*)start, length + (at - start), MS_ASYNC);
    return TRUE;
}
