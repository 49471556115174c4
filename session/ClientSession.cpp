/*
 * Sets up and tears down the state of a session, and holds the small helpers that its threads and
 * screens share. Teardown runs through one path: the destructor, Reset and a repeated
 * CreateProtocolContext end the threads before they free what those threads use. The shared lists
 * are guarded by the list lock and the thread handles by m_csThreads. The account has to be set
 * before a protocol context or a user path is made, as both are built from m_nUin.
 */
#include "ClientSession.h"

#include "NumberText.h"
#include "ProtocolContext.h"
#include "SessionMessages.h"

namespace {

const WCHAR kDataFolder[] = u"\\Disk\\JxKivo\\";

} // namespace

CClientSession::CClientSession()
    : m_bUseGateway(0), m_hSocket(INVALID_SOCKET), m_pProtocol(nullptr), m_nUin(0), m_nLoginStatus(0),
      m_nListPos(0), m_nListWord(0), m_nFriendInfoPos(0), m_nMemberOffset(0), m_nPendingAddUin(0),
      m_hFindFriendWnd(nullptr), m_nSearchResultCount(0), m_pSearchResults(nullptr), m_hGroupMemberWnd(nullptr),
      m_nSignatureStart(0), m_nSignatureCount(0), m_nGroupInfoIndex(0), m_bRememberPassword(1), m_bSoundPrompt(1),
      m_bReceiveGroupMessages(0), m_bRefreshAllOnLogin(0), m_nAccessPointIndex(1), m_bProxy(0),
      m_bReconnecting(0), m_nStatusRetries(0), m_bLoggedIn(0), m_nMemoPage(0), m_cbVerifyPicture(0),
      m_pVerifyPicture(nullptr), m_hOptionsWnd(nullptr), m_bGroupsLoaded(0), m_bFriendListLoaded(0),
      m_bFriendInfoLoaded(0), m_bSignaturesLoaded(0), m_bMemosLoaded(0), m_bTeamsLoaded(0),
      m_hFriendProfileWnd(nullptr), m_nProxyFailures(0), m_bRadioNetwork(0), m_hFriendInfoWnd(nullptr),
      m_nChosenIp(0), m_bOnline(0), m_hConnectThread(nullptr), m_dwConnectThreadId(0), m_hWorkerThread(nullptr),
      m_dwWorkerThreadId(0), m_hReceiveThread(nullptr), m_dwReceiveThreadId(0), m_nServerIp(0),
      m_nServerPort(0), m_nChosenPort(0), m_hLoginWnd(nullptr), m_hMainWnd(nullptr), m_hBuddyPageWnd(nullptr),
      m_hChatWnd(nullptr), m_hSessionPageWnd(nullptr), m_hGroupPageWnd(nullptr), m_nStatusPos(0),
      m_dwStaleWorkerId(0), m_pfnCloseWaitDialog(nullptr), m_bWinsockStarted(false),
      m_serverSettings(LoadServerSettings())
{
    // Auto-reset: a wake sent while the receive thread is busy stays pending until one wait
    // consumes it.
    m_hReceiveWake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Manual-reset: once set it releases every pause of every thread, until StopThreads resets it.
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    InitWinsock();
    m_vecServers.clear();
}

CClientSession::~CClientSession()
{
    // The threads use everything below: they end before anything is freed.
    StopThreads();
    Reset();
    delete[] m_pVerifyPicture;
    m_pVerifyPicture = nullptr;
    // The exchange leaves INVALID_SOCKET behind, so a socket that StopThreads has already closed
    // is not closed again.
    SOCKET hSocket = m_hSocket.exchange(INVALID_SOCKET);
    if (hSocket != INVALID_SOCKET)
        closesocket(hSocket);
    if (m_bWinsockStarted)
        WSACleanup();
    m_vecServers.clear();
    if (m_hReceiveWake)
        CloseHandle(m_hReceiveWake);
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
}

ProtocolContext* CClientSession::CreateProtocolContext()
{
    // A context still in use by running threads must not be freed under them.
    if (m_pProtocol) {
        StopThreads();
        FreeProtocolContext(m_pProtocol);
        m_pProtocol = nullptr;
    }
    m_pProtocol = NewProtocolContext(m_nUin, LoadProtocolSettings().m_szMobileNumber);
    return m_pProtocol;
}

void CClientSession::SetAccount(DWORD nUin, const char* pszPassword)
{
    m_nUin = nUin;
    // Assigning a null pointer to a std::string is undefined, so a null password is stored as an
    // empty one.
    m_strPassword = pszPassword ? pszPassword : "";
}

// The records hold their text as plain pointers that clear() would leak, so each text is deleted
// first.
void CClientSession::FreeMessages()
{
    for (BuddyMessageRecord& rec : m_vecBuddyMessages)
        delete[] rec.m_pText;
    m_vecBuddyMessages.clear();
    for (GroupMessageRecord& rec : m_vecGroupMessages)
        delete[] rec.m_pText;
    m_vecGroupMessages.clear();
}

// Pointer and count are cleared together because CopySearchResults uses the count as the length of
// the array.
void CClientSession::FreeSearchResults()
{
    delete[] m_pSearchResults;
    m_pSearchResults = nullptr;
    m_nSearchResultCount = 0;
}

// Takes the list lock itself; the lock is recursive, so Reset can call this while holding it. The
// member objects belong to their page, and the capacity check bounds the loop even when a page's
// count is larger.
void CClientSession::FreeMemberPages()
{
    CSessionListLock lock(*this);
    for (MemberPageRecord& page : m_vecMemberPages)
        for (WORD i = 0; i < page.m_nCount && i < MEMBER_PAGE_CAPACITY; ++i)
            delete page.m_apMembers[i];
    m_vecMemberPages.clear();
}

// Returns a copy, so the caller can go on using it without the lock after the results are
// replaced.
std::vector<SearchResultEntry> CClientSession::CopySearchResults()
{
    CSessionListLock lock(*this);
    if (!m_pSearchResults)
        return {};
    return std::vector<SearchResultEntry>(m_pSearchResults, m_pSearchResults + m_nSearchResultCount);
}

void CClientSession::Reset()
{
    // Must come before the list lock is taken: a thread waiting for that lock could never end, and
    // the join would wait for it forever.
    StopThreads();
    {
        CSessionListLock lock(*this);
        m_vecFriends.clear();
        ForgetFriendIndex();
        m_vecTeams.clear();
        m_vecGroups.clear();
        m_bOnline = 0;
        // The servers themselves are kept; only their tried marks go, so the next login can use
        // each of them again.
        for (ServerEntry& server : m_vecServers)
            server.m_bTried = 0;
        FreeMessages();
        FreeMemberPages();
        m_vecRequestTexts.clear();
        m_vecUserInfos.clear();
        m_vecProfiles.clear();
        m_fileFriendInfo.Clear();
        m_fileFriendSig.Clear();
        m_fileAccount.Clear();
        m_fileTeam.Clear();
        m_fileGroup.Clear();
        // The interrupted load's cache must not reach the next account's files.
        m_fileGroupId.Clear();
        m_fileFriendMemo.Clear();
        m_fileGroupMemo.Clear();
        FreeSearchResults();
        m_vecAwaitedAdds.clear();
    }
    // With these null, PostTo and SendTo drop messages for the old screens. The login window's
    // handle is kept.
    m_hMainWnd = nullptr;
    m_hBuddyPageWnd = nullptr;
    m_hChatWnd = nullptr;
    m_hSessionPageWnd = nullptr;
    FreeProtocolContext(m_pProtocol);
    m_pProtocol = nullptr;
    m_bLoggedIn = 0;
    m_bReconnecting = 0;
    m_nStatusRetries = 0;
    m_nListPos = 0;
    m_nListWord = 0;
    m_nStatusPos = 0;
    m_nFriendInfoPos = 0;
    m_nSignatureStart = 0;
    m_nSignatureCount = 0;
    m_nGroupInfoIndex = 0;
    m_nMemoPage = 0;
    m_bGroupsLoaded = 0;
    m_bFriendListLoaded = 0;
    m_bFriendInfoLoaded = 0;
    m_bSignaturesLoaded = 0;
    m_bMemosLoaded = 0;
    m_bTeamsLoaded = 0;
}

CWideString CClientSession::UserFilePath(const WCHAR* pszName) const
{
    CWideString strPath(kDataFolder);
    strPath += IntToString(static_cast<int>(m_nUin)).GetBuffer();
    strPath += u"\\";
    strPath += pszName;
    return strPath;
}

// Waits without a time limit, then closes the handle, so callers first clear the member that held
// it. A null handle means there is nothing to wait for.
void CClientSession::JoinThread(HANDLE hThread, bool bServeSentMessages)
{
    if (!hThread)
        return;
    // The thread may be waiting in SendMessage for this very thread's window: keep serving those.
    while (WaitForSingleObject(hThread, 0) != WAIT_OBJECT_0) {
        if (bServeSentMessages) {
            MSG msg;
            // PeekMessage delivers messages sent from other threads before it looks at the queue,
            // and PM_NOREMOVE leaves posted ones for the normal message loop. Window procedures
            // can therefore run during this wait.
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        Sleep(0);
    }
    CloseHandle(hThread);
}

// Ends the connect thread first and reads the other two handles only afterwards, so that whatever
// it did to them is seen. Each handle is taken and nulled under m_csThreads, so two callers never
// join or close the same one.
void CClientSession::StopThreads()
{
    DWORD dwSelf = GetCurrentThreadId();
    m_bStopping = true;
    SetEvent(m_hStopEvent);
    HANDLE hConnect = nullptr;
    {
        CLockScope lock(m_csThreads);
        hConnect = m_hConnectThread;
        m_hConnectThread = nullptr;
    }
    // A thread that waited for itself would never return.
    if (hConnect && m_dwConnectThreadId != dwSelf) {
        // Cut a connection attempt short; the connect thread reports nothing once the session stops.
        SOCKET hConnecting = m_hConnectingSocket.exchange(INVALID_SOCKET);
        if (hConnecting != INVALID_SOCKET)
            closesocket(hConnecting);
        JoinThread(hConnect, true);
    }

    HANDLE hWorker = nullptr;
    HANDLE hReceive = nullptr;
    DWORD dwWorker = 0;
    DWORD dwStale = 0;
    {
        CLockScope lock(m_csThreads);
        hWorker = m_hWorkerThread;
        hReceive = m_hReceiveThread;
        m_hWorkerThread = nullptr;
        m_hReceiveThread = nullptr;
        // Clearing the identifier makes PostToWorker drop further requests; the local copy still
        // addresses the quit message.
        dwWorker = m_dwWorkerThreadId.exchange(0);
        // A worker whose identifier was cleared earlier can still be running, and this is the only
        // way left to reach its queue.
        dwStale = m_dwStaleWorkerId;
        m_dwStaleWorkerId = 0;
    }
    if (dwWorker)
        PostThreadMessage(dwWorker, TM_QUIT, 0, 0);
    if (dwStale)
        PostThreadMessage(dwStale, TM_QUIT, 0, 0);
    m_dwReceiveThreadId = 0;
    // Closing the socket makes a blocked socket call return, while the wake below reaches a
    // receive thread that has no socket and waits on the event.
    SOCKET hSocket = m_hSocket.exchange(INVALID_SOCKET);
    if (hSocket != INVALID_SOCKET)
        closesocket(hSocket);
    WakeReceiveThread();
    for (HANDLE hThread : {hWorker, hReceive}) {
        if (hThread && GetThreadId(hThread) == dwSelf)
            CloseHandle(hThread); // a thread that stops the session ends by itself after this
        else
            JoinThread(hThread, true);
    }
    // Only after the joins: reset earlier, a thread could miss the stop and sit out its full
    // pause. Left set, it would cut short the pauses of the next threads.
    ResetEvent(m_hStopEvent);
    m_bStopping = false;
}

// A handle whose identifier is 0 marks a thread that was given up. With worker identifier 0 and
// receive identifier 7, only the worker is joined and the receive thread keeps running.
void CClientSession::JoinStaleThreads()
{
    HANDLE hWorker = nullptr;
    HANDLE hReceive = nullptr;
    DWORD dwStale = 0;
    {
        CLockScope lock(m_csThreads);
        if (m_dwWorkerThreadId == 0 && m_hWorkerThread) {
            hWorker = m_hWorkerThread;
            m_hWorkerThread = nullptr;
            dwStale = m_dwStaleWorkerId;
            m_dwStaleWorkerId = 0;
        }
        if (m_dwReceiveThreadId == 0 && m_hReceiveThread) {
            hReceive = m_hReceiveThread;
            m_hReceiveThread = nullptr;
        }
    }
    if (dwStale)
        PostThreadMessage(dwStale, TM_QUIT, 0, 0);
    WakeReceiveThread();
    JoinThread(hWorker, true);
    JoinThread(hReceive, true);
}

void CClientSession::PostToWorker(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Read once, so the test and the post use the same identifier even if another thread clears it
    // in between.
    DWORD dwWorker = m_dwWorkerThreadId;
    if (dwWorker)
        PostThreadMessage(dwWorker, nMsg, wParam, lParam);
}

void CClientSession::PostTo(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A null window would put the message into the calling thread's own queue.
    if (hWnd)
        PostMessage(hWnd, nMsg, wParam, lParam);
}

// Blocks until the window has handled the message, so the list lock must not be held here: the
// window may be waiting for it. A missing window gives 0, the same as a handler that returns 0.
LRESULT CClientSession::SendTo(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return hWnd ? SendMessage(hWnd, nMsg, wParam, lParam) : 0;
}

void CClientSession::ArmTimer(HWND hWnd, UINT_PTR nId, UINT nPeriod)
{
    // Without a window, SetTimer would ignore nId and create a timer under a new identifier.
    if (hWnd)
        SetTimer(hWnd, nId, nPeriod, nullptr);
}

void CClientSession::KillTimerOn(HWND hWnd, UINT_PTR nId)
{
    if (hWnd)
        KillTimer(hWnd, nId);
}

void CClientSession::CloseWaitDialog()
{
    if (m_pfnCloseWaitDialog)
        m_pfnCloseWaitDialog();
}

// Indexes only the friends added since the last lookup, then checks the hit against the list. For
// accounts 10, 20, 10 the map holds 10 at 0 and 20 at 1, since emplace keeps the first; appending
// 30 adds just position 3. A hit that no longer matches causes one rebuild and a second try.
int CClientSession::FindFriendIndex(DWORD nUin) const
{
    for (int nTry = 0; nTry < 2; ++nTry) {
        if (m_vecFriends.size() < m_nFriendsIndexed)
            ForgetFriendIndex();
        for (; m_nFriendsIndexed < m_vecFriends.size(); ++m_nFriendsIndexed)
            m_mapFriendIndex.emplace(m_vecFriends[m_nFriendsIndexed].m_nUin,
                                     static_cast<int>(m_nFriendsIndexed));
        auto it = m_mapFriendIndex.find(nUin);
        if (it == m_mapFriendIndex.end())
            return -1;
        const size_t nIndex = static_cast<size_t>(it->second);
        if (m_vecFriends[nIndex].m_nUin == nUin)
            return it->second;
        ForgetFriendIndex(); // the list changed under the index without telling it: index it anew
    }
    return -1;
}

// A shorter list is noticed by its size, but one refilled to the same length is not: with 10, 20
// replaced by 30, 40, a lookup of 30 would miss and return -1 unless the index was forgotten.
void CClientSession::ForgetFriendIndex() const
{
    m_mapFriendIndex.clear();
    m_nFriendsIndexed = 0;
}

int CClientSession::FindGroupIndex(DWORD nGroupId) const
{
    for (size_t i = 0; i < m_vecGroups.size(); ++i)
        if (m_vecGroups[i].m_nGroupId == nGroupId)
            return static_cast<int>(i);
    return -1;
}

// Takes the list lock itself, for callers that need only the answer and not a position, which
// could change once the lock is released.
bool CClientSession::IsFriend(DWORD nUin)
{
    CSessionListLock lock(*this);
    return FindFriendIndex(nUin) >= 0;
}
