// CFriendRequestDialog: an incoming add-friend request, answered with an acceptance or a refusal with
// a reason.
#pragma once

#include "ClientSession.h"
#include "controls/CheckButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "edit/UiEdit.h"
#include "window/JxManagerWnd.h"

// A modal dialog for a single request, identified by the sender's number. Extra text has to be set
// beforehand because OnInitDialog reads it once to lay out the title.
class CFriendRequestDialog : public CJxManagerWnd
{
public:
    CFriendRequestDialog(CClientSession* pSession, DWORD nUin) : m_pSession(pSession), m_nUin(nUin) {}
    ~CFriendRequestDialog() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoFriendRequest"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // Before the window is made; null for none.
    void SetExtraText(const WCHAR* pszText) { m_strExtra = pszText ? pszText : u""; }
    UiEdit& GetReasonEdit() { return m_editReason; }

private:
    // Each of these two checks its own row and unchecks the other, which keeps exactly one choice
    // active.
    void ChooseAccept();
    void ChooseReject();

    CClientSession* m_pSession;
    UiToolbar m_toolbar;
    UiScrollWin m_scroll;
    CCheckButton m_rowAccept;
    CCheckButton m_rowReject;
    UiEdit m_editReason;
    UiStatic m_lblTitle;
    UiStatic m_lblExtra;
    CWideString m_strExtra;
    DWORD m_nUin;
    // Null until OnInitDialog loads them; this class does not release them.
    CImage* m_pFace = nullptr;
    CImage* m_pFrame = nullptr;
    UiPictureStatic m_picFace;
    UiPictureStatic m_picFrame;
};
