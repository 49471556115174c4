// The receive thread's events about messages, friends and groups: presence changes, notices, buddy and
// group messages, user information, profiles, search results, add-friend answers, confirmed deletions
// and member batches.
#include "ClientSession.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ChatRecord.h"
#include "EventPayloads.h"
#include "Events.h"
#include "NumberText.h"
#include "ParsedEvent.h"
#include "SessionMessages.h"
#include "Text16.h"
#include "TextConvert.h"

namespace {

template <size_t N> void CopyText(WCHAR (&szOut)[N], const WCHAR* pszText)
{
    std::fill(szOut, szOut + N, WCHAR(0));
    if (pszText)
        CopyText16(szOut, pszText, N - 1);
}

// A zero-terminated heap copy of cbText bytes of text (new[]), or null.
WCHAR* CopyHeapText(const WCHAR* pText, size_t cbText)
{
    // A null text gives an empty copy, and an odd last byte is dropped: 7 bytes are 3 characters.
    // The terminator is added here because the text comes with a length and need not end in zero.
    size_t cch = pText ? cbText / sizeof(WCHAR) : 0;
    WCHAR* pCopy = new (std::nothrow) WCHAR[cch + 1];
    if (!pCopy)
        return nullptr;
    if (cch)
        std::memcpy(pCopy, pText, cch * sizeof(WCHAR));
    pCopy[cch] = 0;
    return pCopy;
}

CWideString AccountText(DWORD nUin)
{
    return IntToString(static_cast<int>(nUin));
}

CWideString NoticeText(const CWideString& strHead, const WCHAR* pszTail)
{
    CWideString strText = strHead;
    strText += pszTail;
    return strText;
}

bool HasText(const MessagePayload* pMessage)
{
    return pMessage && pMessage->m_pText && pMessage->m_cbText >= sizeof(WCHAR) && pMessage->m_pText[0] != 0;
}

} // namespace

// Copies the text and appends a record that holds the copy to m_vecBuddyMessages. False means
// memory ran out and nothing was queued; callers then leave out AnnounceNewMessage.
bool CClientSession::QueueBuddyMessage(DWORD nPeer, const WCHAR* pText, size_t cbText, DWORD nEvent, DWORD nKind)
{
    WCHAR* pCopy = CopyHeapText(pText, cbText);
    if (!pCopy)
        return false;
    SYSTEMTIME st;
    GetLocalTime(&st);
    BuddyMessageRecord rec{};
    rec.m_nPeerUin = nPeer;
    // Counted to the first zero and in bytes without the terminator: two characters give 4, even
    // if cbText was larger.
    rec.m_nTextLen = static_cast<WORD>(TextLength16(pCopy) * sizeof(WCHAR));
    rec.m_pText = pCopy;
    rec.m_nEvent = nEvent;
    rec.m_nKind = nKind;
    rec.m_bRead = 0;
    rec.m_strTime = FormatClockTime(st);
    CSessionListLock lock(*this);
    m_vecBuddyMessages.push_back(rec);
    return true;
}

// Tells three windows that a message waits; only the main window gets 1 in wParam. The messages
// carry no text, so the record has to be in its list before this is called.
void CClientSession::AnnounceNewMessage()
{
    PostTo(m_hMainWnd, WM_SESSION_NEW_MESSAGE, 1);
    PostTo(m_hSessionPageWnd, WM_SESSION_NEW_MESSAGE, 0);
    PostTo(m_hChatWnd, WM_SESSION_NEW_MESSAGE, 0);
}

bool CClientSession::IsAwaitingAdd(DWORD nAccount)
{
    CSessionListLock lock(*this);
    return std::find(m_vecAwaitedAdds.begin(), m_vecAwaitedAdds.end(), nAccount) != m_vecAwaitedAdds.end();
}

// Ends the wait for an answer about one account: every entry for it goes, then the add timers on
// two windows, then the wait dialog. The lock is released before the windows are touched.
void CClientSession::EndAddWait(DWORD nAccount)
{
    {
        CSessionListLock lock(*this);
        m_vecAwaitedAdds.erase(std::remove(m_vecAwaitedAdds.begin(), m_vecAwaitedAdds.end(), nAccount),
                               m_vecAwaitedAdds.end());
    }
    KillTimerOn(m_hFriendInfoWnd, TIMER_ADD_FRIEND);
    KillTimerOn(m_hFindFriendWnd, TIMER_ADD_FRIEND);
    CloseWaitDialog();
}

void CClientSession::OnFriendStatus(const ParsedEvent& ev)
{
    const auto* pChange = static_cast<const StatusChangePayload*>(ev.m_pPayload);
    if (!pChange)
        return;
    {
        // An account that is not in the friend list ends the handling here, without a message. The
        // lock is given up before SendTo, so a window that takes the list lock for its answer does
        // not wait for this thread.
        CSessionListLock lock(*this);
        int nFriend = FindFriendIndex(pChange->m_nUin);
        if (nFriend < 0)
            return;
        m_vecFriends[static_cast<size_t>(nFriend)].m_nStatus = pChange->m_nStatus;
    }
    SendTo(m_hBuddyPageWnd, WM_SESSION_FRIEND_STATUS, pChange->m_nUin, pChange->m_nStatus);
}

// Turns a notice into a text of its own and queues it like a message, under the sender's account.
// The switch builds the text and notes what else has to happen; those posts follow after the
// queueing. Kinds that leave the switch by return queue nothing.
void CClientSession::OnNotice(const ParsedEvent& ev)
{
    const auto* pMessage = static_cast<const MessagePayload*>(ev.m_pPayload);
    if (!pMessage)
        return;
    const DWORD nSender = pMessage->m_nSender;
    const WCHAR* pszText = HasText(pMessage) ? pMessage->m_pText : nullptr;
    CWideString strNotice;
    bool bAdded = false, bRequest = false;
    switch (ev.m_nKind) {
    case EVENT_ADDED_BY: strNotice = NoticeText(AccountText(nSender), u"已添加您为好友!"); break;
    case EVENT_FRIEND_REQUEST:
        bRequest = true;
        strNotice = NoticeText(AccountText(nSender), u"请求添加您为好友!");
        if (pszText)
            strNotice = NoticeText(strNotice, NoticeText(u"\r\n附加信息:", pszText).GetBuffer()).GetBuffer();
        break;
    case EVENT_REQUEST_ACCEPTED:
        // The wait ends even when the sender is a friend already; only the notice is left out
        // then.
        if (IsAwaitingAdd(nSender))
            EndAddWait(nSender);
        if (IsFriend(nSender))
            return;
        bAdded = true;
        strNotice = NoticeText(AccountText(nSender), u"接受了您的添加请求!");
        break;
    case EVENT_REQUEST_REJECTED:
        if (IsAwaitingAdd(nSender))
            EndAddWait(nSender);
        strNotice = NoticeText(AccountText(nSender), u"拒绝您添加为好友!");
        if (pszText)
            strNotice = NoticeText(strNotice, NoticeText(u"\r\n拒绝理由:", pszText).GetBuffer()).GetBuffer();
        break;
    case EVENT_SYSTEM_5: PostTo(m_hMainWnd, WM_SESSION_FRIEND_DELETED, nSender, FRIEND_DELETED_BY_PEER); return;
    case EVENT_SYSTEM_TEXT:
        if (!pszText)
            return;
        strNotice = pszText;
        break;
    default: return;
    }
    // The notice is queued before anything announces it.
    bool bQueued = QueueBuddyMessage(nSender, strNotice.GetBuffer(), strNotice.GetLength() * sizeof(WCHAR),
                                     ev.m_nKind, BUDDY_KIND_NOTICE);
    // Sent even when the notice could not be queued, since the new friendship does not depend on
    // it.
    if (bAdded)
        PostTo(m_hMainWnd, WM_SESSION_FRIEND_ADDED, nSender, 0);
    if (bRequest) {
        // The message can carry only a number, so the text waits in m_vecRequestTexts under a key;
        // without a text the key is 0. If the post fails nobody will ask for the key, so the text
        // is taken out again at once.
        HWND hMain = m_hMainWnd;
        DWORD nKey = hMain && pszText ? KeepFriendRequestText(pMessage->m_pText, pMessage->m_cbText) : 0;
        if (hMain && !PostMessage(hMain, WM_SESSION_FRIEND_REQUEST, nSender, static_cast<LPARAM>(nKey)))
            TakeFriendRequestText(nKey);
    }
    if (bQueued)
        AnnounceNewMessage();
}

DWORD CClientSession::KeepFriendRequestText(const WCHAR* pText, size_t cbText)
{
    // The copy gives the text its terminator. If memory runs out, an empty text is stored, and the
    // key is still valid.
    WCHAR* pCopy = CopyHeapText(pText, cbText);
    CWideString strText(pCopy != nullptr ? pCopy : u"");
    delete[] pCopy;
    CSessionListLock lock(*this);
    // Keys run past 0, which means "no text".
    if (++m_nLastRequestKey == 0)
        ++m_nLastRequestKey;
    m_vecRequestTexts.push_back({m_nLastRequestKey, strText});
    return m_nLastRequestKey;
}

// Hands a text out once: the entry is erased, so a second call with the same key gets an empty
// string, as do 0 and unknown keys.
CWideString CClientSession::TakeFriendRequestText(DWORD nKey)
{
    CSessionListLock lock(*this);
    auto it = std::find_if(m_vecRequestTexts.begin(), m_vecRequestTexts.end(),
                           [nKey](const RequestText& r) { return r.nKey == nKey; });
    if (nKey == 0 || it == m_vecRequestTexts.end())
        return CWideString();
    CWideString strText = it->strText;
    m_vecRequestTexts.erase(it);
    return strText;
}

void CClientSession::DropFriendRequestTexts()
{
    CSessionListLock lock(*this);
    // The key counter runs on, so a request message still in the queue does not fetch the text of
    // the next request.
    m_vecRequestTexts.clear();
}

void CClientSession::NoteStranger(DWORD nSender)
{
    // The contacts page writes this file on the window thread: one writer at a time, under the list lock.
    CSessionListLock lock(*this);
    CWideString strPath = UserFilePath(u"Stranger");
    CContactListFile fileStrangers;
    fileStrangers.Load(strPath.GetBuffer()); // unreadable: treated as empty
    ContactFileEntry entry;
    entry.m_nTeam = STRANGER_TEAM;
    entry.m_nUin = nSender;
    if (fileStrangers.Find(entry) >= 0)
        return;
    fileStrangers.AddUnique(entry);
    // Both go out before the save, but the lock is held to the end, so whoever reads the file
    // under the list lock finds the new entry.
    PostToWorker(TM_GET_USER_INFO, nSender);
    PostTo(m_hBuddyPageWnd, WM_SESSION_NEW_STRANGER, nSender);
    fileStrangers.Save(strPath.GetBuffer());
}

void CClientSession::OnBuddyMessage(const ParsedEvent& ev)
{
    const auto* pMessage = static_cast<const MessagePayload*>(ev.m_pPayload);
    if (!pMessage)
        return;
    const DWORD nSender = pMessage->m_nSender;
    std::u16string strText;
    if (pMessage->m_pText)
        strText.assign(pMessage->m_pText, pMessage->m_cbText / sizeof(WCHAR));
    SYSTEMTIME st;
    GetLocalTime(&st);
    CWideString strEntry = BuildChatRecordEntry(CHAT_RECORD_FROM_PEER, strText.c_str(), st);
    // The entry takes its place in the record before the message shows anywhere, and the file is
    // written once the windows know.
    QueueChatRecordEntry(m_nUin, nSender, strEntry.GetBuffer());
    bool bQueued =
        QueueBuddyMessage(nSender, pMessage->m_pText, pMessage->m_cbText, ev.m_nKind, BUDDY_KIND_RECEIVED);
    // Before the friend list is complete the message is only queued; the pages pick it up later.
    if (m_bFriendListLoaded && bQueued)
        AnnounceNewMessage();
    // Comes before the return below, so messages that arrive ahead of the friend list are written
    // to the file too.
    FlushChatRecord(m_nUin, nSender);
    if (!m_bFriendListLoaded)
        return;
    // Asked only once the friend list is loaded; before that a friend could pass for a stranger.
    if (!IsFriend(nSender))
        NoteStranger(nSender);
}

void CClientSession::OnUserInfo(const ParsedEvent& ev)
{
    const auto* pPayload = static_cast<const UserInfoPayload*>(ev.m_pPayload);
    if (!pPayload)
        return;
    const UserInfoRecord& info = pPayload->m_info;
    if (info.m_nUin == m_nUin)
        KillTimerOn(m_hLoginWnd, TIMER_OWN_INFO);
    {
        CSessionListLock lock(*this);
        if (std::none_of(m_vecUserInfos.begin(), m_vecUserInfos.end(),
                         [&](const UserInfoRecord& r) { return r.m_nUin == info.m_nUin; }))
            m_vecUserInfos.push_back(info);
        if (info.m_nUin == m_nUin)
            m_strNickname = info.m_szNick;
        // OnGroupMessage sends one request for each message it could not name, so each answer
        // names one: the first of this sender without a name.
        for (GroupMessageRecord& rec : m_vecGroupMessages) {
            if (rec.m_nSenderUin == info.m_nUin && rec.m_strSenderName.IsEmpty()) {
                rec.m_strSenderName = info.m_szNick;
                break;
            }
        }
    }
    PostTo(m_hFindFriendWnd, WM_SESSION_USER_INFO, 0, 0);
    SendTo(m_hChatWnd, WM_SESSION_USER_INFO, 0, 0);
    SendTo(m_hOptionsWnd, WM_SESSION_USER_INFO, 0, 0);
    SendTo(m_hFriendProfileWnd, WM_SESSION_USER_INFO, info.m_nUin, 0);
    SendTo(m_hSessionPageWnd, WM_SESSION_USER_INFO, info.m_nUin, 0);
    {
        CSessionListLock lock(*this); // the Stranger file's writers take turns under the list lock
        CWideString strPath = UserFilePath(u"Stranger");
        CContactListFile fileStrangers;
        ContactFileEntry wanted;
        wanted.m_nUin = info.m_nUin;
        // Only an account already in the Stranger file gets its face and name updated there;
        // nothing is added, and a file that does not load is left as it is.
        if (fileStrangers.Load(strPath.GetBuffer()) == 1 && fileStrangers.Find(wanted) >= 0) {
            fileStrangers.SetFaceName(info.m_nUin, info.m_nFace, info.m_szNick);
            fileStrangers.Save(strPath.GetBuffer());
        }
    }
    // Posted whether or not the account was in the file, and after the save, so that the page can
    // read the new name there.
    PostTo(m_hBuddyPageWnd, WM_SESSION_STRANGER_INFO, info.m_nUin);
}

void CClientSession::OnUserProfile(const ParsedEvent& ev)
{
    const auto* pProfile = static_cast<const ProfileRecord*>(ev.m_pPayload);
    if (!pProfile)
        return;
    {
        CSessionListLock lock(*this);
        m_vecProfiles.push_back(*pProfile);
    }
    SendTo(m_hFriendProfileWnd, WM_SESSION_PROFILE, pProfile->m_nUin, 0);
}

void CClientSession::OnSearchResult(const ParsedEvent& ev)
{
    const auto* pPage = static_cast<const SearchResultPage*>(ev.m_pPayload);
    // A missing page, a missing array and failed memory all end as zero results, which still
    // replace the old ones and reach the window as 0.
    WORD nCount = pPage && pPage->m_pEntries ? pPage->m_nCount : 0;
    SearchResultEntry* pCopy = nullptr;
    if (nCount > 0) {
        pCopy = new (std::nothrow) SearchResultEntry[nCount];
        if (pCopy)
            std::copy(pPage->m_pEntries, pPage->m_pEntries + nCount, pCopy);
        else
            nCount = 0;
    }
    {
        // The window thread reads the results under the same lock.
        CSessionListLock lock(*this);
        // The old array goes and the new one arrives within one lock, so a reader that holds the
        // lock never sees a freed pointer or a count that does not match.
        FreeSearchResults();
        m_pSearchResults = pCopy;
        m_nSearchResultCount = nCount;
    }
    PostTo(m_hFindFriendWnd, WM_SESSION_SEARCH_RESULT, nCount > 0 ? 1 : 0);
}

void CClientSession::OnAddFriendReply(const ParsedEvent& ev)
{
    // The account the reply answers is the one its sequence named, whatever add was sent last.
    const DWORD nAccount = ev.m_nUin;
    // Every reply ends the wait, even one of a kind the switch does not handle.
    EndAddWait(nAccount);
    switch (ev.m_nKind) {
    case EVENT_ADD_FRIEND_NEED_AUTH:
        m_nPendingAddUin = nAccount;
        PostTo(m_hMainWnd, WM_SESSION_NEED_AUTH, nAccount, 0);
        break;
    case EVENT_ADD_FRIEND_REFUSED: PostTo(m_hMainWnd, WM_SESSION_ADD_REFUSED, nAccount); break;
    case EVENT_ADD_FRIEND_OK: {
        if (IsFriend(nAccount))
            break;
        CWideString strNotice = NoticeText(NoticeText(u"已添加", AccountText(nAccount).GetBuffer()).GetBuffer(),
                                           u"为好友!");
        bool bQueued = QueueBuddyMessage(nAccount, strNotice.GetBuffer(), strNotice.GetLength() * sizeof(WCHAR),
                                         ev.m_nKind, BUDDY_KIND_NOTICE);
        PostTo(m_hMainWnd, WM_SESSION_FRIEND_ADDED, nAccount, 0);
        if (bQueued)
            AnnounceNewMessage();
        break;
    }
    default: break;
    }
}

void CClientSession::OnFriendDeleted(const ParsedEvent& ev)
{
    const DWORD nAccount = ev.m_nUin;
    {
        // The contacts page adds new friends to the FriendInfo file on the window thread: each loads,
        // changes and saves it under the list lock, so neither loses the other's change.
        CSessionListLock lock(*this);
        CWideString strPath = UserFilePath(u"FriendInfo");
        CContactListFile fileInfo;
        // A file that does not load is not saved either, so it is not overwritten with an empty
        // list.
        if (fileInfo.Load(strPath.GetBuffer()) == 1) {
            ContactFileEntry wanted;
            wanted.m_nUin = nAccount;
            int nIndex = fileInfo.Find(wanted);
            if (nIndex >= 0)
                fileInfo.EraseAt(nIndex);
            fileInfo.Save(strPath.GetBuffer());
        }
        int nFriend = FindFriendIndex(nAccount);
        if (nFriend >= 0) {
            m_vecFriends.erase(m_vecFriends.begin() + nFriend);
            // Erasing moves every later friend down one place, so remembered positions are wrong
            // from here on and have to be dropped.
            ForgetFriendIndex();
        }
    }
    // The record goes with the friendship, here where the peer's messages are appended to it.
    DeleteChatRecord(m_nUin, nAccount);
    PostTo(m_hMainWnd, WM_SESSION_FRIEND_DELETED, nAccount, FRIEND_DELETE_DONE);
}

// Queues a group message with the sender's name when it is known. If not, the record goes into the
// list first and the worker is asked afterwards, so that OnUserInfo finds it when the answer
// comes. The message is announced at once in both cases. Without memory for the text it is
// dropped.
void CClientSession::OnGroupMessage(const ParsedEvent& ev)
{
    const auto* pMessage = static_cast<const GroupMessagePayload*>(ev.m_pPayload);
    if (!pMessage)
        return;
    WCHAR* pCopy = CopyHeapText(pMessage->m_pText, pMessage->m_cbText);
    if (!pCopy)
        return;
    GroupMessageRecord rec{};
    rec.m_nGroupNumber = pMessage->m_nGroupNumber;
    rec.m_nSenderUin = pMessage->m_nSender;
    rec.m_nWordC = pMessage->m_nWordC;
    rec.m_nTime = pMessage->m_nTime;
    rec.m_nWordE = pMessage->m_nWordE;
    rec.m_nByteF = pMessage->m_nByteF;
    rec.m_nTextLen = static_cast<WORD>(TextLength16(pCopy) * sizeof(WCHAR));
    rec.m_pText = pCopy;
    bool bNamed = false;
    {
        CSessionListLock lock(*this);
        for (const UserInfoRecord& info : m_vecUserInfos) {
            if (info.m_nUin == rec.m_nSenderUin) {
                rec.m_strSenderName = info.m_szNick;
                break;
            }
        }
        bNamed = !rec.m_strSenderName.IsEmpty();
        m_vecGroupMessages.push_back(rec);
    }
    if (!bNamed)
        PostToWorker(TM_GET_USER_INFO, pMessage->m_nSender);
    AnnounceNewMessage();
}

// Has two uses. With the member window open, the whole batch is copied for it; otherwise the first
// member is used to name a queued group message from that account, and the windows are told of it.
void CClientSession::OnGroupMembers(const ParsedEvent& ev)
{
    const auto* pPage = static_cast<const MemberPageRecord*>(ev.m_pPayload);
    if (!pPage)
        return;
    // The count comes with the event, so it is limited to what a page can hold.
    WORD nCount = std::min<WORD>(pPage->m_nCount, MEMBER_PAGE_CAPACITY);
    HWND hMembers = m_hGroupMemberWnd;
    if (hMembers) {
        MemberPageRecord copy{};
        copy.m_nGroupId = pPage->m_nGroupId;
        for (WORD i = 0; i < nCount; ++i) {
            if (!pPage->m_apMembers[i])
                continue;
            // Each member is copied on its own, and the copies are packed: if one entry of 4 is
            // null, the page gets 3 with no gap between them.
            MemberInfoEntry* pEntry = new (std::nothrow) MemberInfoEntry(*pPage->m_apMembers[i]);
            if (pEntry)
                copy.m_apMembers[copy.m_nCount++] = pEntry;
        }
        size_t nIndex = 0;
        {
            CSessionListLock lock(*this);
            m_vecMemberPages.push_back(copy);
            // The window gets the page's index: the third page is 2. It is taken under the lock
            // that covers the append, so an append by another thread cannot shift it.
            nIndex = m_vecMemberPages.size() - 1;
        }
        PostTo(hMembers, WM_SESSION_GROUP_MEMBERS, nIndex);
        return;
    }
    if (nCount == 0 || !pPage->m_apMembers[0])
        return;
    const MemberInfoEntry& first = *pPage->m_apMembers[0];
    {
        CSessionListLock lock(*this);
        for (GroupMessageRecord& rec : m_vecGroupMessages) {
            if (rec.m_nSenderUin == first.m_nUin) {
                rec.m_strSenderName = first.m_szNick;
                break;
            }
        }
    }
    AnnounceNewMessage();
}
