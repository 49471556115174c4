// Every request builder: frame length, deciphered body and sequence number, and the capacity and
// sequence rules around them.
#include "Commands.h"
#include "PacketBuilders.h"
#include "ProtocolTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Lets unique_ptr release a context through FreeProtocolContext instead of delete, also when a
// failed ASSERT leaves the test early.
struct FreeContext
{
    void operator()(ProtocolContext* p) const { FreeProtocolContext(p); }
};
using ContextPtr = std::unique_ptr<ProtocolContext, FreeContext>;

// Makes a context with a fixed account and key, so that frames can be compared byte by byte. The
// account 12345678 is 00bc614e in hexadecimal, which is what the frame test expects from offset 9.
// The caller owns the context.
ContextPtr NewTestContext()
{
    ContextPtr context(NewProtocolContextWithSettings(12345678, u"13912345678", TestSettings()));
    SetSessionKey(context.get(), TEST_KEY);
    return context;
}

using Builder = std::function<size_t(ProtocolContext*, BYTE*, size_t)>;

// Tells which number a frame must carry. Counter takes the next one from the context; Verify
// carries the fixed PROTOCOL_VERIFY_SEQUENCE and leaves the counter where it was.
enum class Seq
{
    Counter,
    Verify,
};

// One call of a builder with what its frame must look like. The arguments are bound inside the
// lambda, so each test can run the case with its own context, buffer and capacity.
struct BuilderCase
{
    const char* name;
    Builder build;
    WORD command;
    // Length of the whole frame: 14 bytes of header, the body as sent and one closing byte. A body
    // of 6 plain bytes enciphers to 16 and gives 31.
    size_t length;
    const char* body; // plaintext, hex
    Seq sequence = Seq::Counter;
    // Set when the body goes out unenciphered, so the test must compare the frame's bytes directly
    // instead of deciphering them first.
    bool plainBody = false;
};

const DWORD SIGNATURE_ACCOUNTS[3] = {10001, 10002, 10003};
const GroupMaskPair MASK_PAIRS[2] = {{1, 0x1111}, {0, 0x2222}};
const DWORD MEMBERS[2] = {1, 2};
const char* const CLIENT_BLOCK_HEX = "4142434445464748494a4b4c4d4e4f50";

// Builds the table of expected frames. The composed texts are static because BuilderCase keeps
// only a pointer to the characters, which must outlive this function; block can be a plain local,
// since it is only copied into them.
std::vector<BuilderCase> Cases()
{
    const std::string block = CLIENT_BLOCK_HEX;
    // The two login bodies differ in their eighth byte alone: 00 for status choice 0 and 28 for
    // choice 3. Each is 48 bytes long, enciphers to 64 and makes a frame of 79.
    static const std::string login0 =
        "0001000100000000" + block + "5ebe2294ecd0e0f08eab7690d2a6ee69" + "0000000000000000";
    static const std::string login3 =
        "0001000100000028" + block + "5ebe2294ecd0e0f08eab7690d2a6ee69" + "0000000000000000";
    static const std::string prelogin = block;
    // These 16 bytes are appended when the font argument is true. The buddy body then grows from
    // 26 to 42 bytes, its cipher from 40 to 56 and the frame from 55 to 71.
    static const std::string font = "00200000090000000086028b5b534f0d";
    // The account 87654321 is 05397fb1, then 0014 gives the text size of 20 bytes, and the ten
    // digits follow as UTF-16 with the high byte first.
    static const std::string buddyText = "05397fb10014"
                                         "0030003100320033003400350036003700380039";
    static const std::string buddyFont = buddyText + font;
    // The field 000e counts the 14 bytes that follow it in this body. It keeps that value when the
    // font bytes are appended.
    static const std::string group = "1a0000000a000e000100000000"
                                     "00000000"
                                     "00680069";
    static const std::string groupFont = group + font;
    // Order matters here: the counter test runs all cases on one context, so each Counter case
    // must find the number after the last one. The logout frame has no body at all and is 15 bytes
    // long, not 31 as an enciphered empty body would make it.
    return {
        {"prelogin", [](auto c, auto b, auto n) { return BuildPreloginPacket(c, b, n); }, CMD_PRELOGIN, 31,
         prelogin.c_str(), Seq::Counter, true},
        {"login", [](auto c, auto b, auto n) { return BuildLoginPacket(c, "secret", 6, 0, b, n); }, CMD_LOGIN,
         79, login0.c_str()},
        {"login invisible", [](auto c, auto b, auto n) { return BuildLoginPacket(c, "secret", 6, 3, b, n); },
         CMD_LOGIN, 79, login3.c_str()},
        {"logout", [](auto c, auto b, auto n) { return BuildLogoutPacket(c, b, n); }, CMD_LOGOUT, 15, ""},
        {"friend list", [](auto c, auto b, auto n) { return BuildFriendListRequest(c, 5, 7, b, n); },
         CMD_GET_FRIEND_LIST, 39, "0000000500000007"},
        {"team list", [](auto c, auto b, auto n) { return BuildTeamListRequest(c, b, n); }, CMD_GET_TEAM_LIST,
         31, "010200000000"},
        {"status list", [](auto c, auto b, auto n) { return BuildStatusListRequest(c, 0x01020304, b, n); },
         CMD_GET_STATUS_LIST, 31, "0201020304"},
        {"friend info", [](auto c, auto b, auto n) { return BuildFriendInfoRequest(c, 3, b, n); },
         CMD_GET_FRIEND_INFO, 31, "000300"},
        {"status online", [](auto c, auto b, auto n) { return BuildSetStatusPacket(c, 0, b, n); },
         CMD_SET_STATUS, 31, "000a"},
        {"status away", [](auto c, auto b, auto n) { return BuildSetStatusPacket(c, 1, b, n); },
         CMD_SET_STATUS, 31, "001e"},
        {"status choice 2", [](auto c, auto b, auto n) { return BuildSetStatusPacket(c, 2, b, n); },
         CMD_SET_STATUS, 31, "0014"},
        {"status choice 7", [](auto c, auto b, auto n) { return BuildSetStatusPacket(c, 7, b, n); },
         CMD_SET_STATUS, 31, "0028"},
        {"buddy message",
         [](auto c, auto b, auto n) {
             // The text size is given in bytes, so ten UTF-16 characters are passed as 20.
             return BuildBuddyMessagePacket(c, 87654321, u"0123456789", 20, false, b, n);
         },
         CMD_SEND_MESSAGE, 55, buddyText.c_str()},
        {"buddy message with font",
         [](auto c, auto b, auto n) {
             return BuildBuddyMessagePacket(c, 87654321, u"0123456789", 20, true, b, n);
         },
         CMD_SEND_MESSAGE, 71, buddyFont.c_str()},
        {"brief info", [](auto c, auto b, auto n) { return BuildBriefInfoRequest(c, 55555, b, n); },
         CMD_GET_USER_INFO, 31, "00020000d903"},
        {"profile", [](auto c, auto b, auto n) { return BuildProfileRequest(c, 55555, b, n); },
         CMD_GET_USER_INFO, 31, "00030000d903"},
        {"search", [](auto c, auto b, auto n) { return BuildSearchRequest(c, 1, 2, 3, b, n); },
         CMD_SEARCH_USERS, 31, "000200010003"},
        {"add friend", [](auto c, auto b, auto n) { return BuildAddFriendPacket(c, 55555, b, n); },
         CMD_ADD_FRIEND, 31, "0000d903"},
        {"accept request", [](auto c, auto b, auto n) { return BuildAcceptRequestPacket(c, 55555, b, n); },
         CMD_ADD_FRIEND_AUTH, 31, "0000d9030000"},
        {"reject request",
         [](auto c, auto b, auto n) { return BuildRejectRequestPacket(c, 55555, u"no", 4, b, n); },
         CMD_ADD_FRIEND_AUTH, 39, "0000d90300010004006e006f"},
        {"auth request",
         [](auto c, auto b, auto n) { return BuildAuthRequestPacket(c, 55555, u"hi", 4, b, n); },
         CMD_ADD_FRIEND_AUTH, 39, "0000d903000200040068006 9"},
        {"delete friend", [](auto c, auto b, auto n) { return BuildDeleteFriendPacket(c, 55555, b, n); },
         CMD_DELETE_FRIEND, 31, "0000d903"},
        {"signatures",
         [](auto c, auto b, auto n) {
             // The builder takes the count by pointer and may lower it, so every call starts with
             // a fresh variable.
             size_t count = 3;
             return BuildSignatureRequest(c, SIGNATURE_ACCOUNTS, &count, b, n);
         },
         CMD_GET_SIGNATURES, 55,
         "030003"
         "0000271100000000"
         "0000271200000000"
         "0000271300000000"},
        {"remark page", [](auto c, auto b, auto n) { return BuildMemoListRequest(c, 2, b, n); },
         CMD_FRIEND_MEMO, 31, "0002"},
        {"set remark", [](auto c, auto b, auto n) { return BuildSetRemarkPacket(c, 55555, u"ab", 4, b, n); },
         CMD_FRIEND_MEMO, 55, "01000000d9030000040061006 2000000000000000000000000"},
        {"verify code", [](auto c, auto b, auto n) { return BuildVerifyCodePacket(c, 4, u"ab", b, n); },
         CMD_VERIFY_CODE, 39, "02000400610062", Seq::Verify},
        {"group mask", [](auto c, auto b, auto n) { return BuildGroupMaskPacket(c, 2, MASK_PAIRS, b, n); },
         CMD_SET_GROUP_MASK, 39,
         "00020100001111"
         "0000002222"},
        {"group info", [](auto c, auto b, auto n) { return BuildGroupInfoRequest(c, 0x01020304, b, n); },
         CMD_GROUP, 31, "0401020304"},
        {"group members",
         [](auto c, auto b, auto n) { return BuildGroupMemberRequest(c, 10, 2, MEMBERS, b, n); }, CMD_GROUP,
         39, "0c0000000a0000000100000002"},
        {"group message",
         [](auto c, auto b, auto n) { return BuildGroupMessagePacket(c, 10, u"hi", 4, false, b, n); },
         CMD_GROUP, 47, group.c_str()},
        {"group message with font",
         [](auto c, auto b, auto n) { return BuildGroupMessagePacket(c, 10, u"hi", 4, true, b, n); },
         CMD_GROUP, 63, groupFont.c_str()},
    };
}

// Some expected bodies in the table contain a space, while ToHex writes none, so spaces are
// removed before the comparison.
std::string WithoutSpaces(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Reads a 16-bit field with the high byte first: 0B 06 gives 0x0B06. The caller must make sure
// that offset + 1 is inside the frame.
WORD ReadWord(const Bytes& frame, size_t offset)
{
    return WORD((frame[offset] << 8) | frame[offset + 1]);
}

// Runs every case on one shared context, which shows that each Counter frame moves the sequence on
// by exactly one and that the verify frame in between does not.
TEST(PacketBuilders, EachBuilderGivesItsLengthBodyAndSequence)
{
    ContextPtr context = NewTestContext();
    WORD expectedSequence = PROTOCOL_FIRST_SEQUENCE;
    for (const BuilderCase& c : Cases()) {
        Bytes frame(1024);
        size_t length = c.build(context.get(), frame.data(), frame.size());
        // Stops the test on a wrong length, because the reads below rely on the frame being at
        // least that long.
        ASSERT_EQ(length, c.length) << c.name;
        // Cuts the buffer to the frame, so that back() is its closing byte and not the unused end
        // of the 1024 bytes.
        frame.resize(length);
        // The header is checked field by field: start byte 0x02, length at 1, 0x0B06 at 3, command
        // at 5, sequence at 7, account at 9 and a zero at 13. The body starts at 14 and 0x03 ends
        // the frame.
        EXPECT_EQ(frame[0], 0x02) << c.name;
        EXPECT_EQ(ReadWord(frame, 1), length) << c.name;
        EXPECT_EQ(ReadWord(frame, 3), 0x0B06) << c.name;
        EXPECT_EQ(ReadWord(frame, 5), c.command) << c.name;
        // The increment is evaluated only for Counter cases, so a Verify case leaves the expected
        // number unchanged.
        WORD sequence = c.sequence == Seq::Verify ? PROTOCOL_VERIFY_SEQUENCE : expectedSequence++;
        EXPECT_EQ(ReadWord(frame, 7), sequence) << c.name;
        EXPECT_EQ(ToHex(&frame[9], 4), "00bc614e") << c.name;
        EXPECT_EQ(frame[13], 0) << c.name;
        EXPECT_EQ(frame.back(), 0x03) << c.name;
        Bytes body =
            c.plainBody ? Bytes(frame.begin() + 14, frame.end() - 1) : FrameBodyPlain(frame.data(), length);
        EXPECT_EQ(ToHex(body), WithoutSpaces(c.body)) << c.name;
    }
}

TEST(PacketBuilders, EveryBuilderFailsOnABufferOneByteShortWithoutWritingPastIt)
{
    for (const BuilderCase& c : Cases()) {
        // Each case gets a new context, so the sequence seen after the refused call can be
        // compared with the first number.
        ContextPtr context = NewTestContext();
        // A heap block of exactly the short size, so that any overrun is caught by the sanitizer.
        std::unique_ptr<BYTE[]> buffer(new BYTE[c.length - 1]());
        EXPECT_EQ(c.build(context.get(), buffer.get(), c.length - 1), 0u) << c.name;
        Bytes probe(1024);
        // The same request is built again on the same context with enough room. It must succeed
        // and still carry the first sequence, so a builder may advance the counter only once it
        // knows that the frame fits.
        size_t length = c.build(context.get(), probe.data(), probe.size());
        EXPECT_EQ(length, c.length) << c.name;
        if (c.sequence == Seq::Counter)
            EXPECT_EQ(ReadWord(probe, 7), PROTOCOL_FIRST_SEQUENCE)
                << c.name << ": a refused frame takes no number";
    }
}

TEST(PacketBuilders, LongTextsFitTheMessageBufferButNotTheSmallOne)
{
    ContextPtr context = NewTestContext();
    // 1000 characters are 2000 bytes, more than the small buffer holds under any of these
    // builders.
    std::u16string text(1000, u'x');
    Bytes small(1024), large(2048);
    EXPECT_EQ(BuildBuddyMessagePacket(context.get(), 1, text.data(), 2000, false, small.data(), small.size()),
              0u);
    EXPECT_EQ(BuildSetRemarkPacket(context.get(), 1, text.data(), 2000, small.data(), small.size()), 0u);
    EXPECT_EQ(BuildRejectRequestPacket(context.get(), 1, text.data(), 2000, small.data(), small.size()), 0u);
    EXPECT_EQ(BuildVerifyCodePacket(context.get(), 2000, text.data(), small.data(), small.size()), 0u);
    // The body is 6 bytes of head, 2000 of text and 16 of font, 2022 in all. It enciphers to 2032
    // and gives a frame of 2047, one byte below the capacity.
    EXPECT_EQ(BuildBuddyMessagePacket(context.get(), 1, text.data(), 2000, true, large.data(), large.size()),
              15 + TeaEncryptedLength(2022));
    // The group head takes 17 bytes, so the text is kept to 1980: the body of 2013 gives a frame
    // of 2039. With 2000 bytes of text it would need 2063 and not fit.
    EXPECT_EQ(BuildGroupMessagePacket(context.get(), 1, text.data(), 1980, true, large.data(), large.size()),
              15 + TeaEncryptedLength(2013));
}

TEST(PacketBuilders, MissingArgumentsBuildNothing)
{
    ContextPtr context = NewTestContext();
    Bytes buffer(1024);
    // The count is 1, so that the signature call below is refused for its null account array and
    // not for asking for nothing.
    size_t count = 1;
    EXPECT_EQ(BuildLogoutPacket(nullptr, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(BuildLogoutPacket(context.get(), nullptr, 1024), 0u);
    EXPECT_EQ(BuildBuddyMessagePacket(context.get(), 1, nullptr, 4, false, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(BuildGroupMessagePacket(context.get(), 1, nullptr, 4, false, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(BuildGroupMaskPacket(context.get(), 1, nullptr, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(BuildGroupMemberRequest(context.get(), 1, 1, nullptr, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(BuildSignatureRequest(context.get(), nullptr, &count, buffer.data(), buffer.size()), 0u);
}

TEST(PacketBuilders, SignatureRequestAsksTenAndCutsTheCallersCount)
{
    ContextPtr context = NewTestContext();
    DWORD accounts[12];
    for (int i = 0; i < 12; ++i)
        accounts[i] = DWORD(20000 + i);
    // The count goes in as the number offered and comes back as the number asked for, which tells
    // the caller where to continue with the rest.
    size_t count = 12;
    Bytes frame(1024);
    size_t length = BuildSignatureRequest(context.get(), accounts, &count, frame.data(), frame.size());
    EXPECT_EQ(count, 10u);
    // 83 is 3 bytes of head plus ten entries of 8.
    EXPECT_EQ(length, 15 + TeaEncryptedLength(83));
    Bytes body = FrameBodyPlain(frame.data(), length);
    ASSERT_EQ(body.size(), 83u);
    EXPECT_EQ(ToHex(&body[0], 3), "03000a");
    // The tenth entry starts at 3 + 9 * 8 = 75, and 20009 is 4e29 in hexadecimal.
    EXPECT_EQ(ToHex(&body[75], 4), "00004e29") << "the tenth account is the last";
}

TEST(PendingRequests, AddAndDeleteRememberTheAccountUnderTheirSequence)
{
    ContextPtr context = NewTestContext();
    Bytes frame(1024);
    // The new context starts at 100, so the add request is remembered under 100 and the delete
    // request under 101.
    BuildAddFriendPacket(context.get(), 55555, frame.data(), frame.size());
    BuildDeleteFriendPacket(context.get(), 66666, frame.data(), frame.size());
    // Command and sequence must both match. A miss returns 0 and leaves the entry in place, which
    // is why 101 can still be taken with the right command at the end.
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_ADD_FRIEND, 101), 0u) << "wrong command";
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_ADD_FRIEND, 100), 55555u);
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_ADD_FRIEND, 100), 0u) << "taken once";
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_DELETE_FRIEND, 101), 66666u);
}

TEST(PendingRequests, ASixthRequestReplacesTheLowestSequence)
{
    ContextPtr context = NewTestContext();
    // Fills all five places. The sequence 120 stands twice, at index 1 with account 20001 and at
    // index 3 with account 20003, to settle which of two equal lowest entries gives way.
    const WORD sequences[5] = {300, 120, 500, 120, 400};
    for (int i = 0; i < 5; ++i)
        AddPendingRequest(context.get(), CMD_ADD_FRIEND, sequences[i], DWORD(20000 + i));
    AddPendingRequest(context.get(), CMD_ADD_FRIEND, 600, 29999);
    EXPECT_EQ(context->m_aPending[1].m_nSequence, 600) << "the first of the two lowest";
    // Account 20001 was overwritten, so the 120 that remains belongs to 20003.
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_ADD_FRIEND, 120), 20003u);
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_ADD_FRIEND, 600), 29999u);
    EXPECT_EQ(TakePendingRequest(context.get(), CMD_ADD_FRIEND, 777), 0u);
}

TEST(ProtocolContextCreation, StartsAtSequence100WithTheAccountAsDisplayText)
{
    ProtocolSettings settings = TestSettings();
    // The largest 32-bit account checks that the number is written unsigned, and the mobile number
    // has 15 digits so that the cut to 11 shows.
    ContextPtr context(NewProtocolContextWithSettings(4294967295u, u"139123456789999", settings));
    ASSERT_TRUE(context);
    WCHAR text[16];
    // The returned length counts the ten digits without the terminator.
    EXPECT_EQ(GetDisplayText(context.get(), text, 16), 10u);
    EXPECT_EQ(std::u16string(text), u"4294967295");
    EXPECT_EQ(std::u16string(context->m_szMobileNumber), u"13912345678") << "cut to 11 characters";
    BYTE key[16];
    GetSessionKey(context.get(), key);
    EXPECT_EQ(ToHex(key, 16), std::string(32, '0'));
    EXPECT_EQ(context->m_nSequence, 100);
}

} // namespace
