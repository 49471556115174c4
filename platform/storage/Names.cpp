// The calls on names in folders: delete, move, copy, folders and attributes.
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "StorageFiles.h"
#include "StoragePaths.h"
#include "StorageText.h"
#include "fileapi.h"
#include "jxplat/foldersync.h"
#include "winbase.h"

using namespace jxplat;

namespace {

// Sets the last error on failure, so callers only have to return their own failure value.
bool MapOrFail(LPCWSTR path, std::string* host)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (DWORD err = MapDevicePathEx(std::u16string_view(path, WideLength(path)), host)) {
        SetLastError(err);
        return false;
    }
    return true;
}

// Splits ENOENT into a missing file or a missing folder by looking at the parent. It returns false
// so that callers can return its result directly.
bool FailFromErrno(const std::string& host, int err)
{
    SetLastError(err == ENOENT ? MissingFileError(host) : ErrorFromErrno(err));
    return false;
}

bool IsDeviceRoot(const std::string& host)
{
    std::u16string device;
    return HostToDevicePath(host, &device) && device == u"\\";
}

// A name in the same host folder as path that nobody else uses, for a file written before it is renamed.
std::string TemporarySibling(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    // The process id separates processes and the counter separates calls. The same folder matters
    // because rename cannot cross file systems: "/d/a.txt" may give "/d/.jxtmp-42-1".
    return path.substr(0, slash + 1) + ".jxtmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors mean that the flag or the call is unsupported; others, such as EEXIST,
    // are real results for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without RENAME_NOREPLACE: a check and a rename, good enough within one device.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        // Set by hand so that both ways report a taken target alike.
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

bool CopyContent(int in, int out)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // write may take less than it is offered: after 40000 of 65536 bytes the next round offers
        // the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// The host path of newName when it names the same entry as the source with another case
// ("a.txt" to "A.txt"): the folder as mapped and the last component as given.
std::string CaseRenameTarget(const std::string& hostNew, LPCWSTR lpNewFileName)
{
    std::u16string folder;
    std::u16string name;
    SplitDevicePath(std::u16string_view(lpNewFileName, WideLength(lpNewFileName)), &folder, &name);
    std::string utf8;
    Utf16ToUtf8(name, &utf8);
    // With hostNew "/d/a.txt" and a new name ending in "A.txt" the result is "/d/A.txt".
    return hostNew.substr(0, hostNew.rfind('/') + 1) + utf8;
}

} // namespace

BOOL DeleteFileW(LPCWSTR lpFileName)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host))
        return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return FailFromErrno(host, errno);
    // lstat does not follow links, so a link is refused here as not regular. The read-only test is
    // needed because unlink depends on the folder's permissions, not on the file's own mode.
    if (!S_ISREG(st.st_mode) || IsHostReadOnly(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The host would unlink an open file without complaint, so the share modes have to be enforced
    // here.
    if (!ShareAllowsDelete(st.st_dev, st.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0)
        return FailFromErrno(host, errno);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    std::string from;
    std::string to;
    if (!MapOrFail(lpExistingFileName, &from) || !MapOrFail(lpNewFileName, &to))
        return FALSE;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return FailFromErrno(from, errno);
    if (IsDeviceRoot(from) || IsDeviceRoot(to) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!ShareAllowsDelete(st.st_dev, st.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // Both names map to one host path, so this is either a change of case or nothing at all. It
    // comes before the existence test, which would otherwise find the source itself and report it
    // as a taken target.
    if (from == to) {
        const std::string target = CaseRenameTarget(to, lpNewFileName);
        if (target == from)
            return TRUE;
        if (RenameNoReplace(from, target) != 0)
            return FailFromErrno(target, errno);
        return TRUE;
    }
    struct stat existing;
    const bool targetExists = lstat(to.c_str(), &existing) == 0;
    if (targetExists && !(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (targetExists) {
        // Only a regular file may replace a regular file, and not a read-only one; rename itself
        // would ignore the target's mode.
        if (!S_ISREG(existing.st_mode) || !S_ISREG(st.st_mode) || IsHostReadOnly(existing)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // The replaced file loses its name, so its openers must have shared deletion too.
        if (!ShareAllowsDelete(existing.st_dev, existing.st_ino)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        // rename replaces the target atomically: a reader opens the old file or the new one.
        if (rename(from.c_str(), to.c_str()) != 0)
            return FailFromErrno(to, errno);
    } else if (RenameNoReplace(from, to) != 0) {
        // Something took the name after the lstat above; it is reported like a target that was
        // there from the start.
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        return FailFromErrno(to, errno);
    }
    // Write-through: the rename itself is made durable, in both folders when it moved between them.
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        SyncFolderOf(to);
        // From "/a/x" to "/a/y" one sync is enough; from "/a/x" to "/b/x" both folders changed.
        if (from.substr(0, from.rfind('/')) != to.substr(0, to.rfind('/')))
            SyncFolderOf(from);
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    return MoveFileExW(lpExistingFileName, lpNewFileName, 0);
}

// Why a copy onto an existing target may not go ahead (ERROR_SUCCESS when it may).
DWORD CopyTargetError(const std::string& to, const struct stat& source, BOOL failIfExists)
{
    struct stat existing;
    if (lstat(to.c_str(), &existing) != 0)
        return ERROR_SUCCESS;
    // Tested first, so with failIfExists even a copy of a file onto itself reports that the target
    // exists.
    if (failIfExists)
        return ERROR_FILE_EXISTS;
    // The same device and inode mean the target is the source itself, perhaps under another name.
    if (existing.st_dev == source.st_dev && existing.st_ino == source.st_ino)
        return ERROR_SHARING_VIOLATION;
    if (!S_ISREG(existing.st_mode) || IsHostReadOnly(existing))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Writes the content, times and attributes of the open source into a new file; 0 or an errno.
int CopyIntoNewFile(int in, const struct stat& source, DWORD attributes, const std::string& path)
{
    // O_EXCL guarantees a new file, and 0600 keeps it to the owner while it is being filled.
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    int err = CopyContent(in, out) ? 0 : errno;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    // Set after the content, since writing would move the modification time again.
    futimens(out, times);
    // close can report a delayed write error; an earlier error is kept in preference to it.
    if (close(out) != 0 && err == 0)
        err = errno;
    struct stat copied;
    // Comes last and starts from the new file's own mode, so a read-only source turns 0600 into
    // 0400.
    if (err == 0 && lstat(path.c_str(), &copied) == 0)
        ApplyHostAttributes(path, copied, attributes);
    return err;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    std::string from;
    std::string to;
    if (!MapOrFail(lpExistingFileName, &from) || !MapOrFail(lpNewFileName, &to))
        return FALSE;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0)
        return FailFromErrno(from, errno);
    struct stat st;
    // The source is judged through its descriptor; anything but a regular file is refused before
    // the target is looked at.
    DWORD refusal = fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? CopyTargetError(to, st, bFailIfExists)
                                                               : DWORD(ERROR_ACCESS_DENIED);
    if (refusal) {
        close(in);
        SetLastError(refusal);
        return FALSE;
    }
    // The copy is written beside the target and renamed over it: the target is never half written.
    const std::string temporary = TemporarySibling(to);
    int err = CopyIntoNewFile(in, st, HostAttributes(from, st), temporary);
    close(in);
    if (err == 0) {
        const int moved =
            bFailIfExists ? RenameNoReplace(temporary, to) : rename(temporary.c_str(), to.c_str());
        err = moved == 0 ? 0 : errno;
    }
    if (err == 0)
        return TRUE;
    // Removes whatever was written, so a failed copy leaves no temporary file beside the target.
    unlink(temporary.c_str());
    if (err == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    return FailFromErrno(to, err);
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    std::string host;
    if (!MapOrFail(lpPathName, &host))
        return FALSE;
    if (mkdir(host.c_str(), 0700) != 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // For mkdir this means a missing parent, so the answer is the path error without asking
        // MissingFileError.
        if (errno == ENOENT) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        return FailFromErrno(host, errno);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    std::string host;
    if (!MapOrFail(lpPathName, &host))
        return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return FailFromErrno(host, errno);
    if (IsDeviceRoot(host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(host.c_str()) != 0) {
        // POSIX lets rmdir report a folder with entries as EEXIST or ENOTEMPTY; the second goes
        // through ErrorFromErrno with the other errors.
        SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        FailFromErrno(host, errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return HostAttributes(host, st);
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host))
        return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return FailFromErrno(host, errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // DIRECTORY comes from the host mode and NORMAL stands for no other attribute, so neither is
    // stored. Passing NORMAL alone becomes 0, which drops the stored attributes and restores the
    // owner's write bit.
    if (!ApplyHostAttributes(host, st,
                             dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL)))
        return FailFromErrno(host, errno);
    return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    if (!MapOrFail(lpFileName, &host))
        return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return FailFromErrno(host, errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    data->dwFileAttributes = HostAttributes(host, st);
    data->ftCreationTime = FileTimeFromTimespec(st.st_ctim);
    data->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    // Folders report size 0. A file of 5368709120 bytes is split into high 1 and low 1073741824.
    const uint64_t size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    data->nFileSizeHigh = DWORD(size >> 32);
    data->nFileSizeLow = DWORD(size);
    return TRUE;
}
