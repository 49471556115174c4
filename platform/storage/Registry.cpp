// The registry calls over the tree kept in the device root's ".registry" file.
//
// Every process keeps a copy of the tree. A change is made under an exclusive flock on ".registry.lock":
// the file is re-read when another process wrote it since (a generation number in the lock file tells),
// the change applied, the whole tree written to a temporary file and renamed over ".registry", and the
// generation raised. Readers compare the generation and re-read when it moved.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "RegistryTree.h"
#include "StorageText.h"
#include "jxplat/device.h"
#include "jxplat/foldersync.h"
#include "winbase.h"
#include "jxplat/registry.h"
#include "winreg.h"

using namespace jxplat;

namespace {

// Names a key by root index and path instead of by pointer. LoadTree clears and rebuilds the tree,
// so a pointer kept across calls would dangle, while a path is resolved again in whatever tree is
// current. An empty path is the root itself.
struct KeyRef
{
    int root = 0;
    std::vector<std::u16string> path;
};

// What the threads of this process share. The registry calls take lock before they touch the other
// members, and Mutate takes the file lock only after it, so the order is always mutex first, flock
// second.
struct RegistryState
{
    std::mutex lock;
    CRegistryTree tree;
    // False before the first read and again after a failed write; either way the next call reads
    // the file.
    bool loaded = false;
    // The generation that the tree in memory was read at or written as.
    uint64_t generation = 0;
    std::string stamp; // the file's identity when read or written, to notice an edit by hand
    int generationFd = -1;       // the lock file, kept open for reading the generation
    std::string generationPath;  // where it was opened
    std::map<uintptr_t, KeyRef> handles;
    // Handles are counter values, not addresses. A closed one is not handed out again, so using it
    // fails in LookupRef rather than reaching another key.
    uintptr_t nextHandle = 0x10000;
};

RegistryState& State()
{
    // Never deleted, so a call that runs while the process exits still finds a live mutex and
    // tree.
    static RegistryState* state = new RegistryState;
    return *state;
}

std::string RootFile(const char* name)
{
    // Adds the separator only when it is lacking: "/data" and "/data/" both lead to
    // "/data/.registry".
    std::string path = DeviceRoot();
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path + name;
}

// The host's boot: volatile keys written under another boot are forgotten when the file is read.
const std::string& BootId()
{
    static const std::string* id = [] {
        std::string text;
        FILE* file = fopen("/proc/sys/kernel/random/boot_id", "re");
        if (file) {
            char buffer[64] = {};
            if (fgets(buffer, sizeof buffer, file))
                text = buffer;
            fclose(file);
        }
        // fgets keeps the line end. Left in, it would make FormatRegistryText leave out the boot
        // line, and the id would never match the one read back.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return new std::string(text);
    }();
    return *id;
}

void Report(const std::string& text)
{
    std::u16string wide;
    Utf8ToUtf16("registry: " + text + "\n", &wide);
    OutputDebugStringW(wide.c_str());
}

int OpenLockFile()
{
    // Creates the lock file on first use. Each call gives a separate open file description, so the
    // flock Mutate takes on its own descriptor has nothing to do with the one kept for reading.
    return open(RootFile(".registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

uint64_t ReadGeneration(int fd)
{
    // A new, still empty lock file gives a short read and so counts as generation 0. pread leaves
    // the file position alone, which lets one open descriptor be read again and again.
    uint8_t bytes[8] = {};
    if (pread(fd, bytes, sizeof bytes, 0) != sizeof bytes)
        return 0;
    uint64_t value = 0;
    // Lowest byte first in the file, so the loop starts at the highest: 05 01 and six zeros give
    // 0x105, which is 261.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

bool WriteGeneration(int fd, uint64_t value)
{
    // Overwrites the eight bytes in place. The lock file must not be replaced by a rename as the
    // registry file is, because a flock belongs to the opened file and not to its name.
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    return pwrite(fd, bytes, sizeof bytes, 0) == sizeof bytes;
}

// Sets missing only when the file does not exist, so that callers can tell a fresh device from a
// file they cannot read.
bool ReadWholeFile(const std::string& path, std::string* content, bool* missing)
{
    *missing = false;
    // With O_NOFOLLOW a symbolic link under this name is an error other than ENOENT, so it is
    // reported as unreadable and not as missing.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and means success. After a negative result content may hold
        // the first part of the file, so it counts only when true is returned.
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        content->append(buffer, size_t(n));
    }
}

bool WriteWholeFile(const std::string& path, const std::string& content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than offered; done moves on by what was taken and the loop
        // offers the rest.
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += size_t(n);
    }
    // The data must reach the disk before WriteTree renames the file into place, or a crash could
    // leave the new name on incomplete content.
    const bool synced = fdatasync(fd) == 0;
    // close stands to the left of && so that it runs even when the sync failed.
    return close(fd) == 0 && synced;
}

// A malformed file is kept beside the registry once per distinct content, never overwritten.
void KeepBadCopy(const std::string& content)
{
    const std::string bad = RootFile(".registry.bad");
    std::string existing;
    bool missing = false;
    if (ReadWholeFile(bad, &existing, &missing) && existing == content)
        return;
    // The plain name is used only when nothing is there. Otherwise the time and process id are
    // appended, so what .registry.bad already holds stays.
    const std::string target =
        missing ? bad : bad + "-" + std::to_string(time(nullptr)) + "-" + std::to_string(getpid());
    if (!WriteWholeFile(target, content))
        Report("could not keep a copy of the malformed registry file");
}

std::string FileStamp(const std::string& path)
{
    // Joins inode, size and modification time: inode 12, 340 bytes, 5 s and 7 ns give
    // "12:340:5.7". A missing file gives an empty stamp, which equals itself, so an absent
    // registry is not read again on each call.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Re-reads the file into the tree (with state.lock held).
void LoadTree(RegistryState& state, uint64_t generation)
{
    std::string content;
    bool missing = false;
    // Set before the file is read, so a missing or unreadable file counts as a loaded, empty tree
    // until the generation or the stamp moves.
    state.tree.Clear();
    state.loaded = true;
    state.generation = generation;
    // The stamp must be taken before the content. If another process replaces the file in between,
    // the older stamp differs from the file's at the next call and the tree is loaded again; taken
    // afterwards, it would hide that change.
    state.stamp = FileStamp(RootFile(".registry"));
    if (!ReadWholeFile(RootFile(".registry"), &content, &missing)) {
        if (!missing)
            Report("cannot read the registry file; it is taken as empty");
        return;
    }
    std::string error;
    std::string bootId;
    // A damaged line costs only itself: the rest is kept, and the original beside it for a look by hand.
    if (!ParseRegistryText(content, &state.tree, &bootId, &error)) {
        Report("malformed registry file (" + error +
               "); its sound lines are kept, the file as .registry.bad");
        KeepBadCopy(content);
    }
    // A file without a boot line has an empty id and is treated like one from another boot. The
    // keys go from memory only; the file loses them with the next change that is written.
    if (bootId != BootId())
        state.tree.DropVolatile();
}

// The lock file stays open for the generation's reads: opening it by name was most of a read's cost. One
// unlinked under it (its device root wiped) or in another device root is opened again (state.lock held).
int GenerationFd(RegistryState& state)
{
    const std::string path = RootFile(".registry.lock");
    struct stat st;
    // An unlinked file can still be read through its descriptor, but its generation would stand
    // still while other processes raise the one in the new file. A link count of 0 shows this.
    if (state.generationFd >= 0 &&
        (state.generationPath != path || fstat(state.generationFd, &st) != 0 || st.st_nlink == 0)) {
        close(state.generationFd);
        state.generationFd = -1;
    }
    // After a failed open the descriptor stays negative, so the next call tries again.
    if (state.generationFd < 0) {
        state.generationFd = OpenLockFile();
        state.generationPath = path;
    }
    return state.generationFd;
}

// Brings the tree up to date for a reading call without taking the flock. That suffices because
// WriteTree renames a finished file into place, so an open finds the old content or the new, not a
// mixture.
void Refresh(RegistryState& state)
{
    const int fd = GenerationFd(state);
    const uint64_t generation = fd >= 0 ? ReadGeneration(fd) : 0;
    // Without a lock file there is no generation to compare, so the tree is then read on every
    // call.
    if (!state.loaded || fd < 0 || generation != state.generation ||
        FileStamp(RootFile(".registry")) != state.stamp)
        LoadTree(state, generation);
}

// Writes the tree beside the file and renames it over, then raises the generation (lock held).
bool WriteTree(RegistryState& state, int lockFd, uint64_t generation)
{
    const std::string file = RootFile(".registry");
    // In the same folder, so the rename stays within one file system and replaces the file in one
    // step. The process id keeps the names of different writers apart.
    const std::string temporary = file + ".tmp-" + std::to_string(getpid());
    if (!WriteWholeFile(temporary, FormatRegistryText(state.tree, BootId())) ||
        rename(temporary.c_str(), file.c_str()) != 0) {
        // On failure the old .registry is untouched; only the temporary copy has to go.
        unlink(temporary.c_str());
        return false;
    }
    // The new file is already in place, so a failure from here on is reported but does not fail
    // the change.
    if (!SyncFolderOf(file))
        Report("cannot sync the registry's folder");
    // The file is written; a generation that cannot be raised is still noticed through the file's stamp.
    if (!WriteGeneration(lockFd, generation + 1))
        Report("cannot raise the registry generation");
    // Memory already equals what was written. Recording the generation and stamp spares this
    // process a reload at its next call.
    state.generation = generation + 1;
    state.stamp = FileStamp(file);
    return true;
}

// A temporary copy lives only while its writer holds the lock; one found by the lock's holder was left
// by a process that died while writing (lock held).
void RemoveDeadTemporaries()
{
    DIR* dir = opendir(DeviceRoot().c_str());
    if (!dir)
        return;
    // 14 is the length of ".registry.tmp-", the prefix WriteTree puts before the process id, so
    // .registry, its lock file and the kept bad copies do not match.
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, ".registry.tmp-", 14) == 0)
            unlinkat(dirfd(dir), entry->d_name, 0);
    closedir(dir);
}

// Applies change under the machine-wide lock and writes the tree back when it reports a change.
LONG Mutate(RegistryState& state, const std::function<LONG(bool* changed)>& change)
{
    // Opens its own descriptor instead of using GenerationFd, so the file that is locked is the
    // one now under that name. The caller must hold state.lock.
    const int fd = OpenLockFile();
    if (fd < 0)
        return ERROR_CANTWRITE;
    // A signal that interrupts the wait only starts it again.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Swept once per process, and only after the lock is taken: before that, a temporary file
    // could belong to a writer still at work. The flag needs no lock of its own since callers hold
    // state.lock.
    static bool s_bSwept = false;
    if (!s_bSwept) {
        RemoveDeadTemporaries();
        s_bSwept = true;
    }
    // Compared again under the lock, because WriteTree writes the whole tree: a change applied to
    // an outdated copy would erase what another process wrote meanwhile.
    const uint64_t generation = ReadGeneration(fd);
    if (!state.loaded || generation != state.generation || FileStamp(RootFile(".registry")) != state.stamp)
        LoadTree(state, generation);
    bool changed = false;
    // The callback must resolve its keys itself, since LoadTree may just have rebuilt the tree. It
    // must also refuse before altering anything: after an error nothing is written or reloaded, so
    // a half-made change would stay in memory.
    LONG result = change(&changed);
    if (result == ERROR_SUCCESS && changed && !WriteTree(state, fd, generation)) {
        Report("cannot write the registry file; the change is dropped");
        // The tree in memory already contains the change that did not reach the file; this makes
        // the next call read the file and forget it.
        state.loaded = false;
        result = ERROR_CANTWRITE;
    }
    flock(fd, LOCK_UN);
    close(fd);
    return result;
}

// The numbers are indexes into the tree's roots and must keep the order of the names in
// CRegistryTree::RootName. Any other key, ordinary handles included, gives -1.
int PredefinedRoot(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return 0;
    if (key == HKEY_CURRENT_USER)
        return 1;
    if (key == HKEY_LOCAL_MACHINE)
        return 2;
    if (key == HKEY_USERS)
        return 3;
    return -1;
}

// Turns a handle into a path without looking at the tree, so success does not mean the key still
// exists; Resolve finds that out. Predefined keys have no entry in handles and need no opening.
bool LookupRef(RegistryState& state, HKEY key, KeyRef* ref)
{
    const int root = PredefinedRoot(key);
    if (root >= 0) {
        *ref = KeyRef{root, {}};
        return true;
    }
    auto it = state.handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == state.handles.end())
        return false;
    *ref = it->second;
    return true;
}

// Walks the path in the current tree, so call it after Refresh or inside a Mutate callback; the
// pointer must not outlive the next reload. Null means a name on the path is gone. If a key is
// deleted and made again under the same path, an old handle reaches the new one.
CRegistryKey* Resolve(RegistryState& state, const KeyRef& ref)
{
    CRegistryKey* key = &state.tree.Root(ref.root);
    for (const std::u16string& name : ref.path) {
        key = key->FindSubkey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

// Splits a subkey path at backslashes; empty parts (leading, doubled or trailing backslashes) are dropped.
LONG SplitSubkey(LPCWSTR subKey, std::vector<std::u16string>* parts)
{
    // No subkey gives no parts, which means the key of the handle itself.
    if (!subKey)
        return ERROR_SUCCESS;
    const std::u16string_view text(subKey, WideLength(subKey));
    size_t pos = 0;
    // For A\\B with a doubled backslash the steps are "A" at 0, an empty part at 2 that is
    // dropped, and "B" at 3; pos then becomes 5, past the length of 4, and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find(u'\\', pos);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > pos) {
            // The same limit as in ParseKeyLine, so a name accepted here can be read back from the
            // file.
            if (end - pos > kRegistryMaxKeyName)
                return ERROR_INVALID_PARAMETER;
            parts->emplace_back(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return ERROR_SUCCESS;
}

// Each open gets a value of its own, even for the same key, so closing one handle leaves the
// others usable.
HKEY NewHandle(RegistryState& state, KeyRef ref)
{
    const uintptr_t value = state.nextHandle;
    state.nextHandle += 4;
    state.handles.emplace(value, std::move(ref));
    return reinterpret_cast<HKEY>(value);
}

// A null name and an empty one both mean the key's default value. The view points into the
// caller's buffer and is good only during the call.
std::u16string_view ValueName(LPCWSTR name)
{
    return name ? std::u16string_view(name, WideLength(name)) : std::u16string_view();
}

// Copies data the Win32 way: NULL data asks for the size; a short buffer gives ERROR_MORE_DATA.
LONG CopyData(const std::vector<uint8_t>& data, LPBYTE out, LPDWORD size)
{
    // Without a size pointer nothing can be copied. That is an error if a buffer was given, and
    // otherwise a plain question whether the value exists.
    if (!size)
        return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = DWORD(data.size());
    // A 4-byte value and a 2-byte buffer set *size to 4 and copy nothing, so the caller can retry
    // with the right size.
    if (out && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (out && needed)
        memcpy(out, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// The key a handle names and the parts of a subkey path below it.
LONG LookupSubkey(RegistryState& state, HKEY hKey, LPCWSTR lpSubKey, KeyRef* pRef,
                  std::vector<std::u16string>* pParts)
{
    // Works on the handle table and the text alone, so it can run before the tree is refreshed and
    // reject bad arguments without touching the file.
    if (!LookupRef(state, hKey, pRef))
        return ERROR_INVALID_HANDLE;
    return SplitSubkey(lpSubKey, pParts);
}

LONG CopyName(const std::u16string& name, LPWSTR out, LPDWORD chars)
{
    if (!out || !chars)
        return ERROR_INVALID_PARAMETER;
    // On entry the count includes room for the terminator, on return it does not: "abc" needs 4
    // and reports 3.
    if (*chars < name.size() + 1) {
        *chars = DWORD(name.size());
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    std::vector<std::u16string> parts;
    if (LONG err = LookupSubkey(state, hKey, lpSubKey, &ref, &parts))
        return err;
    Refresh(state);
    CRegistryKey* key = Resolve(state, ref);
    // The handle's own key being gone is reported differently from a subkey that was not found
    // below it.
    if (!key)
        return ERROR_KEY_DELETED;
    for (const std::u16string& part : parts) {
        key = key->FindSubkey(part);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        // Lookups ignore case, so the path takes the spelling stored in the tree rather than the
        // caller's.
        ref.path.push_back(key->Name());
    }
    *phkResult = NewHandle(state, std::move(ref));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    std::vector<std::u16string> parts;
    if (LONG err = LookupSubkey(state, hKey, lpSubKey, &ref, &parts))
        return err;
    // The parser refuses deeper paths, so a key made beyond this limit would be lost as a damaged
    // line at the next load.
    if (ref.path.size() + parts.size() > kRegistryMaxDepth)
        return ERROR_INVALID_PARAMETER;
    const bool makeVolatile = dwOptions & REG_OPTION_VOLATILE;
    bool createdAny = false;
    // ref is completed inside the callback, but becomes a handle only after Mutate has succeeded,
    // so a failed write leaves no handle behind.
    const LONG result = Mutate(state, [&](bool* changed) -> LONG {
        CRegistryKey* key = Resolve(state, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        // A key that lasts cannot live below one that a restart removes.
        CRegistryKey* existing = key;
        // A walk that creates nothing, to find the deepest key that already exists. The refusal
        // has to come here, before the second loop makes the first new key. If the whole path
        // exists, it is simply opened, whatever its volatility.
        for (const std::u16string& part : parts) {
            CRegistryKey* next = existing->FindSubkey(part);
            if (!next) {
                if (existing->IsVolatile() && !makeVolatile)
                    return ERROR_CHILD_MUST_BE_VOLATILE;
                break;
            }
            existing = next;
        }
        // Only the named key takes the volatile option: folders made on the way last, so that a volatile
        // key made first on an empty device does not turn "SOFTWARE" into a key a restart removes.
        for (size_t i = 0; i < parts.size(); ++i) {
            bool created = false;
            const bool parentVolatile = key->IsVolatile();
            key = key->OpenSubkey(parts[i], &created);
            // With the volatile option, A\B\C on an empty tree makes A and B lasting and only C
            // volatile. Below a volatile parent each new key is volatile. Keys that already
            // existed keep their setting.
            if (created)
                key->SetVolatile(parentVolatile || (makeVolatile && i + 1 == parts.size()));
            // One new key on the path is enough to write the file and to report
            // REG_CREATED_NEW_KEY; if all existed, the file is not rewritten.
            createdAny |= created;
            ref.path.push_back(key->Name());
        }
        *changed = createdAny;
        return ERROR_SUCCESS;
    });
    if (result != ERROR_SUCCESS)
        return result;
    if (lpdwDisposition)
        *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(state, std::move(ref));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey)
{
    // Predefined keys are not in the handle table, so closing one has nothing to release and
    // succeeds each time.
    if (PredefinedRoot(hKey) >= 0)
        return ERROR_SUCCESS;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.handles.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Only checks the handle: Mutate has written the file before a changing call returns, so no change
// is waiting to be flushed.
LONG RegFlushKey(HKEY hKey)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    return LookupRef(state, hKey, &ref) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    // Null is refused, but an empty string is allowed and names the handle's own key.
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    std::vector<std::u16string> parts;
    if (LONG err = LookupSubkey(state, hKey, lpSubKey, &ref, &parts))
        return err;
    std::vector<std::u16string> full = ref.path;
    full.insert(full.end(), parts.begin(), parts.end());
    // Only a predefined key with an empty subkey gets here without a name; the roots themselves
    // cannot be deleted.
    if (full.empty())
        return ERROR_ACCESS_DENIED;
    return Mutate(state, [&](bool* changed) -> LONG {
        // Removal goes through the parent: a handle on A with the subkey B\C resolves A\B and
        // removes C from it, along with everything below C. Handles still open on removed keys
        // then get ERROR_KEY_DELETED.
        CRegistryKey* parent = Resolve(state, KeyRef{ref.root, {full.begin(), full.end() - 1}});
        if (!parent || !parent->RemoveSubkey(full.back()))
            return ERROR_FILE_NOT_FOUND;
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    if (!LookupRef(state, hKey, &ref))
        return ERROR_INVALID_HANDLE;
    Refresh(state);
    CRegistryKey* key = Resolve(state, ref);
    if (!key)
        return ERROR_KEY_DELETED;
    CRegistryValue* value = key->FindValue(ValueName(lpValueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the type is known even when the buffer proves too short.
    if (lpType)
        *lpType = value->m_dwType;
    return CopyData(value->m_data, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    const std::u16string_view name = ValueName(lpValueName);
    // The parser applies the same limit, so a longer name would not survive being written and read
    // back.
    if (name.size() > kRegistryMaxValueName)
        return ERROR_INVALID_PARAMETER;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    if (!LookupRef(state, hKey, &ref))
        return ERROR_INVALID_HANDLE;
    // The caller's bytes are copied first and moved into the tree later, which works since Mutate
    // runs the callback at most once. Null data with a count of 0 gives an empty value.
    std::vector<uint8_t> data(lpData, lpData + cbData);
    return Mutate(state, [&](bool* changed) -> LONG {
        CRegistryKey* key = Resolve(state, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        key->SetValue(name, dwType, std::move(data));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    if (!LookupRef(state, hKey, &ref))
        return ERROR_INVALID_HANDLE;
    return Mutate(state, [&](bool* changed) -> LONG {
        CRegistryKey* key = Resolve(state, ref);
        if (!key)
            return ERROR_KEY_DELETED;
        // A value that is not there leaves changed false, so the file is not rewritten.
        if (!key->RemoveValue(ValueName(lpValueName)))
            return ERROR_FILE_NOT_FOUND;
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    if (!LookupRef(state, hKey, &ref))
        return ERROR_INVALID_HANDLE;
    Refresh(state);
    CRegistryKey* key = Resolve(state, ref);
    if (!key)
        return ERROR_KEY_DELETED;
    // The index is a position in the stored order. Removing a value moves the later ones down, so
    // a caller that deletes while counting upwards skips entries.
    if (dwIndex >= key->Values().size())
        return ERROR_NO_MORE_ITEMS;
    const CRegistryValue& value = key->Values()[dwIndex];
    // The name goes first: if it does not fit, type and data stay unset. CopyData can still ask
    // for more room after the name has been delivered.
    if (LONG err = CopyName(value.m_strName, lpValueName, lpcchValueName))
        return err;
    if (lpType)
        *lpType = value.m_dwType;
    return CopyData(value.m_data, lpData, lpcbData);
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    if (!LookupRef(state, hKey, &ref))
        return ERROR_INVALID_HANDLE;
    Refresh(state);
    CRegistryKey* key = Resolve(state, ref);
    if (!key)
        return ERROR_KEY_DELETED;
    if (dwIndex >= key->Subkeys().size())
        return ERROR_NO_MORE_ITEMS;
    if (LONG err = CopyName(key->Subkeys()[dwIndex]->Name(), lpName, lpcchName))
        return err;
    // The tree keeps no class names or write times, so they come back empty and zero. The buffer
    // must be terminated before the count, which tells its size, is cleared.
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = 0;
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      LPFILETIME lpftLastWriteTime)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    KeyRef ref;
    if (!LookupRef(state, hKey, &ref))
        return ERROR_INVALID_HANDLE;
    Refresh(state);
    CRegistryKey* key = Resolve(state, ref);
    if (!key)
        return ERROR_KEY_DELETED;
    // Name lengths are in UTF-16 units without the terminator, so a buffer for RegEnumValueW or
    // RegEnumKeyExW needs one more. The data length is in bytes.
    size_t maxSubkey = 0;
    size_t maxValueName = 0;
    size_t maxValue = 0;
    for (const auto& subkey : key->Subkeys())
        maxSubkey = std::max(maxSubkey, subkey->Name().size());
    for (const CRegistryValue& value : key->Values()) {
        maxValueName = std::max(maxValueName, value.m_strName.size());
        maxValue = std::max(maxValue, value.m_data.size());
    }
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = 0;
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpcSubKeys)
        *lpcSubKeys = DWORD(key->Subkeys().size());
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = DWORD(maxSubkey);
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = DWORD(key->Values().size());
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = DWORD(maxValueName);
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = DWORD(maxValue);
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

namespace jxplat {

bool SeedRegistry(std::string_view text)
{
    std::string full(text);
    // Only the start is compared, so a header with another number stays as it is and is refused by
    // the parser. Where the header is added, line numbers in the error text are one higher than in
    // the caller's text.
    if (!full.starts_with("JXKIVO-REGISTRY"))
        full = "JXKIVO-REGISTRY 1\n" + full;
    // Parsed into a tree of its own before the lock is taken, so a refused seed changes nothing.
    // Unlike LoadTree, a single damaged line refuses the whole text.
    CRegistryTree seeded;
    std::string bootId;
    std::string error;
    if (!ParseRegistryText(full, &seeded, &bootId, &error)) {
        Report("seed refused: " + error);
        return false;
    }
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return Mutate(state, [&](bool* changed) -> LONG {
               // Replaces the whole tree rather than merging into it. The seed's own boot id is
               // not used: the file is written with the current one, so volatile keys in the seed
               // last until the next boot.
               state.tree = std::move(seeded);
               *changed = true;
               return ERROR_SUCCESS;
           }) == ERROR_SUCCESS;
}

// Gives the text as it would be written to the file now, volatile keys included.
std::string RegistryText()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Refresh(state);
    return FormatRegistryText(state.tree, BootId());
}

// Does to the tree what a new boot id does in LoadTree, but writes the result at once so other
// processes see it too. Open handles stay in the table; those on dropped keys get
// ERROR_KEY_DELETED.
void RegistryRestart()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Mutate(state, [&](bool* changed) -> LONG {
        state.tree.DropVolatile();
        *changed = true;
        return ERROR_SUCCESS;
    });
}

} // namespace jxplat
