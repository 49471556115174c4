// The library against the phone-daemon stand-in running as a separate process: attaching, the
// request messages byte for byte, the three ways a result comes back, notifications, time-outs,
// stopping, a daemon that dies and messages that do not come from the daemon.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "DaemonProcess.h"
#include "TelvanaTestSupport.h"
#include "TvrClient.h"
#include "TvrSync.h"
#include "jxplat/clock.h"
#include "jxplat/device.h"
#include "windows.h"

namespace {

using tvtest::Bytes;
using tvtest::CCollector;
using tvtest::CExpected;
using tvtest::CRecordWindow;
using tvtest::CTraceCapture;
using tvtest::Delivered;

// The first id given to a client that attaches without a name. Fixed clients have lower ones: the
// tests below see 1 for TVNCallClient and 2 for TVN_SMS_CLIENT_NAME.
constexpr DWORD kFirstDynamicId = 3;

// A blocking Dial, as the synchronous requests make it.
class CDialSync : public CTvrSyncRequest
{
public:
    int Send(HANDLE hTvr, HANDLE hEvent) override
    {
        // The event takes the invoker's place, so the result wakes the thread blocked in
        // SendSyncRequest instead of calling a function. The returned sequence number is what ties
        // the result to this request.
        return TVR_ADial(hTvr, u"10086", 0, 0, TVR_INVOKER_EVENT, hEvent, nullptr);
    }
};

// Gives each test a daemon process of its own, so logs, rules and client ids start afresh. Clients
// made with Start are stopped in TearDown, before the m_daemon member is destroyed.
class TelvanaTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_daemon.Spawn()); }

    void TearDown() override
    {
        for (HANDLE h : m_clients)
            TVR_Deinitialize(h);
    }

    // Returns null after recording a failure if the client can't attach. With the default
    // arguments the client is dynamic and wants no notifications. The 0x5A5A passed here comes
    // back as the first body word of the attach message.
    HANDLE Start(LPCWSTR name = nullptr, DWORD notifyType = TVR_INVOKER_NONE, LPVOID invoker = nullptr,
                 LPVOID user = nullptr)
    {
        HANDLE h = nullptr;
        EXPECT_EQ(1, TVR_Initialize(1, notifyType, invoker, 0x5A5A, CRecordWindow::kMessage, user, name, &h));
        if (h)
            m_clients.push_back(h);
        return h;
    }

    void Stop(HANDLE h)
    {
        EXPECT_EQ(1, TVR_Deinitialize(h));
        // Without this, TearDown would deinitialize the same handle a second time.
        std::erase(m_clients, h);
    }

    // The daemon reads on its own time; waits until it logged n messages.
    std::vector<phoned::LogEntry> LogOf(size_t n)
    {
        // Polls up to 500 times, 10 ms apart, so it gives up after roughly five seconds. It then
        // returns what there is, which can be fewer than n entries, and it can also return more,
        // so callers check the size themselves.
        std::vector<phoned::LogEntry> log;
        for (int i = 0; i < 500; ++i) {
            log = m_daemon.Log();
            if (log.size() >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return log;
    }

    // Must come before the request it is meant to shape; the daemon's "ok" is awaited here. A rule
    // names either one request code or "default".
    void Rule(const std::string& rule)
    {
        ASSERT_EQ(std::vector<std::string>{"ok"}, m_daemon.Command("rule " + rule));
    }

    // Looks only at what is logged at this moment, so a test first waits with LogOf or for its
    // results.
    void ExpectDaemonSawOnlyGoodMessages()
    {
        for (const phoned::LogEntry& e : m_daemon.Log())
            EXPECT_EQ("ok", e.verdict) << phoned::ToHex(e.message);
    }

    static std::u16string QueueNameOf(const phoned::LogEntry& attach)
    {
        std::u16string name;
        // Offset 24 skips the 20-byte header and the one body word that precedes the 64-character
        // name, the same layout the attach test builds with CExpected.
        phoned::ReadWideField(attach.message.data() + 24, 64, &name);
        return name;
    }

    // Returns the requests still waiting for an answer; the results the client still keeps go to
    // the optional output. Both at 0 means that finished requests left nothing behind.
    static DWORD Counts(HANDLE h, DWORD* results = nullptr)
    {
        DWORD waits = 0, kept = 0;
        TVR_TestGetEntryCounts(h, &waits, &kept);
        if (results)
            *results = kept;
        return waits;
    }

    phoned::CDaemonProcess m_daemon;
    std::vector<HANDLE> m_clients;
};

TEST_F(TelvanaTest, FixedAndDynamicClientsAttachWithExactMessages)
{
    // The order of these two starts fixes the log: TVR_Initialize returns only once its attach is
    // answered, so log[0] belongs to the dynamic client and log[1] to the fixed one.
    HANDLE dynamic = Start();
    HANDLE fixed = Start(u"TVNCallClient");
    ASSERT_TRUE(dynamic && fixed);
    std::vector<phoned::LogEntry> log = LogOf(2);
    ASSERT_EQ(2u, log.size());

    std::u16string name = QueueNameOf(log[0]);
    char pid[9];
    // A dynamic queue name has 16 characters and begins with the process id as eight upper-case
    // hex digits, so process 4660 gives 00001234. The ninth char of the buffer holds the
    // terminator.
    std::snprintf(pid, sizeof(pid), "%08X", unsigned(GetCurrentProcessId()));
    ASSERT_EQ(16u, name.size());
    EXPECT_EQ(std::u16string(pid, pid + 8), name.substr(0, 8));
    // The dynamic client has no id yet and attaches as 0, while the fixed one already writes its
    // own id 1. Both use sequence 1.
    EXPECT_EQ(CExpected().D(0x5A5A).W(name.c_str(), 64).Build(0, 0, 0x2008001, 1), log[0].message);
    EXPECT_EQ(CExpected().D(0x5A5A).W(u"TVNCallClient", 64).Build(1, 0, 0x2008001, 1), log[1].message);

    // The attach took sequence 1.
    CCollector results;
    // Each client counts its own sequence, so both get 2 here.
    EXPECT_EQ(2, TVR_AAnswer(dynamic, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnResult, &results));
    EXPECT_EQ(2, TVR_AAnswer(fixed, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnResult, &results));
    EXPECT_TRUE(results.WaitFor(2));
    log = LogOf(4);
    // From its second message on, the dynamic client uses the id the daemon assigned in the attach
    // answer.
    EXPECT_EQ(CExpected().Build(kFirstDynamicId, 1, 0x10002, 2), log[2].message);
    EXPECT_EQ(CExpected().Build(1, 1, 0x10002, 2), log[3].message);
    ExpectDaemonSawOnlyGoodMessages();
}

TEST_F(TelvanaTest, DynamicClientsOfOneProcessGetTheirOwnQueues)
{
    HANDLE handles[4];
    for (HANDLE& h : handles)
        ASSERT_TRUE(h = Start());
    std::vector<phoned::LogEntry> log = LogOf(4);
    ASSERT_EQ(4u, log.size());
    // All four names share the same process id prefix, so the difference has to come from the
    // remaining characters. Every pair is compared, six in all.
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = i + 1; k < 4; ++k)
            EXPECT_NE(QueueNameOf(log[i]), QueueNameOf(log[k]));
}

TEST_F(TelvanaTest, RequestMessagesAreExactForEachRequest)
{
    HANDLE h = Start();
    ASSERT_TRUE(h);
    // The daemon logs the requests but answers none. So every request keeps its wait entry for the
    // count at the end, and OnResult is never called with the null user value passed below.
    Rule("default silence");
    RILSIMCMDPARAMETERS params = {24, 1, 0x6F40, 0, 0, 0};
    const BYTE simData[] = {0xA0, 0xB0, 0xC0};
    RILMESSAGE message;
    // Gives neighbouring bytes different values, so a shifted copy of the message would show: byte
    // 19 is 247 and byte 20 is 260 cut to 4.
    for (size_t i = 0; i < sizeof(message.abRaw); ++i)
        message.abRaw[i] = BYTE(i * 13);
    Bytes rawMessage(message.abRaw, message.abRaw + sizeof(message.abRaw));
    const LPVOID cb = (LPVOID)CCollector::OnResult;
    // One row per request: the call, then the kind, code and body it must produce. The header's
    // client id and sequence are the same rule for all rows and are filled in when comparing.
    struct Case
    {
        const char* name;
        std::function<int(HANDLE)> call;
        uint32_t kind, code;
        CExpected body;
    };
    // Arguments mostly differ within a row, so that swapped fields show. Some rows fix a
    // conversion: muting 5 is written as 1, forwarding sends only the 12 of 11 and 12, and
    // forwarding switched off sends an empty number. SIM data is padded to 256 bytes, here 3 plus
    // 253 zeros. For voice mail, "+86138" loses its plus sign, and the 528 is the size of the
    // block it opens: four words, 16 bytes, plus 256 characters, 512 bytes. Clearing the number
    // writes the same block as zeros.
    const Case cases[] = {
        {"Dial", [&](HANDLE t) { return TVR_ADial(t, u"13800138000", 1, 2, 1, cb, nullptr); }, 1, 0x10001,
         CExpected().D(1).D(2).W(u"13800138000", 32)},
        {"ManageCalls", [&](HANDLE t) { return TVR_AManageCalls(t, 4, 9, 1, cb, nullptr); }, 1, 0x10004,
         CExpected().D(4).D(9)},
        {"SendDTMF", [&](HANDLE t) { return TVR_ASendDTMF(t, u"12#*", 300, 1, cb, nullptr); }, 1, 0x10005,
         CExpected().D(300).W(u"12#*", 128)},
        {"SetAudioGain", [&](HANDLE t) { return TVR_ASetAudioGain(t, 7, 8, 9, 1, cb, nullptr); }, 1, 0x10007,
         CExpected().D(7).D(8).D(9)},
        {"SetAudioMuting", [&](HANDLE t) { return TVR_ASetAudioMuting(t, 5, 1, cb, nullptr); }, 1, 0x10008,
         CExpected().D(1)},
        {"SendMsgAck", [&](HANDLE t) { return TVR_ASendMsgAcknowledgement(t, 0, 1, cb, nullptr); }, 1,
         0x20001, CExpected().D(0)},
        {"SendMsg", [&](HANDLE t) { return TVR_ASendMsg(t, &message, 6, 1, cb, nullptr); }, 1, 0x20002,
         CExpected().D(6).Raw(rawMessage)},
        {"GetForwarding", [&](HANDLE t) { return TVR_AGetCallForwardingSettings(t, 11, 12, 1, cb, nullptr); },
         1, 0x80001, CExpected().D(12)},
        {"SetForwarding",
         [&](HANDLE t) { return TVR_ASetCallForwardingStatus(t, 1, 2, TRUE, u"+8613", 30, 1, cb, nullptr); },
         1, 0x80002, CExpected().D(2).D(1).W(u"+8613", 32).D(30)},
        {"SetForwardingNoNumber",
         [&](HANDLE t) { return TVR_ASetCallForwardingStatus(t, 1, 2, FALSE, u"+8613", 30, 1, cb, nullptr); },
         1, 0x80002, CExpected().D(2).D(0).W(u"", 32).D(30)},
        {"SetCallWaiting", [&](HANDLE t) { return TVR_ASetCallWaitingStatus(t, 1, 4, 1, cb, nullptr); }, 1,
         0x80006, CExpected().D(4)},
        {"GetBarring", [&](HANDLE t) { return TVR_AGetCallBarringStatus(t, 5, 1, nullptr, 1, cb, nullptr); },
         1, 0x80009, CExpected().D(5).W(u"", 32)},
        {"SetBarring",
         [&](HANDLE t) { return TVR_ASetCallBarringStatus(t, 5, 1, u"4321", 1, 1, cb, nullptr); }, 1, 0x8000A,
         CExpected().D(5).D(1).W(u"4321", 32)},
        {"SupService", [&](HANDLE t) { return TVR_ASendSupServiceData(t, u"*#06#", 1, cb, nullptr); }, 1,
         0x8000B, CExpected().W(u"*#06#", 256)},
        {"ReadPhonebook", [&](HANDLE t) { return TVR_AReadPhonebookEntries(t, 1, 25, 1, cb, nullptr); }, 1,
         0x1000002, CExpected().D(1).D(25)},
        {"WritePhonebook",
         [&](HANDLE t) { return TVR_AWritePhonebookEntry(t, 3, u"10086", u"Service", 1, cb, nullptr); }, 1,
         0x1000003, CExpected().D(3).W(u"10086", 17).W(u"Service", 49)},
        {"SimCmd",
         [&](HANDLE t) { return TVR_ASendRestricSimCmd(t, 3, &params, simData, 3, 1, cb, nullptr); }, 1,
         0x1000008,
         CExpected()
             .D(3)
             .D(24)
             .D(1)
             .D(0x6F40)
             .D(0)
             .D(0)
             .D(0)
             .D(3)
             .Raw(Bytes(simData, simData + 3))
             .Zeros(253)},
        {"SetVoiceMail",
         [&](HANDLE t) { return TVR_ASetVoiceMailNumber(t, TRUE, u"+86138", 1, cb, nullptr); }, 1, 0x1000011,
         CExpected().D(1).D(528).D(7).D(1).D(1).W(u"86138", 256)},
        {"ClearVoiceMail",
         [&](HANDLE t) { return TVR_ASetVoiceMailNumber(t, FALSE, nullptr, 1, cb, nullptr); }, 1, 0x1000011,
         CExpected().D(0).Zeros(528)},
        {"Unlock", [&](HANDLE t) { return TVR_AUnlockPhone(t, u"1234", u"5678", 1, cb, nullptr); }, 1,
         0x400003, CExpected().A("1234", 32).A("5678", 32)},
        {"SetLocking", [&](HANDLE t) { return TVR_ASetLockingStatus(t, 2, u"0000", 1, 1, cb, nullptr); }, 1,
         0x40000F, CExpected().D(2).D(1).D(1).A("0000", 32)},
        {"GetLockingNoPassword",
         [&](HANDLE t) { return TVR_AGetLockingStatus(t, 2, nullptr, 1, cb, nullptr); }, 1, 0x400010,
         CExpected().D(2).D(0).A("", 32)},
        {"ChangePassword",
         [&](HANDLE t) { return TVR_AChangeLockingPassword(t, 2, 1, u"1111", nullptr, 1, cb, nullptr); }, 1,
         0x400012, CExpected().D(2).D(1).D(1).D(0).A("1111", 32).A("", 32)},
        {"RegisterOnNetwork", [&](HANDLE t) { return TVR_ARegisterOnNetwork(t, 1, 46000, 1, cb, nullptr); },
         1, 0x400005, CExpected().D(1).D(46000)},
        {"SignalQuality", [&](HANDLE t) { return TVR_AGetSignalQuality(t, 1, cb, nullptr); }, 1, 0x400011,
         CExpected()},
        {"SetTraffic", [&](HANDLE t) { return TVR_ASetGprsTrafficCount(t, 5, 6, 7, 1, cb, nullptr); }, 1,
         0x400021, CExpected().D(5).D(0).D(0).D(6).D(7)},
        {"PowerOff", [&](HANDLE t) { return TVR_APowerOffRadio(t, 1, cb, nullptr); }, 0, 0x2000003,
         CExpected().D(0)},
        {"StartSession", [&](HANDLE t) { return TVR_AStartPhoneSession(t, 1, cb, nullptr); }, 0, 0x2000001,
         CExpected()},
    };
    int sequence = 1;
    // The attach took 1, so the first row must return 2. The loop stops at the first mismatch,
    // since every later number would be off as well.
    for (const Case& c : cases)
        ASSERT_EQ(++sequence, c.call(h)) << c.name;
    std::vector<phoned::LogEntry> log = LogOf(1 + std::size(cases));
    ASSERT_EQ(1 + std::size(cases), log.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // log[0] is the attach, so row i is found at i + 1 and carries sequence i + 2.
        EXPECT_EQ(c.body.Build(kFirstDynamicId, c.kind, c.code, uint32_t(i + 2)), log[i + 1].message)
            << c.name;
    }
    ExpectDaemonSawOnlyGoodMessages();
    EXPECT_EQ(std::size(cases), Counts(h));
}

TEST_F(TelvanaTest, RequestsThatDoNotFitWriteNothingAndTrackNothing)
{
    HANDLE h = Start();
    const LPVOID cb = (LPVOID)CCollector::OnResult;
    // Exactly 32 characters, the full width of the dial number and password fields, which leaves
    // no room for a terminating zero. DTMF text of this length is refused as well, though its
    // field in the message is 128 wide.
    const char16_t* long32 = u"12345678901234567890123456789012";
    // Dial reports the failure as 0 while the next calls return -1, so a caller can't test for a
    // single value.
    EXPECT_EQ(0, TVR_ADial(h, long32, 0, 0, 1, cb, nullptr));
    EXPECT_EQ(-1, TVR_ASendDTMF(h, long32, 100, 1, cb, nullptr));
    EXPECT_EQ(-1, TVR_AUnlockPhone(h, long32, u"1", 1, cb, nullptr));
    EXPECT_EQ(-1, TVR_ASetLockingStatus(h, 1, long32, 1, 1, cb, nullptr));
    EXPECT_EQ(-1, TVR_ASetVoiceMailNumber(h, TRUE, nullptr, 1, cb, nullptr));
    EXPECT_EQ(-1, TVR_ASetVoiceMailNumber(h, TRUE, u"1", 1, cb, nullptr));
    // One byte more than the 256-byte data area of the SIM command; this failure has an error code
    // of its own.
    BYTE data[257] = {};
    EXPECT_EQ(int(0x8100000F), TVR_ASendRestricSimCmd(h, 1, nullptr, data, 257, 1, cb, nullptr));
    EXPECT_EQ(-1, TVR_AAnswer(h, TVR_INVOKER_FUNCTION, nullptr, nullptr)) << "a result with nowhere to go";
    EXPECT_EQ(0u, Counts(h));
    // Only the attach reached the daemon; the sequence numbers the failed texts took are gone.
    CCollector results;
    int next = TVR_AHangup(h, 1, cb, &results);
    // Only greater than 1 is certain, because refused requests may have used up numbers in
    // between.
    EXPECT_GT(next, 1);
    EXPECT_TRUE(results.WaitFor(1));
    EXPECT_EQ(2u, LogOf(2).size());
}

// Nine requests of one client are open at once, three for each way of returning a result, and are
// answered in reverse. This shows that results are matched by sequence number and not by order of
// arrival.
TEST_F(TelvanaTest, ResultsArriveByCallbackWindowAndEventAnsweredOutOfOrder)
{
    CRecordWindow window;
    ASSERT_TRUE(window.Handle());
    HANDLE h = Start();
    // The daemon keeps its answers back until the release command below.
    Rule("default hold");
    CCollector callbacks;
    int seqCallback[3], seqWindow[3];
    for (int i = 0; i < 3; ++i) {
        seqCallback[i] = TVR_AGetMsgConfig(h, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnResult, &callbacks);
        // The user values 100 to 102 tell the three window requests apart when their records come
        // back.
        seqWindow[i] =
            TVR_AGetOperatorList(h, TVR_INVOKER_WINDOW, window.Handle(), (LPVOID)(uintptr_t)(100 + i));
        ASSERT_GT(seqCallback[i], 0);
        ASSERT_GT(seqWindow[i], 0);
    }
    std::atomic<int> syncResults[3];
    std::vector<std::thread> blockers;
    std::vector<Bytes> syncBodies(3);
    for (int i = 0; i < 3; ++i) {
        blockers.emplace_back([&, i] {
            CDialSync request;
            // Blocks until the release, so each request needs a thread of its own. The body is
            // copied while the request object is still in scope.
            syncResults[i] = SendSyncRequest(h, &request, 10000);
            EXPECT_EQ(1u, request.m_dwResult);
            syncBodies[i].assign(request.m_pData, request.m_pData + request.m_cbData);
        });
    }
    // Every request is in flight before the daemon answers, last first.
    ASSERT_EQ(10u, LogOf(10).size());
    // The ten logged messages are the attach and nine requests. Releasing before all nine had
    // arrived would leave the late ones held, and the blocked threads would run into their
    // time-out.
    EXPECT_EQ(std::vector<std::string>{"released 9"}, m_daemon.Command("release reverse"));
    for (std::thread& t : blockers)
        t.join();

    ASSERT_TRUE(callbacks.WaitFor(3));
    ASSERT_TRUE(window.Results().WaitFor(3));
    std::vector<Delivered> got = callbacks.Items();
    // Last sent is answered first, so got[0] belongs to the third request and got[2] to the first.
    EXPECT_EQ(seqCallback[2], int(got[0].dwSequence));
    EXPECT_EQ(seqCallback[0], int(got[2].dwSequence));
    for (const Delivered& d : got) {
        EXPECT_EQ(1u, d.dwResult);
        EXPECT_EQ(phoned::DefaultResultBody(0x20003), d.body);
        // Callbacks must not run on the window's thread, while posted records below must be
        // handled exactly there.
        EXPECT_NE(window.ThreadId(), d.dwThread);
    }
    got = window.Results().Items();
    for (int i = 0; i < 3; ++i) {
        const Delivered& d = got[2 - i];
        EXPECT_EQ(seqWindow[i], int(d.dwSequence));
        // Only the posted record carries the function type; the callback has no such argument, and
        // a window needs it to tell results of different requests apart.
        EXPECT_EQ(0x400006u, d.dwFuncType);
        EXPECT_EQ((LPVOID)(uintptr_t)(100 + i), d.pUserData);
        EXPECT_EQ(phoned::DefaultResultBody(0x400006), d.body);
        EXPECT_EQ(window.ThreadId(), d.dwThread);
    }
    EXPECT_EQ(0, window.BadLengths());
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(syncResults[i].load(), 0);
        EXPECT_TRUE(syncBodies[i].empty()) << "Dial's result has no body";
    }
    DWORD kept = 0;
    // Results handed over by event must be gone from the client too, not only the wait entries.
    EXPECT_EQ(0u, Counts(h, &kept));
    EXPECT_EQ(0u, kept);
    ExpectDaemonSawOnlyGoodMessages();
}

TEST_F(TelvanaTest, UnknownOrRepeatedSequenceChangesNothing)
{
    HANDLE h = Start();
    CCollector results;
    CTraceCapture traces;
    const LPVOID cb = (LPVOID)CCollector::OnResult;
    // The first rule makes the daemon answer Answer twice; the second makes it answer Hangup under
    // a sequence number that was not asked for.
    Rule("0x10002 duplicate");
    Rule("0x10003 wrongseq");
    int answered = TVR_AAnswer(h, 1, cb, &results);
    int strayed = TVR_AHangup(h, 1, cb, &results);
    ASSERT_TRUE(answered > 0 && strayed > 0);
    ASSERT_TRUE(results.WaitFor(1));
    // A request after both shows that both answers have been read.
    int last = TVR_AGetCallList(h, 1, cb, &results);
    ASSERT_TRUE(results.WaitFor(2));
    // Gives a wrongly delivered extra result time to show up before the items are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<Delivered> got = results.Items();
    ASSERT_EQ(2u, got.size()) << "the duplicate and the stray answer reached nobody";
    EXPECT_EQ(answered, int(got[0].dwSequence));
    EXPECT_EQ(last, int(got[1].dwSequence));
    EXPECT_EQ(1u, Counts(h)) << "the Hangup still waits for its own answer";
    // The text is matched exactly as the library writes it, spelling included.
    EXPECT_TRUE(traces.Contains("can not find it in wait list, ingore it refer = 0x"));
}

// Sends one notification for each code the daemon knows and compares them by position, so this
// also checks that they arrive in the order they were sent.
TEST_F(TelvanaTest, NotificationsOfEveryCodeReachTheCallback)
{
    CCollector notes;
    HANDLE h = Start(nullptr, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnNotify, &notes);
    ASSERT_TRUE(h);
    const std::vector<uint32_t>& codes = phoned::NotificationCodes();
    for (uint32_t code : codes) {
        char line[64];
        std::snprintf(line, sizeof(line), "notify %u 0x%x", unsigned(kFirstDynamicId), unsigned(code));
        ASSERT_EQ(std::vector<std::string>{"ok"}, m_daemon.Command(line));
    }
    // Waits for the full number first, because the loop below indexes got with the positions of
    // codes.
    ASSERT_TRUE(notes.WaitFor(codes.size()));
    std::vector<Delivered> got = notes.Items();
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i], got[i].dwResult);
        EXPECT_EQ(phoned::DefaultNotifyBody(codes[i]), got[i].body) << std::hex << codes[i];
        EXPECT_EQ(&notes, got[i].pUserData);
    }
}

TEST_F(TelvanaTest, NotificationsArePostedToTheWindowOrDroppedWhenNotWanted)
{
    CRecordWindow window;
    HANDLE posted = Start(nullptr, TVR_INVOKER_WINDOW, window.Handle(), (LPVOID)0x77);
    HANDLE quiet = Start();
    ASSERT_TRUE(posted && quiet);
    // Goes to both clients. Only the first named a window, so exactly one record may be posted.
    ASSERT_EQ(std::vector<std::string>{"ok"}, m_daemon.Command("notify all 0x1000b"));
    ASSERT_TRUE(window.Notifications().WaitFor(1));
    Delivered d = window.Notifications().Items()[0];
    EXPECT_EQ(0x1000Bu, d.dwResult);
    EXPECT_EQ((LPVOID)0x77, d.pUserData);
    // The size is checked apart from BadLengths, which only shows that the posted length and the
    // record's own byte count agree.
    EXPECT_EQ(1072u, d.body.size());
    EXPECT_EQ(window.ThreadId(), d.dwThread);
    EXPECT_EQ(0, window.BadLengths());
    // The quiet client drops it yet still answers requests.
    CCollector results;
    // The notification was sent to this client before the answer, so a result here shows that its
    // receive thread got past the unwanted message.
    ASSERT_GT(TVR_AGetCallList(quiet, 1, (LPVOID)CCollector::OnResult, &results), 0);
    EXPECT_TRUE(results.WaitFor(1));
    // Still one record: the quiet client's copy did not end up in the other client's window.
    EXPECT_EQ(1u, window.Notifications().Items().size());
}

TEST_F(TelvanaTest, InvalidNotificationInvokersAreRefused)
{
    // Starts as a non-null value, so the null check shows that a failed TVR_Initialize clears the
    // output itself.
    HANDLE h = (HANDLE)1;
    EXPECT_EQ(-1, TVR_Initialize(1, TVR_INVOKER_WINDOW, nullptr, 0, 1, nullptr, nullptr, &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(-1, TVR_Initialize(1, TVR_INVOKER_WINDOW, INVALID_HANDLE_VALUE, 0, 1, nullptr, nullptr, &h));
    EXPECT_EQ(-1, TVR_Initialize(1, TVR_INVOKER_FUNCTION, nullptr, 0, 1, nullptr, nullptr, &h));
    // An invoker type outside the known ones is refused, and so is a fixed client name the library
    // doesn't know, in the next call.
    EXPECT_EQ(-1, TVR_Initialize(1, 5, nullptr, 0, 1, nullptr, nullptr, &h));
    EXPECT_EQ(-1, TVR_Initialize(1, 0, nullptr, 0, 1, nullptr, u"TVNOtherClient", &h));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(-1, TVR_Deinitialize(nullptr));
    EXPECT_TRUE(m_daemon.Log().empty()) << "nothing reached the daemon";
}

TEST_F(TelvanaTest, RejectedAttachFailsAndLeavesNoQueue)
{
    // The daemon answers the attach, but with a refusal, so this is the path where an answer
    // arrives and initialization must still undo what it created.
    Rule("0x2008001 reject result=9");
    HANDLE h = (HANDLE)1;
    EXPECT_EQ(-1, TVR_Initialize(1, 0, nullptr, 0, 1, nullptr, nullptr, &h));
    EXPECT_EQ(nullptr, h);
    std::vector<phoned::LogEntry> log = LogOf(1);
    ASSERT_EQ(1u, log.size());
    std::u16string name = QueueNameOf(log[0]);
    // The client had its queue before it attached, since the name was in the message. A write to
    // that name from another process has to fail now.
    EXPECT_FALSE(phoned::InjectFromOtherProcess(name, Bytes(20, 0))) << "the client's queue is gone";
}

TEST_F(TelvanaTest, AttachWithoutAnswerFailsAfterTenSecondsOfTheClock)
{
    Rule("0x2008001 silence");
    // Must come before the starter thread, so that the client's deadline is reckoned from the
    // manual clock. Ten seconds then pass only when the test moves the ticks.
    jxplat::TickSetManual(5000);
    std::atomic<int> result{0};
    HANDLE h = (HANDLE)1;
    std::thread starter([&] { result = TVR_Initialize(1, 0, nullptr, 0, 0, nullptr, nullptr, &h); });
    ASSERT_EQ(1u, LogOf(1).size());
    // One tick short of ten seconds, so the client must still be waiting whenever its read began.
    jxplat::TickAdvance(9999);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, result.load()) << "gave up before ten seconds";
    // The client's ten seconds start when its read starts, which can come after the daemon logged the
    // attach (and after the advance above): the clock goes on a tick at a time until it gives up.
    for (int i = 0; i < 20000 && result.load() == 0; ++i) {
        jxplat::TickAdvance(1);
        std::this_thread::yield();
    }
    starter.join();
    // Goes back to the real clock only after the join, so the waiting client never sees the time
    // jump. The handle is read after the join too, as the other thread writes it.
    jxplat::TickSetReal();
    EXPECT_EQ(-1, result.load());
    EXPECT_EQ(nullptr, h);
}

TEST_F(TelvanaTest, SequenceAfterTheLargestStartsAgainAtOne)
{
    HANDLE h = Start();
    CCollector results;
    const LPVOID cb = (LPVOID)CCollector::OnResult;
    // The next number is then 0x7FFFFFFF, the largest positive int. The one after it must be 1,
    // since the calls use 0 and negative values for failures.
    TVR_TestSetLastSequence(h, 0x7FFFFFFE);
    EXPECT_EQ(0x7FFFFFFF, TVR_AAnswer(h, 1, cb, &results));
    EXPECT_EQ(1, TVR_AHangup(h, 1, cb, &results));
    EXPECT_EQ(2, TVR_AGetCallList(h, 1, cb, &results));
    ASSERT_TRUE(results.WaitFor(3));
    EXPECT_EQ(0x7FFFFFFFu, results.Items()[0].dwSequence);
    EXPECT_EQ(1u, results.Items()[1].dwSequence);
    std::vector<phoned::LogEntry> log = LogOf(4);
    ASSERT_EQ(4u, log.size());
    // The daemon expected 2 after the attach and marks the jump, yet it still answers, which is
    // why all three results arrive.
    EXPECT_EQ("sequence", log[1].verdict) << "the daemon saw the jump";
    EXPECT_EQ("ok", log[2].verdict) << "and the wrap as the next number";
    EXPECT_EQ("ok", log[3].verdict);
}

// Adapts the TVN layer's callbacks to CCollector. Their arguments come in another order, with the
// code first and the user value last, so each function rearranges them and picks the collector for
// its kind.
struct CLayerSink
{
    CCollector results, notes;
    static void OnResult(DWORD code, DWORD seq, const BYTE* body, DWORD cb, LPVOID user)
    {
        CCollector::OnResult(&static_cast<CLayerSink*>(user)->results, seq, code, body, cb);
    }
    static void OnNotify(DWORD code, const BYTE* body, DWORD cb, LPVOID user)
    {
        CCollector::OnNotify(&static_cast<CLayerSink*>(user)->notes, code, body, cb);
    }
};

TEST_F(TelvanaTest, LayerClientHandsResultsAndNotificationsToItsCallbacks)
{
    CLayerSink sink;
    HANDLE hTvn = (HANDLE)1;
    EXPECT_EQ(-1, TVN_Initialize(1, CLayerSink::OnResult, CLayerSink::OnNotify, 0, &sink, u"TVNNoSuchClient",
                                 &hTvn));
    EXPECT_EQ(nullptr, hTvn);
    // TVN_Initialize reports success as 0, unlike TVR_Initialize, which returns 1.
    // TVN_Deinitialize below returns 1 again.
    ASSERT_EQ(0, TVN_Initialize(1, CLayerSink::OnResult, CLayerSink::OnNotify, 3, &sink, TVN_SMS_CLIENT_NAME,
                                &hTvn));
    // A result other than the usual 1 shows that the code is passed through and not replaced by a
    // plain success value.
    Rule("0x400006 accept result=7");
    int seq = TVN_AGetOperatorList(hTvn);
    EXPECT_EQ(2, seq);
    // The SMS client has the fixed id 2. The hex text is the body in byte order, so 04030201
    // arrives as 4, 3, 2, 1.
    ASSERT_EQ(std::vector<std::string>{"ok"}, m_daemon.Command("notify 2 0x40001 04030201"));
    ASSERT_TRUE(sink.results.WaitFor(1));
    ASSERT_TRUE(sink.notes.WaitFor(1));
    Delivered r = sink.results.Items()[0];
    EXPECT_EQ(DWORD(seq), r.dwSequence);
    EXPECT_EQ(7u, r.dwResult);
    EXPECT_EQ(phoned::DefaultResultBody(0x400006), r.body);
    Delivered n = sink.notes.Items()[0];
    EXPECT_EQ(0x40001u, n.dwResult);
    EXPECT_EQ((Bytes{4, 3, 2, 1}), n.body);
    EXPECT_EQ(0, TVN_SetPriority(hTvn, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(1, TVN_Deinitialize(hTvn));
    EXPECT_EQ(-1, TVN_Deinitialize(nullptr));
    ExpectDaemonSawOnlyGoodMessages();
}

// User value for a callback that makes a request itself. It holds the client handle because the
// callback gets nothing but this pointer.
struct CNestedRequest
{
    HANDLE hTvr = nullptr;
    CCollector collector;
    std::atomic<int> nested{0};

    static void OnFirst(LPVOID user, DWORD seq, DWORD result, const BYTE* data, DWORD cb)
    {
        auto* self = static_cast<CNestedRequest*>(user);
        // Still on the receive thread, with the context's lock held.
        self->nested =
            TVR_AHangup(self->hTvr, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnResult, &self->collector);
        CCollector::OnResult(&self->collector, seq, result, data, cb);
    }
};

TEST_F(TelvanaTest, RequestMadeFromAResultCallbackWorks)
{
    CNestedRequest nested;
    // Filled in before the request is made, because OnFirst may run as soon as the request is
    // sent.
    nested.hTvr = Start();
    int first = TVR_AAnswer(nested.hTvr, TVR_INVOKER_FUNCTION, (LPVOID)CNestedRequest::OnFirst, &nested);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(nested.collector.WaitFor(2));
    std::vector<Delivered> got = nested.collector.Items();
    EXPECT_EQ(first, int(got[0].dwSequence));
    // The nested number was stored before the first item was added, so it is there once the wait
    // for two items has succeeded.
    EXPECT_EQ(first + 1, nested.nested.load());
    EXPECT_EQ(first + 1, int(got[1].dwSequence));
    EXPECT_EQ(0u, Counts(nested.hTvr));
}

TEST_F(TelvanaTest, BlockingRequestTimesOutAndItsLateResultLeavesNoEntry)
{
    HANDLE h = Start();
    CTraceCapture traces;
    // With the answer held back, the 200 ms run out and SendSyncRequest returns -2.
    Rule("0x10001 hold");
    CDialSync late;
    EXPECT_EQ(-2, SendSyncRequest(h, &late, 200));
    // Starts at 1 so that the 0 below must have been written by the call. A timed-out request has
    // to remove its wait entry, or the late answer would store a result that nobody collects.
    DWORD kept = 1;
    EXPECT_EQ(0u, Counts(h, &kept));
    EXPECT_EQ(0u, kept);
    ASSERT_EQ(2u, LogOf(2).size());
    EXPECT_EQ(std::vector<std::string>{"released 1"}, m_daemon.Command("release"));
    // An answered request after the late result shows the late one has been read and dropped.
    Rule("0x10001 accept");
    CDialSync next;
    // The attach took 1 and the timed-out Dial 2, so this one is 3. The late answer to 2 must not
    // be taken for its result.
    EXPECT_EQ(3, SendSyncRequest(h, &next, 5000));
    EXPECT_EQ(1u, next.m_dwResult);
    EXPECT_EQ(0u, Counts(h, &kept));
    EXPECT_EQ(0u, kept);
    // Shows that the late answer was read and found without an owner, by its sequence number 2.
    EXPECT_TRUE(traces.Contains("refer = 0x00000002"));
}

TEST_F(TelvanaTest, StoppingAClientEndsItsBlockedReadAndDetaches)
{
    CTraceCapture traces;
    HANDLE h = Start();
    ASSERT_EQ(1u, LogOf(1).size());
    // Read from the attach message before stopping, to test later whether the queue still exists.
    std::u16string name = QueueNameOf(LogOf(1)[0]);
    Stop(h);
    // Both lines must be there as soon as Stop returns, so stopping has to wait until the receive
    // thread has left its blocked read and ended.
    EXPECT_TRUE(traces.Contains("CTvnClientThread::ThreadProc: E: get message error"));
    EXPECT_TRUE(traces.Contains("Thread 'TvnClientThread' exit with code"));
    std::vector<phoned::LogEntry> log = LogOf(2);
    ASSERT_EQ(2u, log.size());
    // The detach names the client twice, in the header and in the body, and takes the next
    // sequence number like a request.
    EXPECT_EQ(CExpected().D(kFirstDynamicId).Build(kFirstDynamicId, 0, 0x2008003, 2), log[1].message);
    ExpectDaemonSawOnlyGoodMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(phoned::InjectFromOtherProcess(name, Bytes(20, 0))) << "the queue went with its client";
}

TEST_F(TelvanaTest, DaemonKilledMidRequestLeavesTheClientStoppable)
{
    HANDLE h = Start();
    CCollector results;
    Rule("default hold");
    ASSERT_GT(TVR_AGetCallList(h, 1, (LPVOID)CCollector::OnResult, &results), 0);
    ASSERT_EQ(2u, LogOf(2).size());
    // The request has been logged, so it is certain that the daemon dies with it open.
    m_daemon.Kill();
    CDialSync blocked;
    // With the daemon gone, a blocking request still comes back, with the same -2 as a time-out.
    // Its entry is removed, so the count below covers only the first request.
    EXPECT_EQ(-2, SendSyncRequest(h, &blocked, 100));
    EXPECT_FALSE(results.WaitFor(1, 100));
    EXPECT_EQ(1u, Counts(h)) << "the unanswered request keeps its entry";
    // Must succeed although nobody reads the detach; Stop checks the return value.
    Stop(h);
    HANDLE none = (HANDLE)1;
    EXPECT_EQ(-1, TVR_Initialize(1, 0, nullptr, 0, 1, nullptr, nullptr, &none)) << "no daemon, no client";
    EXPECT_EQ(nullptr, none);
}

TEST_F(TelvanaTest, MessagesInjectedByAThirdProcessAreDropped)
{
    CCollector results, notes;
    CTraceCapture traces;
    HANDLE h = Start(nullptr, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnNotify, &notes);
    // The queue name from the attach message is all another process needs to write to the client's
    // queue.
    std::u16string name = QueueNameOf(LogOf(1)[0]);
    // Keeps request 2 open while the injected messages arrive. They reuse its sequence number, so
    // a wrong match would deliver one of them.
    Rule("0x10009 hold");
    int seq = TVR_AGetCallList(h, 1, (LPVOID)CCollector::OnResult, &results);
    ASSERT_EQ(2, seq);
    // Kind 3 is a result and kind 4 a notification. Entries that look like results use sequence 2,
    // so it is the client id, the kind or the length that has to rule them out.
    const Bytes forged[] = {
        CExpected().Build(kFirstDynamicId + 1, 3, 1, 2),       // another client's id
        CExpected().Build(0, 3, 1, 2),                         // the attach's id
        CExpected().Build(kFirstDynamicId, 1, 0x10009, 2),     // a request's kind
        CExpected().D(1).Build(kFirstDynamicId, 3, 1, 2),      // length word altered below
        Bytes(12, 0xEE),                                       // shorter than a header
        CExpected().Build(kFirstDynamicId + 1, 4, 0x10001, 0), // a notification for another client
    };
    for (size_t i = 0; i < std::size(forged); ++i) {
        Bytes m = forged[i];
        // The message is 24 bytes long, 20 of header and 4 of body. Its length word now says 99
        // and no longer agrees with that.
        if (i == 3)
            m[0] = 99;
        ASSERT_TRUE(phoned::InjectFromOtherProcess(name, m)) << i;
    }
    // The true answer is queued behind the injected messages, so its arrival shows that they have
    // all been read.
    EXPECT_EQ(std::vector<std::string>{"released 1"}, m_daemon.Command("release"));
    ASSERT_TRUE(results.WaitFor(1));
    std::vector<Delivered> got = results.Items();
    // Exactly one result, with the daemon's own body: the injected messages neither reached the
    // callback nor used up the wait entry.
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(2u, got[0].dwSequence);
    EXPECT_EQ(phoned::DefaultResultBody(0x10009), got[0].body);
    EXPECT_TRUE(notes.Items().empty());
    EXPECT_TRUE(traces.Contains("message dropped"));
}

TEST_F(TelvanaTest, DaemonAnswersOfWrongShapeAreDropped)
{
    HANDLE h = Start();
    CCollector results;
    const LPVOID cb = (LPVOID)CCollector::OnResult;
    // Each rule spoils the answer to a different request in one way. GetCallList has no rule, so
    // its answer is the only good one.
    const char* rules[] = {"0x10002 wrongsize", "0x10003 malformed", "0x10004 wrongclient",
                           "0x10005 wrongkind"};
    for (const char* r : rules)
        Rule(r);
    EXPECT_GT(TVR_AAnswer(h, 1, cb, &results), 0);
    EXPECT_GT(TVR_AHangup(h, 1, cb, &results), 0);
    EXPECT_GT(TVR_AManageCalls(h, 1, 1, 1, cb, &results), 0);
    EXPECT_GT(TVR_ASendDTMF(h, u"1", 1, 1, cb, &results), 0);
    // Sent last, so its result shows that the four bad answers ahead of it have been handled.
    int good = TVR_AGetCallList(h, 1, cb, &results);
    ASSERT_TRUE(results.WaitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(1u, results.Items().size());
    EXPECT_EQ(good, int(results.Items()[0].dwSequence));
    // A dropped answer does not complete its request, so the four spoiled ones still wait.
    EXPECT_EQ(4u, Counts(h));
}

} // namespace

namespace {

// Stands outside the TelvanaTest fixture because that one spawns its daemon without arguments, and
// here the script must be on the command line.
TEST(TelvanaScriptTest, ScriptFileSetsTheAnswersBeforeTheFirstClient)
{
    std::string path = jxplat::DeviceRoot() + "/daemon-script.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    // The file has to be complete and closed before the daemon is spawned with it. A line starting
    // with # is a remark.
    std::fputs("# every request is refused with cause 5\nrule default reject result=5\n", f);
    std::fclose(f);
    phoned::CDaemonProcess daemon;
    ASSERT_TRUE(daemon.Spawn({"--script", path}));
    HANDLE h = nullptr;
    // The attach succeeds even though the default rule rejects, so that rule does not cover
    // attaching.
    ASSERT_EQ(1, TVR_Initialize(1, 0, nullptr, 0, 0, nullptr, TVN_SMS_CLIENT_NAME, &h));
    EXPECT_EQ(0, TVR_SetPriority(h, THREAD_PRIORITY_HIGHEST));
    CCollector results;
    ASSERT_GT(TVR_AReadMsg(h, 4, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnResult, &results), 0);
    ASSERT_TRUE(results.WaitFor(1));
    // The cause from the script arrives as the result code, and a refused request has no body.
    EXPECT_EQ(5u, results.Items()[0].dwResult);
    EXPECT_TRUE(results.Items()[0].body.empty());
    EXPECT_EQ(1, TVR_Deinitialize(h));
}

} // namespace

namespace {

TEST(TelvanaStopTest, DetachThatCannotBeWrittenStillEndsTheReceiveThread)
{
    phoned::CDaemonProcess daemon;
    // A limit of two messages lets the test fill the daemon's queue with just two requests.
    ASSERT_TRUE(daemon.Spawn({"--queue-limit", "2"}));
    CTraceCapture traces;
    HANDLE h = nullptr;
    ASSERT_EQ(1, TVR_Initialize(1, 0, nullptr, 0, 0, nullptr, nullptr, &h));
    ASSERT_EQ(std::vector<std::string>{"ok"}, daemon.Command("pause"));
    // The paused daemon reads nothing more; two requests fill its queue.
    CCollector results;
    const LPVOID cb = (LPVOID)CCollector::OnResult;
    ASSERT_GT(TVR_AAnswer(h, 1, cb, &results), 0);
    ASSERT_GT(TVR_AHangup(h, 1, cb, &results), 0);

    // Switched only now, so the attach and the requests ran on real time while the detach's wait
    // for room ends only when the test moves the clock.
    jxplat::TickSetManual(1000);
    std::atomic<int> stopped{0};
    // Stores 2 for the expected -1 and 1 for any other return, which leaves 0 to mean that the
    // call is still running.
    std::thread stopper([&] { stopped = TVR_Deinitialize(h) == -1 ? 2 : 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, stopped.load()) << "the detach waits for room in the daemon's queue";
    // Moves the clock ten seconds on, which ends the wait for room without the test really
    // waiting.
    jxplat::TickAdvance(10000);
    stopper.join();
    jxplat::TickSetReal();
    EXPECT_EQ(2, stopped.load());
    // The detach failed, yet the receive thread was still brought to its end and not left reading.
    EXPECT_TRUE(traces.Contains("CTvnClientThread::ThreadProc: E: get message error"));
    EXPECT_EQ(std::vector<std::string>{"ok"}, daemon.Command("resume"));
}

} // namespace

namespace {

TEST(TelvanaInProcessTest, DaemonAsALibraryServesAClientOfTheSameProcess)
{
    // Declared before the client exists and stopped after it is gone, so the daemon is there for
    // both the attach and the detach.
    phoned::CPhoneDaemon daemon;
    std::string error;
    ASSERT_TRUE(daemon.Start(&error)) << error;
    // Rules are set directly as a struct here, without the text commands. The three body bytes
    // differ from one another, so their order is checked too.
    phoned::Rule rule;
    rule.result = 1;
    rule.hasBody = true;
    rule.body = {9, 8, 7};
    daemon.SetRule(0x10005, rule);
    HANDLE h = nullptr;
    ASSERT_EQ(1, TVR_Initialize(1, 0, nullptr, 0, 0, nullptr, nullptr, &h));
    CCollector results;
    int seq = TVR_ASendDTMF(h, u"5", 100, TVR_INVOKER_FUNCTION, (LPVOID)CCollector::OnResult, &results);
    ASSERT_TRUE(results.WaitFor(1));
    EXPECT_EQ(DWORD(seq), results.Items()[0].dwSequence);
    EXPECT_EQ((Bytes{9, 8, 7}), results.Items()[0].body);
    EXPECT_EQ(1, TVR_Deinitialize(h));
    // Stopped before the log is read, so the log no longer changes. The three entries are the
    // attach, the DTMF request and the detach.
    daemon.Stop();
    std::vector<phoned::LogEntry> log = daemon.Log();
    ASSERT_EQ(3u, log.size());
    for (const phoned::LogEntry& e : log)
        EXPECT_EQ("ok", e.verdict);
}

} // namespace
