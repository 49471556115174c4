// Resource modules: data modules loaded from the device root and the program's embedded container.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "ResourceContainer.h"
#include "StoragePaths.h"
#include "StorageText.h"
#include "libloaderapi.h"
#include "winbase.h"

using namespace jxplat;

// The program's container, linked into the executable by jx_embed_resources (absent otherwise).
extern "C" {
// Weak symbols that nothing defines have a null address, which ProgramModule tests before parsing.
extern const unsigned char jx_program_resources __attribute__((weak));
extern const unsigned char jx_program_resources_end __attribute__((weak));
}

namespace {

// 268435456 bytes, or 256 MiB; a larger file is refused before memory is allocated for it.
constexpr size_t kMaxModuleSize = 256u << 20;

// One module with its parsed entries. The address of an element of m_entries is handed out as an
// HRSRC, so the vector must not change once the module is in the table.
class CResourceModule
{
public:
    std::u16string m_strDevicePath;
    std::string m_strHostPath;
    std::unique_ptr<uint64_t[]> m_storage; // 8-aligned, so string tables are read in place
    std::vector<CResourceEntry> m_entries;
    // Starts at one for the load that creates the module; a repeated load of the same host path
    // adds one.
    int m_nRefs = 1;
    bool m_bProgram = false;

    bool OwnsEntry(const void* p) const
    {
        if (m_entries.empty())
            return false;
        const auto* entry = static_cast<const CResourceEntry*>(p);
        return entry >= m_entries.data() && entry < m_entries.data() + m_entries.size();
    }
};

// The set of live modules decides which HMODULE values are valid, and the map by host path finds
// repeated loads. The lock guards both, the program pointer and the reference counts.
struct ModuleTable
{
    std::mutex lock;
    std::set<CResourceModule*> live;
    std::map<std::string, CResourceModule*> byHostPath;
    CResourceModule* program = nullptr;
};

ModuleTable& Modules()
{
    static ModuleTable* table = new ModuleTable;
    return *table;
}

void Report(const std::u16string& path, const std::string& text)
{
    std::string narrow;
    Utf16ToUtf8(path, &narrow);
    std::u16string wide;
    Utf8ToUtf16("resource module " + narrow + ": " + text + "\n", &wide);
    OutputDebugStringW(wide.c_str());
}

std::u16string ProgramDevicePath()
{
    char buffer[4096];
    // readlink adds no terminator, so the returned length bounds the string.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string name = n > 0 ? std::string(buffer, size_t(n)) : std::string("program");
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept. "/opt/demo" ends up as
    // "\Windows\demo".
    name = name.substr(name.rfind('/') + 1);
    std::u16string wide;
    Utf8ToUtf16(name, &wide);
    return u"\\Windows\\" + wide;
}

// The program's module, made at first use (with table.lock held).
CResourceModule* ProgramModule(ModuleTable& table)
{
    if (table.program)
        return table.program;
    auto* module = new CResourceModule;
    module->m_bProgram = true;
    module->m_strDevicePath = ProgramDevicePath();
    const unsigned char* begin = &jx_program_resources;
    const unsigned char* end = &jx_program_resources_end;
    if (begin && end && end > begin) {
        std::string error;
        // A malformed container is only reported. The module is still registered, so the program
        // has a handle either way.
        if (!ParseResourceContainer(begin, size_t(end - begin), &module->m_entries, &error))
            Report(module->m_strDevicePath, "embedded resources are malformed: " + error);
    }
    table.program = module;
    table.live.insert(module);
    return module;
}

// The handle is compared with the live pointers before anyone dereferences it, so a stale or
// invented value just gives null.
CResourceModule* FindModule(ModuleTable& table, HMODULE handle)
{
    auto* module = reinterpret_cast<CResourceModule*>(handle);
    return table.live.count(module) ? module : nullptr;
}

// With a handle, the entry must belong to that module; with a null handle all live modules are
// searched. The resource is checked by address alone, so callers may dereference it only after a
// non-null result.
CResourceModule* ModuleOfEntry(ModuleTable& table, HMODULE handle, HRSRC resource)
{
    if (handle) {
        CResourceModule* module = FindModule(table, handle);
        return module && module->OwnsEntry(resource) ? module : nullptr;
    }
    for (CResourceModule* module : table.live)
        if (module->OwnsEntry(resource))
            return module;
    return nullptr;
}

// Accepts an id packed into the pointer, a decimal id such as "#123", or a plain name. Ids run
// from 1 to 65535, and a lone "#" counts as a name.
bool KeyFromName(LPCWSTR name, CResourceKey* key)
{
    if (IS_INTRESOURCE(name)) {
        key->m_nId = WORD(reinterpret_cast<ULONG_PTR>(name));
        return key->m_nId != 0;
    }
    const std::u16string_view text(name, WideLength(name));
    if (text.size() > 1 && text[0] == u'#') {
        unsigned value = 0;
        for (char16_t ch : text.substr(1)) {
            // Testing the value before it is multiplied keeps it at 655359 or less, so it cannot
            // overflow. "#65536" passes the loop and is refused by the range test after it.
            if (ch < u'0' || ch > u'9' || value > 0xFFFF)
                return false;
            value = value * 10 + (ch - u'0');
        }
        key->m_nId = WORD(value);
        return value > 0 && value <= 0xFFFF;
    }
    key->m_nId = 0;
    key->m_strName.assign(text);
    return !text.empty();
}

const CResourceEntry* FindEntry(const CResourceModule& module, const CResourceKey& type,
                                const CResourceKey& name, DWORD* error)
{
    // Remembers whether the type occurred at all, which chooses between the two errors. The first
    // entry matching both keys wins.
    bool typeSeen = false;
    for (const CResourceEntry& entry : module.m_entries) {
        if (!entry.m_type.Matches(type))
            continue;
        typeSeen = true;
        if (entry.m_name.Matches(name))
            return &entry;
    }
    *error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
}

bool ReadModuleFile(const std::string& host, CResourceModule* module, DWORD* error)
{
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps the open from waiting
    // on a pipe, which the regular-file test then rejects.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = (errno == ENOENT || errno == ENOTDIR) ? ERROR_MOD_NOT_FOUND : ErrorFromErrno(errno);
        return false;
    }
    struct stat st;
    // Tests the open descriptor, not the path, so the file that is checked is the one that is
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxModuleSize) {
        close(fd);
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    const size_t size = size_t(st.st_size);
    // One word more than size / 8 covers a partial last word and gives an empty file a buffer too:
    // 17 bytes take 3 words.
    module->m_storage.reset(new uint64_t[size / 8 + 1]);
    auto* bytes = reinterpret_cast<uint8_t*>(module->m_storage.get());
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or an error stops the loop early; the comparison of done with size below
        // then refuses the module.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    std::string reason;
    if (done != size || !ParseResourceContainer(bytes, size, &module->m_entries, &reason)) {
        Report(module->m_strDevicePath, done != size ? "read failed" : "refused: " + reason);
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    return true;
}

} // namespace

HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string path(lpLibFileName, WideLength(lpLibFileName));
    // A bare file name is looked for in \Windows; anything with a separator is used as given.
    if (path.find_first_of(u"\\/") == std::u16string::npos)
        path = u"\\Windows\\" + path;
    std::string host;
    if (DWORD err = MapDevicePathEx(path, &host)) {
        SetLastError(err);
        return nullptr;
    }
    ModuleTable& table = Modules();
    // Held during the file read as well, so two threads loading the same file cannot create two
    // modules.
    std::lock_guard<std::mutex> guard(table.lock);
    // The key is the mapped host path, so different spellings that map to the same path share one
    // module and one handle.
    auto it = table.byHostPath.find(host);
    if (it != table.byHostPath.end()) {
        ++it->second->m_nRefs;
        return reinterpret_cast<HMODULE>(it->second);
    }
    auto module = std::make_unique<CResourceModule>();
    module->m_strHostPath = host;
    if (!HostToDevicePath(host, &module->m_strDevicePath))
        module->m_strDevicePath = path;
    DWORD error = ERROR_SUCCESS;
    if (!ReadModuleFile(host, module.get(), &error)) {
        SetLastError(error);
        return nullptr;
    }
    // Until here the unique_ptr frees the module on failure; from now on the table owns it until
    // FreeLibrary deletes it.
    CResourceModule* loaded = module.release();
    table.live.insert(loaded);
    table.byHostPath.emplace(host, loaded);
    return reinterpret_cast<HMODULE>(loaded);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName)
{
    return LoadLibraryExW(lpLibFileName, nullptr, 0);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    CResourceModule* module = FindModule(table, hLibModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The program's module is not counted and stays for good. For others, two loads need two frees
    // before the module is deleted, which also ends the life of the HRSRC values taken from it.
    if (module->m_bProgram || --module->m_nRefs > 0)
        return TRUE;
    table.live.erase(module);
    table.byHostPath.erase(module->m_strHostPath);
    delete module;
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    // Created before the search, so that the program can also be found by its name.
    CResourceModule* program = ProgramModule(table);
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(program);
    const std::u16string_view wanted(lpModuleName, WideLength(lpModuleName));
    for (CResourceModule* module : table.live) {
        const std::u16string& path = module->m_strDevicePath;
        const std::u16string_view fileName = std::u16string_view(path).substr(path.find_last_of(u"\\/") + 1);
        // Either the full device path or the last component may match, without regard to case. No
        // reference is added, so the handle lasts only as long as the loads behind it.
        if (EqualNoCase(path, wanted) || EqualNoCase(fileName, wanted))
            return reinterpret_cast<HMODULE>(module);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    CResourceModule* module = hModule ? FindModule(table, hModule) : ProgramModule(table);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string& path = module->m_strDevicePath;
    // Leaves room for the terminator. A path of 20 characters with nSize 10 gives 9 characters and
    // a zero, and the call returns 10 with an error set.
    const size_t copied = std::min<size_t>(path.size(), nSize - 1);
    std::copy(path.begin(), path.begin() + copied, lpFilename);
    lpFilename[copied] = 0;
    if (copied < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return DWORD(copied);
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    // A NULL module finds nothing: the program's own resources are reached through its instance handle.
    if (!hModule || !lpName || !lpType) {
        SetLastError(hModule ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    CResourceKey name;
    CResourceKey type;
    if (!KeyFromName(lpName, &name) || !KeyFromName(lpType, &type)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    CResourceModule* module = FindModule(table, hModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    const CResourceEntry* entry = FindEntry(*module, type, name, &error);
    if (!entry)
        SetLastError(error);
    // The handle is the address of the entry inside its module, or null when nothing matched.
    return reinterpret_cast<HRSRC>(const_cast<CResourceEntry*>(entry));
}

// Nothing is read here, as the data has been in memory since the module was loaded. The returned
// pointer is the data itself, which is why LockResource can pass it through.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!hResInfo || !ModuleOfEntry(table, hModule, hResInfo)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto* entry = reinterpret_cast<const CResourceEntry*>(hResInfo);
    return const_cast<uint8_t*>(entry->m_pData);
}

LPVOID LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!hResInfo || !ModuleOfEntry(table, hModule, hResInfo)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const CResourceEntry*>(hResInfo)->m_cbData;
}

BOOL FreeResource(HGLOBAL hResData)
{
    // The data belongs to its module and goes with it. FALSE is the success value of this call.
    return FALSE;
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Strings are stored in blocks of 16, numbered from 1. Id 100 is in block (100 >> 4) + 1 = 7
    // at index 100 & 15 = 4.
    HRSRC block =
        uID <= 0xFFFF ? FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING) : nullptr;
    if (!block) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // The table lock is no longer held, so the caller must keep the module loaded during this
    // call.
    const auto* entry = reinterpret_cast<const CResourceEntry*>(block);
    const char16_t* text = nullptr;
    size_t length = 0;
    if (!FindStringInBlock(entry->m_pData, entry->m_cbData, uID & 15, &text, &length)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    if (!lpBuffer)
        return int(length);
    // A size of zero asks for the string in place: lpBuffer receives a pointer, so it must have
    // room for one. The text is measured by the returned length, not by a terminator.
    if (cchBufferMax == 0) {
        memcpy(lpBuffer, &text, sizeof text);
        return int(length);
    }
    // With room for 5 and a string of 8, 4 characters and a zero are written and 4 is returned.
    const size_t copied = std::min(length, size_t(cchBufferMax - 1));
    std::copy(text, text + copied, lpBuffer);
    lpBuffer[copied] = 0;
    return int(copied);
}
