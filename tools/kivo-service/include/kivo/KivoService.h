// The Kivo service stand-in: a loopback TCP server that speaks the service's frames to the client,
// serves fixture accounts, relays messages and friend requests between connected users, offers an
// HTTP CONNECT gateway, logs every request and misbehaves on demand. Tests run it in-process; the
// kivo-service program wraps it for a person who starts the client against it.
//
// Every public operation may be called from any thread; the service runs one thread of its own. With the
// environment variable KIVO_SERVICE_TRACE set, every logged request is also written to stderr.
#pragma once

#include <kivo/KivoFixture.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

// Command numbers of the frames.
constexpr uint16_t KIVO_CMD_PRELOGIN = 73;
constexpr uint16_t KIVO_CMD_LOGIN = 80;
constexpr uint16_t KIVO_CMD_LOGOUT = 81;
constexpr uint16_t KIVO_CMD_SERVER_EMPTY = 82;
constexpr uint16_t KIVO_CMD_GET_FRIEND_LIST = 84;
constexpr uint16_t KIVO_CMD_SEND_MESSAGE = 85;
constexpr uint16_t KIVO_CMD_RECV_MESSAGE = 86;
constexpr uint16_t KIVO_CMD_SET_STATUS = 87;
constexpr uint16_t KIVO_CMD_FRIEND_STATUS = 88;
constexpr uint16_t KIVO_CMD_GET_USER_INFO = 90;
constexpr uint16_t KIVO_CMD_SEARCH_USERS = 91;
constexpr uint16_t KIVO_CMD_ADD_FRIEND = 92;
constexpr uint16_t KIVO_CMD_ADD_FRIEND_AUTH = 93;
constexpr uint16_t KIVO_CMD_DELETE_FRIEND = 94;
constexpr uint16_t KIVO_CMD_PUSH_TEXT = 101;
constexpr uint16_t KIVO_CMD_FORCE_OFFLINE = 102;
constexpr uint16_t KIVO_CMD_GET_FRIEND_INFO = 105;
constexpr uint16_t KIVO_CMD_GET_SIGNATURES = 106;
constexpr uint16_t KIVO_CMD_FRIEND_MEMO = 107;
constexpr uint16_t KIVO_CMD_GET_TEAM_LIST = 108;
constexpr uint16_t KIVO_CMD_GROUP = 109;
constexpr uint16_t KIVO_CMD_USER_LIST = 111;
constexpr uint16_t KIVO_CMD_SET_GROUP_MASK = 112;
constexpr uint16_t KIVO_CMD_GET_STATUS_LIST = 113;
constexpr uint16_t KIVO_CMD_VERIFY_CODE = 119;

// Sub-types of the message notices (CMD_RECV_MESSAGE) that SendNotice may send.
constexpr uint16_t KIVO_NOTICE_ADDED_BY = 1;
constexpr uint16_t KIVO_NOTICE_FRIEND_REQUEST = 2;
constexpr uint16_t KIVO_NOTICE_REQUEST_ACCEPTED = 3;
constexpr uint16_t KIVO_NOTICE_REQUEST_REJECTED = 4;
constexpr uint16_t KIVO_NOTICE_DELETED = 5;
constexpr uint16_t KIVO_NOTICE_SYSTEM_TEXT = 6;
constexpr uint16_t KIVO_NOTICE_BUDDY_MESSAGE = 9;
constexpr uint16_t KIVO_NOTICE_BUDDY_MESSAGE_10 = 10;

constexpr uint32_t KIVO_SYSTEM_UIN = 10000;

// How long the waits of tests on the service give a client by default.
constexpr uint32_t KIVO_PATIENCE_MS = 60000;

// What the service does with a request that a script matches (Script).
enum class KivoActionKind
{
    Reply,       // as usual
    Delay,       // the replies leave after m_nValue ms
    Hold,        // the replies wait for ReleaseHeld (a reply that must come after something else)
    Drop,        // the request is ignored: no effect, no reply
    Split,       // each reply frame is written in two parts, cut after byte m_nValue, 20 ms apart
    SplitHeld,   // as Split, but each second part waits for ReleaseHeld (so a reader sees the cut)
    Coalesce,    // this reply and the next m_nValue - 1 frames to the connection go in one write
    BadEndByte,  // each reply frame ends with 0x02 instead of 0x03
    ShortLength, // each reply frame's length field holds m_nValue (below 15)
    LongLength,  // each reply frame's length field claims m_nValue bytes more than it carries
    GarbageBody, // each reply frame's body is random bytes of the same length
    Status,      // the reply carries status byte m_nValue (login: with m_strText where the status has one)
    Redirect,    // the reply tells the client to go to m_nIp:m_nPort (prelogin, login; else a login reply)
    Refuse,      // the connection is closed at once, nothing answered
    Reset,       // the connection is reset (SO_LINGER 0), nothing answered
    Close        // the reply is sent, then the connection is closed
};

struct KivoAction
{
    KivoActionKind m_kind = KivoActionKind::Reply;
    uint32_t m_nValue = 0;
    uint32_t m_nIp = 0; // host order
    uint16_t m_nPort = 0;
    std::u16string m_strText;
    bool m_bThenReply = false; // bad frames: the good frame follows the bad one
    uint32_t m_nTimes = 0;     // 0: every matching request; n: the next n, then the script is gone

    static KivoAction Reply();
    static KivoAction Delay(uint32_t nMs);
    static KivoAction Hold();
    static KivoAction Drop();
    static KivoAction Split(uint32_t nAfterByte);
    static KivoAction SplitHeld(uint32_t nAfterByte);
    static KivoAction Coalesce(uint32_t nFrames);
    static KivoAction BadEndByte();
    static KivoAction ShortLength(uint32_t nLength = 10);
    static KivoAction LongLength(uint32_t nExtra = 100);
    static KivoAction GarbageBody();
    static KivoAction Status(uint8_t nStatus, const std::u16string& strText = u"");
    static KivoAction Redirect(uint32_t nIp, uint16_t nPort);
    static KivoAction Refuse();
    static KivoAction Reset();
    static KivoAction Close();

    KivoAction& Times(uint32_t nTimes);
    KivoAction& ThenReply();
};

// How an endpoint treats new connections.
enum class KivoEndpointMode
{
    Serve,
    CloseAtOnce, // accepted and closed before a byte is read
    ResetAtOnce, // accepted and reset
    Shut         // not listening: connecting is refused (Serve listens on the same port again)
};

// How the gateway answers a CONNECT request.
enum class KivoGatewayMode
{
    Established, // "HTTP/1.1 200 Connection established", then the tunnel
    Forbidden,   // "HTTP/1.1 403 Forbidden", then closed
    SplitStatus, // the 200 status line in two writes ("HTTP/1.1 2", and the rest on ReleaseHeld)
    Silent,      // reads the request and never answers
    Close        // closes without an answer
};

struct KivoLogEntry
{
    uint64_t m_nTimeMs = 0;     // milliseconds since the service started
    uint32_t m_nConnection = 0; // 1, 2, ... in the order connections were accepted
    uint16_t m_nPort = 0;       // the endpoint's port
    uint16_t m_nCommand = 0;
    uint16_t m_nSequence = 0;
    uint16_t m_nVersion = 0;
    uint32_t m_nUin = 0; // the header's account number
    uint8_t m_nStatus = 0;
    std::vector<uint8_t> m_body; // deciphered (the prelogin body as sent)
    std::string m_strSummary;    // the decoded body in words, or what was wrong with the frame
    bool m_bBad = false;         // a frame the service could not read
};

struct KivoGatewayLogEntry
{
    uint64_t m_nTimeMs = 0;
    std::string m_strRequestLine;
    std::string m_strTarget; // "a.b.c.d:port", empty when the line was not understood
    std::string m_strOutcome;
};

class CKivoServiceImpl;

class CKivoService
{
public:
    CKivoService();
    ~CKivoService(); // stops
    CKivoService(const CKivoService&) = delete;
    CKivoService& operator=(const CKivoService&) = delete;

    // Before Start. Without fixture the service knows no account.
    bool LoadFixtureFile(const std::string& strPath, std::string* pstrError = nullptr);
    bool LoadFixtureText(const std::string& strText, std::string* pstrError = nullptr);
    void SetFixture(const KivoFixture& fixture);
    // Loopback addresses only (127.0.0.0/8). Port 0 picks a free port. Without any, Start listens on
    // one free port of 127.0.0.1.
    bool AddEndpoint(uint16_t nPort = 0, const std::string& strAddress = "127.0.0.1");
    bool AddGateway(uint16_t nPort = 0, const std::string& strAddress = "127.0.0.1");

    bool Start(std::string* pstrError = nullptr);
    void Stop();
    bool IsRunning() const;

    uint16_t Port(size_t nEndpoint = 0) const;
    size_t EndpointCount() const;
    uint16_t GatewayPort() const; // 0 without gateway

    // Scripts are kept per command, in order; the first whose account matches (0: any) decides.
    void Script(uint16_t nCommand, const KivoAction& action, uint32_t nUin = 0);
    void ClearScripts();
    // Sends what Hold, SplitHeld and the gateway's SplitStatus hold back, in order, with whatever was queued
    // behind it.
    void ReleaseHeld();
    // False when an endpoint that was shut cannot listen on its port again.
    bool SetEndpointMode(size_t nEndpoint, KivoEndpointMode mode);
    void SetGatewayMode(KivoGatewayMode mode);
    // Entries per friend-list, friend-information and presence page; 0 restores the defaults, which
    // keep every frame within the client's 2048-byte buffer.
    void SetPageSize(size_t nEntries);

    // The newest 100000 requests at most.
    std::vector<KivoLogEntry> RequestLog() const;
    std::vector<KivoGatewayLogEntry> GatewayLog() const;
    // Every request (since the start) that differs from what the client's builders write: a length, a
    // fixed field, a sequence number used twice on a connection, or a frame that could not be read.
    std::vector<std::string> Violations() const;
    void ClearLog();
    size_t CountRequests(uint16_t nCommand, uint32_t nUin = 0) const;
    // Waits until at least nCount requests of the command (from the account, 0 any) are logged; frames
    // the service could not read are logged too but not counted. The default bound only catches a
    // client that is stuck, not one slowed down by a loaded machine.
    bool WaitForRequest(uint16_t nCommand, size_t nCount = 1, uint32_t nTimeoutMs = KIVO_PATIENCE_MS,
                        uint32_t nUin = 0);
    bool WaitForLogin(uint32_t nUin, uint32_t nTimeoutMs = KIVO_PATIENCE_MS);
    // Called on the service's thread for every logged request; must not call back into the service.
    void SetLogSink(std::function<void(const KivoLogEntry&)> sink);

    // State.
    bool IsLoggedIn(uint32_t nUin) const;
    size_t ConnectionCount() const;
    std::vector<uint32_t> LoggedInUsers() const; // in the order they connected
    // Bytes read from and written to the clients on the endpoints since Start (the gateway's own
    // answers not included).
    uint64_t BytesReceived() const;
    uint64_t BytesSent() const;
    // Nothing in hand: no connection waiting to be accepted, no bytes received and not yet handled,
    // nothing due to be written (what a script delays or holds, or gathers for one write, is not due).
    // A test's harness waits for this before it moves its clock.
    bool IsQuiet() const;
    // Grows with every read and write of the service and its gateway.
    uint64_t Activity() const;
    bool GetUser(uint32_t nUin, KivoUser* pUser) const; // the user as it stands now
    KivoPresence PresenceOf(uint32_t nUin) const;

    // Pushes to a logged-in user; false when the user is not connected.
    bool SendNotice(uint32_t nUin, uint16_t nSubType, uint32_t nFrom, const std::u16string& strText);
    bool SendBuddyMessage(uint32_t nUin, uint32_t nFrom, const std::u16string& strText);
    bool SendGroupMessage(uint32_t nGroupNumber, uint32_t nFrom, const std::u16string& strText);
    bool SendPushText(uint32_t nUin, const std::u16string& strText);
    bool SendVerifyPicture(uint32_t nUin);
    bool SendFrame(uint32_t nUin, uint16_t nCommand, uint8_t nStatus, const std::vector<uint8_t>& body,
                   bool bEncipher = true);
    bool SendRaw(uint32_t nUin, const std::vector<uint8_t>& bytes);
    // A fixture user's presence (connected or not); friends that are logged in hear of it.
    bool SetPresence(uint32_t nUin, KivoPresence presence);
    bool ForceOffline(uint32_t nUin);
    bool Redirect(uint32_t nUin, uint32_t nIp, uint16_t nPort);
    bool ResetConnection(uint32_t nUin);
    bool CloseConnection(uint32_t nUin);

private:
    std::unique_ptr<CKivoServiceImpl> m_pImpl;
};

// 127.0.0.1 and the like, in host order; 0 for text that is no dotted address.
uint32_t KivoParseIp(const std::string& strDotted);
std::string KivoFormatIp(uint32_t nIp);

} // namespace kivo
