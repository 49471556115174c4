// CGroupInfoWnd ("群组信息"): the group's header, rows to its member list and profile, and the switch
// deciding whether the service delivers the group's messages. A changed switch reaches the service
// and the account's Mask file when the window is left with "返回".
#pragma once

#include "ClientSession.h"
#include "controls/ContactHeader.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "lists/ListEntries.h"
#include "window/JxManagerWnd.h"

class CGroupInfoWnd : public CJxManagerWnd
{
public:
    // The entry is the opener's and takes the switch's state; it outlives the window.
    CGroupInfoWnd(CClientSession* pSession, ContactEntry* pEntry);
    ~CGroupInfoWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoGroupInfo"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void LoadReceiveSwitch();
    BOOL IsReceiveOn() const { return m_bReceive != 0; }

private:
    void PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId);
    void TakeSwitch();
    void Leave();
    void SaveReceiveSwitch();
    void RunMembers();
    void RunProfile();

    UiToolbar m_toolbar;
    CContactHeader m_header;
    UiItemButton m_rowMembers;
    UiItemButton m_rowProfile;
    UiItemButton m_rowReceive;
    UiButton m_btnReceive;
    CClientSession* m_pSession;
    ContactEntry* m_pEntry;
    UiScrollWin m_scroll;
    CImage* m_pArrow = nullptr;
    int m_bReceive = 0;
    int m_bReceiveAtOpen = 0;
};
