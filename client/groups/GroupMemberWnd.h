// CGroupMemberWnd ("群组成员列表"): a group's members, shown at once by number and completed with
// faces and nicknames as the session's member batches arrive. While it is open the session posts it
// WM_SESSION_GROUP_MEMBERS for each batch.
#pragma once

#include "ClientSession.h"
#include "controls/ContactHeader.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "lists/ListEntries.h"
#include "lists/MemberList.h"
#include "window/JxManagerWnd.h"

class CGroupMemberWnd : public CJxManagerWnd
{
public:
    CGroupMemberWnd(CClientSession* pSession, const ContactEntry& entry);
    ~CGroupMemberWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoGroupMembers"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    CMemberList& GetMembers() { return m_listMembers; }

private:
    void FillFromGroupRecord();
    void OnMemberPage(size_t nIndex);

    UiToolbar m_toolbar;
    CContactHeader m_header;
    CClientSession* m_pSession;
    ContactEntry m_entry;
    UiScrollWin m_scroll;
    CMemberList m_listMembers;
};
