// Whether the phone daemon and the sibling programs run, and starting the siblings.
#include "TvnSiblings.h"

#include "TvnTrace.h"
#include "windows.h"

namespace {

// A program runs while its named mutex exists; the probe's own handle is closed at once, so a
// program that does not run is left without a mutex.
int MutexExists(LPCWSTR pwszName)
{
    HANDLE h = CreateMutexW(nullptr, FALSE, pwszName);
    if (!h) {
        TvnTrace("TVN_GetEventExists::TVN_GetMutexExists: Open Event = 0x%08x\n", unsigned(GetLastError()));
        return 0;
    }
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(h);
    return existed ? 1 : 0;
}

int StartProgram(LPCWSTR pwszPath)
{
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(pwszPath, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi))
        return 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 1;
}

} // namespace

int TVN_SCheckMondrelActivation()
{
    return MutexExists(TVN_MONDREL_MUTEX);
}
int TVN_SCheckRingdeckActivation()
{
    return MutexExists(TVN_RINGDECK_MUTEX);
}
int TVN_SCheckTextdeckActivation()
{
    return MutexExists(TVN_TEXTDECK_MUTEX);
}
int TVN_SActiveRingdeckProcess()
{
    return StartProgram(TVN_RINGDECK_PATH);
}
int TVN_SActiveTextdeckProcess()
{
    return StartProgram(TVN_TEXTDECK_PATH);
}
int TVN_SActiveRadioPatchProcess()
{
    return StartProgram(TVN_GRIDMEND_PATH);
}
