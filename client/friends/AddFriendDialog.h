// CAddFriendDialog: the verification message for the user being added, when that user asks for one.
#pragma once

#include "ClientSession.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "edit/UiEdit.h"
#include "window/JxManagerWnd.h"

class CAddFriendDialog : public CJxManagerWnd
{
public:
    explicit CAddFriendDialog(CClientSession* pSession) : m_pSession(pSession) {}
    ~CAddFriendDialog() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoAddFriend"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    UiEdit& GetEdit() { return m_edit; }

private:
    CClientSession* m_pSession;
    UiToolbar m_toolbar;
    UiEdit m_edit;
    UiStatic m_prompt;
};
