// Programs at device paths: CreateProcess runs the executable file that the path names in the device
// root, as a child on the same root. A reaper thread collects it, so no handle has to be waited on.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "jxplat/device.h"
#include "jxplat/handles.h"
#include "jxplat/process.h"
#include "winbase.h"
#include "winnls.h"

extern char** environ;

namespace jxplat {
namespace {

// The process and its first thread are both represented by this record; only closing matters here.
class CProcessObject : public CKernelObject
{
public:
    explicit CProcessObject(pid_t pid) : m_pid(pid) {}
    pid_t m_pid;
};

std::string Utf8(LPCWSTR pwsz)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, pwsz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, pwsz, -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

constexpr size_t kMaxStartRecords = 64;

struct StartLog
{
    std::mutex lock;
    std::deque<ProcessStartRecord> records;
};

StartLog& Starts()
{
    static StartLog* log = new StartLog; // never destroyed: threads may still start programs at exit
    return *log;
}

std::u16string Text(LPCWSTR pwsz)
{
    return pwsz ? std::u16string(pwsz) : std::u16string();
}

void RecordStart(LPCWSTR pwszApplication, LPCWSTR pwszCommandLine, bool bStarted, DWORD dwError)
{
    std::lock_guard<std::mutex> guard(Starts().lock);
    Starts().records.push_back({Text(pwszApplication), Text(pwszCommandLine), bStarted, dwError});
    if (Starts().records.size() > kMaxStartRecords)
        Starts().records.pop_front();
}

DWORD ExecutableAt(LPCWSTR pwszDevicePath, std::string* hostPath)
{
    if (!pwszDevicePath || !*pwszDevicePath || !MapDevicePath(pwszDevicePath, hostPath))
        return ERROR_PATH_NOT_FOUND;
    struct stat st
    {
    };
    if (stat(hostPath->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    if (access(hostPath->c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

} // namespace

std::vector<ProcessStartRecord> TakeProcessStarts()
{
    std::lock_guard<std::mutex> guard(Starts().lock);
    std::vector<ProcessStartRecord> taken(Starts().records.begin(), Starts().records.end());
    Starts().records.clear();
    return taken;
}

} // namespace jxplat

using namespace jxplat;

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                           LPPROCESS_INFORMATION lpProcessInformation)
{
    std::string path;
    DWORD error = ExecutableAt(lpApplicationName, &path);
    if (error != ERROR_SUCCESS) {
        RecordStart(lpApplicationName, lpCommandLine, false, error);
        SetLastError(error);
        return FALSE;
    }
    std::string argument = lpCommandLine ? Utf8(lpCommandLine) : std::string();
    char* argv[3] = {path.data(), argument.empty() ? nullptr : argument.data(), nullptr};
    // The child inherits no handle: an open named object would otherwise outlive its closing here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        RecordStart(lpApplicationName, lpCommandLine, false, ERROR_ACCESS_DENIED);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    RecordStart(lpApplicationName, lpCommandLine, true, ERROR_SUCCESS);
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    if (lpProcessInformation) {
        auto process = std::make_shared<CProcessObject>(pid);
        lpProcessInformation->hProcess = InsertHandle(process);
        lpProcessInformation->hThread = InsertHandle(process);
        lpProcessInformation->dwProcessId = DWORD(pid);
        lpProcessInformation->dwThreadId = DWORD(pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
