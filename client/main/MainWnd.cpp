#include "main/MainWnd.h"

#include "common/ClientMessages.h"
#include "common/PaintUtil.h"
#include "common/ClientText.h"
#include "SessionMessages.h"

CMainWnd::~CMainWnd()
{
    if (m_pSession->m_hMainWnd.load() == m_hWnd)
        m_pSession->SetMainWnd(nullptr);
}

BOOL CMainWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - 70, nWidth, 70, 0);
    m_toolbar.SetId(100);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"注销");
    AddControl(&m_toolbar);

    m_title.SetPos(0, 200, nWidth, 40, 0);
    m_title.SetText(u"Kivo");
    m_title.SetFontSize(30);
    m_title.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_title);

    CWideString strAccount(u"已登录 ");
    strAccount += UintToString(m_pSession->m_nUin).GetBuffer();
    m_account.SetPos(0, 250, nWidth, 30, 0);
    m_account.SetText(strAccount.GetBuffer());
    m_account.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_account);

    m_pSession->SetMainWnd(m_hWnd);
    SetWindowText(u"Kivo");
    return TRUE;
}

LRESULT CMainWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLIENT_LOGIN_CANCELLED) {
        Show(FALSE, FALSE);
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CMainWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != 100 || lParam != TOOLBAR_PART_LEFT)
        return;
    m_pSession->SendLogout();
    // The login window deletes this window.
    ::PostMessageW(GetParent(), WM_CLIENT_LOGGED_OUT, 0, 0);
}
