// The blocking requests against the phone-daemon stand-in in a process of its own: decoded good
// bodies, bodies of the wrong size, outputs too small, results other than success, time-outs and
// the subscriber-number write to the SIM.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "DaemonProcess.h"
#include "TvrSync.h"
#include "TvrSyncRequests.h"
#include "windows.h"

namespace {

using phoned::Bytes;
// Upper limit in milliseconds for requests that are expected to be answered; a prompt answer ends
// the wait sooner.
constexpr DWORD kWait = 5000;

std::u16string Text(const char16_t* p)
{
    return std::u16string(p);
}

// Stores v in place with its lowest byte first, so 300 becomes 2C 01 00 00. The body must already
// reach at least four bytes past the offset.
void PutWord(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Writes ASCII as UTF-16 by setting just the low byte of each unit. The high bytes and the
// terminator come from the zeros already in the body, so it must be zero-filled and long enough.
void PutWide(Bytes& b, size_t at, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[at + 2 * i] = uint8_t(text[i]);
}

// Every test gets its own daemon process and its own handle, so rules, logged requests and waiting
// entries don't carry over from one test to the next.
class SyncRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The daemon must be running before the handle is initialized. If either step fails the
        // test body is skipped but TearDown still runs, hence its check for a null handle.
        ASSERT_TRUE(m_daemon.Spawn());
        ASSERT_EQ(1, TVR_Initialize(1, TVR_INVOKER_NONE, nullptr, 0, WM_APP, nullptr, nullptr, &m_hTvr));
    }
    void TearDown() override
    {
        if (m_hTvr)
            TVR_Deinitialize(m_hTvr);
    }

    // Tells the daemon how to answer one request code and insists on its "ok". Tests pass code 0
    // to cover all the requests they make. A failed ASSERT ends this helper, not the test that
    // called it.
    void Rule(uint32_t code, const std::string& action, const std::string& options = "")
    {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%x", unsigned(code));
        ASSERT_EQ(std::vector<std::string>{"ok"},
                  m_daemon.Command("rule " + std::string(hex) + " " + action + " " + options));
    }
    // Has the daemon answer a code with exactly these bytes, sent as hex. The result is separate
    // from the body, so a test can combine a failure result with a body that decodes.
    void Body(uint32_t code, const Bytes& body, uint32_t result = 1)
    {
        Rule(code, "accept", "result=" + std::to_string(result) + " body=" + phoned::ToHex(body));
    }

    void ExpectNothingLeft()
    {
        // Both start at 1 so that a call that wrote nothing would fail the checks.
        DWORD waits = 1, kept = 1;
        TVR_TestGetEntryCounts(m_hTvr, &waits, &kept);
        EXPECT_EQ(0u, waits);
        EXPECT_EQ(0u, kept);
    }

    // The requests the daemon logged with that code, as they arrived.
    std::vector<Bytes> Requests(uint32_t code, size_t n)
    {
        std::vector<Bytes> out;
        // The log is read afresh on each pass, since a request may reach it a little after the
        // call returned. After about five seconds whatever was found is returned, so callers must
        // check the size before indexing.
        for (int i = 0; i < 500 && out.size() < n; ++i) {
            out.clear();
            for (const phoned::LogEntry& e : m_daemon.Log())
                if (e.message.size() >= 20 && phoned::Word(e.message.data() + 12) == code)
                    out.push_back(e.message);
            if (out.size() < n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return out;
    }

    phoned::CDaemonProcess m_daemon;
    HANDLE m_hTvr = nullptr;
};

// Sets no rules, so these are the daemon's built-in answers, and the expected values depend on
// them.
TEST_F(SyncRequestsTest, GoodBodiesAreDecoded)
{
    // For the list requests the count goes in as the capacity of the array and comes out as the
    // number of entries. It therefore has to be set again before each further list.
    DWORD count = 4;
    RILCALLINFO calls[4];
    EXPECT_EQ(1, TVR_SGetCallList(m_hTvr, kWait, &count, calls));
    EXPECT_EQ(1u, count);
    // The first two bytes, low byte first, give 1072, which is also the size of one call in the
    // bodies built by the tests below.
    EXPECT_EQ(1072u, uint32_t(calls[0].abRaw[0] | calls[0].abRaw[1] << 8));

    char16_t text[40];
    EXPECT_EQ(1, TVR_SGetMsgConfig(m_hTvr, kWait, text, 40));
    EXPECT_EQ(u"+8613800100500", Text(text));

    DWORD status = 0, delay = 0;
    EXPECT_EQ(1, TVR_SGetCallForwardingSettings(m_hTvr, 0, 2, kWait, &status, text, 40, &delay));
    EXPECT_EQ(1u, status);
    EXPECT_EQ(u"13900000000", Text(text));
    EXPECT_EQ(20u, delay);

    EXPECT_EQ(1, TVR_SGetHideIdSettings(m_hTvr, kWait, &status));
    EXPECT_EQ(2u, status);

    DWORD a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(1, TVR_SGetPhonebookOptions(m_hTvr, kWait, &a, &b, &c));
    EXPECT_EQ((std::vector<DWORD>{1, 250, 40}), (std::vector<DWORD>{a, b, c}));

    TVNCONTACTRECORD entries[3];
    count = 3;
    EXPECT_EQ(1, TVR_SReadPhonebookEntries(m_hTvr, 1, 2, kWait, &count, entries));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(u"13800138000", Text(entries[0].wszNumber));
    EXPECT_EQ(u"Service", Text(entries[1].wszName));

    EXPECT_EQ(1, TVR_SGetMsgServiceOptions(m_hTvr, kWait, &a, &b));
    EXPECT_EQ(3u, a);
    EXPECT_EQ(50u, b);

    RILMESSAGE message;
    // The message read here is sent again further down, so this request has to stay ahead of
    // TVR_SSendMsg.
    EXPECT_EQ(1, TVR_SReadMsg(m_hTvr, 4, kWait, &status, &message));
    EXPECT_EQ(1u, status);

    EXPECT_EQ(1, TVR_SGetSubscriberNumbers(m_hTvr, kWait, text, 40));
    EXPECT_EQ(u"+8613912345678", Text(text));

    EXPECT_EQ(1, TVR_SGetVoiceMailNumber(m_hTvr, kWait, &status, text, 40));
    EXPECT_EQ(1u, status);
    EXPECT_EQ(u"13800138000", Text(text));

    EXPECT_EQ(1, TVR_SGetPhoneLockCount(m_hTvr, kWait, &a, &b, &c, &d));
    EXPECT_EQ((std::vector<DWORD>{3, 2, 3, 2}), (std::vector<DWORD>{a, b, c, d}));

    EXPECT_EQ(1, TVR_SGetEquipmentState(m_hTvr, kWait, &a, &b, &c));
    EXPECT_EQ((std::vector<DWORD>{1, 1, 0}), (std::vector<DWORD>{a, b, c}));

    TVNAVAILABLEPLMNRECORD ops[4];
    count = 4;
    EXPECT_EQ(1, TVR_SGetOperatorList(m_hTvr, kWait, &count, ops));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(1u, ops[0].dwStatus);
    // The operator's code arrives as text in the body and is delivered as a number.
    EXPECT_EQ(46000u, ops[0].dwNumeric);
    EXPECT_EQ(46001u, ops[1].dwNumeric);

    EXPECT_EQ(1, TVR_SGetRadioSWVersion(m_hTvr, kWait, text, 40));
    EXPECT_EQ(u"JX-RADIO-1.0", Text(text));

    TVNGPRSTRAFFICRECORD traffic[2];
    count = 2;
    // Here the array comes before the count, the reverse of the other list requests.
    EXPECT_EQ(1, TVR_SGetGprsTrafficCount(m_hTvr, kWait, traffic, &count));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(109u, traffic[1].adwWords[4]);

    DWORD reference = 0;
    EXPECT_EQ(1, TVR_SSendMsg(m_hTvr, &message, 0, kWait, &reference));
    EXPECT_EQ(7u, reference);
    EXPECT_EQ(1, TVR_SGetRegistrationStatus(m_hTvr, kWait, &status));
    EXPECT_EQ(1, TVR_SGetLockingStatus(m_hTvr, 1, u"1234", kWait, &status));
    EXPECT_EQ(1, TVR_SGetCallWaitingSettings(m_hTvr, 1, kWait, &status));
    EXPECT_EQ(1, TVR_SGetCallBarringStatus(m_hTvr, 1, 1, nullptr, kWait, &status));
    EXPECT_EQ(1, TVR_SGetPhoneLockedState(m_hTvr, kWait, &status));

    BYTE response[8];
    DWORD cbResponse = sizeof(response);
    EXPECT_EQ(1, TVR_SSendSupServiceData(m_hTvr, u"*100#", kWait, response, &cbResponse));
    // The length comes back as 4, so the two zero bytes after OK belong to the response.
    EXPECT_EQ((Bytes{'O', 'K', 0, 0}), Bytes(response, response + cbResponse));

    // sw2 starts at 7 so that the expected 0 has to be written by the call.
    DWORD sw1 = 0, sw2 = 7;
    // The previous request lowered this to 4; it must hold the full buffer size again.
    cbResponse = sizeof(response);
    EXPECT_EQ(
        1, TVR_SSendRestricSimCmd(m_hTvr, 3, nullptr, nullptr, 0, kWait, &sw1, &sw2, response, &cbResponse));
    // 144 is 0x90, and 90 00 is the standard success status of a SIM card.
    EXPECT_EQ(144u, sw1);
    EXPECT_EQ(0u, sw2);
    EXPECT_EQ((Bytes{0x62, 0x1C, 0, 0}), Bytes(response, response + cbResponse));

    EXPECT_EQ(1, TVR_SDial(m_hTvr, u"10086", 0, 0, kWait));
    EXPECT_EQ(1, TVR_SStartPhoneSession(m_hTvr, kWait));
    EXPECT_EQ(1, TVR_SSetGprsTrafficCount(m_hTvr, 1, 2, 3, kWait));
    ExpectNothingLeft();
}

// Most bodies are one byte off a size that decodes: 137 against a phonebook entry of 136, 1071
// against a call of 1072, 95 against an operator of 96. The daemon still reports success, so the
// -1 comes from the size check.
TEST_F(SyncRequestsTest, BodiesOfTheWrongSizeGiveMinusOneAndLeaveOutputsAlone)
{
    Body(0x80007, Bytes(15));
    // An arbitrary mark that must survive the failed request.
    DWORD status = 77;
    EXPECT_EQ(-1, TVR_SGetHideIdSettings(m_hTvr, kWait, &status));
    EXPECT_EQ(77u, status);

    Body(0x1000002, Bytes(137));
    TVNCONTACTRECORD entries[2];
    DWORD count = 2;
    EXPECT_EQ(-1, TVR_SReadPhonebookEntries(m_hTvr, 1, 2, kWait, &count, entries));
    EXPECT_EQ(2u, count);

    Body(0x10009, Bytes(1071));
    // Without an array the request would just count calls, but the size is checked all the same.
    EXPECT_EQ(-1, TVR_SGetCallList(m_hTvr, kWait, &count, nullptr));

    char16_t text[40];
    Body(0x20003, Bytes(535));
    EXPECT_EQ(-1, TVR_SGetMsgConfig(m_hTvr, kWait, text, 40));

    Body(0x400006, Bytes(95));
    TVNAVAILABLEPLMNRECORD ops[2];
    count = 2;
    EXPECT_EQ(-1, TVR_SGetOperatorList(m_hTvr, kWait, &count, ops));

    Body(0x400020, Bytes(21));
    TVNGPRSTRAFFICRECORD traffic[2];
    EXPECT_EQ(-1, TVR_SGetGprsTrafficCount(m_hTvr, kWait, traffic, &count));

    Body(0x400001, Bytes(3));
    EXPECT_EQ(-1, TVR_SGetPhoneLockedState(m_hTvr, kWait, &status));
    ExpectNothingLeft();
}

// These bodies have acceptable sizes, so the failure must come from what is inside them. The
// output buffers are generous, which rules out the result for a small output.
TEST_F(SyncRequestsTest, TextsAndSizesThatRunPastTheBodyGiveMinusOne)
{
    // An address text with no terminator inside its field.
    Bytes config(536, 0);
    // Fills bytes 24 to 535, which is 256 characters without a zero. A reader that isn't bounded
    // by the field would run past the body; the output of 300 would have held the text.
    for (size_t i = 24; i < 536; i += 2)
        config[i] = '5';
    Body(0x20003, config);
    char16_t text[300];
    EXPECT_EQ(-1, TVR_SGetMsgConfig(m_hTvr, kWait, text, 300));

    // An operator's numeric name that fills its entry to the end.
    Bytes ops(96, '4');
    Body(0x400006, ops);
    TVNAVAILABLEPLMNRECORD list[2];
    DWORD count = 2;
    EXPECT_EQ(-1, TVR_SGetOperatorList(m_hTvr, kWait, &count, list));

    // A phonebook name without its terminator.
    Bytes contact(136, 0);
    // The name runs from byte 38 to the end of the entry, 49 characters with no room left for a
    // terminator.
    for (size_t i = 38; i < 136; i += 2)
        contact[i] = 'N';
    Body(0x1000002, contact);
    TVNCONTACTRECORD entries[2];
    count = 2;
    EXPECT_EQ(-1, TVR_SReadPhonebookEntries(m_hTvr, 1, 1, kWait, &count, entries));

    // A SIM response that claims more bytes than its body has.
    Bytes sim(20, 0);
    // The first word claims 300 bytes while the body has 20. The claimed response would be 284
    // bytes after the 16-byte header and would fit the buffer of 512, so the only mismatch is with
    // the body itself.
    PutWord(sim, 0, 300);
    PutWord(sim, 4, 0x4);
    PutWord(sim, 8, 144);
    Body(0x1000008, sim);
    BYTE response[512];
    DWORD cbResponse = sizeof(response), sw1 = 0, sw2 = 0;
    EXPECT_EQ(
        -1, TVR_SSendRestricSimCmd(m_hTvr, 3, nullptr, nullptr, 0, kWait, &sw1, &sw2, response, &cbResponse));
}

TEST_F(SyncRequestsTest, OutputsThatAreTooSmallGiveMinusTwo)
{
    Bytes three(3 * 1072, 0);
    Body(0x10009, three);
    RILCALLINFO calls[2];
    DWORD count = 2;
    EXPECT_EQ(-2, TVR_SGetCallList(m_hTvr, kWait, &count, calls));
    // With no array the capacity doesn't matter and the call reports 3, which lets a caller ask
    // for the number first and then provide room.
    EXPECT_EQ(1, TVR_SGetCallList(m_hTvr, kWait, &count, nullptr)); // counting only
    EXPECT_EQ(3u, count);
    Rule(0x10009, "accept");

    TVNCONTACTRECORD entries[1];
    count = 1;
    EXPECT_EQ(-2, TVR_SReadPhonebookEntries(m_hTvr, 1, 2, kWait, &count, entries));
    TVNAVAILABLEPLMNRECORD ops[1];
    count = 1;
    EXPECT_EQ(-2, TVR_SGetOperatorList(m_hTvr, kWait, &count, ops));
    TVNGPRSTRAFFICRECORD traffic[1];
    count = 1;
    EXPECT_EQ(-2, TVR_SGetGprsTrafficCount(m_hTvr, kWait, traffic, &count));

    char16_t text[8];
    EXPECT_EQ(-2, TVR_SGetMsgConfig(m_hTvr, kWait, text, 8));
    EXPECT_EQ(-2, TVR_SGetRadioSWVersion(m_hTvr, kWait, text, 8));
    // This request separates two cases: -3 for a buffer that is too short for the number, -2 for
    // no buffer at all.
    EXPECT_EQ(-3, TVR_SGetSubscriberNumbers(m_hTvr, kWait, text, 8));
    EXPECT_EQ(-2, TVR_SGetSubscriberNumbers(m_hTvr, kWait, nullptr, 0));
    BYTE response[1];
    DWORD cbResponse = 1, sw1 = 0, sw2 = 0;
    EXPECT_EQ(
        -2, TVR_SSendRestricSimCmd(m_hTvr, 3, nullptr, nullptr, 0, kWait, &sw1, &sw2, response, &cbResponse));
    // Here a small output gives -1 and not -2: the four-byte answer doesn't fit into one byte.
    // Callers can't read the negative codes the same way for every request.
    EXPECT_EQ(-1, TVR_SSendSupServiceData(m_hTvr, u"*100#", kWait, response, &cbResponse));
    ExpectNothingLeft();
}

TEST_F(SyncRequestsTest, ResultsOtherThanSuccessPassThrough)
{
    // Covers every request below until the operator list gets a rule of its own.
    Rule(0, "reject", "result=3");
    DWORD status = 0;
    char16_t text[40];
    EXPECT_EQ(3, TVR_SDial(m_hTvr, u"10086", 0, 0, kWait));
    EXPECT_EQ(3, TVR_SGetHideIdSettings(m_hTvr, kWait, &status));
    EXPECT_EQ(3, TVR_SGetMsgConfig(m_hTvr, kWait, text, 40));
    EXPECT_EQ(3, TVR_SGetPhoneLockedState(m_hTvr, kWait, &status));
    EXPECT_EQ(3, TVR_SGetSubscriberNumbers(m_hTvr, kWait, text, 40));
    // Setting the number is made of SIM commands, and a failure of such a command is passed on
    // with the daemon's result.
    EXPECT_EQ(3, TVR_SSetSubscriberNumbers(m_hTvr, u"+8613912345678", kWait));

    // The lists decode their body whatever the result says.
    Bytes ops(96, 0);
    // Within the 96-byte entry the status is at byte 12 and the numeric name at byte 72. Five
    // characters are copied without a terminator, which the zero fill provides.
    PutWord(ops, 12, 2);
    std::memcpy(ops.data() + 72, "46002", 5);
    Body(0x400006, ops, 3);
    TVNAVAILABLEPLMNRECORD list[2];
    DWORD count = 2;
    EXPECT_EQ(3, TVR_SGetOperatorList(m_hTvr, kWait, &count, list));
    // The call returns 3 and yet count and entry are filled in, so a caller must not take a
    // failure result to mean untouched outputs.
    ASSERT_EQ(1u, count);
    EXPECT_EQ(46002u, list[0].dwNumeric);
    EXPECT_EQ(2u, list[0].dwStatus);
    ExpectNothingLeft();
}

TEST_F(SyncRequestsTest, SubscriberNumberWithoutItsFlagReadsAsZero)
{
    // The number is in the body but the words before it are all zero, so nothing marks it as
    // present. The text becomes "0", and the buffer of 8 is enough although the eleven digits
    // would not fit.
    Bytes body(1064, 0);
    PutWide(body, 24, "13912345678");
    Body(0x1000009, body);
    char16_t text[8];
    EXPECT_EQ(1, TVR_SGetSubscriberNumbers(m_hTvr, kWait, text, 8));
    EXPECT_EQ(u"0", Text(text));
}

TEST_F(SyncRequestsTest, TimeOutLeavesNothingBehindAndTooLongTextIsNotSent)
{
    Rule(0, "silence");
    // With a wait of 0 the time-out comes at once. The result is the same -2 that other requests
    // give for a small output.
    EXPECT_EQ(-2, TVR_SAnswer(m_hTvr, 0));
    EXPECT_EQ(-2, TVR_SHangup(m_hTvr, 50));
    // An entry left after a time-out would stay registered for an answer that nobody awaits any
    // more.
    ExpectNothingLeft();

    std::u16string text(256, u'1');
    BYTE response[8];
    DWORD cb = sizeof(response);
    EXPECT_EQ(-1, TVR_SSendSupServiceData(m_hTvr, text.c_str(), kWait, response, &cb));
    EXPECT_TRUE(Requests(0x8000B, 0).empty());
}

// The GET RESPONSE answer: status words and a response whose last byte is the record length.
Bytes SimResponse(uint32_t sw1, uint32_t sw2, Bytes response)
{
    // A 16-byte header holds the total size, a word for the fields present and the two status
    // words, and the response follows. For a response of one byte the first word is 17.
    Bytes body(16 + response.size(), 0);
    PutWord(body, 0, uint32_t(body.size()));
    // The 0x4 marks the response as present; an empty response leaves the mark out.
    PutWord(body, 4, response.empty() ? 0 : 0x4);
    PutWord(body, 8, sw1);
    PutWord(body, 12, sw2);
    std::copy(response.begin(), response.end(), body.begin() + 16);
    return body;
}

TEST_F(SyncRequestsTest, SubscriberNumberIsWrittenToTheSimRecordByteForByte)
{
    // One rule answers both commands, as they share a request code. The last byte, 0x1C, gives a
    // record length of 28, from which the update is laid out.
    Body(0x1000008, SimResponse(144, 0, {0x62, 0x00, 0x1C}));
    ASSERT_EQ(1, TVR_SSetSubscriberNumbers(m_hTvr, u"+8613912345678", kWait));
    std::vector<Bytes> sent = Requests(0x1000008, 2);
    ASSERT_EQ(2u, sent.size());

    // GET RESPONSE: command 3, the file identifier only, no data.
    const Bytes getResponse = sent[0];
    // A request has this fixed size even without data: the 20-byte header and 288 bytes of
    // parameters.
    ASSERT_EQ(308u, getResponse.size());
    EXPECT_EQ(3u, phoned::Word(&getResponse[20]));
    // The block begins with its own size of 24, then a mask with just the first bit set, then the
    // file 0x6F40, which is the standard SIM file for the subscriber's own number.
    EXPECT_EQ((Bytes{24, 0, 0, 0, 1, 0, 0, 0, 0x40, 0x6F, 0, 0}), Bytes(&getResponse[24], &getResponse[36]));
    EXPECT_EQ(0u, phoned::Word(&getResponse[48]));

    // UPDATE RECORD: command 5, record 1 in absolute mode, 28 bytes.
    const Bytes update = sent[1];
    EXPECT_EQ(5u, phoned::Word(&update[20]));
    // The mask is now 15, four bits for four fields: file, record 1, mode 4 and length 28.
    EXPECT_EQ((Bytes{24, 0, 0, 0, 15, 0, 0, 0, 0x40, 0x6F, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 28, 0, 0, 0}),
              Bytes(&update[24], &update[48]));
    EXPECT_EQ(28u, phoned::Word(&update[48]));
    // The data follows its length word at byte 48, so it starts at byte 52.
    Bytes record(&update[52], &update[52 + 28]);
    Bytes expected(28, 0xFF);
    // 08 counts the bytes after it, one for the number type and seven for the digits. 91 marks an
    // international number. The digits 8613912345678 are stored with each pair swapped: 86 as 68,
    // 13 as 31, and the odd last 8 padded to F8.
    const Bytes tail = {0x08, 0x91, 0x68, 0x31, 0x19, 0x32, 0x54, 0x76, 0xF8};
    // The number part is the last 14 bytes of the record, so it starts at 28 - 14 = 14. The name
    // before it and the five unused bytes after it stay FF.
    std::copy(tail.begin(), tail.end(), expected.begin() + 14);
    EXPECT_EQ(expected, record);
}

TEST_F(SyncRequestsTest, SubscriberNumberErasesRefusesAndFailsSafely)
{
    Body(0x1000008, SimResponse(144, 0, {0x1C}));
    ASSERT_EQ(1, TVR_SSetSubscriberNumbers(m_hTvr, u"", kWait));
    std::vector<Bytes> sent = Requests(0x1000008, 2);
    ASSERT_EQ(2u, sent.size());
    // An empty number overwrites the whole record with FF, name part included.
    EXPECT_EQ(Bytes(28, 0xFF), Bytes(&sent[1][52], &sent[1][80]));
    // The count at the end of the test covers just the four refused calls that follow.
    m_daemon.Command("clearlog");

    // Twenty-one digits do not fit the record's eleven address bytes.
    EXPECT_EQ(-2, TVR_SSetSubscriberNumbers(m_hTvr, u"123456789012345678901", kWait));

    // A record of 13 bytes is shorter than the 14 bytes that the number part needs.
    Body(0x1000008, SimResponse(144, 0, {0x0D}));
    EXPECT_EQ(-1, TVR_SSetSubscriberNumbers(m_hTvr, u"10086", kWait));
    // The length byte is usable here, so the refusal comes from the status words, which differ
    // from 144 and 0.
    Body(0x1000008, SimResponse(0x6A, 0x82, {0x1C}));
    EXPECT_EQ(-1, TVR_SSetSubscriberNumbers(m_hTvr, u"10086", kWait));
    // Without response bytes there is no last byte to take the record length from.
    Body(0x1000008, SimResponse(144, 0, {}));
    EXPECT_EQ(-1, TVR_SSetSubscriberNumbers(m_hTvr, u"10086", kWait));
    // Only the first command of each went out.
    EXPECT_EQ(4u, Requests(0x1000008, 4).size());
    // Gives a late UPDATE RECORD time to reach the log before the count is taken again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(4u, Requests(0x1000008, 4).size());
}

} // namespace
