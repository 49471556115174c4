// CFriendInfoWnd ("好友信息"): one contact of a person conversation: its header, rows to edit the
// remark, show the profile and read the chat record, and a toolbar button that deletes the friend
// (after a question) or adds a stranger. Ends with 1 once a deletion was asked for, else 2.
#pragma once

#include "ClientSession.h"
#include "controls/ContactHeader.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "lists/ListEntries.h"
#include "window/JxManagerWnd.h"

class CFriendInfoWnd : public CJxManagerWnd
{
public:
    // The entry is the conversation's and takes the remark and the stranger flag; it outlives the window.
    CFriendInfoWnd(CClientSession* pSession, ContactEntry* pEntry);
    ~CFriendInfoWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoFriendInfo"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT nId) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    CContactHeader& GetHeader() { return m_header; }
    UiItemButton& GetRemarkRow() { return m_rowRemark; }

private:
    void PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId);
    void ShowActionButton();
    void RenewCaption();
    void EditRemark();
    void SaveRemarkToFile(const CWideString& strRemark);
    void ShowProfile();
    void ShowChatRecord();
    void AskToDelete();
    void AddStranger();

    UiToolbar m_toolbar;
    CContactHeader m_header;
    UiItemButton m_rowRemark;
    UiItemButton m_rowProfile;
    UiItemButton m_rowRecord;
    UiScrollWin m_scroll;
    CClientSession* m_pSession;
    ContactEntry* m_pEntry;
    CImage* m_pArrow = nullptr;
    CImage* m_pDelete = nullptr;
    CImage* m_pDeletePressed = nullptr;
    CImage* m_pAdd = nullptr;
};
