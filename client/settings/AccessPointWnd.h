// CAccessPointWnd ("接入点设置"): chooses connection profile 1 or 2 for the client's dial-up.
#pragma once

#include "ClientSession.h"
#include "controls/CheckButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "window/JxManagerWnd.h"

class CAccessPointWnd : public CJxManagerWnd
{
public:
    explicit CAccessPointWnd(CClientSession* pSession) : m_pSession(pSession) {}
    ~CAccessPointWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoAccessPoint"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void Choose(int nRow);

    UiToolbar m_toolbar;
    CCheckButton m_rows[2];
    UiStatic m_note;
    CWideString m_strProxyProfile; // a listed profile that needs the proxy
    CClientSession* m_pSession;
    UiScrollWin m_scroll;
    int m_nProfileCount = 0;
};
