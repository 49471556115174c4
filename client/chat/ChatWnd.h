// CChatWnd: the window of one conversation (a person, a group or the system notices) over the main
// window's pages: a header with the peer and the conversation's messages as bubbles, taken from the
// session's pending-message queues, and, for a person or group, the rich-text input with the face
// picker and sending. Two layouts alternate: reading (the main window's toolbar visible below) and
// typing (full height, own toolbar, the input panel or the picker under the input).
#pragma once

#include <string>
#include <vector>

#include "ClientSession.h"
#include "chat/CopyPopup.h"
#include "controls/ContactHeader.h"
#include "controls/FacePickerWnd.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "lists/ListEntries.h"
#include "lists/MessageList.h"
#include "richedit/UiRichEdit.h"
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

enum ChatLayout
{
    CHAT_LAYOUT_READING = 0,
    CHAT_LAYOUT_TYPING = 1,
};

// The input's limit in characters, for typing and for inserted faces and phrases alike.
constexpr int CHAT_MAX_INPUT = 256;

class CSessionPageWnd;

// The conversation kind of a row of the contacts, groups or sessions page.
ChatKind ChatKindOf(const ContactEntry& entry);

class CChatWnd : public CJxManagerWnd
{
public:
    // The entry is copied: the window never points into a page's list, which may drop the row first.
    // The sessions page, when given, gains the conversation on the first message sent from here.
    CChatWnd(const ContactEntry& entry, CClientSession* pSession, CSessionPageWnd* pSessionPage = nullptr);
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
    void LayoutForKeyboard(ChatLayout layout);

    ChatKind GetKind() const { return m_nKind; }
    const ContactEntry& GetEntry() const { return m_entry; }
    CMessageList* GetList() { return &m_list; }
    UiToolbar* GetToolbar() { return &m_toolbar; }
    CContactHeader* GetHeader() { return &m_header; }
    UiRichEdit* GetEdit() { return &m_edit; }
    CFacePickerWnd* GetFacePicker() { return &m_facePicker; }
    BOOL IsFacesShown() const { return m_bFacesShown; }
    ChatLayout GetLayout() const { return m_bKeyboardLayout ? CHAT_LAYOUT_TYPING : CHAT_LAYOUT_READING; }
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
    void SetUpInput();
    // The input's top in a layout: the messages end where it starts.
    int InputTop(ChatLayout layout) const;
    void OnFocusChanged(UINT nNewId, UINT nOldId);
    void OnInsertText(const WCHAR* pszText);
    // The toolbar's new middle button shows at the next paint; nothing when the toolbar is hidden.
    void RepaintShownToolbar();
    void ShowFacesButton();
    void ToggleFaces();
    void HidePicker();
    // Where a message being sent goes in its record and in the session's queue.
    struct SendOrder;
    void Send();
    BOOL SendText(const CWideString& strText);
    // The text was sent: its row, its record entry and the session's echo record, in their places.
    void OnSent(const CWideString& strText, SendOrder& order);
    size_t QueuedMessageCount() const;
    void ShowSendFailed();
    CWideString OwnNickname() const;
    void Back();
    // A tap on the header: the group's or the friend's information, modal over the work area.
    void OpenInfo();
    void OpenFriendInfo();
    // The session forgets this conversation's queued records, their texts freed.
    void DropQueuedRecords();
    // Copies the rows to show out of the session's queues and marks them read, under the list lock.
    std::vector<PendingRow> TakePendingRows(ChatLoad load);
    const WCHAR* PeerName() const;
    // Group chats: rows whose sender was not yet known take the nickname the session has learned.
    void FillSenderNames();
    // Paints the rows from nRow to the end, as far as the view shows them.
    void PaintRowsFrom(int nRow);

    ContactEntry m_entry;
    CClientSession* m_pSession;
    ChatKind m_nKind;
    CContactHeader m_header;
    UiScrollWin m_scroll;
    CMessageList m_list;
    UiToolbar m_toolbar;
    UiRichEdit m_edit;
    CFacePickerWnd m_facePicker;
    CSessionPageWnd* m_pSessionPage;
    BOOL m_bKeyboardLayout = FALSE;
    BOOL m_bFacesShown = FALSE;
    BOOL m_bFacePickerCreated = FALSE;
    BOOL m_bInSessionList = FALSE;
    CImage* m_pImgFaces = nullptr;
    CImage* m_pImgFacesPressed = nullptr;
    CImage* m_pImgKeyboard = nullptr;
    CImage* m_pImgKeyboardPressed = nullptr;
    CCopyPopup m_popup{m_list, m_scroll};
};
