// Linked into every benchmark: run by hand without $JXKIVO_DEVICE, a benchmark would install its
// pictures into, and clear the data folder of, the user's own device. It gets a fresh device root in
// the temporary folder instead, which its children share and which goes when it ends. ctest names a
// root of its own, which is kept.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr char kDeviceVariable[] = "JXKIVO_DEVICE=";
// Marks the root as this program's own, for the image the restart below starts.
constexpr char kOwnVariable[] = "JXKIVO_BENCH_OWN_DEVICE=";
constexpr size_t kMaxEnvironment = 4096;

char g_szDeviceEntry[sizeof(kDeviceVariable) + PATH_MAX];
char g_szOwnEntry[sizeof(kOwnVariable) + PATH_MAX];
char* g_apEnvironment[kMaxEnvironment + 3];

const char* Value(char** envp, const char* pszPrefix)
{
    size_t n = std::strlen(pszPrefix);
    for (char** p = envp; *p != nullptr; ++p)
        if (std::strncmp(*p, pszPrefix, n) == 0)
            return *p + n;
    return nullptr;
}

// Runs before the libraries' initialisers, one of which may fix the device root (libTelvana's attach
// opens a named object), and before the C library has taken over the environment: the program is
// started again at once with the root named, so every part of it sees that root.
void NameTempDevice(int, char** argv, char** envp)
{
    const char* pszGiven = Value(envp, kDeviceVariable);
    if (pszGiven != nullptr && *pszGiven != '\0')
        return;
    const char* pszTemp = Value(envp, "TMPDIR=");
    if (pszTemp == nullptr || *pszTemp == '\0')
        pszTemp = "/tmp";
    char szRoot[PATH_MAX];
    const char kPattern[] = "/jxkivo-bench-XXXXXX";
    if (std::strlen(pszTemp) + sizeof(kPattern) > sizeof(szRoot))
        return;
    std::strcpy(szRoot, pszTemp);
    std::strcat(szRoot, kPattern);
    if (mkdtemp(szRoot) == nullptr)
        return;
    std::strcpy(g_szDeviceEntry, kDeviceVariable);
    std::strcat(g_szDeviceEntry, szRoot);
    std::strcpy(g_szOwnEntry, kOwnVariable);
    std::strcat(g_szOwnEntry, szRoot);
    size_t n = 0;
    for (char** p = envp; *p != nullptr && n < kMaxEnvironment; ++p)
        if (std::strncmp(*p, kDeviceVariable, sizeof(kDeviceVariable) - 1) != 0)
            g_apEnvironment[n++] = *p;
    g_apEnvironment[n++] = g_szDeviceEntry;
    g_apEnvironment[n++] = g_szOwnEntry;
    g_apEnvironment[n] = nullptr;
    execve("/proc/self/exe", argv, g_apEnvironment);
    rmdir(szRoot); // the restart failed: the program goes on as it was started
}

__attribute__((section(".preinit_array"), used)) void (*const g_pfnNameTempDevice)(int, char**, char**) =
    NameTempDevice;

// Removes the root this program made at its end, only in the benchmark itself (a forked child that
// exits without exec runs destructors too).
class CTempDeviceRemover
{
public:
    CTempDeviceRemover()
    {
        const char* pszDevice = std::getenv("JXKIVO_DEVICE");
        const char* pszOwn = std::getenv("JXKIVO_BENCH_OWN_DEVICE");
        if (pszDevice == nullptr || pszOwn == nullptr || std::strcmp(pszDevice, pszOwn) != 0)
            return;
        m_strRoot = pszOwn;
        m_nOwner = getpid();
        // Children keep the root but do not own it.
        unsetenv("JXKIVO_BENCH_OWN_DEVICE");
    }
    ~CTempDeviceRemover()
    {
        if (m_strRoot.empty() || getpid() != m_nOwner)
            return;
        std::error_code error;
        std::filesystem::remove_all(m_strRoot, error);
    }
    CTempDeviceRemover(const CTempDeviceRemover&) = delete;
    CTempDeviceRemover& operator=(const CTempDeviceRemover&) = delete;

private:
    std::string m_strRoot;
    pid_t m_nOwner = 0;
};
const CTempDeviceRemover g_remover;

} // namespace
