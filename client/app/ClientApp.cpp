/*
 * Starts the client once per device: a named mutex tells a second start from the first. The first
 * creates and shows the login window, which this object owns; a second raises that window and
 * makes InitInstance return FALSE.
 */
#include "app/ClientApp.h"

#include <objbase.h>

#include "JxSettings.h"
#include "login/LoginWnd.h"

namespace {
constexpr int START_ANIMATION = 13;
constexpr int APP_ANIMATION_START = 1;
} // namespace

CClientApp::~CClientApp()
{
    // The login window stops the session and owns the other windows.
    delete m_pLoginWnd;
    // The handle goes after the windows, so a start during shutdown still finds the name.
    if (m_hInstanceMutex)
        CloseHandle(m_hInstanceMutex);
}

void CClientApp::ShowRunningInstance()
{
    HWND hWnd = FindWindowW(u"JxKivoLoginWindow", nullptr);
    if (!hWnd)
        return;
    if (!IsWindowVisible(hWnd))
        ShowWindow(hWnd, SW_SHOW);
    SetForegroundWindow(hWnd);
}

BOOL CClientApp::InitInstance()
{
    m_hInstanceMutex = CreateMutexW(nullptr, TRUE, u"KivoForZ2 - PreventSecondInstance");
    // Read before another call can overwrite the error. The name's existence is the test, not
    // ownership, so the mutex can be released at once while its handle stays open.
    bool bRunning = GetLastError() == ERROR_ALREADY_EXISTS;
    if (m_hInstanceMutex)
        ReleaseMutex(m_hInstanceMutex);
    if (bRunning) {
        ShowRunningInstance();
        return FALSE;
    }
    CoInitializeEx(nullptr, 0);
    RECT rc;
    GetWorkArea(&rc);
    m_pLoginWnd = new CLoginWnd;
    if (!m_pLoginWnd->Create(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0,
                             static_cast<DWORD>(WS_POPUP), 0))
        return FALSE;
    if (IsAppAnimationEnabled(APP_ANIMATION_START))
        m_pLoginWnd->AnimateWindow(START_ANIMATION, TRUE);
    m_pLoginWnd->Show(TRUE, TRUE);
    return TRUE;
}
