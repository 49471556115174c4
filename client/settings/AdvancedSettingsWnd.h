// CAdvancedSettingsWnd ("高级设置"): for the account typed in the form, whether group messages are
// received and whether every login fetches everything again; leads to the access point screen.
// Changes go straight into the session's options.
#pragma once

#include "ClientSession.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "window/JxManagerWnd.h"

class CAdvancedSettingsWnd : public CJxManagerWnd
{
public:
    CAdvancedSettingsWnd(CClientSession* pSession, DWORD nUin) : m_pSession(pSession), m_nUin(nUin) {}
    ~CAdvancedSettingsWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoAdvancedSettings"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void LoadReceiveSwitch();

private:
    void OnReceiveSwitch();
    void RunAccessPoint();

    CClientSession* m_pSession;
    UiToolbar m_toolbar;
    UiScrollWin m_scroll;
    UiItemButton m_rowAccessPoint;
    UiItemButton m_rowReceive;
    UiItemButton m_rowRefresh;
    UiButton m_btnReceive;
    UiButton m_btnRefresh;
    UiStatic m_note;
    DWORD m_nUin;
    CImage* m_pArrow = nullptr;
};
