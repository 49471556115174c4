/*
 * Plays the phone daemon on message queues: a serving thread reads client messages, checks and
 * logs them and answers as the rule for their code says. A timer thread sends the delayed answers,
 * and a control thread runs text commands that set rules, send notifications, read the log or
 * pause the serving. The threads share clients, rules, log, waiting answers and state flags under
 * m_lock. Start and StartControl create queues before the threads that read them; a quit command
 * only wakes WaitForQuit, and Stop then ends the threads and closes the queues.
 */
#include "PhoneDaemon.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "msgqueue.h"
#include "windows.h"

namespace phoned {

const char16_t kDaemonQueue[] = u"TVNDaemon";
const char16_t kControlQueue[] = u"TVNDaemonControl";
const char16_t kControlReplyQueue[] = u"TVNDaemonControlReply";

namespace {

// In milliseconds. SendTo is called with m_lock held, so a client that does not empty its full
// queue can hold up the other threads for this long per message.
constexpr DWORD kWriteTimeout = 1000;
constexpr size_t kMaxLogEntries = 100000;

uint64_t NowMs()
{
    // The steady clock keeps the due times of delayed answers right when the system time is
    // changed.
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

HANDLE MakeQueue(const char16_t* name, bool reader, DWORD maxMessages = 0)
{
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    // This flag lets one end of a queue be used while nobody holds the other, as clients may come
    // and go at any time.
    o.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    o.dwMaxMessages = maxMessages;
    o.cbMaxMessage = kMaxMessage;
    o.bReadAccess = reader ? TRUE : FALSE;
    return CreateMsgQueue(name, &o);
}

// A client's queue that its client created: opened for writing only if it is there already.
HANDLE OpenExistingQueue(const std::u16string& name)
{
    HANDLE h = MakeQueue(name.c_str(), false);
    // The last error has to be read before any other call can change it. A queue that is new was
    // not made by a client, so nobody would read from it.
    if (h && GetLastError() != ERROR_ALREADY_EXISTS) {
        CloseMsgQueue(h);
        return nullptr;
    }
    return h;
}

uint32_t NextSequence(uint32_t last)
{
    // Sequence numbers run from 1 to 0x7FFFFFFF and then start at 1 again. Zero is never the next
    // number; notifications carry it.
    return last >= 0x7FFFFFFF ? 1 : last + 1;
}

bool ParseAction(const std::string& s, Action* a)
{
    static const std::pair<const char*, Action> kNames[] = {
        {"accept", Action::Accept},
        {"reject", Action::Reject},
        {"silence", Action::Silence},
        {"delay", Action::Delay},
        {"hold", Action::Hold},
        {"duplicate", Action::Duplicate},
        {"wrongseq", Action::WrongSequence},
        {"wrongsize", Action::WrongSize},
        {"malformed", Action::Malformed},
        {"wrongclient", Action::WrongClient},
        {"wrongkind", Action::WrongKind},
    };
    for (const auto& n : kNames)
        if (s == n.first) {
            *a = n.second;
            return true;
        }
    return false;
}

// Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal: "0x10" is 16 and "010" is 8.
// Text left behind the number makes it invalid.
bool ParseNumber(const std::string& s, uint32_t* v)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(s.c_str(), &end, 0);
    if (*end)
        return false;
    *v = uint32_t(n);
    return true;
}

} // namespace

CPhoneDaemon::CPhoneDaemon()
{
    // Ids 1 and 2 are fixed clients: the daemon makes their queues itself in Start, and their
    // entries outlive a detach or a refused attach, while other clients are erased then.
    m_clients[1] = Client{"TVNCallClient", nullptr, true};
    m_clients[2] = Client{"TVNSmsClient", nullptr, true};
}

CPhoneDaemon::~CPhoneDaemon()
{
    Stop();
}

// On failure the queues made so far stay open, and Stop, which the destructor calls, closes them.
bool CPhoneDaemon::Start(std::string* error, DWORD maxMessages)
{
    m_hDaemonQueue = MakeQueue(kDaemonQueue, true, maxMessages);
    if (!m_hDaemonQueue) {
        *error = "cannot create the daemon queue, error " + std::to_string(GetLastError());
        return false;
    }
    for (auto& [id, c] : m_clients) {
        c.queue = MakeQueue(Widen(c.name).c_str(), false);
        if (!c.queue) {
            *error = "cannot create the queue of " + c.name;
            return false;
        }
    }
    // The threads start last because ServeLoop uses m_hDaemonQueue without the lock; the handle
    // must be in place before then.
    m_timer = std::thread([this] { TimerLoop(); });
    m_serve = std::thread([this] { ServeLoop(); });
    return true;
}

bool CPhoneDaemon::StartControl(std::string* error)
{
    // The reply queue comes first, so whoever finds the control queue can count on the reply queue
    // being there too.
    m_hControlReply = MakeQueue(kControlReplyQueue, false);
    m_hControl = MakeQueue(kControlQueue, true);
    if (!m_hControl || !m_hControlReply) {
        *error = "cannot create the control queues";
        return false;
    }
    m_control = std::thread([this] { ControlLoop(); });
    return true;
}

void CPhoneDaemon::Stop()
{
    {
        // A second call returns here once the threads have been joined. A call after a failed
        // Start still goes on, to close what was opened.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bStopping && !m_serve.joinable() && !m_timer.joinable() && !m_control.joinable())
            return;
        m_bStopping = true;
    }
    m_timerWake.notify_all();
    // A paused serving thread is woken too, as it must still read what is left in the queue before
    // it can end.
    m_resumeWake.notify_all();
    // What clients wrote before the stop is served first (a detach written as the client ends is in the
    // log): an empty message of the daemon's own ends the serving behind them. Closing the queue ends
    // the read blocked on it when that message cannot be written.
    if (m_serve.joinable() && !WriteMarker() && m_hDaemonQueue)
        CloseMsgQueue(m_hDaemonQueue);
    if (m_serve.joinable())
        m_serve.join();
    if (m_hDaemonQueue)
        CloseMsgQueue(m_hDaemonQueue);
    // Closing the handle ends the read that the control thread is blocked in; without this the
    // join below would wait for another command.
    if (m_hControl)
        CloseMsgQueue(m_hControl);
    if (m_serve.joinable())
        m_serve.join();
    if (m_control.joinable())
        m_control.join();
    if (m_timer.joinable())
        m_timer.join();
    m_hDaemonQueue = m_hControl = nullptr;
    // Closed only after the control thread is joined, because that thread may still be writing the
    // lines of its last reply, such as the "bye" to a quit.
    if (m_hControlReply)
        CloseMsgQueue(m_hControlReply);
    m_hControlReply = nullptr;
    // The serving and timer threads send to these queues, so they are closed after both have
    // ended. Answers still held or delayed are not sent.
    for (auto& [id, c] : m_clients) {
        if (c.queue)
            CloseMsgQueue(c.queue);
        c.queue = nullptr;
    }
}

void CPhoneDaemon::WaitForQuit()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is tested before sleeping, so a quit that came before this call is not missed.
    m_quitWake.wait(lock, [this] { return m_bQuit; });
}

void CPhoneDaemon::SetRule(uint32_t code, const Rule& rule)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A code has at most one rule, and a new one replaces it. Code 0 holds the default that
    // RuleFor falls back to.
    m_rules[code] = rule;
}

void CPhoneDaemon::ClearRules()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_rules.clear();
}

// Looks for a rule of the code itself, then for the default, then accepts. The result may refer
// into m_rules, so the caller must hold m_lock for as long as it uses it.
const Rule& CPhoneDaemon::RuleFor(uint32_t code) const
{
    static const Rule kAccept;
    auto it = m_rules.find(code);
    if (it != m_rules.end())
        return it->second;
    // The default rule is for requests; attaching changes only by a rule of its own.
    if (code == kAttach)
        return kAccept;
    it = m_rules.find(0);
    return it != m_rules.end() ? it->second : kAccept;
}

std::vector<LogEntry> CPhoneDaemon::Log()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_log;
}

void CPhoneDaemon::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.clear();
}

bool CPhoneDaemon::SendTo(uint32_t clientId, const Bytes& message)
{
    // Uses find rather than the index operator, which would add an empty client for an unknown id.
    // The caller must hold m_lock.
    auto it = m_clients.find(clientId);
    if (it == m_clients.end() || !it->second.queue)
        return false;
    return WriteMsgQueue(it->second.queue, const_cast<uint8_t*>(message.data()), DWORD(message.size()),
                         kWriteTimeout, 0) != FALSE;
}

bool CPhoneDaemon::Notify(uint32_t clientId, uint32_t code, const Bytes* body)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A null body asks for the default one; a body that is given but empty is sent empty.
    Bytes payload = body ? *body : DefaultNotifyBody(code);
    bool any = false;
    for (auto& [id, c] : m_clients) {
        // Id 0 means every attached client. A named client gets the message even when it is not
        // attached, provided its queue is open.
        if ((clientId && id != clientId) || (!clientId && !c.attached))
            continue;
        // SendTo stands in front of the ||: the other way round, one success would keep the
        // remaining clients from being sent to.
        any = SendTo(id, Message(id, kKindNotify, code, 0, payload)) || any;
    }
    return any;
}

size_t CPhoneDaemon::Release(bool reverse)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Pending> held;
    held.swap(m_held);
    if (reverse)
        std::reverse(held.begin(), held.end());
    for (const Pending& p : held)
        SendTo(p.clientId, p.message);
    // Counts the answers taken out of the hold, whether or not their writes succeeded. With A, B,
    // C held, reverse sends C, B, A.
    return held.size();
}

bool CPhoneDaemon::Stopping()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bStopping;
}

bool CPhoneDaemon::WriteMarker()
{
    // m_hDaemonQueue is the reading end, so a writing end is opened for this one message. The
    // time-out of 0 makes a full queue fail at once instead of blocking.
    HANDLE hWriter = MakeQueue(kDaemonQueue, false);
    if (!hWriter)
        return false;
    BYTE b = 0;
    const bool bWritten = WriteMsgQueue(hWriter, &b, 0, 0, 0) != FALSE;
    CloseMsgQueue(hWriter);
    return bWritten;
}

// Returns only when the serving thread is parked, so messages written afterwards stay in the queue
// until a resume. If the thread takes a client message before the marker, it handles that one and
// then parks; the marker is skipped after the resume.
void CPhoneDaemon::Pause()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_bPaused = true;
    if (!m_serve.joinable() || m_bStopping)
        return;
    // A read the serving thread is in would take the next client message: the marker ends it first.
    if (m_bInRead) {
        lock.unlock();
        WriteMarker();
        lock.lock();
    }
    // Stopping or a resume from elsewhere also ends this wait, since the thread might then never
    // park.
    m_parkedWake.wait(lock, [this] { return m_bParked || m_bStopping || !m_bPaused; });
}

void CPhoneDaemon::ServeLoop()
{
    Bytes buffer(kMaxMessage);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // A stop overrides a pause, so that messages still queued are served.
            m_bParked = m_bPaused && !m_bStopping;
            m_parkedWake.notify_all();
            m_resumeWake.wait(lock, [this] { return !m_bPaused || m_bStopping; });
            m_bParked = false;
            // Set under the same lock as the pause test. Pause therefore either sees the read and
            // sends a marker, or has set its flag early enough for the thread to park.
            m_bInRead = true;
        }
        DWORD n = 0, flags = 0;
        const bool bRead =
            ReadMsgQueue(m_hDaemonQueue, buffer.data(), DWORD(buffer.size()), &n, INFINITE, &flags);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bInRead = false;
        }
        if (!bRead)
            return;
        // Every message of a client has a header: an empty one is the daemon's own marker.
        if (n == 0) {
            if (Stopping())
                return;
            continue;
        }
        Handle(buffer.data(), n);
    }
}

void CPhoneDaemon::TimerLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Every wake-up goes back to the top and looks at the earliest entry again, because an answer
    // due sooner may have been added, or a stop requested, during the wait. Both waits release
    // m_lock.
    while (!m_bStopping) {
        if (m_timed.empty()) {
            m_timerWake.wait(lock);
            continue;
        }
        uint64_t due = m_timed.begin()->first;
        uint64_t now = NowMs();
        if (due > now) {
            // Due at 1500 and now 1200 means sleeping up to 300 ms.
            m_timerWake.wait_for(lock, std::chrono::milliseconds(due - now));
            continue;
        }
        Pending p = std::move(m_timed.begin()->second);
        m_timed.erase(m_timed.begin());
        SendTo(p.clientId, p.message);
    }
}

// Returns the name of the first test that fails, so the order matters: once the size equals the
// expected length, the name and id fields read further down are known to lie inside the message.
std::string CPhoneDaemon::Check(const Header& h, const uint8_t* p, size_t n)
{
    if (h.length != n)
        return "length";
    if (h.kind != kKindControl && h.kind != kKindRequest)
        return "kind";
    uint32_t expected = ExpectedLength(h.kind, h.code);
    if (!expected)
        return "code";
    if (n != expected)
        return "size";
    if (h.kind == kKindControl && h.code == kAttach) {
        std::u16string name;
        if (!ReadWideField(p + kHeaderSize + 4, kNameChars, &name) || name.empty())
            return "name";
        // A new client attaches with id 0 and is given one. Any other id must be that of a fixed
        // client, and the name must match it. No sequence is tested here, as the attach itself
        // sets the starting number.
        if (h.clientId == 0)
            return "ok";
        auto it = m_clients.find(h.clientId);
        if (it == m_clients.end() || !it->second.fixed || Widen(it->second.name) != name)
            return "client";
        return "ok";
    }
    auto it = m_clients.find(h.clientId);
    if (it == m_clients.end() || !it->second.attached)
        return "client";
    if (h.kind == kKindControl && h.code == kDetach && Word(p + kHeaderSize) != h.clientId)
        return "detach-id";
    if (h.sequence != NextSequence(it->second.lastSequence))
        return "sequence";
    return "ok";
}

void CPhoneDaemon::Handle(const uint8_t* p, size_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Header h;
    // "short" stays as the verdict when not even a header can be read.
    LogEntry entry{Bytes(p, p + n), "short"};
    if (ReadHeader(p, n, &h))
        entry.verdict = Check(h, p, n);
    // A long benchmark run must not grow the log without end; the first messages are the telling ones.
    if (m_log.size() < kMaxLogEntries)
        m_log.push_back(entry);
    else
        m_log.back() = entry;
    // A wrong sequence is reported but still answered: the client is known and the message whole.
    if (entry.verdict != "ok" && entry.verdict != "sequence")
        return;
    if (h.kind == kKindControl && h.code == kAttach) {
        OnAttach(h, p);
        return;
    }
    // The number received becomes the new base even if it was wrong: after 5, a 9 is logged as
    // "sequence", and a 10 after it is "ok".
    m_clients[h.clientId].lastSequence = h.sequence;
    if (h.kind == kKindControl && h.code == kDetach)
        OnDetach(h);
    else
        OnRequest(h);
}

void CPhoneDaemon::OnAttach(const Header& h, const uint8_t* p)
{
    std::u16string name;
    ReadWideField(p + kHeaderSize + 4, kNameChars, &name);
    const Rule& rule = RuleFor(kAttach);
    // A refusal needs a cause other than 0, since 0 tells the client it is attached; a rule
    // without a result therefore gives 1. Of the actions, only reject and silence change an
    // attach.
    uint32_t cause = rule.action == Action::Reject ? (rule.result ? rule.result : 1) : 0;
    if (rule.action == Action::Silence)
        return;
    uint32_t id = h.clientId;
    if (id == 0) {
        HANDLE q = OpenExistingQueue(name);
        if (!q) {
            // Handle has just put this message last in the log, also when the log is full, so
            // back() is its entry.
            m_log.back().verdict = "no-queue";
            return;
        }
        id = m_nextClientId++;
        // Stored even if the attach will be refused, because SendTo finds the queue through the
        // map.
        m_clients[id] = Client{Narrow(name), q, false};
    }
    Client& c = m_clients[id];
    c.attached = cause == 0;
    c.lastSequence = h.sequence;
    Bytes body;
    AppendWord(body, cause);
    // The header carries client id 0, and the client learns its id from the body; a refused client
    // gets 0.
    AppendWord(body, cause ? 0 : id);
    SendTo(id, Message(0, kKindControl, kAttachResponse, h.sequence, body));
    if (cause && !c.fixed) {
        CloseMsgQueue(c.queue);
        m_clients.erase(id);
    }
}

void CPhoneDaemon::OnDetach(const Header& h)
{
    Client& c = m_clients[h.clientId];
    Bytes body;
    AppendWord(body, 0);
    // The answer has to go out before the queue is closed and the client erased. After the erase,
    // c must not be used.
    SendTo(h.clientId, Message(0, kKindControl, kDetach, h.sequence, body));
    c.attached = false;
    if (!c.fixed) {
        CloseMsgQueue(c.queue);
        m_clients.erase(h.clientId);
    }
}

// Builds the bytes of an answer and, for silence, clears send. Delay, hold and duplicate get an
// ordinary answer here; OnRequest decides when and how often it goes out.
Bytes CPhoneDaemon::Answer(const Header& h, const Rule& rule, bool* send)
{
    *send = true;
    uint32_t result = rule.result;
    Bytes body = rule.hasBody ? rule.body : DefaultResultBody(h.code);
    uint32_t clientId = h.clientId, kind = kKindResult, sequence = h.sequence;
    switch (rule.action) {
    case Action::Reject:
        // A rejection turns result 1 into 3 and keeps any other: result=5 stays 5. The result
        // travels in the code word of the header.
        result = rule.result == 1 ? 3 : rule.result;
        body.clear();
        break;
    case Action::Silence:
        *send = false;
        break;
    case Action::WrongSequence:
        // Sequence 5 is answered as 0x1005, which does not match the request.
        sequence += 0x1000;
        break;
    case Action::WrongClient:
        clientId += 7;
        break;
    case Action::WrongKind:
        kind = kKindRequest;
        break;
    case Action::Malformed:
        // Twelve bytes are fewer than the 20 of a header, so the receiver cannot read one.
        return Bytes(12, 0xEE);
    default:
        break;
    }
    Bytes m = Message(clientId, kind, result, sequence, body);
    if (rule.action == Action::WrongSize) {
        // Only the length word is changed: a message of 20 bytes claims to have 24.
        uint32_t wrong = uint32_t(m.size() + 4);
        std::memcpy(m.data(), &wrong, 4);
    }
    return m;
}

void CPhoneDaemon::OnRequest(const Header& h)
{
    const Rule& rule = RuleFor(h.code);
    bool send = false;
    Bytes m = Answer(h, rule, &send);
    if (!send)
        return;
    switch (rule.action) {
    case Action::Delay:
        m_timed.emplace(NowMs() + rule.delayMs, Pending{h.clientId, m});
        // The timer may be sleeping until a later entry is due, or with none at all, so it has to
        // look again.
        m_timerWake.notify_all();
        break;
    case Action::Hold:
        m_held.push_back(Pending{h.clientId, m});
        break;
    case Action::Duplicate:
        SendTo(h.clientId, m);
        SendTo(h.clientId, m);
        break;
    default:
        SendTo(h.clientId, m);
        break;
    }
}

void CPhoneDaemon::ControlLoop()
{
    std::string buffer(kMaxMessage, '\0');
    for (;;) {
        DWORD n = 0, flags = 0;
        if (!ReadMsgQueue(m_hControl, buffer.data(), DWORD(buffer.size()), &n, INFINITE, &flags))
            return;
        std::vector<std::string> reply = Command(buffer.substr(0, n));
        // Commands give differing numbers of lines, so this closing line tells the reader where
        // the reply ends.
        reply.push_back("end");
        for (std::string& line : reply) {
            // The queue takes no message above this size, so a longer line is cut. Log lines need
            // two characters per byte plus the verdict.
            if (line.size() > kMaxMessage)
                line.resize(kMaxMessage);
            WriteMsgQueue(m_hControlReply, line.data(), DWORD(line.size()), 5000, 0);
        }
    }
}

// Runs without m_lock. SetRule, Notify, Log and the like take it themselves and the mutex is not
// recursive, so only the branches that touch members directly may lock it.
std::vector<std::string> CPhoneDaemon::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "ping")
        return {"pong"};
    if (verb == "rule") {
        std::string code, action, option;
        in >> code >> action;
        // For "default" c stays 0, the key under which RuleFor looks for the default rule.
        uint32_t c = 0;
        Rule rule;
        if (!(code == "default" || ParseNumber(code, &c)) || !ParseAction(action, &rule.action))
            return {"error rule"};
        while (in >> option) {
            size_t eq = option.find('=');
            std::string key = option.substr(0, eq),
                        value = eq == std::string::npos ? "" : option.substr(eq + 1);
            // For "rule 0x80001 delay delay=200" the option sets delayMs to 200. A bad option
            // returns before SetRule, so the earlier rule stays in force.
            bool ok = key == "result"  ? ParseNumber(value, &rule.result)
                      : key == "delay" ? ParseNumber(value, &rule.delayMs)
                      : key == "body"  ? (rule.hasBody = FromHex(value, &rule.body))
                                       : false;
            if (!ok)
                return {"error option " + option};
        }
        SetRule(c, rule);
        return {"ok"};
    }
    if (verb == "clearrules") {
        ClearRules();
        return {"ok"};
    }
    if (verb == "notify") {
        std::string client, code, hex;
        in >> client >> code >> hex;
        uint32_t id = 0, c = 0;
        Bytes body;
        // The body may be left out: empty hex is valid, and Notify is then given null and uses the
        // default body.
        if (!(client == "all" || ParseNumber(client, &id)) || !ParseNumber(code, &c) || !FromHex(hex, &body))
            return {"error notify"};
        return {Notify(id, c, hex.empty() ? nullptr : &body) ? "ok" : "error no client"};
    }
    if (verb == "release") {
        std::string order;
        in >> order;
        return {"released " + std::to_string(Release(order == "reverse"))};
    }
    if (verb == "log") {
        std::vector<std::string> lines;
        // The verdict contains no space, so a reader can split each line at the first one.
        for (const LogEntry& e : Log())
            lines.push_back(e.verdict + " " + ToHex(e.message));
        return lines;
    }
    if (verb == "clearlog") {
        ClearLog();
        return {"ok"};
    }
    if (verb == "clients") {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> lines;
        for (const auto& [id, c] : m_clients)
            lines.push_back(std::to_string(id) + " " + c.name + " " + (c.attached ? "attached" : "detached"));
        return lines;
    }
    if (verb == "pause") {
        Pause();
        return {"ok"};
    }
    if (verb == "resume") {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bPaused = false;
        m_resumeWake.notify_all();
        return {"ok"};
    }
    if (verb == "quit") {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only sets the flag and wakes WaitForQuit. Stop joins this very thread, so it cannot be
        // called from here.
        m_bQuit = true;
        m_quitWake.notify_all();
        return {"bye"};
    }
    return {"error unknown command"};
}

} // namespace phoned
