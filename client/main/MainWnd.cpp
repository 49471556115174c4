/*
 * Runs the logged-in screen: it owns the three pages and at most one open chat, and routes toolbar
 * taps, timers and session messages to them. OnInitDialog builds the toolbar, registers the window
 * with the session, creates the pages and starts the timers. Pages report a tapped row by message;
 * OpenChat turns it into a chat window, and while that is open the toolbar's two text buttons act
 * on the chat. Work for the service is posted to the session's worker thread, and results come
 * back through OnMessage. Page pointers may be null after a failed creation, so they are checked
 * before use.
 */
#include "main/MainWnd.h"

#include <tarnwell.h>

#include "ClientSession.h"
#include "chat/ChatWnd.h"
#include "SessionMessages.h"
#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "dialogs/JxPopupDialog.h"
#include "friends/AddFriendDialog.h"
#include "friends/FriendRequestDialog.h"
#include "JxSettings.h"
#include "main/BuddyPageWnd.h"
#include "main/GroupPageWnd.h"
#include "main/PageRows.h"
#include "main/SessionPageWnd.h"
#include "options/OptionsWnd.h"
#include "window/JxMessages.h"

namespace {

constexpr UINT PIC_PRESENCE_INVISIBLE = 103;
constexpr UINT PIC_PRESENCE_AWAY = 105;
constexpr UINT PIC_TOOLBAR_GROUPS_PRESSED = 113;
constexpr UINT PIC_TOOLBAR_CONTACTS = 114;
constexpr UINT PIC_TOOLBAR_CONTACTS_PRESSED = 115;
constexpr UINT PIC_TOOLBAR_SESSIONS = 116;
constexpr UINT PIC_TOOLBAR_SESSIONS_PRESSED = 117;
constexpr UINT PIC_TOOLBAR_GROUPS = 118;
constexpr UINT PIC_TOOLBAR_BADGE = 123;

constexpr BYTE LOGIN_STATUS_AWAY = 1;

constexpr const WCHAR* TITLE_CONTACTS = u"联系人";
constexpr const WCHAR* TITLE_GROUPS = u"群组";
constexpr const WCHAR* TITLE_SESSIONS = u"会话";

void LoadPicture(CImage& image, UINT nId)
{
    image.LoadFromResource(GetProgramModule(), RT_RCDATA, nId, TRUE, TRUE, TRUE);
}

} // namespace

CMainWnd::CMainWnd(CClientSession* pSession) : m_pSession(pSession) {}

CMainWnd::~CMainWnd()
{
    // There is no window, and so no timer, when creation failed or Destroy has already run.
    if (m_hWnd != nullptr) {
        KillTimer(m_hWnd, TIMER_KEEP_ALIVE);
        KillTimer(m_hWnd, TIMER_NET_CHECK);
    }
    ForgetWindow(m_pSession->m_hMainWnd, m_hWnd);
    // Requests still queued for this window are dropped with it.
    m_pSession->DropFriendRequestTexts();
    // The chats go before the pages because each was given m_pSessionPage when it was opened. All
    // of these child objects go before Destroy, as destroying a parent window takes its child
    // windows with it.
    delete m_pChatWnd;
    delete m_pClosedChat;
    delete m_pBuddyPage;
    delete m_pGroupPage;
    delete m_pSessionPage;
    Destroy();
}

BOOL CMainWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    LoadPicture(m_imgContacts, PIC_TOOLBAR_CONTACTS);
    LoadPicture(m_imgContactsPressed, PIC_TOOLBAR_CONTACTS_PRESSED);
    LoadPicture(m_imgGroups, PIC_TOOLBAR_GROUPS);
    LoadPicture(m_imgGroupsPressed, PIC_TOOLBAR_GROUPS_PRESSED);
    LoadPicture(m_imgSessions, PIC_TOOLBAR_SESSIONS);
    LoadPicture(m_imgSessionsPressed, PIC_TOOLBAR_SESSIONS_PRESSED);
    LoadPicture(m_imgBadge, PIC_TOOLBAR_BADGE);
    LoadPicture(m_imgAway, PIC_PRESENCE_AWAY);
    LoadPicture(m_imgInvisible, PIC_PRESENCE_INVISIBLE);

    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    // The toolbar takes the bottom strip of the client area; CreatePage gives the pages the height
    // above it.
    m_toolbar.SetPos(0, nHeight - MAIN_TOOLBAR_HEIGHT, nWidth, MAIN_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(MAIN_TOOLBAR_ID);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"退出");
    m_toolbar.SetIconButton(TOOLBAR_PART_ICON1, TRUE, TRUE, &m_imgContacts, &m_imgContactsPressed, nullptr);
    m_toolbar.SetIconButton(TOOLBAR_PART_ICON1 + 1, TRUE, TRUE, &m_imgGroups, &m_imgGroupsPressed, nullptr);
    m_toolbar.SetIconButton(TOOLBAR_PART_ICON3, TRUE, TRUE, &m_imgSessions, &m_imgSessionsPressed, nullptr);
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"选项");
    AddControl(&m_toolbar);

    // The badge lies over the toolbar, 160 pixels in from the right edge: in a client area 480
    // wide it starts at x = 320. It skips hit testing so that a tap on it reaches the toolbar
    // button beneath.
    m_badge.SetPos(nWidth - 160, nHeight - MAIN_TOOLBAR_HEIGHT, 44, 35, 0);
    m_badge.SetNormalImage(&m_imgBadge);
    m_badge.SetPressedImage(&m_imgBadge);
    m_badge.SetFontSize(18);
    m_badge.SetSkipHitTest(TRUE);
    AddControl(&m_badge);
    // Hidden until UpdateBadge finds something unread.
    m_badge.SetVisible(FALSE);

    m_statusIcon.SetPos(156, nHeight - 32, 22, 22, 0);
    UpdatePresenceIcon();
    AddControl(&m_statusIcon);
    m_statusIcon.SetSkipHitTest(TRUE);
    // Matches the contacts page, the one page that CreatePages shows.
    m_toolbar.SetSelectedIcon(TOOLBAR_PART_ICON1);

    // The session gets the window handle before the worker thread is asked for data, so answers
    // have a window to go to.
    m_pSession->SetMainWnd(m_hWnd);
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, m_pSession->m_nUin, 0);
    CreatePages();
    // The keep-alive period depends on whether the session goes through the gateway or connects
    // directly.
    SetTimer(m_hWnd, TIMER_KEEP_ALIVE,
             m_pSession->m_bUseGateway ? TIMER_KEEP_ALIVE_GATEWAY_MS : TIMER_KEEP_ALIVE_DIRECT_MS, nullptr);
    SetTimer(m_hWnd, TIMER_NET_CHECK, TIMER_NET_CHECK_MS, nullptr);
    m_pSession->SetStatus(m_pSession->m_nLoginStatus);
    SetWindowText(TITLE_CONTACTS);
    return TRUE;
}

// Creates a page as a child filling the area above the toolbar. On failure the half-made object is
// deleted and null returned; the Show methods try again when the user next picks that page.
template <class Page> Page* CMainWnd::CreatePage(BOOL bShow)
{
    auto* pPage = new Page(m_pSession);
    if (!pPage->CreateChild(0, 0, GetClientWidth(), GetClientHeight() - MAIN_TOOLBAR_HEIGHT, m_hWnd, 0, 0)) {
        delete pPage;
        return nullptr;
    }
    if (bShow)
        pPage->Show(TRUE, TRUE);
    return pPage;
}

void CMainWnd::CreatePages()
{
    m_pBuddyPage = CreatePage<CBuddyPageWnd>(TRUE);
    m_pSessionPage = CreatePage<CSessionPageWnd>(FALSE);
    m_pGroupPage = CreatePage<CGroupPageWnd>(FALSE);
}

void CMainWnd::ShowContacts()
{
    if (m_pBuddyPage == nullptr)
        m_pBuddyPage = CreatePage<CBuddyPageWnd>(FALSE);
    if (m_pBuddyPage != nullptr)
        m_pBuddyPage->Show(TRUE, TRUE);
    SetWindowText(TITLE_CONTACTS);
}

void CMainWnd::ShowGroups()
{
    // Group records may have changed while the page was hidden, so an existing page copies them
    // again before it is shown.
    if (m_pGroupPage != nullptr)
        m_pGroupPage->RefreshNames();
    else
        m_pGroupPage = CreatePage<CGroupPageWnd>(FALSE);
    if (m_pGroupPage != nullptr)
        m_pGroupPage->Show(TRUE, TRUE);
    SetWindowText(TITLE_GROUPS);
}

void CMainWnd::ShowSessions()
{
    if (m_pSessionPage != nullptr) {
        // Names and read marks may have changed while the page was hidden, so both are brought up
        // to date before it is shown.
        m_pSessionPage->RefreshNames();
        m_pSessionPage->CountUnread();
    } else {
        m_pSessionPage = CreatePage<CSessionPageWnd>(FALSE);
    }
    if (m_pSessionPage != nullptr)
        m_pSessionPage->Show(TRUE, TRUE);
    SetWindowText(TITLE_SESSIONS);
}

void CMainWnd::AskExit()
{
    // Only the answer 1 goes on; any other result leaves the program running.
    if (ShowMessageBox(m_hWnd, u"确定退出程序吗?", 2, FALSE) != 1)
        return;
    // The logout is handed to the session before the quit message that ends the message loop.
    m_pSession->SendLogout();
    PostQuitMessage(0);
}

// The entry stays in its page's list, so the pointer is for immediate use. A missing page or an
// unknown page kind gives null.
const ContactEntry* CMainWnd::FindChatEntry(int nRow, int nPageKind)
{
    CContactList* pList = nullptr;
    switch (nPageKind) {
    case CHAT_FROM_CONTACTS:
        // A row number from the contacts page means nothing by itself, since each category has its
        // own list. The page remembers which list was tapped.
        pList =
            m_pBuddyPage != nullptr ? m_pBuddyPage->GetCategoryList(m_pBuddyPage->GetClickedList()) : nullptr;
        break;
    case CHAT_FROM_GROUPS:
        pList = m_pGroupPage != nullptr ? m_pGroupPage->GetList() : nullptr;
        break;
    case CHAT_FROM_SESSIONS:
        pList = m_pSessionPage != nullptr ? m_pSessionPage->GetList() : nullptr;
        break;
    case CHAT_FROM_STRANGERS:
        pList = m_pBuddyPage != nullptr ? m_pBuddyPage->GetStrangerList() : nullptr;
        break;
    default:
        break;
    }
    return pList != nullptr ? pList->GetEntry(nRow) : nullptr;
}

void CMainWnd::OpenChat(int nRow, int nPageKind)
{
    const ContactEntry* pEntry = FindChatEntry(nRow, nPageKind);
    if (pEntry == nullptr)
        return;
    // One chat at a time: the old one goes first, and the pointer is cleared because creating the
    // new one may fail.
    delete m_pChatWnd;
    m_pChatWnd = nullptr;
    auto* pChat = new CChatWnd(*pEntry, m_pSession, m_pSessionPage);
    if (!pChat->CreateChild(0, 0, GetClientWidth(), GetClientHeight(), m_hWnd, 0, 0)) {
        delete pChat;
        // An earlier chat may have left its own button texts on the toolbar, so they are put back
        // when the new chat could not be created.
        LeaveChatMode();
        return;
    }
    pChat->Show(TRUE, TRUE);
    // Stored only after creation succeeded, so a non-null m_pChatWnd means a chat window that was
    // really created.
    m_pChatWnd = pChat;
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"清除");
    RepaintToolbar();
}

// Restores the toolbar alone; the callers see to the chat pointer.
void CMainWnd::LeaveChatMode()
{
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"退出");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"选项");
    m_statusIcon.SetVisible(TRUE);
    RepaintToolbar();
}

void CMainWnd::CloseChat()
{
    // Also reached with no chat open, through OnCloseChat; deleting null does nothing.
    delete m_pChatWnd;
    m_pChatWnd = nullptr;
    LeaveChatMode();
}

void CMainWnd::DeferredCloseChat()
{
    if (m_pChatWnd == nullptr)
        return;
    // The chat window sent the notice from its own handler: it is hidden now and deleted after it.
    m_pChatWnd->Show(FALSE, FALSE);
    // One slot holds the closed chat, and an earlier one may still wait there. If chat A waits and
    // chat B closes, A is deleted here and B takes the slot; the first posted message then deletes
    // B and the second finds null.
    delete m_pClosedChat;
    m_pClosedChat = m_pChatWnd;
    m_pChatWnd = nullptr;
    PostMessageW(m_hWnd, WM_CLIENT_DROP_CLOSED_CHAT, 0, 0);
    LeaveChatMode();
}

BOOL CMainWnd::OnChatToolbar(LPARAM nPart)
{
    if (nPart == TOOLBAR_PART_LEFT) {
        CloseChat();
        if (m_pSessionPage != nullptr)
            m_pSessionPage->CountUnread();
        return TRUE;
    }
    if (nPart == TOOLBAR_PART_RIGHT) {
        // Messages handled while the question is on screen may have closed the chat, so the
        // pointer is tested after the answer.
        if (ShowMessageBox(m_hWnd, u"确定清除显示数据吗?\n(聊天记录不会被删除)", 2, FALSE) == 1 &&
            m_pChatWnd != nullptr)
            m_pChatWnd->ClearDisplay();
        return TRUE;
    }
    CloseChat();
    return FALSE;
}

void CMainWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != MAIN_TOOLBAR_ID)
        return;
    // An open chat gets the tap first. When it returns FALSE the chat is already closed, and the
    // page icon is handled below as usual.
    if (m_pChatWnd != nullptr && OnChatToolbar(lParam))
        return;
    // The toolbar's part comes in lParam.
    switch (lParam) {
    case TOOLBAR_PART_LEFT:
        AskExit();
        break;
    case TOOLBAR_PART_RIGHT:
        RunOptions();
        break;
    case TOOLBAR_PART_ICON1:
        ShowContacts();
        break;
    case TOOLBAR_PART_ICON1 + 1:
        ShowGroups();
        break;
    case TOOLBAR_PART_ICON3:
        ShowSessions();
        break;
    default:
        break;
    }
}

// The badge and the presence icon lie over the toolbar, so all three are invalidated together and
// painted at once.
void CMainWnd::RepaintToolbar()
{
    m_toolbar.Invalidate(nullptr);
    m_badge.Invalidate(nullptr);
    m_statusIcon.Invalidate(nullptr);
    UpdateWindow();
}

// Recounts from the message lists rather than adding one, so it also corrects the number after
// messages were read. Before m_bTeamsLoaded is set it does nothing, not even play the sound.
void CMainWnd::UpdateBadge(BOOL bSound)
{
    if (!m_pSession->m_bTeamsLoaded)
        return;
    int nUnread = 0;
    {
        CSessionListLock lock(*m_pSession);
        for (const BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages)
            nUnread += rec.m_bRead ? 0 : 1;
        for (const GroupMessageRecord& rec : m_pSession->m_vecGroupMessages)
            nUnread += rec.m_bRead ? 0 : 1;
    }
    // The number is capped at two digits: 150 unread messages show as 99. At 0 the badge is
    // hidden.
    nUnread = std::min(nUnread, MAIN_BADGE_MAX);
    WCHAR sz[16];
    wsprintfW(sz, u"%d", nUnread);
    m_badge.SetText(sz);
    m_badge.SetVisible(nUnread > 0 ? TRUE : FALSE);
    RepaintToolbar();
    if (bSound && SoundPromptOn(*m_pSession))
        PlayProgramSound(SOUND_MESSAGE);
}

void CMainWnd::UpdatePresenceIcon()
{
    BYTE nStatus = m_pSession->m_nLoginStatus;
    // Status 0 clears the image, LOGIN_STATUS_AWAY picks the away picture and any other value the
    // invisible one. Repainting is left to the caller.
    CImage* pImage = nStatus == 0 ? nullptr : nStatus == LOGIN_STATUS_AWAY ? &m_imgAway : &m_imgInvisible;
    m_statusIcon.SetNormalImage(pImage);
    m_statusIcon.SetPressedImage(pImage);
}

void CMainWnd::Tell(const WCHAR* pszText)
{
    ShowMessageBox(m_hWnd, pszText, 1, FALSE);
}

// The pages and windows are updated first and the message box comes last, so the user sees the new
// state behind it.
void CMainWnd::OnFriendAdded(DWORD nUin, BOOL bTell)
{
    if (m_pBuddyPage != nullptr)
        m_pBuddyPage->AddNewFriend(nUin);
    // Posted rather than sent, so the information window handles it later, outside this call.
    if (HWND hInfo = m_pSession->m_hFriendInfoWnd)
        PostMessageW(hInfo, WM_SESSION_FRIEND_ADDED, nUin, 0);
    if (m_pSessionPage != nullptr)
        m_pSessionPage->UpdateSession(nUin);
    if (m_pChatWnd != nullptr)
        m_pChatWnd->OnPeerAdded(nUin);
    if (!bTell)
        return;
    WCHAR sz[64];
    wsprintfW(sz, u"已添加%d为好友!", static_cast<int>(nUin));
    Tell(sz);
}

void CMainWnd::RunPopup(CJxManagerWnd* pWnd)
{
    // pWnd is deleted even when the popup could not be created, so callers pass a fresh object and
    // keep no pointer to it.
    RECT rcWork;
    GetWorkArea(&rcWork);
    if (pWnd->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top,
                          m_hWnd, 0, 0))
        pWnd->DoModal(TRUE);
    delete pWnd;
}

void CMainWnd::RunOptions()
{
    RECT rcWork;
    GetWorkArea(&rcWork);
    auto* pWnd = new COptionsWnd(m_pSession);
    // If the window cannot be created, this result stands and nobody is logged out.
    int nResult = OPTIONS_RESULT_BACK;
    if (pWnd->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top,
                          m_hWnd, 0, 0)) {
        pWnd->SetAnimationMargins(MAIN_TOOLBAR_HEIGHT, 0, 0, 0);
        pWnd->SetShowAnimation(1);
        pWnd->SetHideAnimation(2);
        nResult = pWnd->DoModal(TRUE);
    }
    delete pWnd;
    m_pSession->m_hOptionsWnd = nullptr;
    // The login window deletes this window then.
    if (nResult == OPTIONS_RESULT_LOGGED_OUT)
        PostMessageW(GetParent(), WM_CLIENT_LOGGED_OUT, 0, 0);
    // The logout notice was posted, not sent, so this window still exists here. The icon is set
    // again in case the login status was changed in the options.
    UpdatePresenceIcon();
    RepaintToolbar();
}

void CMainWnd::OnFriendRequest(DWORD nUin, DWORD nTextKey)
{
    if (SoundPromptOn(*m_pSession))
        PlayProgramSound(SOUND_MESSAGE);
    // The message carries a key; the text itself waits in the session until it is taken here.
    // Texts never taken are dropped by the destructor.
    CWideString strText = m_pSession->TakeFriendRequestText(nTextKey);
    auto* pDialog = new CFriendRequestDialog(m_pSession, nUin);
    pDialog->SetExtraText(strText.GetBuffer());
    RunPopup(pDialog);
}

void CMainWnd::OnFriendDeleted(DWORD nUin, LPARAM nResult)
{
    // The other side ending the friendship is no answer to a deletion of ours: nothing failed.
    if (m_pBuddyPage == nullptr || nResult == FRIEND_DELETED_BY_PEER)
        return;
    if (nResult != FRIEND_DELETE_DONE) {
        Tell(u"删除好友失败!");
        return;
    }
    // The row goes before the message box opens, so the list already agrees with the text.
    m_pBuddyPage->RemoveContact(nUin);
    WCHAR sz[64];
    wsprintfW(sz, u"好友%d已经从列表中删除!", static_cast<int>(nUin));
    Tell(sz);
}

// Most messages are passed to a page or to a handler that tests for null, since a page may not
// exist. Messages handled here return 0; the rest go to the base class.
LRESULT CMainWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    WCHAR sz[64];
    switch (msg) {
    case WM_SESSION_NEW_MESSAGE:
        // A non-zero wParam asks for the sound as well as the recount.
        UpdateBadge(wParam != 0);
        return 0;
    case WM_SESSION_ADD_REFUSED:
        wsprintfW(sz, u"%d拒绝添加好友", static_cast<int>(wParam));
        Tell(sz);
        return 0;
    case WM_SESSION_FRIEND_ADDED:
        OnFriendAdded(static_cast<DWORD>(wParam), lParam != 0);
        return 0;
    case WM_SESSION_FRIEND_REQUEST:
        OnFriendRequest(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    case WM_SESSION_NEED_AUTH:
        RunPopup(new CAddFriendDialog(m_pSession));
        return 0;
    case WM_SESSION_REMARK_RESULT:
        Tell(wParam == 1 ? u"修改备注成功!" : u"修改备注失败!");
        return 0;
    case WM_SESSION_GROUPS_CHANGED:
        // With lParam 1 the whole page is filled; otherwise wParam is the index of the one group
        // in m_vecGroups that changed.
        if (m_pGroupPage != nullptr && lParam == 1)
            m_pGroupPage->Fill();
        else if (m_pGroupPage != nullptr)
            m_pGroupPage->UpdateGroup(static_cast<int>(wParam));
        return 0;
    case WM_SESSION_STATUS_LIST:
        if (m_pBuddyPage != nullptr)
            m_pBuddyPage->RecountOnline();
        if (m_pSessionPage != nullptr)
            m_pSessionPage->RefreshPresence();
        return 0;
    case WM_SESSION_FRIEND_DELETED:
        OnFriendDeleted(static_cast<DWORD>(wParam), lParam);
        return 0;
    case WM_SESSION_MEMOS_LOADED:
        if (m_pBuddyPage != nullptr)
            m_pBuddyPage->CopyRemarks();
        return 0;
    case WM_CLIENT_REMARK_CHANGED:
        if (m_pBuddyPage != nullptr)
            m_pBuddyPage->CopyRemarks();
        if (m_pSessionPage != nullptr)
            m_pSessionPage->RefreshNames();
        return 0;
    case WM_CLIENT_LOGIN_CANCELLED:
        Destroy();
        return 0;
    case WM_CLIENT_OPEN_CHAT:
        // wParam is the row and lParam a ChatSource value naming the list it belongs to.
        OpenChat(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_CLIENT_CHAT_CLOSED:
        // Not CloseChat: the chat is still inside its own handler, and deleting it now would pull
        // the object from under that code.
        DeferredCloseChat();
        if (m_pSessionPage != nullptr)
            m_pSessionPage->CountUnread();
        return 0;
    case WM_CLIENT_DROP_CLOSED_CHAT:
        delete m_pClosedChat;
        m_pClosedChat = nullptr;
        return 0;
    case WM_CLIENT_CLOSE_CHAT:
        OnCloseChat(static_cast<DWORD>(wParam));
        return 0;
    case WM_CLIENT_ENABLE_CLEAR:
        // Posted by a chat window: one that is gone by now has no say over the toolbar.
        if (m_pChatWnd != nullptr) {
            m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, wParam != 0 ? TRUE : FALSE, u"清除");
            RepaintToolbar();
        }
        return 0;
    case WM_CLIENT_RECORDS_CLEARED:
        if (m_pChatWnd != nullptr)
            m_pChatWnd->ClearDisplay();
        return 0;
    default:
        break;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

// No toolbar tap led here, so besides switching to the contacts page the selected icon has to be
// moved by hand.
void CMainWnd::OnCloseChat(DWORD nUin)
{
    CloseChat();
    ShowContacts();
    if (m_pSessionPage != nullptr)
        m_pSessionPage->RemoveSession(nUin);
    m_toolbar.SetSelectedIcon(TOOLBAR_PART_ICON1);
    RepaintToolbar();
}

void CMainWnd::OnKeepAlive()
{
    if (!m_pSession->m_bLoggedIn)
        return;
    // The presence list doubles as the keep-alive.
    m_pSession->m_nListPos = 0;
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_STATUS_LIST, 0, 1);
}

void CMainWnd::OnNetCheck()
{
    if (m_pSession->m_bReconnecting || !m_pSession->m_bLoggedIn || QueryNetWorkStatus() != 1)
        return;
    // Set before posting, so the next timer tick does not ask for a second reconnect while this
    // one is under way.
    m_pSession->m_bReconnecting = 1;
    PostMessageW(m_pSession->m_hLoginWnd, WM_SESSION_RECONNECT, 0, 0);
}

void CMainWnd::OnTimer(UINT nId)
{
    if (nId == TIMER_KEEP_ALIVE)
        OnKeepAlive();
    else if (nId == TIMER_NET_CHECK)
        OnNetCheck();
    else
        CJxManagerWnd::OnTimer(nId);
}
