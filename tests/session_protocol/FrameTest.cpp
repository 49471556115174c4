// The bounded readers and writers, the UTF-16 helpers and the framing rules of ParseFrame.
#include "Commands.h"
#include "EventPayloads.h"
#include "Events.h"
#include "Frame.h"
#include "ParsedEvent.h"
#include "ProtocolTestUtil.h"
#include "Text16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Checks the wire layer from the bottom up, first the byte cursors and text helpers on plain
// arrays, then ParseFrame on whole frames. The framing tests share a fixture whose context holds
// TEST_KEY as session key, the key most frames here are built for. ParseFrame answers with the
// number of bytes consumed or a FRAME_ code, and it fills an event that is read before
// FreeParsedEvent. A frame can be consumed and still give EVENT_NONE, so the return value and the
// kind are checked separately.
TEST(FrameCursors, ReadersStopAtTheEndAndChainTheFailure)
{
    const BYTE data[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    WORD w = 0;
    DWORD d = 0;
    const BYTE* p = ReadU16BE(data, data + 5, &w);
    EXPECT_EQ(w, 0x1234);
    p = ReadU16BE(p, data + 5, &w);
    EXPECT_EQ(w, 0x5678);
    // One byte is left here, too few for a word. The null result may be passed to the next read,
    // which hands it on, so a chain needs one check at its end.
    EXPECT_EQ(ReadU16BE(p, data + 5, &w), nullptr);
    EXPECT_EQ(ReadU32BE(nullptr, data + 5, &d), nullptr);
    EXPECT_EQ(ReadU32BE(data + 2, data + 5, &d), nullptr);

    CFrameReader reader(data, sizeof(data));
    EXPECT_EQ(reader.U32(), 0x12345678u);
    // U32 took four of the five bytes. The failed U16 gives 0 and locks the reader, so 0x9A stays
    // unread although a U8 would fit.
    EXPECT_EQ(reader.U16(), 0);
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.U8(), 0) << "a failed reader reads nothing more";
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(FrameCursors, WriterFailsRatherThanOverrun)
{
    BYTE buffer[8] = {};
    // The writer is told of 6 bytes in an array of 8, so the last two show whether the refused U8
    // wrote anything.
    CFrameWriter writer(buffer, 6);
    writer.U32(0xA1B2C3D4);
    writer.U16(0x0102);
    EXPECT_TRUE(writer.Ok());
    writer.U8(0xFF);
    EXPECT_FALSE(writer.Ok());
    EXPECT_EQ(ToHex(buffer, 8), "a1b2c3d401020000");

    BYTE text[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(WriteTextBE(text, text + 5, u"\u4e2dA", 5), text + 5);
    EXPECT_EQ(ToHex(text, 5), "4e2d004100") << "an odd last byte is written as zero";
    EXPECT_EQ(WriteTextBE(text, text + 3, u"ab", 4), nullptr);
}

TEST(FrameCursors, ReaderTextKeepsTheAllowedBytesAndSkipsTheWholeField)
{
    BodyBuilder body;
    // The text has 32 bytes and the limit is 10, so five characters and a terminator are stored.
    // Reading 0x77 next proves that the cursor passed all 32.
    body.Counted(u"0123456789ABCDEF").U8(0x77);
    CFrameReader reader(body.Get().data(), body.Get().size());
    WCHAR szText[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(reader.CountedText(szText, 10), 10u);
    EXPECT_EQ(std::u16string(szText), u"01234");
    EXPECT_EQ(reader.U8(), 0x77);
    EXPECT_TRUE(reader.Ok());
}

TEST(Text16Helpers, EdgeCases)
{
    WCHAR buffer[8] = {};
    // The limit includes the terminator: 123 needs 4. The digit count is returned even when
    // nothing is written.
    EXPECT_EQ(FormatDecimal16(123, buffer, 3), 3u);
    EXPECT_EQ(buffer[0], 0) << "a number with max digits is not written";
    EXPECT_EQ(FormatDecimal16(123, buffer, 4), 3u);
    EXPECT_EQ(std::u16string(buffer), u"123");
    WCHAR zero[4] = {};
    EXPECT_EQ(FormatDecimal16(0, zero, 4), 1u);
    EXPECT_EQ(std::u16string(zero), u"0");

    const WCHAR* pText = u"a%41b&c";
    WCHAR decoded[11] = {};
    // Decoding ends at the ampersand, index 5 of the source, and the returned pointer lets a
    // caller go on from there.
    const WCHAR* pStop = PercentDecode16(pText, decoded, 10);
    EXPECT_EQ(std::u16string(decoded), u"aAb");
    EXPECT_EQ(pStop, pText + 5);
    WCHAR partial[4] = {};
    EXPECT_EQ(*PercentDecode16(u"x%4", partial, 3), 0) << "an escape cut by the end is copied, not decoded";
    EXPECT_EQ(std::u16string(partial), u"x%4");

    EXPECT_EQ(HexPairToByte(u"fF"), 255);
    // A character that is no hex digit counts as 0 instead of failing the pair.
    EXPECT_EQ(HexPairToByte(u"g1"), 1);
    EXPECT_EQ(FindAscii16(u"aababc", "abc"), static_cast<const WCHAR*>(u"aababc") + 3);
    EXPECT_EQ(FindAscii16(u"abab", "abc"), nullptr);
    const WCHAR* pSelf = u"x";
    EXPECT_EQ(FindAscii16(pSelf, ""), pSelf);
    EXPECT_EQ(CompareText16Ascii(u"KIVONO||", "KIVONO||", 8), 0);
    // A text that ends before the compared length sorts below the pattern, as does a null text.
    EXPECT_EQ(CompareText16Ascii(u"KIVO", "KIVONO||", 8), -1);
    EXPECT_EQ(CompareText16Ascii(nullptr, "a", 1), -1);
    EXPECT_EQ(FieldLengthToCommaOrAmp(u"ab,c"), 2u);
    EXPECT_EQ(FieldLengthToAmp(u"ab,c&d"), 4u);
    EXPECT_EQ(TextLength16(nullptr), 0u);
    WCHAR joined[8] = {u'a'};
    AppendText16(joined, u"bc");
    EXPECT_EQ(std::u16string(joined), u"abc");
    WCHAR copy[3] = {};
    EXPECT_EQ(CopyText16(copy, u"abcdef", 2), 2u);
}

struct FramingCase
{
    const char* name;
    Bytes bytes;
    size_t available; // 0: all bytes
    // Bytes consumed, or a FRAME_ code when the frame cannot be taken.
    int expected;
    WORD kind;
};

class ParseFrameFraming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pContext.reset(NewProtocolContextWithSettings(12345678, nullptr, TestSettings()));
        SetSessionKey(m_pContext.get(), TEST_KEY);
    }
    struct Free
    {
        void operator()(ProtocolContext* p) const { FreeProtocolContext(p); }
    };
    std::unique_ptr<ProtocolContext, Free> m_pContext;
};

TEST_F(ParseFrameFraming, LengthEndByteAndUndecipheredCommands)
{
    Bytes fifteen = MakeFrame(CMD_LOGIN, 1, 0, {});
    Bytes badEnd = fifteen;
    badEnd.back() = 0x02;
    Bytes tooLong = {0x02, 0x08, 0x01, 0x00};
    // The length field says 10 while 12 bytes are present. Exactly 10 must be consumed, so that
    // 0xAA begins the next frame.
    Bytes shortLength = {0x02, 0x00, 0x0A, 1, 2, 3, 4, 5, 6, 0x03, 0xAA, 0xBB};
    // The 13 bytes go in unenciphered, giving 15 + 13 = 28. The frame is consumed without an event
    // because the cipher works on blocks of 8.
    Bytes notMultiple = MakeFrame(CMD_FRIEND_STATUS, 1, 0, Bytes(13, 1), TEST_KEY, true);
    Bytes otherKey = FromHex("00112233445566778899aabbccddeeff");
    Bytes wrongKey = MakeFrame(CMD_FRIEND_STATUS, 1, 0, Bytes(8, 1), otherKey.data());
    // 0x8000 is negative as a signed 16-bit number, hence a bad length and not a too long one.
    Bytes negative = {0x02, 0x80, 0x00, 0, 0};
    const FramingCase cases[] = {
        {"two bytes", {0x02, 0x00}, 0, FRAME_NEED_MORE, EVENT_NONE},
        {"zero length", {0x02, 0x00, 0x00}, 0, FRAME_BAD_LENGTH, EVENT_NONE},
        {"negative length", negative, 0, FRAME_BAD_LENGTH, EVENT_NONE},
        {"incomplete", {0x02, 0x00, 0x05, 0x00}, 0, FRAME_NEED_MORE, EVENT_NONE},
        {"length below 15 consumed unread", shortLength, 0, 10, EVENT_NONE},
        {"longer than the receive buffer", tooLong, 0, FRAME_TOO_LONG, EVENT_NONE},
        {"wrong end byte", badEnd, 0, 15, EVENT_NONE},
        {"login with empty body reaches its parser", fifteen, 0, 15, EVENT_LOGIN_OK},
        {"forced offline, body ignored", MakeFrame(CMD_FORCE_OFFLINE, 1, 0, Bytes(5, 9), TEST_KEY, true), 0,
         20, EVENT_FORCED_OFFLINE},
        {"server empty", MakeFrame(CMD_SERVER_EMPTY, 1, 0, {}), 0, 15, EVENT_SERVER_EMPTY},
        {"body not a multiple of 8", notMultiple, 0, 28, EVENT_NONE},
        {"body under another key", wrongKey, 0, 39, EVENT_NONE},
        {"unknown command", MakeFrame(200, 1, 0, Bytes(8, 1)), 0, 39, EVENT_NONE},
        {"prelogin is not deciphered", MakeFrame(CMD_PRELOGIN, 1, 0, Bytes(16, 0x21), TEST_KEY, true), 0, 31,
         EVENT_SESSION_KEY},
    };
    for (const FramingCase& c : cases) {
        // The junk values show that ParseFrame resets the event even when it reports none.
        ParsedEvent event{77, 77, 77, reinterpret_cast<void*>(1)};
        size_t available = c.available ? c.available : c.bytes.size();
        EXPECT_EQ(ParseFrame(m_pContext.get(), c.bytes.data(), available, &event), c.expected) << c.name;
        EXPECT_EQ(event.m_nKind, c.kind) << c.name;
        FreeParsedEvent(&event);
        // The prelogin case renews the session key, so it is put back for whatever case follows.
        SetSessionKey(m_pContext.get(), TEST_KEY);
    }
}

TEST_F(ParseFrameFraming, CallerBytesStayAsTheyCame)
{
    Bytes frame = MakeFrame(CMD_FRIEND_STATUS, 1, 0, BodyBuilder().U32(55555).U16(10).U8(0));
    Bytes copy = frame;
    ParsedEvent event{};
    EXPECT_EQ(ParseFrame(m_pContext.get(), frame.data(), frame.size(), &event), int(frame.size()));
    EXPECT_EQ(event.m_nKind, EVENT_FRIEND_STATUS);
    // The body was deciphered, as the event shows, yet the caller's buffer must not have served as
    // the work area.
    EXPECT_EQ(frame, copy);
    FreeParsedEvent(&event);
}

TEST_F(ParseFrameFraming, AFrameCutAnywhereWaitsForTheRest)
{
    Bytes frame = MakeFrame(CMD_FRIEND_STATUS, 1, 0, BodyBuilder().U32(55555).U16(10).U8(0));
    for (size_t cut = 0; cut < frame.size(); ++cut) {
        // A heap block of exactly the cut size lets a memory checker catch a read past the bytes
        // received.
        std::unique_ptr<BYTE[]> part(new BYTE[cut ? cut : 1]);
        std::copy(frame.begin(), frame.begin() + cut, part.get());
        ParsedEvent event{};
        EXPECT_EQ(ParseFrame(m_pContext.get(), part.get(), cut, &event), FRAME_NEED_MORE) << "cut at " << cut;
        EXPECT_EQ(event.m_nKind, EVENT_NONE);
    }
}

TEST_F(ParseFrameFraming, TwoFramesInOneReadAreTakenInOrder)
{
    Bytes first = MakeFrame(CMD_FRIEND_STATUS, 1, 0, BodyBuilder().U32(55555).U16(10).U8(0));
    Bytes second = MakeFrame(CMD_FRIEND_STATUS, 2, 0, BodyBuilder().U32(66666).U16(30).U8(0));
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    size_t pos = 0;
    std::vector<DWORD> accounts;
    while (pos < both.size()) {
        ParsedEvent event{};
        int n = ParseFrame(m_pContext.get(), both.data() + pos, both.size() - pos, &event);
        // Besides checking the result, this stops the loop, which would never advance on 0.
        ASSERT_GT(n, 0);
        ASSERT_EQ(event.m_nKind, EVENT_FRIEND_STATUS);
        accounts.push_back(static_cast<StatusChangePayload*>(event.m_pPayload)->m_nUin);
        pos += size_t(n);
        FreeParsedEvent(&event);
    }
    EXPECT_EQ(accounts, (std::vector<DWORD>{55555, 66666}));
}

} // namespace
