// The service's state and its one thread: listeners, connections, gateway tunnels and the handling
// of each request. Everything below is guarded by m_lock; the thread holds it while it handles what
// poll reported and lets go while it waits.
#pragma once

#include "KivoLayout.h"
#include "KivoReplies.h"
#include "KivoWire.h"

#include <kivo/KivoService.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <thread>

namespace kivo {

using KivoClock = std::chrono::steady_clock;
using KivoTime = KivoClock::time_point;

// How long gathered frames wait for the rest before they go out anyway.
constexpr auto KIVO_COALESCE_WAIT = std::chrono::milliseconds(500);

class CKivoServiceImpl
{
public:
    CKivoServiceImpl();
    ~CKivoServiceImpl();

    struct Endpoint
    {
        std::string m_strAddress;
        uint16_t m_nPort = 0;
        int m_fd = -1;
        KivoEndpointMode m_mode = KivoEndpointMode::Serve;
    };

    enum class AfterWrite
    {
        Nothing,
        Close,
        Reset
    };

    struct OutChunk
    {
        Bytes m_data;
        size_t m_nSent = 0;
        KivoTime m_due;
        AfterWrite m_after = AfterWrite::Nothing;
    };

    struct Connection
    {
        uint32_t m_nId = 0;
        int m_fd = -1;
        uint16_t m_nPort = 0;
        uint32_t m_nPeerIp = 0;
        uint16_t m_nPeerPort = 0;
        Bytes m_in;
        std::deque<OutChunk> m_out;
        bool m_bHasKey = false;
        uint8_t m_abKey[KIVO_KEY_SIZE] = {};
        uint32_t m_nUin = 0;          // logged in as
        uint16_t m_nVersion = 0;      // the client's version word, echoed
        uint16_t m_nPushSequence = 1; // sequence numbers of what the service sends unasked
        // A login waiting for the verification code (or a logged-in user asked for one).
        uint32_t m_nVerifyUin = 0;
        uint16_t m_nVerifySequence = 0;
        bool m_bVerifyInvisible = false;
        std::string m_strVerifyCode;
        uint32_t m_nVerifyVariant = 0;
        // Coalescing: frames gathered for one write.
        uint32_t m_nCoalesceLeft = 0;
        Bytes m_coalesced;
        KivoTime m_coalesceDeadline;
        // Closing: write side shut, reading what is left until the peer closes or the time is up.
        bool m_bClosing = false;
        KivoTime m_closeDeadline;
        bool m_bDead = false;
        bool m_bReset = false;
        CRequestSequences m_seenSequences; // for the layout checks
    };

    enum class TunnelState
    {
        Reading,
        Silent,
        Open
    };

    struct Tunnel
    {
        uint32_t m_nId = 0;
        int m_clientFd = -1;
        int m_targetFd = -1;
        TunnelState m_state = TunnelState::Reading;
        std::string m_strRequest;
        Bytes m_toClient;
        Bytes m_toTarget;
        Bytes m_heldStatus; // the second part of a split status line
        KivoTime m_heldDue;
        bool m_bCloseAfterFlush = false;
        bool m_bDead = false;
        bool m_bReset = false;
    };

    struct ScriptEntry
    {
        uint16_t m_nCommand = 0;
        uint32_t m_nUin = 0;
        KivoAction m_action;
        uint32_t m_nUsed = 0;
    };

    // What one request sends back to its own connection, before the script shapes it.
    struct RequestContext
    {
        Connection* m_pConn = nullptr;
        KivoFrameHeader m_header;
        std::vector<Bytes> m_replies;
    };

    // Configuration and life.
    bool Start(std::string* pstrError);
    void Stop();

    // Sending (lock held).
    Bytes Frame(Connection& conn, uint16_t nCommand, uint16_t nSequence, uint8_t nStatus, const Bytes& body,
                bool bEncipher = true) const;
    void Reply(RequestContext& ctx, uint16_t nCommand, uint8_t nStatus, const Bytes& body,
               bool bEncipher = true);
    void Push(Connection& conn, uint16_t nCommand, uint8_t nStatus, const Bytes& body, bool bEncipher = true);
    // What of a frame waits for ReleaseHeld.
    enum class Hold
    {
        Nothing,
        SplitTail, // the second part of a split frame (else it follows the first after a gap)
        Whole
    };
    void Enqueue(Connection& conn, Bytes frame, uint32_t nDelayMs = 0, uint32_t nSplitAt = 0,
                 Hold hold = Hold::Nothing);
    void ReleaseHeld();
    void EnqueueChunk(Connection& conn, Bytes data, KivoTime due, AfterWrite after = AfterWrite::Nothing);
    void CloseAfterQueued(Connection& conn, AfterWrite how);
    void Kill(Connection& conn, bool bReset);
    void StartClosing(Connection& conn);
    void Wake();
    // Opens or shuts the endpoint's listening socket as its mode says.
    bool ApplyEndpointMode(Endpoint& endpoint);

    Connection* ConnectionOf(uint32_t nUin);
    // A message or notice for a user: sent when logged in, else kept until the next login.
    void Deliver(uint32_t nUin, const Bytes& recvMessageBody);
    void BroadcastPresence(uint32_t nUin);
    void LogOut(Connection& conn, bool bTellFriends);
    void CompleteLogin(Connection& conn, uint32_t nUin, bool bInvisible, uint16_t nSequence,
                       std::vector<Bytes>* pReplies);
    const KivoUser& UserOrStandIn(uint32_t nUin);
    bool IsFriend(const KivoUser& user, uint32_t nUin) const;
    std::vector<const KivoGroup*> GroupsOf(uint32_t nUin) const;
    bool IsMember(const KivoGroup& group, uint32_t nUin) const;
    bool SendGroupMessageLocked(const KivoGroup& group, uint32_t nFrom, const Bytes& header10,
                                const std::u16string& strText);
    uint64_t NowMs() const;

    // The loop (service thread).
    void Run();
    bool IsQuietLocked() const; // see CKivoService::IsQuiet
    void AcceptOn(Endpoint& endpoint);
    void AcceptGateway();
    void ReadFrom(Connection& conn);
    void WriteTo(Connection& conn, KivoTime now);
    void ParseInput(Connection& conn);
    void ServiceTimers(KivoTime now);
    void Reap();
    void ReadTunnelClient(Tunnel& tunnel);
    void ReadTunnelTarget(Tunnel& tunnel);
    void WriteTunnel(Tunnel& tunnel, KivoTime now);
    void AnswerConnect(Tunnel& tunnel);

    // Requests (service thread, lock held).
    void HandleFrame(Connection& conn, const KivoFrameHeader& header, const Bytes& body);
    void Record(const KivoLogEntry& entry);
    void LogBad(Connection& conn, const KivoFrameHeader* pHeader, const std::string& strWhy);
    bool ApplyAnswerScript(RequestContext& ctx, const KivoAction& action);
    void ShapeAndSend(RequestContext& ctx, const KivoAction* pAction);
    void Dispatch(RequestContext& ctx, const Bytes& body);
    void OnPrelogin(RequestContext& ctx, const Bytes& body);
    void OnLogin(RequestContext& ctx, const Bytes& body);
    void OnVerifyCode(RequestContext& ctx, const Bytes& body);
    void OnLogout(RequestContext& ctx);
    void OnFriendList(RequestContext& ctx, const Bytes& body);
    void OnTeamList(RequestContext& ctx);
    void OnStatusList(RequestContext& ctx, const Bytes& body);
    void OnFriendInfo(RequestContext& ctx, const Bytes& body);
    void OnSetStatus(RequestContext& ctx, const Bytes& body);
    void OnSendMessage(RequestContext& ctx, const Bytes& body);
    void OnUserInfo(RequestContext& ctx, const Bytes& body);
    void OnSearch(RequestContext& ctx, const Bytes& body);
    void OnAddFriend(RequestContext& ctx, const Bytes& body);
    void OnFriendAuth(RequestContext& ctx, const Bytes& body);
    void OnDeleteFriend(RequestContext& ctx, const Bytes& body);
    void OnSignatures(RequestContext& ctx, const Bytes& body);
    void OnMemo(RequestContext& ctx, const Bytes& body);
    void OnGroup(RequestContext& ctx, const Bytes& body);
    void OnGroupMask(RequestContext& ctx, const Bytes& body);
    void Note(const std::string& strWhat); // appends to the summary of the request being handled

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_bRunning = false;
    bool m_bStopping = false;
    int m_wakeFds[2] = {-1, -1};
    KivoTime m_start;
    std::mt19937 m_random;

    KivoFixture m_fixture;
    std::map<uint32_t, KivoUser> m_standIns; // accounts that no fixture holds
    std::vector<Endpoint> m_vecEndpoints;
    bool m_bGateway = false;
    Endpoint m_gateway;
    KivoGatewayMode m_gatewayMode = KivoGatewayMode::Established;
    size_t m_nPageSize = 0;

    uint32_t m_nNextId = 1;
    uint64_t m_nBytesReceived = 0; // on the endpoints' connections
    uint64_t m_nBytesSent = 0;
    uint64_t m_nTunnelBytes = 0; // moved by the gateway's tunnels either way
    std::map<uint32_t, std::unique_ptr<Connection>> m_conns;
    std::map<uint32_t, std::unique_ptr<Tunnel>> m_tunnels;
    std::map<uint32_t, std::vector<Bytes>> m_offline;   // account -> waiting CMD_RECV_MESSAGE bodies
    std::set<std::pair<uint32_t, uint32_t>> m_requests; // (asker, asked) friend requests not yet answered
    std::vector<ScriptEntry> m_scripts;
    std::vector<KivoLogEntry> m_log;
    std::vector<std::string> m_violations; // requests that differ from what the client writes
    std::vector<KivoGatewayLogEntry> m_gatewayLog;
    std::function<void(const KivoLogEntry&)> m_sink;
    bool m_bTrace = false; // KIVO_SERVICE_TRACE set: every request also goes to stderr
    std::string m_strNote; // what handling the current request found worth saying
};

} // namespace kivo
