// CClientSession: the client's whole connection to the Kivo service. It owns the socket, the protocol
// context, the account, every list the screens show, the list files and the three session threads
// (connect, worker, receive). Screens call its operations, read its lists and register their windows;
// its threads fill the lists and report through WM_SESSION_* messages.
//
// Threads: the receive thread and the worker write the lists while the window thread reads them. Every
// list member (friends, teams, groups, messages, member pages, user information, profiles, search
// results) is guarded by the session's recursive list lock: screens hold a CSessionListLock while they
// read them. The session's threads never hold it while they send a message to a window.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "BuddyMessageRecord.h"
#include "FriendRecord.h"
#include "GroupMessageRecord.h"
#include "GroupRecord.h"
#include "ListFiles.h"
#include "MemberPageRecord.h"
#include "ProfileRecord.h"
#include "SearchResultEntry.h"
#include "ServerEntry.h"
#include "ServerSettings.h"
#include "TeamRecord.h"
#include "UserInfoRecord.h"
#include "LockScope.h"
#include "WideString.h"

struct ParsedEvent;
struct ProtocolContext;

constexpr WORD WINSOCK_VERSION_WORD = 0x0102;
constexpr size_t SEND_BUFFER_SMALL = 1024;
constexpr size_t SEND_BUFFER_MESSAGE = 2048;
constexpr size_t GROUP_MEMBER_CHUNK = 50;
constexpr DWORD GROUP_MEMBER_CHUNK_PAUSE_MS = 500;
constexpr DWORD RECONNECT_PAUSE_MS = 50; // after closing the old socket, before the new connect
constexpr DWORD DIRECT_RECEIVE_TIMEOUT_MS = 10000;
constexpr DWORD GATEWAY_RECEIVE_TIMEOUT_MS = 3000;
constexpr size_t GATEWAY_REPLY_MAX = 1024;
constexpr DWORD GATEWAY_RETRY_LIMIT = 3;
constexpr int SESSION_THREAD_PRIORITY = 4;
constexpr DWORD STRANGER_TEAM = 200;

// Results of ConnectWithFailover.
constexpr int CONNECT_OK = 0;
constexpr int CONNECT_FAILED = -1;
constexpr int CONNECT_NO_SERVER_LEFT = 2;

class CClientSession
{
public:
    CClientSession();
    virtual ~CClientSession();
    CClientSession(const CClientSession&) = delete;
    CClientSession& operator=(const CClientSession&) = delete;

    // Lifecycle.
    ProtocolContext* CreateProtocolContext();
    void SetLoginWnd(HWND hWnd) { m_hLoginWnd = hWnd; }
    void SetMainWnd(HWND hWnd) { m_hMainWnd = hWnd; }
    void SetBuddyPageWnd(HWND hWnd) { m_hBuddyPageWnd = hWnd; }
    void SetChatWnd(HWND hWnd) { m_hChatWnd = hWnd; }
    void SetSessionPageWnd(HWND hWnd) { m_hSessionPageWnd = hWnd; }
    void SetAccount(DWORD nUin, const char* pszPassword);
    // Back to the logged-out state: ends the session's threads first (they use what is freed here).
    void Reset();
    void FreeMemberPages();

    // The list lock (recursive). Screens hold it while they read the lists.
    void LockLists() ACQUIRE(m_csLists) { m_csLists.Enter(); }
    void UnlockLists() RELEASE(m_csLists) { m_csLists.Leave(); }

    // Settings and list files of the account.
    void SaveSettings();
    void SaveGroupMaskFile();
    // "\Disk\JxKivo\<own account>\<name>".
    CWideString UserFilePath(const WCHAR* pszName) const;

    // Connection.
    int InitWinsock();
    void BuildServerList();
    static DWORD ResolveHost(const char* pszHost);
    SOCKET CreateSocket();
    int ConnectServer(SOCKET hSocket, DWORD nIp, DWORD nPort);
    int IsReadable();
    int Reconnect();
    int ConnectWithFailover();
    static DWORD WINAPI ConnectThreadProc(LPVOID pSession);
    int StartConnectThread();
    // Waits for the connect thread under way (pumping sent messages), for callers on the window thread.
    void WaitConnectThread();

    // Senders: 1 when the socket took the whole frame, else 0.
    int SendLogout();
    int SendPrelogin();
    int SendLogin();
    int RequestFriendList();
    int RequestTeamList();
    int RequestStatusList();
    int RequestFriendInfo();
    int RequestGroupInfo(DWORD nGroupId);
    int RequestMemoList();
    int SetStatus(int nChoice);
    int SendVerifyCode(int cchCode, const WCHAR* pszCode);
    int SendBuddyMessage(DWORD nTo, const WCHAR* pText, int cbText, BOOL bFontBlock);
    int AddFriend(DWORD nAccount);
    int SendDeleteFriend(DWORD nAccount);
    int RequestUserInfo(DWORD nAccount);
    int SearchUsers(int nGenderIndex, int nAgeIndex, int nProvinceIndex);
    int RequestUserProfile(DWORD nAccount);
    int SendGroupMessage(DWORD nGroupId, const WCHAR* pText, int cbText, BOOL bFontBlock);
    int RequestSignatures();
    int SetRemark(const WCHAR* pszRemark, DWORD nAccount);
    int SendAddFriendRequest(DWORD nAccount, const WCHAR* pszText);
    int AnswerFriendRequest(DWORD nAccount, BOOL bReject, const WCHAR* pszReason);
    int RequestGroupMembers(DWORD nGroupId);
    int SendGroupMask(DWORD bReceive, DWORD nGroupNumber);

    // Threads.
    static DWORD WINAPI WorkerThreadProc(LPVOID pSession);
    static DWORD WINAPI ReceiveThreadProc(LPVOID pSession);

    // The request timers live on the screens' windows; their timer routines call this with the timer's
    // identifier (after killing it), so every expiry behaves the same wherever it fires.
    void OnRequestTimer(UINT_PTR nTimerId);

    // The wait dialog belongs to the screens; they give the session the function that closes it.
    void SetWaitDialogCloser(void (*pfnClose)()) { m_pfnCloseWaitDialog = pfnClose; }

    // Thread-safe reads of the search results (the receive thread replaces them).
    std::vector<SearchResultEntry> CopySearchResults();

    // The text of a friend request stays here until the main window takes it by the key that
    // WM_SESSION_FRIEND_REQUEST carries (0: the request had none), so a message the platform drops with
    // a closed window loses nothing. Taking a key twice, or one that was never given, yields "".
    CWideString TakeFriendRequestText(DWORD nKey);
    // The main window goes: the texts it never took go with it.
    void DropFriendRequestTexts();

public:
    DWORD m_bUseGateway;
    std::atomic<SOCKET> m_hSocket;
    ProtocolContext* m_pProtocol;
    DWORD m_nUin;
    // The options screen changes these on the window thread while a reconnection's login reads them.
    std::atomic<BYTE> m_nLoginStatus;
    std::string m_strPassword;
    std::vector<FriendRecord> m_vecFriends GUARDED_BY(m_csLists);
    // The first friend with each account among the first m_nFriendsIndexed, for the lookups of list
    // loading on accounts of thousands of friends. The session and the contacts page only append to the
    // list, which the index takes in as it goes; what erases friends forgets the index.
    mutable std::unordered_map<DWORD, int> m_mapFriendIndex GUARDED_BY(m_csLists);
    mutable size_t m_nFriendsIndexed GUARDED_BY(m_csLists) = 0;
    std::vector<TeamRecord> m_vecTeams GUARDED_BY(m_csLists);
    std::vector<GroupRecord> m_vecGroups GUARDED_BY(m_csLists);
    std::vector<BuddyMessageRecord> m_vecBuddyMessages GUARDED_BY(m_csLists);
    std::vector<GroupMessageRecord> m_vecGroupMessages GUARDED_BY(m_csLists);
    std::atomic<DWORD> m_nListPos;
    std::atomic<DWORD> m_nListWord;
    std::atomic<WORD> m_nFriendInfoPos;
    std::vector<MemberPageRecord> m_vecMemberPages GUARDED_BY(m_csLists);
    std::atomic<DWORD> m_nMemberOffset;
    std::atomic<DWORD> m_nPendingAddUin;
    std::atomic<HWND> m_hFindFriendWnd;
    std::vector<UserInfoRecord> m_vecUserInfos GUARDED_BY(m_csLists);
    WORD m_nSearchResultCount;
    SearchResultEntry* m_pSearchResults;
    std::atomic<HWND> m_hGroupMemberWnd;
    std::atomic<DWORD> m_nSignatureStart;
    std::atomic<DWORD> m_nSignatureCount;
    CContactListFile m_fileFriendInfo;
    CKeyTextListFile m_fileFriendSig;
    CKeyTextListFile m_fileAccount;
    CKeyTextListFile m_fileTeam;
    CKeyTextListFile m_fileGroup;
    CKeyTextListFile m_fileGroupId;
    CKeyTextListFile m_fileFriendMemo;
    CKeyTextListFile m_fileGroupMemo;
    std::atomic<DWORD> m_nGroupInfoIndex;
    CWideString m_strUserDir;
    DWORD m_bRememberPassword;
    std::atomic<DWORD> m_bSoundPrompt;
    std::atomic<DWORD> m_bReceiveGroupMessages;
    DWORD m_bRefreshAllOnLogin;
    DWORD m_nAccessPointIndex;
    DWORD m_bProxy;
    std::atomic<DWORD> m_bReconnecting;
    std::atomic<DWORD> m_nStatusRetries;
    std::atomic<BYTE> m_bLoggedIn;
    std::atomic<DWORD> m_nMemoPage;
    WORD m_cbVerifyPicture;
    BYTE* m_pVerifyPicture;
    std::atomic<HWND> m_hOptionsWnd;
    std::atomic<DWORD> m_bGroupsLoaded;
    std::atomic<DWORD> m_bFriendListLoaded;
    std::atomic<DWORD> m_bFriendInfoLoaded;
    std::atomic<DWORD> m_bSignaturesLoaded;
    std::atomic<DWORD> m_bMemosLoaded;
    std::atomic<DWORD> m_bTeamsLoaded;
    std::vector<ProfileRecord> m_vecProfiles GUARDED_BY(m_csLists);
    std::atomic<HWND> m_hFriendProfileWnd;
    CWideString m_strAccessPoint;
    DWORD m_nProxyFailures;
    DWORD m_bRadioNetwork;
    std::atomic<HWND> m_hFriendInfoWnd;
    CWideString m_strNickname;
    std::vector<ServerEntry> m_vecServers GUARDED_BY(m_csLists);
    std::atomic<DWORD> m_nChosenIp;
    std::atomic<DWORD> m_bOnline;
    HANDLE m_hConnectThread;
    std::atomic<DWORD> m_dwConnectThreadId;
    HANDLE m_hWorkerThread;
    std::atomic<DWORD> m_dwWorkerThreadId;
    HANDLE m_hReceiveThread;
    std::atomic<DWORD> m_dwReceiveThreadId;
    std::atomic<DWORD> m_nServerIp;
    std::atomic<WORD> m_nServerPort;
    std::atomic<DWORD> m_nChosenPort;
    std::atomic<HWND> m_hLoginWnd;
    std::atomic<HWND> m_hMainWnd;
    std::atomic<HWND> m_hBuddyPageWnd;
    std::atomic<HWND> m_hChatWnd;
    std::atomic<HWND> m_hSessionPageWnd;
    std::atomic<HWND> m_hGroupPageWnd;

    // Next start position of the status-list requests (its own, so that status paging never moves
    // the friend-list position).
    std::atomic<DWORD> m_nStatusPos;

private:
    friend class CSessionListLock;

    // ClientSession.cpp
    void FreeMessages() REQUIRES(m_csLists);
    void FreeSearchResults();
    // Ends the worker and receive threads (and waits for a connect thread under way). Callable from
    // any thread but the two it ends; on the window thread it keeps serving sent messages while it waits.
    void StopThreads();
    // Ends a worker or receive thread whose identifier was cleared (redirect, give-up), before new ones
    // start. Connect thread.
    void JoinStaleThreads();
    // Starts the worker and the receive thread where none runs.
    void StartSessionThreads();
    static void JoinThread(HANDLE hThread, bool bServeSentMessages);
    void WakeReceiveThread() { SetEvent(m_hReceiveWake); }
    void PostToWorker(UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    static void PostTo(HWND hWnd, UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    static LRESULT SendTo(HWND hWnd, UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    void ArmTimer(HWND hWnd, UINT_PTR nId, UINT nPeriod);
    static void KillTimerOn(HWND hWnd, UINT_PTR nId);
    void CloseWaitDialog();
    int FindFriendIndex(DWORD nUin) const REQUIRES(m_csLists);
    // For whatever erases friends or empties the list; appending at its end needs nothing.
    void ForgetFriendIndex() const REQUIRES(m_csLists);
    int FindGroupIndex(DWORD nGroupId) const REQUIRES(m_csLists);
    bool IsFriend(DWORD nUin);

    // SessionSenders.cpp: builds under the send lock and writes one frame.
    template <class Build> int SendFrame(size_t cbBuffer, Build build);

    // SessionWorker.cpp
    void RunWorker();
    void HandleWorkerMessage(const MSG& msg);
    void StepFriendList();
    void StepTeamList();
    void StepStatusList(LPARAM lParam);
    void StepFriendInfo();
    void StepGroupInfo();
    void StepSignatures();
    void StepMemos();
    void StepDeleteFriend(DWORD nAccount);
    void FinishSignatures();
    bool Refresh() const { return m_bRefreshAllOnLogin != 0; }

    // SessionReceive.cpp
    void RunReceive();
    void HandleEvent(ParsedEvent* pEvent, bool bMoreBytes);
    void ApplyErrorRule(int nError);
    void LoseSocket(SOCKET hSocket, int nError);
    void OnLoginOk();
    void OnFirstLogin();
    void OnReconnectLogin();
    void RememberServer();
    void OnRedirect(const ParsedEvent& ev);
    void OnLoginFailed(const ParsedEvent& ev, WPARAM nReason);
    void OnFriendList(const ParsedEvent& ev);
    void OnTeamList(const ParsedEvent& ev);
    void OnStatusList(const ParsedEvent& ev);
    void OnFriendInfo(const ParsedEvent& ev);
    void OnSignatures(const ParsedEvent& ev);
    void OnMemoList(const ParsedEvent& ev);
    void OnForcedOffline();
    void OnVerifyOk(bool bMoreBytes);
    void OnVerifyPicture(const ParsedEvent& ev);
    void OnGroupInfo(const ParsedEvent& ev);

    // SessionMessagesIn.cpp
    void OnFriendStatus(const ParsedEvent& ev);
    void OnNotice(const ParsedEvent& ev);
    void OnBuddyMessage(const ParsedEvent& ev);
    void OnUserInfo(const ParsedEvent& ev);
    void OnUserProfile(const ParsedEvent& ev);
    void OnSearchResult(const ParsedEvent& ev);
    void OnAddFriendReply(const ParsedEvent& ev);
    void OnFriendDeleted(const ParsedEvent& ev);
    void OnGroupMessage(const ParsedEvent& ev);
    void OnGroupMembers(const ParsedEvent& ev);
    bool QueueBuddyMessage(DWORD nPeer, const WCHAR* pText, size_t cbText, DWORD nEvent, DWORD nKind);
    void AnnounceNewMessage();
    // The add that a reply answers is over: stop its time-out on the windows that wait for it.
    void EndAddWait(DWORD nAccount);
    bool IsAwaitingAdd(DWORD nAccount);
    void NoteStranger(DWORD nSender);
    // Receive thread: keeps a friend request's text for the main window; returns its key.
    DWORD KeepFriendRequestText(const WCHAR* pText, size_t cbText);

    CCriticalSection m_csLists;
    CCriticalSection m_csSend;    // one frame at a time on the socket, and the context's counter with it
    CCriticalSection m_csThreads; // thread handles
    std::atomic<SOCKET> m_hConnectingSocket{INVALID_SOCKET}; // the socket of a connect under way
    HANDLE m_hReceiveWake;        // a new socket, or a stop request, for a receive thread that has none
    HANDLE m_hStopEvent;          // set while StopThreads runs: cuts the threads' pauses short
    DWORD m_dwStaleWorkerId;
    void (*m_pfnCloseWaitDialog)();
    std::vector<DWORD> m_vecAwaitedAdds GUARDED_BY(m_csLists); // accounts whose add request waits for an answer
    struct RequestText
    {
        DWORD nKey;
        CWideString strText;
    };
    std::vector<RequestText> m_vecRequestTexts GUARDED_BY(m_csLists); // friend requests' texts, by key
    DWORD m_nLastRequestKey GUARDED_BY(m_csLists) = 0;
    bool m_bWinsockStarted;
    std::atomic<bool> m_bStopping{false}; // StopThreads under way: no new connection, no reports
    ServerSettings m_serverSettings;
};

// Holds the session's list lock for a scope.
class SCOPED_CAPABILITY CSessionListLock
{
public:
    explicit CSessionListLock(CClientSession& session) ACQUIRE(session.m_csLists) : m_session(session)
    {
        m_session.LockLists();
    }
    ~CSessionListLock() RELEASE() { m_session.UnlockLists(); }
    CSessionListLock(const CSessionListLock&) = delete;
    CSessionListLock& operator=(const CSessionListLock&) = delete;

private:
    CClientSession& m_session;
};
