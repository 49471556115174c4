#include "app/ClientApp.h"

#include "JxSettings.h"
#include "login/LoginWnd.h"

CClientApp::~CClientApp()
{
    delete m_pLoginWnd;
    if (m_hInstanceMutex)
        CloseHandle(m_hInstanceMutex);
}

void CClientApp::ShowRunningInstance()
{
    HWND hWnd = FindWindowW(u"JxKivoLoginWindow", nullptr);
    if (!hWnd)
        return;
    ShowWindow(hWnd, SW_SHOW);
    SetForegroundWindow(hWnd);
}

BOOL CClientApp::InitInstance()
{
    m_hInstanceMutex = CreateMutexW(nullptr, FALSE, u"KivoForZ2 - PreventSecondInstance");
    if (m_hInstanceMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        ShowRunningInstance();
        return FALSE;
    }
    RECT rc;
    GetWorkArea(&rc);
    m_pLoginWnd = new CLoginWnd;
    if (!m_pLoginWnd->Create(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, 0,
                             static_cast<DWORD>(WS_POPUP), 0))
        return FALSE;
    m_pLoginWnd->Show(TRUE, TRUE);
    return TRUE;
}
