// The control side of the login window: dial-up or connect, the dial thread, the session's results
// during a login and while logged in, and the request timers the session arms on this window.
#include <tarnwell.h>

#include <atomic>
#include <string>

#include "common/ClientMessages.h"
#include "dialogs/JxPopupDialog.h"
#include "dialogs/WaitDialog.h"
#include "JxSettings.h"
#include "login/LoginProgressWnd.h"
#include "login/LoginWnd.h"
#include "login/VerifyCodeDialog.h"
#include "main/MainWnd.h"
#include "SessionMessages.h"

namespace {

constexpr int DIAL_MODE = 4;
constexpr int DIAL_THREAD_PRIORITY = 4;
constexpr int DIAL_ATTEMPTS = 2;
constexpr WPARAM DIAL_CONNECTED = 1;

// The one dial thread of the process (0 while none runs); the dial callback posts to it.
std::atomic<DWORD> g_dwDialThreadId{0};
// Set by a cancelled login: the dial thread stops instead of dialling again.
std::atomic<bool> g_bDialCancelled{false};

// What the dial thread needs, copied so that it never reads the window's members.
struct DialJob
{
    HWND hLoginWnd;
    std::u16string strAccessPoint;
    HANDLE hQueueReady;
};

// Runs on a thread of the call-interface library: hands the result to the dial thread.
void CALLBACK DialCallback(int nResult)
{
    DWORD dwThread = g_dwDialThreadId.load();
    if (dwThread != 0)
        PostThreadMessageW(dwThread, WM_CLIENT_DIAL_RESULT, static_cast<WPARAM>(nResult), 0);
}

// Dial thread.
DWORD WINAPI DialThreadProc(LPVOID pParam)
{
    DialJob* pJob = static_cast<DialJob*>(pParam);
    MSG msg;
    // Makes the thread's queue before the starter posts the first TM_DIAL.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(pJob->hQueueReady);
    int nDials = 0;
    WPARAM nResult = 0;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == TM_DIAL) {
            ++nDials;
            if (!Dial_StartGprsConnect2(DialCallback, DIAL_MODE, pJob->strAccessPoint.c_str())) {
                nResult = 0;
                if (nDials >= DIAL_ATTEMPTS || g_bDialCancelled)
                    break;
                PostThreadMessageW(GetCurrentThreadId(), TM_DIAL, 0, 0);
            }
            continue;
        }
        if (msg.message != WM_CLIENT_DIAL_RESULT)
            continue;
        nResult = msg.wParam;
        if (nResult == DIAL_CONNECTED || nDials >= DIAL_ATTEMPTS || g_bDialCancelled)
            break;
        PostThreadMessageW(GetCurrentThreadId(), TM_DIAL, 0, 0);
    }
    g_dwDialThreadId = 0;
    SendMessageW(pJob->hLoginWnd, WM_CLIENT_DIAL_RESULT, nResult == DIAL_CONNECTED ? 1 : 0, 0);
    delete pJob;
    return 0;
}

bool IsShownFailureReason(WPARAM nReason)
{
    return nReason == 3 || nReason == 5 || nReason == 6;
}

} // namespace

void CLoginWnd::StartConnect()
{
    int nStatus = QueryNetWorkStatus();
    bool bRadio = nStatus == TARNWELL_NET_GPRS || nStatus == TARNWELL_NET_GPRS_PROXY ||
                  nStatus == TARNWELL_NET_GPRS_DIRECT;
    if (!bRadio) {
        m_session.m_bRadioNetwork = 0;
        m_session.m_bUseGateway = 0;
        m_session.StartConnectThread();
        return;
    }
    m_session.m_bRadioNetwork = 1;
    m_session.m_bUseGateway = m_session.m_bProxy;
    bool bDial = nStatus == TARNWELL_NET_GPRS ||
                 (nStatus == TARNWELL_NET_GPRS_DIRECT && m_session.m_bProxy) ||
                 (nStatus == TARNWELL_NET_GPRS_PROXY && !m_session.m_bProxy);
    if (!bDial) {
        m_session.StartConnectThread();
        return;
    }
    // A dial-up under way already serves this connection.
    if (g_dwDialThreadId.load() != 0)
        return;
    g_bDialCancelled = false;
    auto* pJob = new DialJob{m_hWnd, std::u16string(m_session.m_strAccessPoint.GetBuffer()),
                             CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hQueueReady = pJob->hQueueReady;
    DWORD dwThreadId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, DialThreadProc, pJob, CREATE_SUSPENDED, &dwThreadId);
    if (hThread == nullptr) {
        CloseHandle(hQueueReady);
        delete pJob;
        OnDialResult(0);
        return;
    }
    g_dwDialThreadId = dwThreadId;
    SetThreadPriority(hThread, DIAL_THREAD_PRIORITY);
    ResumeThread(hThread);
    CloseHandle(hThread);
    WaitForSingleObject(hQueueReady, INFINITE);
    CloseHandle(hQueueReady);
    PostThreadMessageW(dwThreadId, TM_DIAL, 0, 0);
}

CLoginWnd::~CLoginWnd()
{
    g_bDialCancelled = true;
    Dial_StopGprsConnect2(m_hWnd);
    DropProgressWnd();
    DeleteMainWnd();
    DeleteRetiredMainWnd();
    // The window goes before the controls and the session: nothing reaches a half-destroyed form.
    Destroy();
}

void CLoginWnd::OnTimer(UINT nId)
{
    switch (nId) {
    case TIMER_LOGIN:
    case TIMER_PRELOGIN:
    case TIMER_FRIEND_LIST:
    case TIMER_TEAM_LIST:
    case TIMER_STATUS_LIST:
    case TIMER_FRIEND_INFO:
    case TIMER_GROUP_INFO:
    case TIMER_SIGNATURES:
    case TIMER_MEMOS:
    case TIMER_OWN_INFO:
        KillTimer(m_hWnd, nId);
        m_session.OnRequestTimer(nId);
        break;
    default:
        break;
    }
}

bool CLoginWnd::OnSessionMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SESSION_LOGIN_OK:
        OnLoginOk();
        return true;
    case WM_SESSION_LOGIN_FAILED:
        OnLoginFailed(wParam, lParam);
        return true;
    case WM_SESSION_CONNECT_FAILED:
        m_session.m_nChosenIp = 0;
        m_session.m_bReconnecting = 0;
        OnLoginFailed(wParam, lParam);
        return true;
    case WM_SESSION_RESTART_CONNECT:
        m_session.m_dwReceiveThreadId = 0;
        m_session.StartConnectThread();
        return true;
    case WM_SESSION_VERIFY_PICTURE:
        OnVerifyPicture();
        return true;
    case WM_SESSION_FORCED_OFFLINE:
        OnForcedOffline();
        return true;
    case WM_CLIENT_DELETE_RETIRED_MAIN:
        DeleteRetiredMainWnd();
        return true;
    case WM_CLIENT_CANCEL_LOGIN:
        OnCancelLogin();
        return true;
    case WM_CLIENT_DIAL_RESULT:
        OnDialResult(wParam);
        return true;
    case WM_SESSION_RECONNECT:
        m_session.m_bOnline = 0;
        StartConnect();
        return true;
    case WM_SESSION_REDIRECT:
        m_session.m_dwReceiveThreadId = 0;
        StartConnect();
        return true;
    default:
        return false;
    }
}

void CLoginWnd::DropProgressWnd()
{
    if (m_pProgressWnd == nullptr)
        return;
    CLoginProgressWnd* pWnd = m_pProgressWnd;
    m_pProgressWnd = nullptr;
    pWnd->Destroy();
    delete pWnd;
}

void CLoginWnd::DeleteMainWnd()
{
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
}

bool CLoginWnd::EndModalLoops()
{
    HWND ahWnd[256];
    UINT nCount = 256;
    if (!WindowMap::Instance().GetHandles(ahWnd, &nCount))
        return false;
    bool bAny = false;
    for (UINT i = 0; i < nCount; ++i) {
        // Only this thread's windows: no other thread can delete them while they are looked at.
        if (ahWnd[i] == m_hWnd || GetWindowThreadProcessId(ahWnd[i], nullptr) != GetCurrentThreadId())
            continue;
        CJxWnd* pWnd = WindowMap::Instance().Lookup(ahWnd[i]);
        if (pWnd == nullptr || !(pWnd->GetModalFlags() & JXWND_MODAL_RUNNING))
            continue;
        bAny = true;
        if (pWnd->GetModalFlags() & JXWND_MODAL_WANTED)
            pWnd->EndModal(2);
    }
    return bAny;
}

void CLoginWnd::RetireMainWnd()
{
    if (m_pMainWnd == nullptr)
        return;
    DeleteRetiredMainWnd();
    m_pRetiredMainWnd = m_pMainWnd;
    m_pMainWnd = nullptr;
    m_pRetiredMainWnd->Show(FALSE, FALSE);
    PostMessageW(m_hWnd, WM_CLIENT_DELETE_RETIRED_MAIN, 0, 0);
}

void CLoginWnd::DeleteRetiredMainWnd()
{
    delete m_pRetiredMainWnd;
    m_pRetiredMainWnd = nullptr;
}

void CLoginWnd::ShowOnTop()
{
    Show(TRUE, TRUE);
    Redraw();
}

void CLoginWnd::ShowBox(const WCHAR* pszText)
{
    // The text may come from the service: it is shown as it is, never used as a format.
    ShowMessageBox(m_hWnd, pszText, 1, FALSE);
}

void CLoginWnd::OnLoginOk()
{
    DropProgressWnd();
    // A cancelled login opens nothing; a second acceptance (a reconnection) keeps the window it has.
    if (m_bLoginCancelled || m_pMainWnd != nullptr)
        return;
    RECT rcWork;
    GetWorkArea(&rcWork);
    m_pMainWnd = new CMainWnd(&m_session);
    if (m_pMainWnd->CreateChild(0, 0, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top, m_hWnd, 0, 0))
        m_pMainWnd->Show(TRUE, TRUE);
}

void CLoginWnd::StopReceiveAndWorker()
{
    m_session.m_dwReceiveThreadId = 0;
    DWORD dwWorker = m_session.m_dwWorkerThreadId;
    if (dwWorker != 0)
        PostThreadMessageW(dwWorker, TM_QUIT, 0, 0);
}

void CLoginWnd::OnLoginFailed(WPARAM nReason, LPARAM lText)
{
    DropProgressWnd();
    m_session.m_nChosenIp = 0;
    KillTimer(m_hWnd, TIMER_PRELOGIN);
    KillTimer(m_hWnd, TIMER_LOGIN);
    StopReceiveAndWorker();
    {
        CSessionListLock lock(m_session);
        for (ServerEntry& server : m_session.m_vecServers)
            server.m_bTried = 0;
    }
    if (!m_session.m_bLoggedIn && IsShownFailureReason(nReason)) {
        const WCHAR* pszText = reinterpret_cast<const WCHAR*>(lText);
        ShowBox(pszText != nullptr && pszText[0] != 0 ? pszText : u"登录失败!");
    }
    if (!m_session.m_bLoggedIn)
        ShowOnTop();
}

void CLoginWnd::OnVerifyPicture()
{
    RECT rcWork;
    GetWorkArea(&rcWork);
    auto* pDialog = new CVerifyCodeDialog(&m_session);
    int nResult = 0;
    if (pDialog->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top,
                             m_hWnd, 0, 0))
        nResult = pDialog->DoModal(TRUE);
    if (nResult != 1)
        DropProgressWnd();
    delete pDialog;
}

void CLoginWnd::OnForcedOffline()
{
    KillTimer(m_hWnd, TIMER_STATUS_LIST);
    KillTimer(m_hWnd, TIMER_LOGIN);
    // Only this program's windows: each CJxWnd of the process.
    HWND ahWnd[256];
    UINT nCount = 256;
    if (WindowMap::Instance().GetHandles(ahWnd, &nCount)) {
        for (UINT i = 0; i < nCount; ++i) {
            if (ahWnd[i] != m_hWnd && IsWindow(ahWnd[i]))
                ::SendMessageW(ahWnd[i], WM_CLIENT_CLOSE_DIALOGS, 0, 0);
        }
    }
    // Dialogs that do not end on that message end here: none stays over the form.
    bool bDialogsOpen = EndModalLoops();
    // An add's wait, whose time-out went with its window.
    CloseWaitDialog();
    Dial_StopGprsConnect2(m_hWnd);
    // A dialog's loop runs in a handler of the main window: the window outlives that handler.
    if (bDialogsOpen)
        RetireMainWnd();
    else
        DeleteMainWnd();
    StopReceiveAndWorker();
    m_session.Reset();
    ShowBox(u"您的帐号在另一地点登录，您被迫下线。");
    ShowOnTop();
}

void CLoginWnd::OnCancelLogin()
{
    m_session.m_bLoggedIn = 0;
    m_bLoginCancelled = 1;
    g_bDialCancelled = true;
    Dial_StopGprsConnect2(m_hWnd);
    m_session.SendLogout();
    KillTimer(m_hWnd, TIMER_PRELOGIN);
    KillTimer(m_hWnd, TIMER_LOGIN);
    HWND hMain = m_session.m_hMainWnd;
    if (hMain != nullptr)
        ::SendMessageW(hMain, WM_CLIENT_LOGIN_CANCELLED, 0, 0);
    // Reset ends the worker and the receive thread and closes the socket once, after taking it from
    // the session, so the receive thread never reads a socket closed under it.
    m_session.Reset();
    DeleteMainWnd();
    m_session.SetMainWnd(nullptr);
    ShowOnTop();
}

void CLoginWnd::OnDialResult(WPARAM bConnected)
{
    if (bConnected && !m_bLoginCancelled) {
        m_session.StartConnectThread();
        return;
    }
    DropProgressWnd();
    m_session.m_bReconnecting = 0;
    if (!m_bLoginCancelled && !m_session.m_bLoggedIn)
        ShowBox(u"登录失败,请检查网络连接!");
    HWND hMain = m_session.m_hMainWnd;
    if (hMain != nullptr)
        SetTimer(hMain, TIMER_NET_CHECK, TIMER_NET_CHECK_AFTER_DIAL_FAILURE_MS, nullptr);
}
