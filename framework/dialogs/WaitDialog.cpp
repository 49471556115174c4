#include "dialogs/WaitDialog.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "window/JxMessages.h"
#include "JxSettings.h"
#include "draw/Skin.h"

namespace {

constexpr UINT WAIT_FIRST_FRAME_IMAGE = 101;
constexpr UINT WAIT_VEIL_IMAGE = 197;
// How long a close waits for the dialogs it closed to end, at most.
constexpr auto WAIT_CLOSE_LIMIT = std::chrono::seconds(1);

// Every wait dialog of the process by the serial its ShowWaitDialog gave it. A close covers the
// serials started before it, so a dialog whose window did not exist yet closes as soon as it does.
struct WaitRegistry
{
    std::mutex lock;
    std::condition_variable changed; // a dialog's window entered or left the registry
    unsigned nStarted = 0;
    unsigned nClosedUpTo = 0;
    std::map<unsigned, HWND> windows;
};

WaitRegistry& Registry()
{
    static WaitRegistry* s_pRegistry = new WaitRegistry;
    return *s_pRegistry;
}

struct WaitRequest
{
    HWND hwndParent;
    RECT rc;
    BOOL bCentred;
    unsigned nSerial;
};

// How long a start waits for its window, at most.
constexpr auto WAIT_START_LIMIT = std::chrono::milliseconds(50);

} // namespace

WaitDialog::WaitDialog()
    : m_apFrames{}, m_nFrame(-1), m_hdcMem(nullptr), m_hbmSnapshot(nullptr), m_hbmOld(nullptr), m_bFramed(0),
      m_bCentred(0), m_hwndBehind(nullptr), m_bClosing(FALSE)
{
}

WaitDialog::~WaitDialog()
{
    Destroy();
    if (m_hdcMem != nullptr) {
        SelectObject(m_hdcMem, m_hbmOld);
        DeleteDC(m_hdcMem);
    }
    if (m_hbmSnapshot != nullptr)
        DeleteObject(m_hbmSnapshot);
}

const WCHAR* WaitDialog::GetClassName()
{
    return u"WaitDialog";
}

BOOL WaitDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    HDC hdc = GetDC(m_hWnd);
    m_hdcMem = CreateCompatibleDC(hdc);
    ReleaseDC(m_hWnd, hdc);
    // The picture is taken once, now: later the dialog itself is on the screen.
    TakeSnapshot();
    m_hwndBehind = GetForegroundWindow();
    HMODULE hSkin = GetResV2Module();
    for (int i = 0; i < WAIT_FRAME_COUNT; ++i)
        m_apFrames[i] = GetImage(hSkin, WAIT_FIRST_FRAME_IMAGE + static_cast<UINT>(i), TRUE);
    SetTimer(m_hWnd, TIMER_WAIT_ANIMATION, WAIT_ANIMATION_MS, nullptr);
    return TRUE;
}

void WaitDialog::TakeSnapshot()
{
    if (m_hdcMem == nullptr)
        return;
    RECT rc = {};
    GetWindowRect(&rc);
    HBITMAP hbmNew = CaptureScreen(&rc);
    if (hbmNew == nullptr)
        return;
    if (m_hbmSnapshot != nullptr) {
        SelectObject(m_hdcMem, m_hbmOld);
        DeleteObject(m_hbmSnapshot);
    }
    m_hbmSnapshot = hbmNew;
    m_hbmOld = static_cast<HBITMAP>(SelectObject(m_hdcMem, m_hbmSnapshot));
    if (m_bCentred)
        return;
    if (CImage* pVeil = GetImage(GetResV2Module(), WAIT_VEIL_IMAGE, TRUE)) {
        RECT rcPicture = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
        pVeil->Draw(m_hdcMem, &rcPicture, TRUE, FALSE);
    }
}

void WaitDialog::PaintContent(HDC hdc, const RECT*)
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    if (m_hdcMem != nullptr)
        BitBlt(hdc, 0, 0, rcClient.right, rcClient.bottom, m_hdcMem, 0, 0, SRCCOPY);
    if (m_nFrame < 0)
        return;
    // Centred in the whole dialog, so a partial repaint puts the frame where a full one does.
    if (CImage* pFrame = m_apFrames[m_nFrame % WAIT_FRAME_COUNT])
        pFrame->Draw(hdc, &rcClient, FALSE, FALSE);
}

void WaitDialog::OnTimer(UINT nId)
{
    if (nId != TIMER_WAIT_ANIMATION) {
        CJxManagerWnd::OnTimer(nId);
        return;
    }
    ++m_nFrame;
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

LRESULT WaitDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != JX_WM_WAITDIALOG_CLOSE)
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    // Closing repeats while the window exists; only the first one counts.
    if (m_bClosing)
        return 0;
    m_bClosing = TRUE;
    // At least one frame is seen, even when the close came before the first tick.
    if (m_nFrame <= 0) {
        ++m_nFrame;
        InvalidateRect(nullptr, FALSE);
        UpdateWindow();
    }
    KillTimer(m_hWnd, TIMER_WAIT_ANIMATION);
    EndModal(1);
    return 0;
}

DWORD WINAPI WaitDialogThread(LPVOID pParam)
{
    auto* pRequest = static_cast<WaitRequest*>(pParam);
    if (pRequest == nullptr)
        return static_cast<DWORD>(-1);
    WaitRequest request = *pRequest;
    delete pRequest;
    auto* pDialog = new WaitDialog;
    pDialog->SetCentred(request.bCentred);
    const RECT& rc = request.rc;
    if (pDialog->Create(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, request.hwndParent, 0,
                        WS_POPUP, WS_EX_NOACTIVATE)) {
        WaitRegistry& registry = Registry();
        bool bClosed = false;
        {
            std::lock_guard<std::mutex> guard(registry.lock);
            registry.windows[request.nSerial] = pDialog->GetHwnd();
            bClosed = request.nSerial <= registry.nClosedUpTo;
        }
        registry.changed.notify_all();
        // A close that came before the window existed is read by the modal loop as soon as it runs.
        if (bClosed)
            PostMessageW(pDialog->GetHwnd(), JX_WM_WAITDIALOG_CLOSE, 0, 0);
        pDialog->DoModal(TRUE);
        {
            std::lock_guard<std::mutex> guard(registry.lock);
            registry.windows.erase(request.nSerial);
        }
        registry.changed.notify_all();
    }
    delete pDialog;
    return 0;
}

void ShowWaitDialog(HWND hwndParent, const RECT* prc, BOOL bCentred)
{
    RECT rcArea = {};
    if (prc != nullptr)
        rcArea = *prc;
    else if (hwndParent != nullptr && IsWindow(hwndParent))
        ::GetWindowRect(hwndParent, &rcArea);
    else
        GetWorkArea(&rcArea);
    RECT rc = rcArea;
    if (bCentred) {
        rc = RECT{0, 0, WAIT_CENTRED_SIZE, WAIT_CENTRED_SIZE};
        CenterRect(&rcArea, &rc);
    }
    WaitRegistry& registry = Registry();
    unsigned nSerial = 0;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        nSerial = ++registry.nStarted;
    }
    auto* pRequest = new WaitRequest{hwndParent, rc, bCentred, nSerial};
    HANDLE hThread = CreateThread(nullptr, 0, WaitDialogThread, pRequest, 0, nullptr);
    if (hThread == nullptr) {
        delete pRequest;
        return;
    }
    SetThreadPriority(hThread, THREAD_PRIORITY_ABOVE_NORMAL);
    {
        // On a condition rather than with sleeps: the start takes no more time than the dialog thread
        // needs, and moves no test clock (the frames a test sees then follow from its own clock alone).
        std::unique_lock<std::mutex> lock(registry.lock);
        registry.changed.wait_for(lock, WAIT_START_LIMIT,
                                  [&] { return registry.windows.count(nSerial) != 0; });
    }
    CloseHandle(hThread);
}

void CloseWaitDialog()
{
    WaitRegistry& registry = Registry();
    std::vector<std::pair<unsigned, HWND>> vecWindows;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.nClosedUpTo = registry.nStarted;
        vecWindows.assign(registry.windows.begin(), registry.windows.end());
    }
    if (vecWindows.empty())
        return;
    // A dialog's thread takes sent messages only in its modal loop, so one close each is enough.
    for (const auto& entry : vecWindows)
        SendMessageW(entry.second, JX_WM_WAITDIALOG_CLOSE, 0, 0);
    // Waits for their threads to take them out (a bound in real time, not the test clock's sleeps).
    std::unique_lock<std::mutex> guard(registry.lock);
    registry.changed.wait_for(guard, WAIT_CLOSE_LIMIT, [&] {
        for (const auto& entry : vecWindows)
            if (registry.windows.count(entry.first) != 0)
                return false;
        return true;
    });
}
