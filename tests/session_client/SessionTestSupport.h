// Test support for the connected session: a headless window that stands in for the session's windows,
// and a small scripted loopback peer that plays the service's frames.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../session_protocol/ProtocolTestUtil.h"

class CClientSession;

namespace sctest {

using namespace std::chrono_literals;

// The session key the peer hands out; byte 6 is all ones so the client block's byte cannot change it.
extern const uint8_t PEER_KEY[16];

struct RecordedMessage
{
    UINT m_nMsg;
    WPARAM m_wParam;
    LPARAM m_lParam;
    std::u16string m_strText; // the text that WM_SESSION_LOGIN_FAILED or WM_SESSION_FRIEND_REQUEST carried
};

// A plain window on a thread of its own that records every WM_SESSION_* it gets, and whose timer routine
// is the login window's: kill the timer, then CClientSession::OnRequestTimer. A test may add behaviour
// per message (run on the window's thread).
class CTestWindow
{
public:
    explicit CTestWindow(CClientSession* pSession);
    ~CTestWindow();

    HWND Handle() const { return m_hWnd; }
    void OnMessage(UINT nMsg, std::function<void(WPARAM, LPARAM)> fn);
    std::vector<RecordedMessage> Messages();
    size_t Count(UINT nMsg);
    // Waits (real time) until the window has received nMsg at least nCount times.
    bool WaitFor(UINT nMsg, size_t nCount = 1, std::chrono::milliseconds timeout = 10s);
    // The timers whose routine has run to its end, in order.
    std::vector<UINT_PTR> Timers();
    // Runs fn on the window's thread and waits for it.
    void RunOnWindow(std::function<void()> fn);

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    void Run();

    CClientSession* m_pSession;
    HWND m_hWnd = nullptr;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<RecordedMessage> m_vecMessages;
    std::map<UINT, size_t> m_mapCounts;
    std::vector<UINT_PTR> m_vecTimers;
    std::map<UINT, std::function<void(WPARAM, LPARAM)>> m_handlers;
};

struct PeerRequest
{
    uint16_t m_nCommand;
    uint16_t m_nSequence;
    Bytes m_body; // deciphered
    int m_nLink;  // which accepted connection
};

class CLoopbackPeer;

// One accepted connection of the peer.
class CPeerLink
{
public:
    CPeerLink(CLoopbackPeer* pPeer, int fd, int nIndex);
    ~CPeerLink();
    bool Send(const Bytes& bytes);
    // An RST instead of an orderly close.
    void Reset();
    void Close();
    int Index() const { return m_nIndex; }

private:
    friend class CLoopbackPeer;
    void ReadLoop();

    CLoopbackPeer* m_pPeer;
    int m_fd;
    int m_nIndex;
    std::atomic<bool> m_bReset{false};
    std::mutex m_sendLock;
    std::thread m_thread;
};

// Listens on 127.0.0.1 at a free port; every frame a client sends is logged and handed to the script.
class CLoopbackPeer
{
public:
    using Script = std::function<void(CPeerLink&, const PeerRequest&)>;

    CLoopbackPeer();
    ~CLoopbackPeer();
    uint16_t Port() const { return m_nPort; }
    void SetScript(Script script);
    std::vector<PeerRequest> Requests();
    size_t Count(uint16_t nCommand);
    bool WaitForCount(uint16_t nCommand, size_t nCount, std::chrono::milliseconds timeout = 10s);
    int Accepted();
    bool WaitForAccepted(int nCount, std::chrono::milliseconds timeout = 10s);
    CPeerLink* Link(int nIndex);
    uint64_t BytesReceived();

private:
    friend class CPeerLink;
    void AcceptLoop();
    void Deliver(CPeerLink& link, const PeerRequest& request, size_t cbFrame);

    int m_fdListen = -1;
    uint16_t m_nPort = 0;
    std::thread m_acceptThread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    Script m_script;
    std::vector<PeerRequest> m_vecRequests;
    std::vector<std::unique_ptr<CPeerLink>> m_vecLinks;
    uint64_t m_cbReceived = 0;
};

// A WAP gateway stand-in: reads each CONNECT request, answers with the next scripted reply (sent in the
// given pieces, 20 ms apart); with bRelayTo set, a 200 reply is followed by relaying to that port.
class CScriptedGateway
{
public:
    explicit CScriptedGateway(std::vector<std::vector<std::string>> vecReplies, uint16_t nRelayTo = 0);
    ~CScriptedGateway();
    uint16_t Port() const { return m_nPort; }
    std::vector<std::string> Requests();

private:
    void Serve();
    void Relay(int fdClient);

    std::vector<std::vector<std::string>> m_vecReplies;
    uint16_t m_nRelayTo;
    int m_fd = -1;
    uint16_t m_nPort = 0;
    std::thread m_thread;
    std::vector<std::thread> m_vecRelays;
    std::vector<int> m_vecRelayFds;
    std::mutex m_lock;
    std::vector<std::string> m_vecRequests;
};

// A plain TCP echo over loopback, the yardstick for round trips.
class CEchoPair
{
public:
    CEchoPair();
    ~CEchoPair();
    // Sends cb bytes and waits until they have come back.
    bool RoundTrip(size_t cb);

private:
    int m_fdListen = -1;
    int m_fdClient = -1;
    int m_fdServer = -1;
    std::thread m_thread;
};

// A port on 127.0.0.1 that refuses connections.
uint16_t RefusingPort();

// Replies as the service writes them.
Bytes ServiceFrame(uint16_t nCommand, uint16_t nSequence, uint8_t nStatus, const Bytes& body);
Bytes PreloginReply();
Bytes LoginOkReply(uint16_t nSequence);
Bytes BuddyMessageFrame(uint32_t nSender, const std::u16string& strText, uint16_t nSubType = 9);

// A small account served by the peer: friends, categories, groups, signatures and remarks, answered one
// request at a time the way the service pages them.
struct FixtureFriend
{
    uint32_t m_nUin;
    uint8_t m_nTeam;
    uint16_t m_nFace;
    std::u16string m_strNick;
    std::u16string m_strSignature;
    std::u16string m_strRemark;
};
struct FixtureGroup
{
    uint32_t m_nId;
    uint32_t m_nNumber;
    std::u16string m_strName;
    std::u16string m_strMemo;
    std::vector<uint32_t> m_vecMembers;
};
struct FixtureAccount
{
    uint32_t m_nUin = 0;
    std::string m_strPassword;
    std::vector<std::pair<uint8_t, std::u16string>> m_vecTeams;
    std::vector<FixtureFriend> m_vecFriends;
    std::vector<FixtureGroup> m_vecGroups;
    size_t m_nFriendPage = 4; // friend-list and friend-information entries per page
};

// Answers the requests of one account. Commands in m_setSilent are logged and not answered; m_mapDrop
// leaves the first n requests of a command unanswered.
class CFixtureService
{
public:
    explicit CFixtureService(FixtureAccount account) : m_account(std::move(account)) {}
    void Serve(CPeerLink& link, const PeerRequest& request);
    void Silence(uint16_t nCommand) { m_setSilent.insert(nCommand); }
    void DropFirst(uint16_t nCommand, int nCount) { m_mapDrop[nCommand] = nCount; }
    bool LoginDigestMatched()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bDigestMatched;
    }
    const FixtureAccount& Account() const { return m_account; }

private:
    Bytes FriendListPage(uint32_t nPos);
    Bytes FriendInfoPage(uint16_t nIndex);
    Bytes StatusPage(uint32_t nPos);
    Bytes GroupInfo(uint32_t nId);
    Bytes Signatures(const Bytes& request);
    Bytes Memos();

    FixtureAccount m_account;
    std::set<uint16_t> m_setSilent;
    std::map<uint16_t, int> m_mapDrop;
    bool m_bDigestMatched = false;
    std::mutex m_lock;
};

FixtureAccount MakeAccount(uint32_t nUin, size_t nFriends, size_t nTeams, size_t nGroups, size_t nMembers);

// Registry: the six endpoints and the gateway.
void SetServerSetting(const WCHAR* pszName, const std::string& strValue);
void PointServersAt(const std::vector<uint16_t>& vecPorts);
// Removes the data folder of the client.
void ClearDataFolder();
std::string ReadFileBytes(const WCHAR* pszPath);

} // namespace sctest
