// The receive thread: reads the socket, cuts the stream into frames, and handles the events of the
// login and of list loading (messages, friends and groups are in SessionMessagesIn.cpp).
#include "ClientSession.h"

#include <algorithm>
#include <cstring>

#include "AccountPassword.h"
#include "EventPayloads.h"
#include "Events.h"
#include "Frame.h"
#include "JxSettings.h"
#include "NumberText.h"
#include "ParsedEvent.h"
#include "SessionMessages.h"
#include "Text16.h"
#include "TextConvert.h"

namespace {

const WCHAR kAccountPath[] = u"\\Disk\\JxKivo\\Account";
const WCHAR kServerInfoPath[] = u"\\Disk\\JxKivo\\ServerInfo";
// How long one wait for data lasts before the loop looks at its stop flag again.
constexpr long RECEIVE_POLL_US = 10000;

// Zeroes the whole array before copying and passes a limit of N - 1, which leaves the last element
// for the terminator. A null source gives an empty string.
template <size_t N> void CopyText(WCHAR (&szOut)[N], const WCHAR* pszText)
{
    std::fill(szOut, szOut + N, WCHAR(0));
    if (pszText)
        CopyText16(szOut, pszText, N - 1);
}

// The errors that mean the connection is gone.
bool IsLostConnection(int nError)
{
    // ApplyErrorRule starts a reconnect only for these codes. Others, such as WSAENOTSOCK, can
    // still make RunReceive give up the socket, but no reconnect follows from them.
    return nError == WSAENETRESET || nError == WSAECONNABORTED || nError == WSAECONNRESET ||
           nError == WSAEINVAL;
}

CWideString DottedWide(DWORD nIpHostOrder)
{
    CWideString strText;
    // The shift has to be signed: it runs 24, 16, 8, 0 and the loop ends when it reaches -8.
    for (int nShift = 24; nShift >= 0; nShift -= 8) {
        strText += IntToString(static_cast<int>((nIpHostOrder >> nShift) & 0xFF)).GetBuffer();
        if (nShift)
            strText += u".";
    }
    return strText;
}

} // namespace

DWORD WINAPI CClientSession::ReceiveThreadProc(LPVOID pSession)
{
    static_cast<CClientSession*>(pSession)->RunReceive();
    return 0;
}

// Starts at most one reconnect per loss. Before the first login a lost connection is ignored here,
// and while m_bReconnecting is set further errors change nothing. OnReconnectLogin clears that
// flag after the new login.
void CClientSession::ApplyErrorRule(int nError)
{
    if (!IsLostConnection(nError) || m_bReconnecting || !m_bLoggedIn)
        return;
    // Both flags change before the message is posted, so the login window finds the session
    // offline and reconnecting when it handles it.
    m_bOnline = 0;
    m_bReconnecting = 1;
    PostTo(m_hLoginWnd, WM_SESSION_RECONNECT);
}

void CClientSession::LoseSocket(SOCKET hSocket, int nError)
{
    // A socket that the session itself closed (logout, reconnection, stop) is no lost connection.
    if (m_dwReceiveThreadId == GetCurrentThreadId() && m_hSocket == hSocket)
        ApplyErrorRule(nError);
}

// Runs until m_dwReceiveThreadId no longer holds this thread's id, so that member doubles as the
// stop flag. Each pass waits briefly for data, appends it to the unfinished frame kept from the
// last read and handles every complete frame in order.
void CClientSession::RunReceive()
{
    const DWORD dwSelf = GetCurrentThreadId();
    BYTE abBuffer[FRAME_RECEIVE_CAPACITY];
    // Number of bytes of an unfinished frame kept at the start of abBuffer; the next recv writes
    // right behind them.
    size_t cbCarry = 0;
    SOCKET hCurrent = INVALID_SOCKET;
    // A socket whose connection is gone is not read again; the thread waits for the next one.
    SOCKET hDead = INVALID_SOCKET;
    while (m_dwReceiveThreadId == dwSelf) {
        // One pass works with this copy of the handle, because m_hSocket can be replaced while the
        // pass is running.
        SOCKET hSocket = m_hSocket;
        if (hSocket == INVALID_SOCKET || hSocket == hDead) {
            // This wait has no timeout, so code that installs a new socket or clears the thread id
            // must also signal m_hReceiveWake. Otherwise the thread stays asleep and sees neither
            // change.
            WaitForSingleObject(m_hReceiveWake, INFINITE);
            continue;
        }
        if (hSocket != hCurrent) {
            // Bytes of the old connection never join the new stream.
            cbCarry = 0;
            hCurrent = hSocket;
        }
        // select overwrites the set with its result, so it is built again on every pass.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(hSocket, &set);
        timeval poll{0, RECEIVE_POLL_US};
        int nReady = select(0, &set, nullptr, nullptr, &poll);
        if (nReady == 0)
            continue;
        if (nReady == SOCKET_ERROR) {
            LoseSocket(hSocket, WSAGetLastError());
            // Set even when LoseSocket decides that no reconnect is due. m_hSocket may still hold
            // this handle, and without the mark the loop would select on it again and fail without
            // pause.
            hDead = hSocket;
            continue;
        }
        int cbRead = recv(hSocket, reinterpret_cast<char*>(abBuffer + cbCarry),
                          static_cast<int>(sizeof(abBuffer) - cbCarry), 0);
        if (cbRead == 0) {
            // The peer closed the connection: lost, like a reset.
            LoseSocket(hSocket, WSAECONNRESET);
            hDead = hSocket;
            continue;
        }
        if (cbRead < 0) {
            // Read at once, before another socket call can replace the thread's last error.
            int nError = WSAGetLastError();
            // The extra codes mean that this handle can no longer be read, so it is retired. Any
            // other error, such as WSAEWOULDBLOCK, leaves both the socket and the carried bytes as
            // they are for the next pass.
            if (IsLostConnection(nError) || nError == WSAENOTSOCK || nError == WSAENOTCONN ||
                nError == WSAESHUTDOWN) {
                LoseSocket(hSocket, nError);
                hDead = hSocket;
            }
            continue;
        }
        // With 10 bytes carried over and 30 just read, parsing starts at offset 0 with 40 bytes.
        size_t cbHave = cbCarry + static_cast<size_t>(cbRead);
        cbCarry = 0;
        size_t nPos = 0;
        // The thread id is tested again for each frame because a handler can end the thread:
        // OnRedirect and OnForcedOffline clear it, and the frames behind that event are then not
        // handled.
        while (nPos < cbHave && m_dwReceiveThreadId == dwSelf && m_pProtocol) {
            ParsedEvent ev{};
            // A positive result is the number of bytes the frame used. From 100 bytes with a first
            // frame of 60, nPos becomes 60 and the remaining 40 are parsed next.
            int nFrame = ParseFrame(m_pProtocol, abBuffer + nPos, cbHave - nPos, &ev);
            if (nFrame > 0) {
                nPos += static_cast<size_t>(nFrame);
                // nPos already points past this frame, so the second argument says whether more
                // received bytes follow it. OnVerifyOk depends on that.
                HandleEvent(&ev, nPos < cbHave);
                // The payload ends here, so a handler must copy whatever it wants to keep beyond
                // its own return.
                FreeParsedEvent(&ev);
                continue;
            }
            if (nFrame == FRAME_NEED_MORE) {
                cbCarry = cbHave - nPos;
                // If the last 40 of 100 bytes are an unfinished frame, they move from offset 60 to
                // 0 and the next recv writes at offset 40. memmove is needed because source and
                // target can overlap when the remainder is long.
                std::memmove(abBuffer, abBuffer + nPos, cbCarry);
            } else if (nFrame == FRAME_TOO_LONG) {
                // Such a frame can never complete: the stream is unusable, so the connection is dropped.
                shutdown(hSocket, SD_BOTH);
                LoseSocket(hSocket, WSAECONNRESET);
                hDead = hSocket;
            }
            break; // FRAME_BAD_LENGTH: the rest of the read cannot be resynchronised and is dropped
        }
    }
}

// Runs on the receive thread, so a slow handler delays all further reading. The event still
// belongs to RunReceive, and handlers get it only for the length of the call.
void CClientSession::HandleEvent(ParsedEvent* pEvent, bool bMoreBytes)
{
    const ParsedEvent& ev = *pEvent;
    HWND hLogin = m_hLoginWnd;
    switch (ev.m_nKind) {
    case EVENT_SESSION_KEY:
        KillTimerOn(hLogin, TIMER_PRELOGIN);
        // The login request goes out only now that the session key has arrived; the worker thread
        // sends it.
        PostToWorker(TM_LOGIN);
        break;
    case EVENT_LOGIN_OK:
        OnLoginOk();
        break;
    case EVENT_LOGIN_ERROR:
        // The number tells the login window which failure occurred: 3, 5 or 6 for the three error
        // events. OnLoginFailed passes no text for 6.
        OnLoginFailed(ev, 3);
        break;
    case EVENT_REDIRECT:
        OnRedirect(ev);
        break;
    case EVENT_LOGIN_ERROR_3:
        OnLoginFailed(ev, 5);
        break;
    case EVENT_LOGIN_ERROR_4:
        OnLoginFailed(ev, 6);
        break;
    case EVENT_FRIEND_LIST:
        OnFriendList(ev);
        break;
    case EVENT_TEAM_LIST:
        OnTeamList(ev);
        break;
    case EVENT_STATUS_LIST:
        OnStatusList(ev);
        break;
    case EVENT_FRIEND_INFO:
        OnFriendInfo(ev);
        break;
    case EVENT_SIGNATURES:
        OnSignatures(ev);
        break;
    case EVENT_MEMO_LIST:
        OnMemoList(ev);
        break;
    case EVENT_FORCED_OFFLINE:
        OnForcedOffline();
        break;
    case EVENT_VERIFY_OK:
        OnVerifyOk(bMoreBytes);
        break;
    case EVENT_VERIFY_PICTURE:
        OnVerifyPicture(ev);
        break;
    case EVENT_GROUP_INFO:
        OnGroupInfo(ev);
        break;
    case EVENT_FRIEND_STATUS:
        OnFriendStatus(ev);
        break;
    case EVENT_ADDED_BY:
    case EVENT_FRIEND_REQUEST:
    case EVENT_REQUEST_ACCEPTED:
    case EVENT_REQUEST_REJECTED:
    case EVENT_SYSTEM_5:
    case EVENT_SYSTEM_TEXT:
        OnNotice(ev);
        break;
    case EVENT_BUDDY_MESSAGE:
    case EVENT_BUDDY_MESSAGE_10:
        OnBuddyMessage(ev);
        break;
    case EVENT_USER_INFO:
        OnUserInfo(ev);
        break;
    case EVENT_USER_PROFILE:
        OnUserProfile(ev);
        break;
    case EVENT_SEARCH_RESULT:
        OnSearchResult(ev);
        break;
    case EVENT_ADD_FRIEND_OK:
    case EVENT_ADD_FRIEND_NEED_AUTH:
    case EVENT_ADD_FRIEND_REFUSED:
        OnAddFriendReply(ev);
        break;
    case EVENT_DELETE_FRIEND_OK:
        OnFriendDeleted(ev);
        break;
    case EVENT_REMARK_OK:
        PostTo(m_hMainWnd, WM_SESSION_REMARK_RESULT, 1);
        break;
    case EVENT_REMARK_FAILED:
        PostTo(m_hMainWnd, WM_SESSION_REMARK_RESULT, 0);
        break;
    case EVENT_GROUP_MESSAGE:
        OnGroupMessage(ev);
        break;
    case EVENT_GROUP_MEMBERS:
        OnGroupMembers(ev);
        break;
    default:
        break; // service menus, user lists, single remarks, group lists, pushed texts: not used
    }
}

// Serves both the first login and a login after a lost connection; m_bReconnecting decides which
// path follows. From here on ApplyErrorRule treats a lost connection as a reason to reconnect.
void CClientSession::OnLoginOk()
{
    KillTimerOn(m_hLoginWnd, TIMER_LOGIN);
    m_bLoggedIn = 1;
    m_bOnline = 1;
    // The server that accepted the login becomes the chosen one, replacing an address set earlier,
    // for example by OnRedirect.
    m_nChosenIp = m_nServerIp.load();
    m_nChosenPort = m_nServerPort.load();
    RememberServer();
    if (m_bReconnecting)
        OnReconnectLogin();
    else
        OnFirstLogin();
}

// Adds the current server to the server file unless m_vecServers already lists the same address
// and port. The lock covers only that search and is released before the file is touched.
void CClientSession::RememberServer()
{
    DWORD nIp = m_nServerIp;
    DWORD nPort = m_nServerPort;
    {
        CSessionListLock lock(*this);
        for (const ServerEntry& server : m_vecServers)
            if (server.m_nIp == nIp && server.m_nPort == nPort)
                return;
    }
    CKeyTextListFile fileServers;
    // The file is loaded first so that the save keeps the servers already stored in it.
    fileServers.Load(kServerInfoPath);
    KeyTextEntry entry;
    // The port serves as the id and the dotted address as the text. Servers can share a port, so
    // the entry goes in through AddUnique and not by id alone.
    entry.m_nId = nPort;
    entry.m_strText = DottedWide(nIp);
    entry.m_nFlag = 1;
    fileServers.AddUnique(entry);
    fileServers.Save(kServerInfoPath);
}

void CClientSession::OnReconnectLogin()
{
    HWND hMain = m_hMainWnd;
    // Stopping and arming the timer again gives the new connection a full interval.
    KillTimerOn(hMain, TIMER_NET_CHECK);
    ArmTimer(hMain, TIMER_NET_CHECK, TIMER_NET_CHECK_MS);
    // Paging restarts from the first page on the new link. Friends and groups kept from a
    // half-loaded list are not doubled, because OnFriendList looks each one up before adding it.
    m_nListPos = 0;
    m_nStatusPos = 0;
    // Logged in again: the reconnect is over before the worker sends the first request of the new link,
    // so whoever sees that request sees the session online and not reconnecting.
    m_bReconnecting = 0;
    // The first step whose list is missing; each later step follows from it.
    if (!m_bFriendListLoaded)
        PostToWorker(TM_GET_FRIEND_LIST);
    else if (!m_bTeamsLoaded)
        PostToWorker(TM_GET_TEAM_LIST);
    else if (!m_bFriendInfoLoaded)
        PostToWorker(TM_GET_FRIEND_INFO);
    else if (!m_bGroupsLoaded)
        PostToWorker(TM_GET_GROUP_INFO);
    else if (!m_bSignaturesLoaded)
        PostToWorker(TM_GET_SIGNATURES);
    else if (!m_bMemosLoaded)
        PostToWorker(TM_GET_MEMOS);
    // Requested even when all lists are loaded, since statuses may have changed while the session
    // was offline.
    PostToWorker(TM_GET_STATUS_LIST);
    PostToWorker(TM_SET_GROUP_MASK, 0, 0);
}

// Moves the account to the front of the account file, prepares the user's folder and starts
// loading. The replies then drive the chain: friend list, teams, friend info, groups, signatures,
// memos. Statuses are requested alongside the groups.
void CClientSession::OnFirstLogin()
{
    // Stays empty when the password is not to be remembered. The entry is overwritten below in
    // either case, so a password stored earlier for this account does not remain.
    std::u16string strPassword;
    if (m_bRememberPassword)
        strPassword =
            NarrowToWide(m_strPassword.data(), static_cast<int>(m_strPassword.size()), GetDefaultCodePage());
    {
        CSessionListLock lock(*this);
        m_fileAccount.Load(kAccountPath);
        int nIndex = m_fileAccount.FindById(m_nUin);
        if (nIndex < 0) {
            KeyTextEntry entry;
            entry.m_nId = m_nUin;
            m_fileAccount.AddUniqueById(entry);
            // Relies on a new entry being appended, so that its index is the last one.
            nIndex = m_fileAccount.GetCount() - 1;
        }
        // Old plain entries are rewritten protected with this save.
        for (int i = 0; i < m_fileAccount.GetCount(); ++i) {
            KeyTextEntry* pEntry = m_fileAccount.GetEntry(i);
            // The test keeps text that is already protected from being protected a second time.
            if (!pEntry->m_strText.IsEmpty() && !IsProtectedPasswordText(pEntry->m_strText.GetBuffer()))
                pEntry->m_strText = ProtectPasswordText(pEntry->m_strText.GetBuffer());
        }
        KeyTextEntry* pFirst = m_fileAccount.GetEntry(0);
        KeyTextEntry* pOwn = m_fileAccount.GetEntry(nIndex);
        // Puts the account that logged in first. An account at index 2 trades places with index 0,
        // and pFirst then refers to the account's own entry, which the next statement fills.
        if (pOwn != pFirst)
            std::swap(*pFirst, *pOwn);
        pFirst->m_strText = ProtectPasswordText(strPassword.c_str());
        m_fileAccount.Save(kAccountPath);
    }
    m_strUserDir = UserFilePath(u"");
    // Later handlers save their lists under the user's path, so the folders have to be there
    // before loading starts.
    EnsureParentFolders(UserFilePath(u"Record").GetBuffer());
    if (m_bRefreshAllOnLogin)
        for (const WCHAR* pszName : {u"Stranger", u"Group", u"GroupID", u"FriendInfo", u"Mask"})
            DeleteFile(UserFilePath(pszName).GetBuffer());
    bool bGroups = false;
    {
        CSessionListLock lock(*this);
        bGroups = !m_vecGroups.empty();
    }
    if (bGroups)
        SaveGroupMaskFile();
    // Sent only while there is no main window. SendTo returns after the window has handled the
    // message, so list loading begins after that.
    if (!m_hMainWnd)
        SendTo(m_hLoginWnd, WM_SESSION_LOGIN_OK);
    PostToWorker(TM_GET_FRIEND_LIST);
    SaveSettings();
}

// Stops the login timer, so that a timeout does not follow the failure already being reported.
void CClientSession::OnLoginFailed(const ParsedEvent& ev, WPARAM nReason)
{
    KillTimerOn(m_hLoginWnd, TIMER_LOGIN);
    const WCHAR* pszText = nReason == 6 ? nullptr : static_cast<const WCHAR*>(ev.m_pPayload);
    // The text is freed with the event, after the window has handled the message.
    SendTo(m_hLoginWnd, WM_SESSION_LOGIN_FAILED, nReason, reinterpret_cast<LPARAM>(pszText));
}

void CClientSession::OnRedirect(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_LOGIN);
    if (const auto* pRedirect = static_cast<const RedirectPayload*>(ev.m_pPayload)) {
        // Only the chosen address changes here; the connection itself is made later, when the
        // login window handles WM_SESSION_REDIRECT.
        m_nChosenIp = pRedirect->m_nIp;
        m_nChosenPort = pRedirect->m_nPort;
    }
    // Both threads end before the window reconnects, so the next connection starts new ones.
    DWORD dwWorker = 0;
    {
        CLockScope lock(m_csThreads);
        // Taking the id and clearing it in one step means that only one caller gets it and can
        // tell that worker to quit.
        dwWorker = m_dwWorkerThreadId.exchange(0);
        if (dwWorker)
            m_dwStaleWorkerId = dwWorker;
    }
    // Posted straight to the saved id, because m_dwWorkerThreadId is already zero.
    if (dwWorker)
        PostThreadMessage(dwWorker, TM_QUIT, 0, 0);
    DWORD dwSelf = GetCurrentThreadId();
    // Clears the id only if it still names this thread, so the id of a newer receive thread is
    // never erased. RunReceive leaves its loops once this event is freed.
    m_dwReceiveThreadId.compare_exchange_strong(dwSelf, 0);
    PostTo(m_hLoginWnd, WM_SESSION_REDIRECT);
}

// Merges one page and asks for the next until the position returns to 0. Entries already known are
// skipped, so a page received twice adds nothing.
void CClientSession::OnFriendList(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_FRIEND_LIST);
    const auto* pPage = static_cast<const FriendListPage*>(ev.m_pPayload);
    if (!pPage || m_bFriendListLoaded)
        return; // a late copy of a page of a list already complete
    bool bLast = false;
    {
        CSessionListLock lock(*this);
        // Asked at 0 and told 50, the next request starts at 50. If that page names 50 again, the
        // position becomes 0 and the list counts as complete.
        DWORD nAsked = m_nListPos;
        // A page that does not move on ends the list rather than asking the same page for ever.
        DWORD nNext = pPage->m_nNextPos == nAsked ? 0 : pPage->m_nNextPos;
        m_nListPos = nNext;
        m_nListWord = pPage->m_nSecondWord;
        for (WORD i = 0; i < pPage->m_nCount; ++i) {
            const FriendListEntry& entry = pPage->m_pEntries[i];
            // Type 1 entries become friends and type 4 entries groups; other types are skipped.
            if (entry.m_nType == 1 && FindFriendIndex(entry.m_nId) < 0) {
                FriendRecord rec{};
                rec.m_nUin = entry.m_nId;
                rec.m_nStatus = 2;
                rec.m_nTeamId = entry.m_nTeamId;
                m_vecFriends.push_back(rec);
                ContactFileEntry contact;
                contact.m_nTeam = entry.m_nTeamId;
                contact.m_nUin = entry.m_nId;
                // Only added in memory here; OnFriendInfo saves this file once faces and names are
                // filled in.
                m_fileFriendInfo.AddUnique(contact);
            } else if (entry.m_nType == 4 && FindGroupIndex(entry.m_nId) < 0) {
                GroupRecord group{};
                group.m_nGroupId = entry.m_nId;
                m_vecGroups.push_back(group);
                KeyTextEntry id;
                id.m_nId = entry.m_nId;
                m_fileGroupId.AddUniqueById(id);
            }
        }
        bLast = nNext == 0;
        if (bLast) {
            m_bFriendListLoaded = 1;
            m_fileGroupId.Save(UserFilePath(u"GroupID").GetBuffer());
        }
    }
    // The worker is told after the lock is released and the new position is stored, so its request
    // starts from the right place.
    PostToWorker(bLast ? TM_GET_TEAM_LIST : TM_GET_FRIEND_LIST);
}

// The teams arrive in a single reply, so the first one with a payload completes this step. Later
// copies are ignored.
void CClientSession::OnTeamList(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_TEAM_LIST);
    const auto* pPage = static_cast<const TeamListPage*>(ev.m_pPayload);
    if (!pPage || m_bTeamsLoaded)
        return;
    {
        CSessionListLock lock(*this);
        for (WORD i = 0; i < pPage->m_nCount; ++i) {
            const TeamListEntry& entry = pPage->m_pEntries[i];
            if (std::any_of(m_vecTeams.begin(), m_vecTeams.end(),
                            [&](const TeamRecord& t) { return t.m_nTeamId == entry.m_nTeamId; }))
                continue;
            TeamRecord team{};
            team.m_nTeamId = entry.m_nTeamId;
            CopyText(team.m_szName, entry.m_szName);
            m_vecTeams.push_back(team);
            KeyTextEntry file;
            file.m_nId = entry.m_nTeamId;
            // Taken from the record and not from the entry, so the file holds the same possibly
            // shortened name as memory.
            file.m_strText = team.m_szName;
            m_fileTeam.AddUniqueById(file);
        }
        m_fileTeam.Save(UserFilePath(u"Team").GetBuffer());
        m_bTeamsLoaded = 1;
    }
    // Sent outside the lock: the call waits for the window, and a window waiting for the list lock
    // would block both threads.
    SendTo(m_hBuddyPageWnd, WM_SESSION_TEAMS_LOADED);
    PostTo(m_hMainWnd, WM_SESSION_GROUPS_CHANGED, 0, 1);
    PostToWorker(TM_GET_FRIEND_INFO);
}

// Has no loaded flag, unlike the other lists, because statuses are requested again after each
// reconnect and must be applied every time.
void CClientSession::OnStatusList(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_STATUS_LIST);
    m_nStatusRetries = 0;
    const auto* pPage = static_cast<const StatusListPage*>(ev.m_pPayload);
    if (!pPage)
        return;
    DWORD nNext = 0;
    {
        CSessionListLock lock(*this);
        // A page that names more goes on from its last account; anything else, or a page that does not
        // move on, ends the paging.
        if (pPage->m_nPageFlag == 0 && pPage->m_nCount > 0) {
            // If the last account is 5000 and the page was asked from 3000, the next request
            // starts at 5000. If it was asked from 5000, paging ends with 0.
            DWORD nLast = pPage->m_pEntries[pPage->m_nCount - 1].m_nUin;
            nNext = nLast == m_nStatusPos ? 0 : nLast;
        }
        m_nStatusPos = nNext;
        for (WORD i = 0; i < pPage->m_nCount; ++i) {
            int nFriend = FindFriendIndex(pPage->m_pEntries[i].m_nUin);
            if (nFriend >= 0)
                m_vecFriends[static_cast<size_t>(nFriend)].m_nStatus = pPage->m_pEntries[i].m_nStatus;
        }
    }
    PostTo(m_hMainWnd, WM_SESSION_STATUS_LIST);
    if (nNext != 0)
        PostToWorker(TM_GET_STATUS_LIST);
}

void CClientSession::OnFriendInfo(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_FRIEND_INFO);
    const auto* pPage = static_cast<const FriendInfoPage*>(ev.m_pPayload);
    if (!pPage || m_bFriendInfoLoaded)
        return;
    bool bLast = false;
    {
        CSessionListLock lock(*this);
        WORD nAsked = m_nFriendInfoPos;
        // A page that names its own index again is treated as the last one, which prevents an
        // endless request loop.
        WORD nNext = pPage->m_nNextIndex == nAsked ? FRIEND_INFO_LAST : pPage->m_nNextIndex;
        m_nFriendInfoPos = nNext;
        for (WORD i = 0; i < pPage->m_nCount; ++i) {
            const FriendInfoEntry& entry = pPage->m_pEntries[i];
            int nFriend = FindFriendIndex(entry.m_nUin);
            if (nFriend >= 0) {
                FriendRecord& rec = m_vecFriends[static_cast<size_t>(nFriend)];
                rec.m_nFace = entry.m_nFace;
                CopyText(rec.m_szNick, entry.m_szNick);
            }
            // The file entry is updated even when the account is not in m_vecFriends.
            m_fileFriendInfo.SetFaceName(entry.m_nUin, entry.m_nFace, entry.m_szNick);
        }
        bLast = nNext == FRIEND_INFO_LAST;
        if (bLast) {
            m_bFriendInfoLoaded = 1;
            m_fileFriendInfo.Save(UserFilePath(u"FriendInfo").GetBuffer());
        }
    }
    PostTo(m_hBuddyPageWnd, WM_SESSION_FRIENDS_CHANGED);
    if (bLast) {
        // Statuses and groups are requested side by side. Only the group replies carry the loading
        // chain on to signatures.
        PostToWorker(TM_GET_STATUS_LIST);
        PostToWorker(TM_GET_GROUP_INFO);
    } else {
        PostToWorker(TM_GET_FRIEND_INFO);
    }
}

void CClientSession::OnSignatures(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_SIGNATURES);
    const auto* pPage = static_cast<const SignaturePage*>(ev.m_pPayload);
    // Without a request under way this is a late copy of a page already applied.
    if (!pPage || m_bSignaturesLoaded || m_nSignatureCount == 0)
        return;
    // Kept in locals because both members change below, while the window still needs the range
    // that was just filled.
    DWORD nStart = m_nSignatureStart, nCount = m_nSignatureCount;
    bool bDone = false;
    {
        CSessionListLock lock(*this);
        // Clips the range to the list: start 40 and count 20 with 50 friends covers 40 to 49.
        size_t nEnd = std::min<size_t>(nStart + nCount, m_vecFriends.size());
        for (WORD e = 0; e < pPage->m_nCount && e < SIGNATURE_PAGE_CAPACITY; ++e) {
            const SignatureEntry& entry = pPage->m_aEntries[e];
            for (size_t i = nStart; i < nEnd; ++i) {
                if (m_vecFriends[i].m_nUin != entry.m_nUin)
                    continue;
                CopyText(m_vecFriends[i].m_szSignature, entry.m_szText);
                KeyTextEntry file;
                file.m_nId = entry.m_nUin;
                file.m_strText = m_vecFriends[i].m_szSignature;
                m_fileFriendSig.AddUniqueById(file);
                break;
            }
        }
        // Moves on by the number of friends asked, not by the entries received, so friends missing
        // from the reply are not asked again for ever. In the example above 60 is past 50 and the
        // step is done.
        m_nSignatureStart = nStart + nCount;
        // Zero marks that no request is under way, which makes a repeated page fail the test at
        // the top.
        m_nSignatureCount = 0;
        bDone = m_nSignatureStart >= m_vecFriends.size();
        if (bDone) {
            m_fileFriendSig.Save(UserFilePath(u"FriendSig").GetBuffer());
            m_bSignaturesLoaded = 1;
        }
    }
    PostTo(m_hBuddyPageWnd, WM_SESSION_SIGNATURES, nStart, nCount);
    PostToWorker(bDone ? TM_GET_MEMOS : TM_GET_SIGNATURES);
}

void CClientSession::OnMemoList(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_MEMOS);
    const auto* pList = static_cast<const RemarkList*>(ev.m_pPayload);
    if (!pList || m_bMemosLoaded)
        return;
    bool bLast = false;
    {
        CSessionListLock lock(*this);
        for (WORD i = 0; i < pList->m_nCount && i < REMARK_LIST_CAPACITY; ++i) {
            const RemarkEntry* pEntry = pList->m_apEntries[i];
            if (!pEntry)
                continue;
            int nFriend = FindFriendIndex(pEntry->m_nUin);
            if (nFriend >= 0)
                CopyText(m_vecFriends[static_cast<size_t>(nFriend)].m_szRemark, pEntry->m_szText);
            // False means the file has no entry for this account yet, so one is added. This
            // happens for accounts outside the friend list too.
            if (!m_fileFriendMemo.SetTextById(pEntry->m_nUin, pEntry->m_szText)) {
                KeyTextEntry file;
                file.m_nId = pEntry->m_nUin;
                file.m_strText = pEntry->m_szText;
                m_fileFriendMemo.AddUniqueById(file);
            }
        }
        // The page number travels in one byte: the last one it can name ends the list.
        bLast = pList->m_bLastPage != 0 || m_nMemoPage >= 255;
        if (bLast) {
            m_nMemoPage = 0;
            m_fileFriendMemo.Save(UserFilePath(u"FriendMemo").GetBuffer());
            m_bMemosLoaded = 1;
        } else {
            ++m_nMemoPage;
        }
    }
    // This is the end of the loading chain, so the main window is told and the worker gets no
    // further list request.
    if (bLast)
        SendTo(m_hMainWnd, WM_SESSION_MEMOS_LOADED);
    else
        PostToWorker(TM_GET_MEMOS);
}

// Tells the window, stops the worker and ends this thread without setting m_bReconnecting, so the
// session does not try to log in again by itself.
void CClientSession::OnForcedOffline()
{
    PostTo(m_hLoginWnd, WM_SESSION_FORCED_OFFLINE);
    PostToWorker(TM_QUIT);
    DWORD dwSelf = GetCurrentThreadId();
    m_dwReceiveThreadId.compare_exchange_strong(dwSelf, 0);
}

void CClientSession::OnVerifyOk(bool bMoreBytes)
{
    KillTimerOn(m_hLoginWnd, TIMER_LOGIN);
    {
        CSessionListLock lock(*this);
        delete[] m_pVerifyPicture;
        m_pVerifyPicture = nullptr;
        m_cbVerifyPicture = 0;
    }
    // If more bytes are already waiting behind this event, the timer stays off. Otherwise it is
    // armed again to limit the wait for the next reply.
    if (!bMoreBytes)
        ArmTimer(m_hLoginWnd, TIMER_LOGIN, TIMER_LOGIN_MS);
}

void CClientSession::OnVerifyPicture(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_LOGIN);
    const auto* pPicture = static_cast<const VerifyPicturePayload*>(ev.m_pPayload);
    if (!pPicture)
        return;
    // The payload is freed after this handler, so the picture is copied. An empty picture still
    // gets one byte allocated, while its stored size stays 0. If allocation fails, the previous
    // picture is kept.
    BYTE* pCopy = new (std::nothrow) BYTE[pPicture->m_cbPicture ? pPicture->m_cbPicture : 1];
    if (!pCopy)
        return;
    if (pPicture->m_cbPicture)
        std::memcpy(pCopy, pPicture->m_pPicture, pPicture->m_cbPicture);
    {
        CSessionListLock lock(*this);
        // The old picture is freed and replaced under the lock, so a reader holding the same lock
        // never sees a pointer with the wrong size.
        delete[] m_pVerifyPicture;
        m_pVerifyPicture = pCopy;
        m_cbVerifyPicture = pPicture->m_cbPicture;
    }
    SendTo(m_hLoginWnd, WM_SESSION_VERIFY_PICTURE);
}

// Refreshes a known group and, if it is the one being asked for, moves loading on to the next
// group. Groups not in m_vecGroups are ignored.
void CClientSession::OnGroupInfo(const ParsedEvent& ev)
{
    KillTimerOn(m_hLoginWnd, TIMER_GROUP_INFO);
    const auto* pInfo = static_cast<const GroupRecord*>(ev.m_pPayload);
    if (!pInfo)
        return;
    GroupRecord group{};
    int nIndex = -1;
    bool bAsked = false, bLast = false;
    {
        CSessionListLock lock(*this);
        nIndex = FindGroupIndex(pInfo->m_nGroupId);
        if (nIndex < 0)
            return;
        GroupRecord& rec = m_vecGroups[static_cast<size_t>(nIndex)];
        rec = *pInfo;
        // The count is capped because the loop below uses it to index m_anMembers.
        rec.m_nMemberCount = std::min<WORD>(rec.m_nMemberCount, GROUP_MEMBER_CAPACITY);
        // This copy lets the member file be written after the lock is released.
        group = rec;
        // Only the reply to the group asked moves the step on; a late copy only refreshes its record.
        bAsked = !m_bGroupsLoaded && static_cast<DWORD>(nIndex) == m_nGroupInfoIndex;
        if (m_fileGroup.FindById(group.m_nGroupId) < 0) {
            KeyTextEntry file;
            file.m_nId = group.m_nGroupId;
            file.m_nFlag = group.m_nGroupNumber;
            file.m_strText = group.m_szName;
            m_fileGroup.AddUniqueById(file);
        } else {
            m_fileGroup.SetFlagTextById(group.m_nGroupId, group.m_nGroupNumber, group.m_szName);
        }
        // The memo file is keyed by the group number, while the group file above is keyed by the
        // group id.
        if (!m_fileGroupMemo.SetTextById(group.m_nGroupNumber, group.m_szMemo)) {
            KeyTextEntry memo;
            memo.m_nId = group.m_nGroupNumber;
            memo.m_strText = group.m_szMemo;
            m_fileGroupMemo.AddUniqueById(memo);
        }
        // With 3 groups, the reply for index 2 is the last, since 2 + 1 reaches 3; the reply for
        // index 1 sets the next index to 2.
        bLast = bAsked && static_cast<size_t>(nIndex) + 1 >= m_vecGroups.size();
        if (bLast) {
            m_fileGroup.SaveWithFlag(UserFilePath(u"Group").GetBuffer());
            m_fileGroupMemo.Save(UserFilePath(u"GroupMemo").GetBuffer());
            m_bGroupsLoaded = 1;
        } else if (bAsked) {
            m_nGroupInfoIndex = static_cast<DWORD>(nIndex) + 1;
        }
    }
    // Starts empty and is not loaded from disk, so members who have left the group disappear from
    // the saved file.
    CKeyTextListFile fileMembers;
    for (WORD i = 0; i < group.m_nMemberCount; ++i) {
        KeyTextEntry member;
        member.m_nId = group.m_anMembers[i];
        fileMembers.AddUniqueById(member);
    }
    CWideString strMembers = UserFilePath(u"GroupData\\");
    strMembers += IntToString(static_cast<int>(group.m_nGroupNumber)).GetBuffer();
    fileMembers.Save(strMembers.GetBuffer());
    PostTo(m_hMainWnd, WM_SESSION_GROUPS_CHANGED, static_cast<WPARAM>(nIndex), 0);
    // A late copy has both flags false and posts nothing; otherwise each repeated reply would
    // start a second chain of requests.
    if (bLast)
        PostToWorker(TM_GET_SIGNATURES);
    else if (bAsked)
        PostToWorker(TM_GET_GROUP_INFO);
}
