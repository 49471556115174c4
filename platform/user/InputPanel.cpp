// The input panel's stand-in. State is kept under a lock of its own; the panel window of method A
// lives on a thread of the stand-in (as the method's own process would), started while A is current.
// Window calls are never made with the lock held.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "UserState.h"
#include "jxplat/screen.h"
#include "jxplat/sip.h"
#include "jxplat/thread.h"
#include "objbase.h"
#include "sipapi.h"
#include "winreg.h"

namespace jxplat {

const CLSID kSipImClsidA = {0x5B4830CB, 0xDF11, 0x4FFE, {0xB4, 0x30, 0xC2, 0xF1, 0x73, 0xF1, 0x9B, 0xFE}};
const CLSID kSipImClsidB = {0x7DA6EDD4, 0x0FBB, 0x4ED0, {0xBA, 0xB8, 0x68, 0x93, 0xF4, 0x5F, 0xF9, 0xB5}};
const CLSID kSipImClsidPlain = {0x3C1B7A52, 0x6E0D, 0x4C11, {0x9A, 0x42, 0x15, 0x7E, 0x20, 0xD8, 0x4B, 0x61}};

namespace {

constexpr WCHAR kPanelClass[] = u"SipWndClass";
constexpr WCHAR kPanelChildClass[] = u"SipKeysWndClass";
// Bounds both lists, in different ways: a full record list drops its oldest entry, a full message
// list refuses the new one.
constexpr size_t kMaxRecords = 256;

// The one shared state of the panel. Calls from the program, the harness and the panel thread meet
// here, and the fields are read and written under lock.
struct CSipState
{
    std::mutex lock;
    // Signalled by PanelChildProc for each message it handles itself; WaitSipPanelMessages sleeps
    // on it.
    std::condition_variable changed;
    CLSID clsid = kSipImClsidA;
    bool bVisible = false;
    std::vector<uint8_t> data;
    std::vector<SipRecord> records;
    std::vector<SipPanelMessage> messages;
    std::thread panelThread; // method A's window thread
    DWORD dwPanelThreadId = 0;
    // Covers the time in which EnsurePanelWindows has let go of the lock and panelThread is not
    // yet stored, so that a second caller does not start another thread.
    bool bStarting = false;
};

CSipState& Sip()
{
    // Never deleted, so the destructor of panelThread does not run at exit. Destroying a
    // std::thread that is still joinable would terminate the process.
    static CSipState* s_pState = new CSipState; // the panel outlives every window of the program
    return *s_pState;
}

int PanelHeight(const CLSID& clsid)
{
    if (clsid == kSipImClsidA)
        return SIP_PANEL_HEIGHT_A;
    if (clsid == kSipImClsidB)
        return SIP_PANEL_HEIGHT_B;
    return SIP_PANEL_HEIGHT_PLAIN;
}

bool IsInstalled(const CLSID& clsid)
{
    return clsid == kSipImClsidA || clsid == kSipImClsidB || clsid == kSipImClsidPlain;
}

// The bar the method keeps below its keys, as the program last wrote it.
int DefaultHeight(const CLSID& clsid)
{
    WCHAR szKey[64] = u"CLSID\\";
    // The prefix is six characters long, so the GUID text starts at offset 6. With braces and
    // terminator it takes 39 characters, within the 40 offered and the 64 of the buffer.
    StringFromGUID2(clsid, szKey + 6, 40);
    std::u16string strKey = std::u16string(szKey) + u"\\DefaultHeight";
    HKEY hKey = nullptr;
    // A method whose key was never written has no bar, which puts the panel at the bottom of the
    // screen.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return 0;
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    DWORD dwType = 0;
    LONG nResult =
        RegQueryValueExW(hKey, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    // The query succeeds for other value types as well, so both type and size must match before
    // the bytes count as a number.
    if (nResult != ERROR_SUCCESS || dwType != REG_DWORD || cbValue != sizeof(dwValue))
        return 0;
    // The cap keeps the conversion to int from turning negative: 0xFFFFFFFF becomes 32767, which
    // PanelRect then clamps to the screen.
    return static_cast<int>(std::min<DWORD>(dwValue, 0x7FFF));
}

RECT ScreenWorkArea()
{
    RECT rc{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    return rc;
}

// The panel sits above the bar. With a screen 320 high, a panel of 80 and a bar of 26, the bottom
// is 294 and the top 214. A bar of 32767 would put the bottom far above the screen; the clamp
// makes it 80, so the panel starts at 0.
RECT PanelRect(const CLSID& clsid)
{
    const ScreenSurface& screen = Screen();
    // Limiting the height to the screen also keeps the lower bound of the clamp from exceeding the
    // upper one, which std::clamp requires.
    int nHeight = std::min(PanelHeight(clsid), screen.height);
    int nBottom = std::clamp(screen.height - DefaultHeight(clsid), nHeight, screen.height);
    return RECT{0, nBottom - nHeight, screen.width, nBottom};
}

// Call with the lock held and after changing sip.clsid, because the record takes the method and
// the panel rectangle from the state as it is now.
void AddRecord(CSipState& sip, SipRecordKind kind, bool bWasVisible, std::vector<uint8_t> data = {})
{
    sip.records.push_back({kind, sip.clsid, bWasVisible, std::move(data), PanelRect(sip.clsid)});
    if (sip.records.size() > kMaxRecords)
        sip.records.erase(sip.records.begin());
}

// Method A reads its data as four words (0xFFFF0008, 1, input type, 0), B as three (0x8888FFFF,
// layout, 0); the plain method takes none. Anything else is refused.
bool AcceptsData(const CLSID& clsid, const void* pvData, DWORD cbData)
{
    // Stays 0 for data shorter than one word, which matches neither method. The copy through
    // memcpy asks no alignment of the program's buffer.
    uint32_t dwFirst = 0;
    if (cbData >= sizeof(dwFirst))
        std::memcpy(&dwFirst, pvData, sizeof(dwFirst));
    // Only the exact size and the first word are tested; the remaining words are stored as they
    // come.
    if (clsid == kSipImClsidA)
        return cbData == 16 && dwFirst == 0xFFFF0008u;
    if (clsid == kSipImClsidB)
        return cbData == 12 && dwFirst == 0x8888FFFFu;
    return false;
}

// Runs on the panel thread and keeps what the program sends to the keys window, for the harness to
// collect. Messages below WM_USER get the default handling and leave no trace.
LRESULT CALLBACK PanelChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg >= WM_USER) {
        CSipState& sip = Sip();
        std::lock_guard<std::mutex> guard(sip.lock);
        if (sip.messages.size() < kMaxRecords)
            sip.messages.push_back({uMsg, wParam, lParam});
        sip.changed.notify_all();
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// The panel thread: method A's two windows and their message loop, until WM_QUIT.
void RunPanelWindows(std::promise<DWORD> started)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kPanelClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = PanelChildProc;
    wc.lpszClassName = kPanelChildClass;
    RegisterClassW(&wc);
    RECT rc = PanelRect(kSipImClsidA);
    // Never shown: the desktop's own input method types for the panel.
    HWND hPanel = CreateWindowExW(0, kPanelClass, u"", WS_POPUP, rc.left, rc.top, rc.right - rc.left,
                                  rc.bottom - rc.top, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, kPanelChildClass, u"", WS_CHILD, 0, 0, rc.right - rc.left, rc.bottom - rc.top, hPanel,
                    nullptr, nullptr, nullptr);
    // Set only after both windows exist, so a caller of EnsurePanelWindows that started the thread
    // can find them as soon as it returns.
    started.set_value(CurrentThreadId());
    MSG msg;
    // The comparison with 0 ends the loop on WM_QUIT, which gives 0, and on an error, which gives
    // -1 and would otherwise count as true.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    DestroyWindow(hPanel);
}

// Each installed method has its class key, where programs keep the method's settings.
void RegisterMethods()
{
    for (const CLSID* pClsid : {&kSipImClsidA, &kSipImClsidB, &kSipImClsidPlain}) {
        WCHAR szKey[64] = u"CLSID\\";
        StringFromGUID2(*pClsid, szKey + 6, 40);
        HKEY hKey = nullptr;
        DWORD dwDisposition = 0;
        // Opens the key if it is already there, so running this again keeps the settings below it.
        // The handle is closed at once because only the key's existence matters.
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, szKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                            &dwDisposition) == ERROR_SUCCESS)
            RegCloseKey(hKey);
    }
}

// Starts method A's windows when A is current and they are not running. Called without the lock.
void EnsurePanelWindows()
{
    static std::once_flag s_registered;
    std::call_once(s_registered, RegisterMethods);
    CSipState& sip = Sip();
    std::unique_lock<std::mutex> lock(sip.lock);
    // Nothing to do for another method, for a running thread, or while another caller is starting
    // one. In that last case this returns at once, possibly before the windows exist.
    if (!(sip.clsid == kSipImClsidA) || sip.panelThread.joinable() || sip.bStarting)
        return;
    // Started without the lock: making windows may call into other threads that wait for it.
    sip.bStarting = true;
    lock.unlock();
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    std::thread thread(RunPanelWindows, std::move(started));
    // Blocks until RunPanelWindows has made its windows and reported its thread id.
    DWORD dwThreadId = id.get();
    lock.lock();
    sip.panelThread = std::move(thread);
    sip.dwPanelThreadId = dwThreadId;
    // Cleared under the same lock that stored panelThread, so one of the two marks the thread as
    // present throughout.
    sip.bStarting = false;
}

void StopPanelWindows()
{
    std::thread thread;
    DWORD dwThreadId = 0;
    {
        CSipState& sip = Sip();
        std::lock_guard<std::mutex> guard(sip.lock);
        // Moving the handle out under the lock leaves the stored one empty, so of two callers just
        // one gets to join and the other returns below.
        thread = std::move(sip.panelThread);
        dwThreadId = sip.dwPanelThreadId;
        sip.dwPanelThreadId = 0;
    }
    if (!thread.joinable())
        return;
    PostThreadMessageW(dwThreadId, WM_QUIT, 0, 0);
    // Must run without the lock: PanelChildProc may be waiting for it, and the panel thread could
    // then never reach its WM_QUIT.
    thread.join();
}

// Adds a record even when the state does not change; the old value goes along so that a reader can
// tell. SipShowIM records every call this way, while SipSetInfo calls this only on a change.
void SetVisibleLocked(CSipState& sip, bool bVisible)
{
    bool bWas = sip.bVisible;
    sip.bVisible = bVisible;
    AddRecord(sip, bVisible ? SipRecordKind::Show : SipRecordKind::Hide, bWas);
}

void FillInfoLocked(const CSipState& sip, SIPINFO* pInfo)
{
    RECT rcSip = PanelRect(sip.clsid);
    RECT rcVisible = ScreenWorkArea();
    // The visible part of the work area ends where the panel begins: an area from 26 to 294 with
    // the panel's top at 214 becomes 26 to 214. The max keeps the bottom from rising above the
    // area's own top.
    if (sip.bVisible)
        rcVisible.bottom = std::max(rcVisible.top, std::min(rcVisible.bottom, rcSip.top));
    pInfo->fdwFlags = (sip.bVisible ? SIPF_ON : SIPF_OFF) | SIPF_DOCKED;
    pInfo->rcVisibleDesktop = rcVisible;
    pInfo->rcSipRect = rcSip;
    // A buffer smaller than the stored data gets its leading bytes. With no data stored the buffer
    // is left untouched.
    if (pInfo->pvImData != nullptr && pInfo->dwImDataSize > 0 && !sip.data.empty()) {
        size_t n = std::min<size_t>(pInfo->dwImDataSize, sip.data.size());
        std::memcpy(pInfo->pvImData, sip.data.data(), n);
    }
}

} // namespace

std::vector<SipRecord> TakeSipRecords()
{
    std::lock_guard<std::mutex> guard(Sip().lock);
    std::vector<SipRecord> records;
    // The swap empties the shared list, so each record is handed out once and the next call starts
    // from there.
    records.swap(Sip().records);
    return records;
}

std::vector<SipPanelMessage> TakeSipPanelMessages()
{
    std::lock_guard<std::mutex> guard(Sip().lock);
    std::vector<SipPanelMessage> messages;
    messages.swap(Sip().messages);
    return messages;
}

// Counts the messages not yet collected by TakeSipPanelMessages and returns at once if there are
// enough already. The list stops growing at kMaxRecords, so a larger n ends in a timeout.
bool WaitSipPanelMessages(size_t n, DWORD timeoutMs)
{
    CSipState& sip = Sip();
    std::unique_lock<std::mutex> lock(sip.lock);
    return sip.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return sip.messages.size() >= n; });
}

void RestartSipInputMethod()
{
    StopPanelWindows();
    EnsurePanelWindows();
}

void ResetSipStandIn()
{
    // Stopped first, so that no message still on its way to the old windows can be recorded after
    // the lists are cleared.
    StopPanelWindows();
    {
        CSipState& sip = Sip();
        std::lock_guard<std::mutex> guard(sip.lock);
        sip.clsid = kSipImClsidA;
        sip.bVisible = false;
        sip.data.clear();
        sip.records.clear();
        sip.messages.clear();
    }
    // Called directly because the once flag in EnsurePanelWindows lets its own call run a single
    // time per process.
    RegisterMethods();
    EnsurePanelWindows();
}

bool PostSipCommand(WPARAM wParam, LPARAM lParam)
{
    HWND hWnd = nullptr;
    {
        // The handle is copied out and the lock released before PostMessageW, which takes that
        // lock itself.
        jxuser::Lock lock(jxuser::State().m_lock);
        hWnd = jxuser::State().m_hWndFocus != nullptr ? jxuser::State().m_hWndFocus
                                                      : jxuser::State().m_hWndActive;
    }
    if (hWnd == nullptr)
        return false;
    return PostMessageW(hWnd, RegisterWindowMessageW(u"WM_P3_Z2"), wParam, lParam) != FALSE;
}

} // namespace jxplat

using namespace jxplat;

BOOL WINAPI SipShowIM(DWORD dwFlag)
{
    // Comes before the guard here and in the functions below, because it takes the same
    // non-recursive mutex.
    EnsurePanelWindows();
    std::lock_guard<std::mutex> guard(Sip().lock);
    SetVisibleLocked(Sip(), (dwFlag & SIPF_ON) != 0);
    return TRUE;
}

BOOL WINAPI SipGetInfo(SIPINFO* pSipInfo)
{
    if (pSipInfo == nullptr || pSipInfo->cbSize != sizeof(SIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnsurePanelWindows();
    std::lock_guard<std::mutex> guard(Sip().lock);
    FillInfoLocked(Sip(), pSipInfo);
    return TRUE;
}

BOOL WINAPI SipSetInfo(SIPINFO* pSipInfo)
{
    // A size of 0 is accepted with or without a pointer and leaves the stored data alone, so a
    // program can change just the visibility.
    if (pSipInfo == nullptr || pSipInfo->cbSize != sizeof(SIPINFO) ||
        pSipInfo->dwImDataSize > SIP_MAX_IMDATA ||
        (pSipInfo->dwImDataSize > 0 && pSipInfo->pvImData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnsurePanelWindows();
    CSipState& sip = Sip();
    std::lock_guard<std::mutex> guard(sip.lock);
    if (pSipInfo->pvImData != nullptr && pSipInfo->dwImDataSize > 0) {
        // The refusal comes before any change, so a call with bad data does not alter the
        // visibility either.
        if (!AcceptsData(sip.clsid, pSipInfo->pvImData, pSipInfo->dwImDataSize)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const auto* pBytes = static_cast<const uint8_t*>(pSipInfo->pvImData);
        sip.data.assign(pBytes, pBytes + pSipInfo->dwImDataSize);
        AddRecord(sip, SipRecordKind::SetImData, sip.bVisible, sip.data);
    }
    bool bVisible = (pSipInfo->fdwFlags & SIPF_ON) != 0;
    if (bVisible != sip.bVisible)
        SetVisibleLocked(sip, bVisible);
    return TRUE;
}

BOOL WINAPI SipGetCurrentIM(CLSID* pClsid)
{
    if (pClsid == nullptr)
        return FALSE;
    EnsurePanelWindows();
    std::lock_guard<std::mutex> guard(Sip().lock);
    *pClsid = Sip().clsid;
    return TRUE;
}

BOOL WINAPI SipSetCurrentIM(CLSID* pClsid)
{
    if (pClsid == nullptr || !IsInstalled(*pClsid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool bLeavesA = false;
    {
        CSipState& sip = Sip();
        std::lock_guard<std::mutex> guard(sip.lock);
        // Choosing the current method again succeeds without a record and keeps its data.
        if (sip.clsid == *pClsid)
            return TRUE;
        // Must be read before clsid is overwritten on the next line.
        bLeavesA = sip.clsid == kSipImClsidA;
        sip.clsid = *pClsid;
        // A new method starts without the old one's data.
        sip.data.clear();
        AddRecord(sip, SipRecordKind::SetIm, sip.bVisible);
    }
    // Outside the guarded block, since stopping takes the lock and waits for the panel thread. The
    // call after it starts windows if the new method is A and otherwise does nothing.
    if (bLeavesA)
        StopPanelWindows();
    EnsurePanelWindows();
    return TRUE;
}
