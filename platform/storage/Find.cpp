// Folder search: FindFirstFile, FindNextFile, FindClose.
#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "StorageFiles.h"
#include "StoragePaths.h"
#include "StorageText.h"
#include "fileapi.h"
#include "winbase.h"

using namespace jxplat;

namespace {

// The entries found by FindFirstFile, handed out one by one.
class CFindObject : public CKernelObject
{
public:
    explicit CFindObject(std::vector<WIN32_FIND_DATAW> found) : m_found(std::move(found)) {}

    // Copies the next entry under the lock, so threads sharing a handle get different entries. At
    // the end it leaves data untouched and keeps returning false.
    bool Next(WIN32_FIND_DATAW* data)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nNext >= m_found.size())
            return false;
        *data = m_found[m_nNext++];
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<WIN32_FIND_DATAW> m_found;
    size_t m_nNext = 0;
};

// '*' any run, '?' one character, without regard to case; "*.*" also matches names without a dot.
bool MatchPattern(std::u16string_view pattern, std::u16string_view name)
{
    if (pattern == u"*.*")
        return true;
    size_t p = 0;
    size_t n = 0;
    // The latest star and the place in the name where its run ends; npos means no star so far.
    size_t starP = std::u16string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. With "*b" on "abb" the star first takes "a", then "ab", after which the last "b"
            // matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, and stars left over match nothing: "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Uses lstat, so symbolic links are left out along with devices and pipes. The name must be
// shorter than MAX_PATH to leave room for the terminator, which the caller's filter ensures.
bool FillFindData(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW* data)
{
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = HostAttributes(host, st);
    data->ftCreationTime = FileTimeFromTimespec(st.st_ctim);
    data->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    if (S_ISREG(st.st_mode)) {
        data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        data->nFileSizeLow = DWORD(uint64_t(st.st_size));
    }
    data->dwOID = DWORD(st.st_ino);
    std::copy(name.begin(), name.end(), data->cFileName);
    data->cFileName[name.size()] = 0;
    return true;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string folder;
    std::u16string pattern;
    SplitDevicePath(std::u16string_view(lpFileName, WideLength(lpFileName)), &folder, &pattern);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string hostFolder;
    if (DWORD err = MapDevicePathEx(folder, &hostFolder)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = opendir(hostFolder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string folderDevice;
    // Layer file names are hidden only in the device root; the same name in a deeper folder is
    // listed.
    const bool inRoot = HostToDevicePath(hostFolder, &folderDevice) && folderDevice == u"\\";
    // The UTF-16 name serves for matching, sorting and output, the host bytes for building the
    // path again.
    std::vector<std::pair<std::u16string, std::string>> names;
    while (dirent* entry = readdir(dir)) {
        const std::string_view hostName = entry->d_name;
        std::u16string name;
        if (hostName == "." || hostName == ".." || (inRoot && IsLayerFileName(hostName)) ||
            !Utf8ToUtf16(hostName, &name) || name.size() >= MAX_PATH)
            continue;
        if (MatchPattern(pattern, name))
            names.emplace_back(std::move(name), std::string(hostName));
    }
    closedir(dir);
    // readdir gives no fixed order. Sorting by code unit makes results repeatable, with "B" before
    // "a".
    std::sort(names.begin(), names.end());

    std::vector<WIN32_FIND_DATAW> found;
    for (const auto& [name, hostName] : names) {
        WIN32_FIND_DATAW data;
        // An entry that vanished since readdir is dropped here. Sizes, times and attributes are
        // fixed at this point; FindNextFileW does not look at the disk again.
        if (FillFindData(hostFolder + "/" + hostName, name, &data))
            found.push_back(data);
    }
    // Refusing an empty result means a search handle has at least one entry, so the first Next
    // below succeeds.
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<CFindObject>(std::move(found));
    search->Next(lpFindFileData);
    return InsertHandle(search);
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto search = LookupHandleAs<CFindObject>(hFindFile);
    if (!search || !lpFindFileData) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!search->Next(lpFindFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // The typed lookup comes first, so a handle of another kind is refused instead of being
    // removed.
    if (!LookupHandleAs<CFindObject>(hFindFile) || !RemoveHandle(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
