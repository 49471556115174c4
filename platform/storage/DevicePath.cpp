/*
 * Translates device paths, with backslashes and names compared without regard to case, into host
 * paths below DeviceRoot(), and back again. MapDevicePathEx first splits and checks the path
 * lexically, then tries the names exactly as given, and walks the host folders name by name when
 * that fails. The walk refuses symbolic links and the layer's own files in the root, and accepts
 * names that do not exist yet so that callers can create them. The file also splits a path into
 * folder and name and turns errno values into Win32 error codes.
 */
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "StoragePaths.h"
#include "StorageText.h"
#include "fileapi.h"
#include "jxplat/device.h"

namespace jxplat {

namespace {

constexpr size_t kMaxPathChars = 32767;
constexpr size_t kMaxNameChars = 255;

bool IsSeparator(char16_t ch)
{
    return ch == u'\\' || ch == u'/';
}

// Separators are missing from the list because SplitComponents has already cut the path at them.
// The colon is refused, so a bus name such as "UFN1:" cannot become a host file.
bool IsForbiddenNameChar(char16_t ch)
{
    return ch < 0x20 || ch == u'<' || ch == u'>' || ch == u':' || ch == u'"' || ch == u'|' || ch == u'?' ||
           ch == u'*';
}

// Splits into components, resolving "." and ".." lexically (no symbolic link is ever followed, so the
// lexical result is the real one). A ".." above the root fails.
DWORD SplitComponents(std::u16string_view path, std::vector<std::u16string>* parts)
{
    // For "\a\.\b\..\c" the list grows to a, then a and b, drops b at "..", and ends as a and c.
    // Repeated separators count as one.
    size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && IsSeparator(path[pos]))
            ++pos;
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        // Reached when the path ends in separators: no name is left after them.
        if (end == pos)
            break;
        const std::u16string_view part = path.substr(pos, end - pos);
        pos = end;
        if (part == u".")
            continue;
        if (part == u"..") {
            if (parts->empty())
                return ERROR_ACCESS_DENIED;
            parts->pop_back();
            continue;
        }
        // Lengths are counted in UTF-16 units, before the conversion to UTF-8, which can make the
        // name longer in bytes.
        if (part.size() > kMaxNameChars)
            return ERROR_FILENAME_EXCED_RANGE;
        for (char16_t ch : part)
            if (IsForbiddenNameChar(ch))
                return ERROR_INVALID_NAME;
        parts->emplace_back(part);
    }
    return ERROR_SUCCESS;
}

bool IsLayerFileNoCase(const std::string& name)
{
    std::string lower = name;
    // Folding ASCII alone is enough, as the layer's names are plain ASCII; the bytes of multi-byte
    // UTF-8 characters stay unchanged.
    for (char& ch : lower)
        ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return IsLayerFileName(lower);
}

// The entry of folder whose name equals name without regard to case ("" when none); the smallest
// such name when the host folder holds several.
std::string FindNoCase(const std::string& folder, const std::string& name)
{
    // A folder that cannot be opened is treated like one without a match.
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        // readdir promises no order, so taking the smallest match keeps the choice the same from
        // call to call.
        if (EqualNoCaseUtf8(candidate, name) && (found.empty() || candidate < found))
            found = candidate;
    }
    closedir(dir);
    return found;
}

// The host path under exactly the names given; false when a name does not convert or the first names
// one of the layer's own files (the walk gives the error then).
bool ExactHostPath(std::string root, const std::vector<std::u16string>& parts, std::string* hostPath)
{
    for (const std::u16string& part : parts) {
        std::string name;
        if (!Utf16ToUtf8(part, &name) || (&part == &parts.front() && IsLayerFileNoCase(name)))
            return false;
        root += "/";
        root += name;
    }
    *hostPath = std::move(root);
    return true;
}

} // namespace

// Expects lower case; IsLayerFileNoCase folds the name first. The dot in the prefixes matters:
// ".registry.tmp" belongs to the layer, ".registry2" does not.
bool IsLayerFileName(std::string_view rootEntry)
{
    return rootEntry == ".objects" || rootEntry == ".registry" || rootEntry.starts_with(".registry.") ||
           rootEntry == ".devicekey" || rootEntry.starts_with(".devicekey.");
}

// Success does not mean that the file exists. On failure *hostPath may already hold the path tried
// by the exact look, so use it only after ERROR_SUCCESS.
DWORD MapDevicePathEx(std::u16string_view devicePath, std::string* hostPath)
{
    if (devicePath.size() > kMaxPathChars)
        return ERROR_FILENAME_EXCED_RANGE;
    std::vector<std::u16string> parts;
    if (DWORD err = SplitComponents(devicePath, &parts))
        return err;

    std::string path = DeviceRoot();
    // Names are appended with their own "/", so trailing slashes go; a root of "/" itself is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Most paths name what is there under exactly these names: one look, which also refuses a link
    // anywhere, settles them without a look per name.
    if (!parts.empty() && ExactHostPath(path, parts, hostPath) && ExistsBeneathRootWithoutLinks(*hostPath))
        return ERROR_SUCCESS;
    // Turns false at the first name that is not found. Nothing can exist below that, so the
    // remaining names are appended as given, without a look at the host.
    bool existing = true;
    for (const std::u16string& part : parts) {
        std::string name;
        if (!Utf16ToUtf8(part, &name))
            return ERROR_INVALID_NAME;
        // Compared by address, not by text: the layer's files lie directly in the root, and the
        // same name deeper down is an ordinary one.
        if (&part == &parts.front() && IsLayerFileNoCase(name))
            return ERROR_ACCESS_DENIED;
        if (existing) {
            struct stat st;
            std::string candidate = path + "/" + name;
            // lstat reports a link itself and not its target, which the link check below depends
            // on. The folder is searched only when the exact name is missing.
            if (lstat(candidate.c_str(), &st) != 0) {
                const std::string match = FindNoCase(path, name);
                if (!match.empty()) {
                    candidate = path + "/" + match;
                    if (lstat(candidate.c_str(), &st) != 0)
                        existing = false;
                } else {
                    existing = false;
                }
            }
            if (existing && S_ISLNK(st.st_mode))
                return ERROR_ACCESS_DENIED;
            // Keeps the spelling found on the host: with a folder "Windows" there,
            // "\WINDOWS\new.txt" becomes "Windows/new.txt" below the root.
            path = existing ? candidate : path + "/" + name;
            continue;
        }
        path += "/";
        path += name;
    }
    *hostPath = std::move(path);
    return ERROR_SUCCESS;
}

bool MapDevicePath(const WCHAR* devicePath, std::string* hostPath)
{
    if (!devicePath || !hostPath)
        return false;
    return MapDevicePathEx(std::u16string_view(devicePath, WideLength(devicePath)), hostPath) ==
           ERROR_SUCCESS;
}

bool HostToDevicePath(const std::string& hostPath, std::u16string* devicePath)
{
    std::string root = DeviceRoot();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (hostPath.compare(0, root.size(), root) != 0)
        return false;
    std::string rest = hostPath.substr(root.size());
    // A matching prefix is not enough: with the root "/data/dev", the path "/data/dev2/x" leaves
    // "2/x" and lies outside.
    if (!rest.empty() && rest[0] != '/')
        return false;
    for (char& ch : rest)
        if (ch == '/')
            ch = '\\';
    if (rest.empty())
        rest = "\\";
    return Utf8ToUtf16(rest, devicePath);
}

// Purely textual. "\a\b\" gives folder "\a\" and name "b"; a bare "b" gives folder "\"; the root
// gives folder "\" and an empty name.
void SplitDevicePath(std::u16string_view devicePath, std::u16string* folder, std::u16string* name)
{
    size_t end = devicePath.size();
    while (end > 0 && IsSeparator(devicePath[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && !IsSeparator(devicePath[start - 1]))
        --start;
    name->assign(devicePath.substr(start, end - start));
    folder->assign(devicePath.substr(0, start));
    if (folder->empty())
        *folder = u"\\";
}

DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    // Unlisted values end here, among them the EAGAIN that OpenForDisposition sets when it gives
    // up.
    default:
        return ERROR_IO_DEVICE;
    }
}

} // namespace jxplat
