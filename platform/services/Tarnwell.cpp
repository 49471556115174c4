// The Tarnwell stand-in: a network status and a GPRS dial-up whose outcome and duration are scripted.
// Each dial-up waits on its own thread for the platform clock to reach its deadline, then calls back once.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "jxplat/clock.h"
#include "jxplat/tarnwell.h"
#include "tarnwell.h"
#include "winerror.h"
#include "winreg.h"

namespace jxplat {
namespace {

struct CTarnwellState
{
    std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::optional<TarnwellScript> m_script;
    TarnwellStats m_stats;
    // Bumped by every stop: a dial-up started under an older generation has been cut off.
    unsigned m_nGeneration = 0;
};

CTarnwellState& State()
{
    // Never deleted: a dial-up thread may still wake while the process ends.
    static CTarnwellState* s_pState = new CTarnwellState;
    return *s_pState;
}

DWORD ReadSetting(const WCHAR* pszName, DWORD dwDefault)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\JxPlatform\\Tarnwell", 0, KEY_READ, &hKey) !=
        ERROR_SUCCESS)
        return dwDefault;
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbData = sizeof(dwValue);
    LONG lResult =
        RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbData);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_DWORD || cbData != sizeof(dwValue))
        return dwDefault;
    return dwValue;
}

TarnwellScript CurrentScript()
{
    {
        std::lock_guard<std::mutex> guard(State().m_mutex);
        if (State().m_script)
            return *State().m_script;
    }
    TarnwellScript script;
    script.nNetworkStatus = static_cast<int>(ReadSetting(u"NetworkStatus", 0));
    script.nDialResult = static_cast<int>(ReadSetting(u"DialResult", 1));
    script.dwDialDelayMs = ReadSetting(u"DialDelayMs", 500);
    return script;
}

void RunDial(PFN_GPRS_DIAL_CALLBACK pfnCallback, int nResult, DWORD dwDeadline, unsigned nGeneration)
{
    CTarnwellState& state = State();
    std::unique_lock<std::mutex> lock(state.m_mutex);
    while (state.m_nGeneration == nGeneration && TickWaitUntil(state.m_cv, lock, dwDeadline)) {
    }
    if (state.m_nGeneration != nGeneration)
        nResult = 0;
    --state.m_stats.nPending;
    lock.unlock();
    pfnCallback(nResult);
    lock.lock();
    ++state.m_stats.nCallbacks;
}

} // namespace

void SetTarnwellScript(const TarnwellScript& script)
{
    std::lock_guard<std::mutex> guard(State().m_mutex);
    State().m_script = script;
}

void ClearTarnwellScript()
{
    std::lock_guard<std::mutex> guard(State().m_mutex);
    State().m_script.reset();
}

TarnwellStats GetTarnwellStats()
{
    std::lock_guard<std::mutex> guard(State().m_mutex);
    return State().m_stats;
}

} // namespace jxplat

int QueryNetWorkStatus()
{
    return jxplat::CurrentScript().nNetworkStatus;
}

BOOL Dial_StartGprsConnect2(PFN_GPRS_DIAL_CALLBACK pfnCallback, int nMode, LPCWSTR pszAccessPoint)
{
    if (!pfnCallback)
        return FALSE;
    jxplat::TarnwellScript script = jxplat::CurrentScript();
    jxplat::CTarnwellState& state = jxplat::State();
    unsigned nGeneration = 0;
    // Deadlines are compared by signed difference, so a delay must stay below half the tick range.
    DWORD dwDelay = script.dwDialDelayMs < 0x7FFFFFFFu ? script.dwDialDelayMs : 0x7FFFFFFFu;
    DWORD dwDeadline = jxplat::TickNow() + dwDelay;
    {
        std::lock_guard<std::mutex> guard(state.m_mutex);
        nGeneration = state.m_nGeneration;
        ++state.m_stats.nDialsStarted;
        ++state.m_stats.nPending;
        state.m_stats.strLastAccessPoint = pszAccessPoint ? pszAccessPoint : u"";
    }
    std::thread(jxplat::RunDial, pfnCallback, script.nDialResult, dwDeadline, nGeneration).detach();
    return TRUE;
}

BOOL Dial_StopGprsConnect2(HWND hWnd)
{
    jxplat::CTarnwellState& state = jxplat::State();
    std::lock_guard<std::mutex> guard(state.m_mutex);
    ++state.m_nGeneration;
    ++state.m_stats.nStops;
    state.m_stats.hLastStopWindow = hWnd;
    state.m_cv.notify_all();
    return TRUE;
}
