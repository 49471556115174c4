// The phone-daemon stand-in: owns the daemon's queue and the fixed clients' queues, checks every
// message it receives, attaches and detaches clients, answers requests by script and sends
// notifications on demand. Runs in-process (tests) or as the phone-daemon program.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DaemonWire.h"
#include "windef.h"

namespace phoned {

extern const char16_t kDaemonQueue[];
extern const char16_t kControlQueue[];
extern const char16_t kControlReplyQueue[];

enum class Action
{
    Accept,        // result (1 unless given) with the given or the default body
    Reject,        // result code (3 unless given), no body
    Silence,       // no answer
    Delay,         // the accepted answer after delay ms
    Hold,          // kept until Release
    Duplicate,     // the accepted answer twice
    WrongSequence, // the answer carries a sequence nobody asked
    WrongSize,     // the header's length disagrees with the message
    Malformed,     // twelve bytes of rubbish
    WrongClient,   // another client's id in the header
    WrongKind      // a request's kind on the client's queue
};

struct Rule
{
    Action action = Action::Accept;
    uint32_t result = 1;
    bool hasBody = false;
    Bytes body;
    uint32_t delayMs = 0;
};

struct LogEntry
{
    Bytes message;
    std::string verdict; // "ok", or what was wrong with the message
};

class CPhoneDaemon
{
public:
    CPhoneDaemon();
    ~CPhoneDaemon();
    CPhoneDaemon(const CPhoneDaemon&) = delete;
    CPhoneDaemon& operator=(const CPhoneDaemon&) = delete;

    // maxMessages: the count limit of the daemon's own queue (0: none).
    bool Start(std::string* error, DWORD maxMessages = 0);
    // Also listens to the control queue for text commands (see Command).
    bool StartControl(std::string* error);
    void Stop();
    // Blocks until a "quit" command arrived.
    void WaitForQuit();

    // code 0: the rule for every request without one of its own; the attach's rule may reject.
    void SetRule(uint32_t code, const Rule& rule);
    void ClearRules();
    // clientId 0: every attached client. body NULL: the default body of the code.
    bool Notify(uint32_t clientId, uint32_t code, const Bytes* body);
    // Sends the held answers, in reverse order of arrival when asked; returns how many.
    size_t Release(bool reverse);
    std::vector<LogEntry> Log();
    void ClearLog();

    // One text command; returns its reply lines:
    //   ping | rule <code|default> <action> [result=N] [body=HEX] [delay=MS] | clearrules
    //   notify <client|all> <code> [HEX] | release [reverse] | log | clearlog | clients | quit
    //   pause | resume   (stop and start reading the daemon's queue, so that it fills up)
    std::vector<std::string> Command(const std::string& line);

private:
    struct Client
    {
        std::string name;
        HANDLE queue = nullptr;
        bool fixed = false;
        bool attached = false;
        uint32_t lastSequence = 0;
    };
    struct Pending
    {
        uint32_t clientId;
        Bytes message;
    };

    void ServeLoop();
    bool Stopping();
    // Writes an empty message of the daemon's own: it wakes the serving thread from its read and, when
    // stopping, ends the serving after what clients wrote before it.
    bool WriteMarker();
    // Pauses the serving: on return the serving thread reads nothing more until resumed.
    void Pause();
    void ControlLoop();
    void TimerLoop();
    void Handle(const uint8_t* p, size_t n);
    std::string Check(const Header& h, const uint8_t* p, size_t n);
    void OnAttach(const Header& h, const uint8_t* p);
    void OnDetach(const Header& h);
    void OnRequest(const Header& h);
    Bytes Answer(const Header& h, const Rule& rule, bool* send);
    bool SendTo(uint32_t clientId, const Bytes& message);
    const Rule& RuleFor(uint32_t code) const;

    std::mutex m_lock;
    std::condition_variable m_timerWake;
    std::condition_variable m_quitWake;
    bool m_bStopping = false;
    bool m_bQuit = false;
    bool m_bPaused = false;
    bool m_bInRead = false; // the serving thread is in (or about to enter) its read
    bool m_bParked = false; // the serving thread waits for the resume
    std::condition_variable m_resumeWake;
    std::condition_variable m_parkedWake;
    HANDLE m_hDaemonQueue = nullptr;
    HANDLE m_hControl = nullptr;
    HANDLE m_hControlReply = nullptr;
    std::map<uint32_t, Client> m_clients;
    uint32_t m_nextClientId = 3;
    std::map<uint32_t, Rule> m_rules;
    std::vector<LogEntry> m_log;
    std::vector<Pending> m_held;
    std::multimap<uint64_t, Pending> m_timed; // due time in ms of the steady clock
    std::thread m_serve;
    std::thread m_control;
    std::thread m_timer;
};

} // namespace phoned
