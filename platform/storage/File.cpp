// CreateFile and the calls on an open file handle.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StorageDevices.h"
#include "StorageFiles.h"
#include "StoragePaths.h"
#include "StorageText.h"
#include "fileapi.h"
#include "winbase.h"

using namespace jxplat;

namespace {

// Sets the error itself, so callers just return their own failure value. The shared pointer keeps
// the object alive for the whole call, even if the handle is closed meanwhile.
std::shared_ptr<CFileObject> LookupFile(HANDLE h)
{
    auto file = LookupHandleAs<CFileObject>(h);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

int OpenFlags(DWORD access, DWORD flags)
{
    const bool read = access & (GENERIC_READ | GENERIC_ALL);
    const bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    // O_NOFOLLOW refuses a link as the last name. O_NONBLOCK keeps the open from hanging on a pipe
    // that has no partner; CreateFileW clears it once the file is open.
    int result = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // Asking for neither read nor write still opens the file for reading, since the host needs
    // some mode.
    result |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (flags & FILE_FLAG_WRITE_THROUGH)
        result |= O_DSYNC;
    return result;
}

// Opens the host file for a disposition; *existed tells whether it was there before.
int OpenForDisposition(const std::string& host, int flags, DWORD disposition, bool* existed)
{
    // Another process may create or delete the name between the two opens. If the plain open finds
    // nothing and the exclusive one then finds the name taken, the next round tries to open it
    // again; eight rounds bound the loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (disposition != CREATE_NEW) {
            const int fd = OpenBeneathRoot(host, flags, 0);
            if (fd >= 0 || errno != ENOENT || disposition == OPEN_EXISTING ||
                disposition == TRUNCATE_EXISTING) {
                *existed = fd >= 0;
                return fd;
            }
        }
        // O_EXCL makes a success here proof that this call created the file, so *existed is
        // reliable without a separate look.
        const int fd = OpenBeneathRoot(host, flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST || disposition == CREATE_NEW) {
            *existed = false;
            return fd;
        }
    }
    errno = EAGAIN;
    return -1;
}

// An existing name must be a plain file, and not read-only when it is to be written or emptied.
DWORD CheckExistingFile(const std::string& host, bool changesContent)
{
    struct stat st;
    // A name that cannot be examined passes, because it may be about to be created; the open that
    // follows reports any real error.
    if (lstat(host.c_str(), &st) != 0)
        return ERROR_SUCCESS;
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;
    if (changesContent && IsHostReadOnly(st))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

DWORD OpenError(const std::string& host, int err)
{
    // Handled apart because ErrorFromErrno turns EEXIST into ERROR_ALREADY_EXISTS, while a failed
    // CREATE_NEW reports ERROR_FILE_EXISTS.
    if (err == EEXIST)
        return ERROR_FILE_EXISTS;
    if (err == ENOENT)
        return MissingFileError(host);
    return ErrorFromErrno(err);
}

} // namespace

// The order of steps protects existing content: the name is checked, the file opened and its
// sharing agreed before anything is emptied. Last error is set on success too, since it tells the
// caller whether the file was already there.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool wantsWrite = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
    if (dwCreationDisposition == TRUNCATE_EXISTING && !wantsWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string_view name(lpFileName, WideLength(lpFileName));
    StreamDeviceOpener device;
    // Device names must be tried before the path mapping, which rejects the colon in a name such
    // as "UFN1:".
    if (FindStreamDevice(name, &device)) {
        std::shared_ptr<CKernelObject> object = device(dwDesiredAccess, dwShareMode);
        // No error is set here; whatever the opener left remains for the caller.
        if (!object)
            return INVALID_HANDLE_VALUE;
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(std::move(object));
    }
    std::string host;
    if (DWORD err = MapDevicePathEx(name, &host)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }

    const bool emptiesFile =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    // CREATE_ALWAYS counts as a change even with read access alone, so it cannot empty a read-only
    // file.
    if (DWORD err = CheckExistingFile(host, wantsWrite || emptiesFile)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    const int openFlags = OpenFlags(dwDesiredAccess, dwFlagsAndAttributes);
    const int fd = OpenForDisposition(host, openFlags, dwCreationDisposition, &existed);
    if (fd < 0) {
        SetLastError(OpenError(host, errno));
        return INVALID_HANDLE_VALUE;
    }
    // The status flags are those it was opened with (F_SETFL leaves the others alone), less O_NONBLOCK.
    fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK);

    struct stat st;
    // CheckExistingFile looked at the name; this looks at the file actually opened, which may be
    // another one if the name was replaced in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The object takes over fd, so the error returns below do not close it. Device and inode
    // numbers identify the file independently of the name it was opened by.
    auto file = std::make_shared<CFileObject>(fd, dwDesiredAccess, dwShareMode, st.st_dev, st.st_ino);
    // Must come before the truncation, so that a sharing violation leaves the other holder's
    // content intact.
    if (!file->JoinShares()) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_ALWAYS may come with read access only; the name is truncated then.
    if (existed && emptiesFile && (wantsWrite ? ftruncate(fd, 0) : truncate(host.c_str(), 0)) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The same argument carries open flags such as FILE_FLAG_WRITE_THROUGH; the mask keeps them
    // out of the stored attributes.
    const DWORD attributes =
        dwFlagsAndAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY);
    // OPEN_ALWAYS on an existing file, OPEN_EXISTING and TRUNCATE_EXISTING leave its attributes as
    // they are.
    if (!existed || dwCreationDisposition == CREATE_ALWAYS)
        ApplyHostAttributes(host, st, attributes);

    HANDLE handle = InsertHandle(file);
    // CREATE_ALWAYS and OPEN_ALWAYS succeed either way, so ERROR_ALREADY_EXISTS beside a valid
    // handle is information and not a failure.
    const bool reportsExisting =
        existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    // Cleared before the checks, so that each early failure reports 0 bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null buffer is accepted when no bytes are asked for; the loop then does not run.
    if (!lpBuffer && nNumberOfBytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    auto* out = static_cast<unsigned char*>(lpBuffer);
    // The host may return less than asked, so reading goes on until the count is met or the file
    // ends. Asking for 100 bytes with 30 left reads 30, then 0, and returns TRUE with a count of
    // 30.
    while (total < nNumberOfBytesToRead) {
        const ssize_t n = read(file->Fd(), out + total, nNumberOfBytesToRead - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno));
            // Bytes read before the error are in the buffer and the file position has moved past
            // them, so their count is reported along with the failure.
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = total;
            return FALSE;
        }
        if (n == 0)
            break;
        total += DWORD(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    const auto* in = static_cast<const unsigned char*>(lpBuffer);
    // Continues after a partial write; an interrupted call is repeated without counting anything.
    while (total < nNumberOfBytesToWrite) {
        const ssize_t n = write(file->Fd(), in + total, nNumberOfBytesToWrite - total);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is an error too: bytes are still outstanding here, and trying again could
        // loop forever.
        if (n <= 0) {
            SetLastError(n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = total;
            return FALSE;
        }
        total += DWORD(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto file = LookupFile(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int64_t distance = lDistanceToMove;
    // With a high part, the two halves form one signed 64-bit distance: high -1 and low -10 give
    // -10. The low half goes through uint32_t so that its top bit does not spread into the high
    // half: high 0 and low 0x80000000 mean 2147483648 forward.
    if (lpDistanceToMoveHigh)
        distance = int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove));
    int64_t base = 0;
    if (dwMoveMethod == FILE_CURRENT) {
        base = lseek(file->Fd(), 0, SEEK_CUR);
    } else if (dwMoveMethod == FILE_END) {
        struct stat st;
        // A failed fstat is turned into -1 so that the check below covers both it and a failed
        // lseek, with errno still set.
        base = fstat(file->Fd(), &st) == 0 ? st.st_size : -1;
    } else if (dwMoveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = 0;
    // The target is worked out and checked before the position moves, so a refused seek leaves it
    // where it was. A target past the end is allowed.
    if (__builtin_add_overflow(base, distance, &target) || target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file->Fd(), target, SEEK_SET) < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = LONG(uint64_t(target) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, as at 4294967295. The
    // caller then needs the last error to tell success from failure, so it is cleared.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(target));
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    auto file = LookupFile(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->Fd(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    // A file of 5368709120 bytes gives a high part of 1 and returns 1073741824. Without
    // lpFileSizeHigh the caller sees the low half alone.
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    // Cleared for the same reason as in SetFilePointer: a real low half may equal
    // INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(st.st_size));
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The current position becomes the new length. A position past the old end lengthens the file,
    // and the added part reads as zeros.
    const off_t position = lseek(file->Fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->Fd(), position) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // fdatasync waits for the data and for the metadata needed to read it back, such as a new
    // size, but not for timestamps.
    if (fdatasync(file->Fd()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                 LPFILETIME lpLastWriteTime)
{
    auto file = LookupFile(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->Fd(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // The host keeps no creation time everywhere; the last status change stands in for it.
    if (lpCreationTime)
        *lpCreationTime = FileTimeFromTimespec(st.st_ctim);
    if (lpLastAccessTime)
        *lpLastAccessTime = FileTimeFromTimespec(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime)
{
    auto file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct timespec times[2];
    // UTIME_OMIT tells futimens to leave that time alone and to ignore tv_sec, which is why tv_sec
    // stays unset. A null pointer therefore keeps the file's present time. lpCreationTime is not
    // applied, as futimens takes just the access and write times.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lpLastAccessTime)
        times[0] = TimespecFromFileTime(*lpLastAccessTime);
    if (lpLastWriteTime)
        times[1] = TimespecFromFileTime(*lpLastWriteTime);
    if (futimens(file->Fd(), times) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
