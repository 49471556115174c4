// CMainWnd: the window after a login. For now a placeholder that says who is logged in and offers
// "注销", which hands the logout to the login window; the pages of the main window replace it.
#pragma once

#include "ClientSession.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "window/JxManagerWnd.h"

class CMainWnd : public CJxManagerWnd
{
public:
    explicit CMainWnd(CClientSession* pSession) : m_pSession(pSession) {}
    ~CMainWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoMainWindow"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    CClientSession* m_pSession;
    UiToolbar m_toolbar;
    UiStatic m_title;
    UiStatic m_account;
};
