// CChatWnd: the window of one conversation (a person, a group or the system notices) over the main
// window's pages: a header with the peer and the conversation's messages as bubbles, taken from the
// session's pending-message queues. This is the reading layout; the input and sending come with the
// rich edit control.
#pragma once

#include <string>
#include <vector>

#include "ClientSession.h"
#include "chat/CopyPopup.h"
#include "controls/ContactHeader.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "lists/ListEntries.h"
#include "lists/MessageList.h"
#include "window/JxManagerWnd.h"

enum ChatKind
{
    CHAT_KIND_PERSON = 0,
    CHAT_KIND_GROUP = 1,
    CHAT_KIND_SYSTEM = 2,
};

enum ChatLoad
{
    CHAT_LOAD_ALL = 0,
    CHAT_LOAD_UNREAD = 1,
};

// The conversation kind of a row of the contacts, groups or sessions page.
ChatKind ChatKindOf(const ContactEntry& entry);

class CChatWnd : public CJxManagerWnd
{
public:
    // The entry is copied: the window never points into a page's list, which may drop the row first.
    CChatWnd(const ContactEntry& entry, CClientSession* pSession);
    ~CChatWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoChat"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT nKeys, int x, int y) override;
    void OnLButtonUp(UINT nKeys, int x, int y) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void LoadPendingMessages(ChatLoad load);
    // Empties the display and drops this conversation's queued records; the record files stay.
    void ClearDisplay();
    void OnPeerAdded(DWORD nUin);

    ChatKind GetKind() const { return m_nKind; }
    const ContactEntry& GetEntry() const { return m_entry; }
    CMessageList* GetList() { return &m_list; }
    UiToolbar* GetToolbar() { return &m_toolbar; }
    CContactHeader* GetHeader() { return &m_header; }
    BOOL IsPopupShown() const { return m_popup.IsShown(); }
    const RECT& GetPopupRect() const { return m_popup.GetRect(); }

private:
    struct PendingRow
    {
        std::u16string strText;
        std::u16string strSender;
        std::u16string strTime;
        DWORD nSenderUin;
        BOOL bOwn;
    };
    void SetUpHeader();
    // Copies the rows to show out of the session's queues and marks them read, under the list lock.
    std::vector<PendingRow> TakePendingRows(ChatLoad load);
    const WCHAR* PeerName() const;
    // Group chats: rows whose sender was not yet known take the nickname the session has learned.
    void FillSenderNames();

    ContactEntry m_entry;
    CClientSession* m_pSession;
    ChatKind m_nKind;
    CContactHeader m_header;
    UiScrollWin m_scroll;
    CMessageList m_list;
    UiToolbar m_toolbar;
    CCopyPopup m_popup{m_list, m_scroll};
};
