// CMainWnd: the screen of a logged-in user, a child of the login window. Hosts the contacts, groups and
// sessions pages switched by the icons of its bottom toolbar, shows the unread badge and the own
// presence, runs the keep-alive and network-check timers and hands the session's notifications to the
// pages. Window thread only.
#pragma once

#include "controls/UiButton.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "lists/ListEntries.h"
#include "window/JxManagerWnd.h"

class CClientSession;
class CChatWnd;
class CBuddyPageWnd;
class CGroupPageWnd;
class CSessionPageWnd;

constexpr int MAIN_TOOLBAR_ID = 100;
constexpr int MAIN_TOOLBAR_HEIGHT = 70;
constexpr int MAIN_BADGE_MAX = 99;

// The page a WM_CLIENT_OPEN_CHAT row comes from (its lParam).
enum ChatSource
{
    CHAT_FROM_CONTACTS = 0, // the contacts page's category list last opened
    CHAT_FROM_GROUPS = 1,
    CHAT_FROM_SESSIONS = 2,
    CHAT_FROM_STRANGERS = 3,
};

class CMainWnd : public CJxManagerWnd
{
public:
    explicit CMainWnd(CClientSession* pSession);
    ~CMainWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoMainWindow"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT nId) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    int GetHomeKeyBehavior(UINT msg, WPARAM wParam, LPARAM lParam) override { return HOMEKEY_BACKGROUND; }

    CBuddyPageWnd* GetBuddyPage() { return m_pBuddyPage; }
    CGroupPageWnd* GetGroupPage() { return m_pGroupPage; }
    CSessionPageWnd* GetSessionPage() { return m_pSessionPage; }
    UiToolbar* GetToolbar() { return &m_toolbar; }
    UiImageButton* GetBadge() { return &m_badge; }
    CChatWnd* GetChatWnd() { return m_pChatWnd; }

private:
    void CreatePages();
    template <class Page> Page* CreatePage(BOOL bShow);
    void ShowContacts();
    void ShowGroups();
    void ShowSessions();
    void AskExit();
    void RunOptions();
    void UpdateBadge(BOOL bSound);
    void UpdatePresenceIcon();
    void RepaintToolbar();
    void OnFriendAdded(DWORD nUin, BOOL bTell);
    void OnFriendRequest(DWORD nUin, DWORD nTextKey);
    // Runs pWnd modally over the work area and deletes it.
    void RunPopup(CJxManagerWnd* pWnd);
    void OnFriendDeleted(DWORD nUin, LPARAM nResult);
    // The row a page reported, by the page kind of WM_CLIENT_OPEN_CHAT; null when there is none.
    const ContactEntry* FindChatEntry(int nRow, int nPageKind);
    void OpenChat(int nRow, int nPageKind);
    // The chat window goes now; DeferredCloseChat when it is still running its own handler.
    void CloseChat();
    void DeferredCloseChat();
    void LeaveChatMode();
    // The friend of the open chat was deleted from its information window.
    void OnCloseChat(DWORD nUin);
    // The two text buttons while a chat is open; false for a page icon, which closes the chat and
    // then switches as usual.
    BOOL OnChatToolbar(LPARAM nPart);
    void OnKeepAlive();
    void OnNetCheck();
    void Tell(const WCHAR* pszText);

    CBuddyPageWnd* m_pBuddyPage = nullptr;
    CGroupPageWnd* m_pGroupPage = nullptr;
    CSessionPageWnd* m_pSessionPage = nullptr;
    CChatWnd* m_pChatWnd = nullptr;
    // A chat window that closed itself from its own handler, deleted once that handler returned.
    CChatWnd* m_pClosedChat = nullptr;
    UiToolbar m_toolbar;
    CImage m_imgContacts;
    CImage m_imgContactsPressed;
    CImage m_imgGroups;
    CImage m_imgGroupsPressed;
    CImage m_imgSessions;
    CImage m_imgSessionsPressed;
    UiImageButton m_badge;
    UiImageButton m_statusIcon;
    CImage m_imgBadge;
    CClientSession* m_pSession;
    CImage m_imgOnline; // empty: nothing is drawn for online
    CImage m_imgAway;
    CImage m_imgInvisible;
};
