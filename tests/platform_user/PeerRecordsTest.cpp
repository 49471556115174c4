// The records exchanged with other processes: round trips, and every truncated or altered form refused.
#include <gtest/gtest.h>

#include "PeerRecords.h"

using namespace jxuser;

namespace {

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Builds one record with every field set, then derives the damaged inputs from its encoded bytes,
// so each refusal comes from the damage alone.
TEST(UserPeerRecords, WindowRecordRoundTripsAndRefusesEveryTruncation)
{
    CWindowRecord record;
    record.m_nHandle = 0x10042;
    record.m_nProcessId = 4321;
    record.m_nThreadId = 7;
    // Larger than 32 bits can hold (4294967295), so a start time narrowed on the way would fail
    // the comparison below.
    record.m_nProcessStart = 123456789012ull;
    record.m_strClass = u"JxKivoLoginWindow";
    record.m_strTitle = u"\u804a\u5929";
    record.m_strSocket = "jxkivo-user-00112233445566778899aabbccddeeff";
    std::string bytes = EncodeWindowRecord(record);
    CWindowRecord back;
    ASSERT_TRUE(ParseWindowRecord(Bytes(bytes), bytes.size(), &back));
    EXPECT_EQ(back.m_nHandle, record.m_nHandle);
    EXPECT_EQ(back.m_nProcessStart, record.m_nProcessStart);
    EXPECT_EQ(back.m_strClass, record.m_strClass);
    EXPECT_EQ(back.m_strTitle, record.m_strTitle);
    EXPECT_EQ(back.m_strSocket, record.m_strSocket);
    // Runs from 0 to one byte short of the full size. Only the stated length shrinks while the
    // buffer stays whole, so the parser has to go by the length it is given.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ParseWindowRecord(Bytes(bytes), n, &back)) << n;
    std::string longer = bytes + "x";
    EXPECT_FALSE(ParseWindowRecord(Bytes(longer), longer.size(), &back)) << "trailing bytes";
    std::string huge = bytes;
    // Makes the length at least 0x7F000000, far more than the bytes that follow, while the size
    // passed in stays truthful.
    huge[24 + 3] = char(0x7F); // the class length's top byte
    EXPECT_FALSE(ParseWindowRecord(Bytes(huge), huge.size(), &back));
    // The nonzero size shows that the pointer itself is checked, not just the length.
    EXPECT_FALSE(ParseWindowRecord(nullptr, 100, &back));
}

TEST(UserPeerRecords, RequestHeadAndReplyAreCheckedFieldByField)
{
    CPeerRequestRecord request;
    request.m_nOp = 4;
    request.m_nHandle = 0x10050;
    request.m_nMsg = 0xC001;
    // Eight different bytes, so a lost or swapped byte changes the value.
    request.m_nWParam = 0x1122334455667788ull;
    request.m_nLParam = 9;
    request.m_strRoot = "/device/objects";
    std::string bytes = EncodePeerRequest(request);
    // The root follows the fixed head with no terminator: its 15 characters add exactly 15 bytes.
    ASSERT_EQ(bytes.size(), kPeerRequestHead + request.m_strRoot.size());
    CPeerRequestRecord back;
    uint32_t rootLength = 0;
    ASSERT_TRUE(ParsePeerRequestHead(Bytes(bytes), bytes.size(), &back, &rootLength));
    EXPECT_EQ(back.m_nWParam, request.m_nWParam);
    EXPECT_EQ(back.m_nMsg, request.m_nMsg);
    EXPECT_EQ(rootLength, request.m_strRoot.size());
    EXPECT_FALSE(ParsePeerRequestHead(Bytes(bytes), kPeerRequestHead - 1, &back, &rootLength));
    std::string badMagic = bytes;
    // Flipping a bit guarantees a byte different from the encoded one, whatever that was.
    badMagic[0] ^= 1;
    EXPECT_FALSE(ParsePeerRequestHead(Bytes(badMagic), badMagic.size(), &back, &rootLength));
    std::string badVersion = bytes;
    // Tests a refusal only as long as the encoder itself writes something other than 2 here.
    badVersion[4] = 2;
    EXPECT_FALSE(ParsePeerRequestHead(Bytes(badVersion), badVersion.size(), &back, &rootLength));
    std::string longRoot = bytes;
    longRoot[kPeerRequestHead - 2] = char(0x10); // root length 4096 + n
    EXPECT_FALSE(ParsePeerRequestHead(Bytes(longRoot), longRoot.size(), &back, &rootLength));

    std::string reply = EncodePeerReply(true, 0xFFFFFFFFFFFFFFFFull);
    // Both start out different from the encoded reply, so the checks below prove that the parser
    // wrote them.
    bool ok = false;
    uint64_t value = 0;
    ASSERT_TRUE(ParsePeerReply(Bytes(reply), reply.size(), &ok, &value));
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_FALSE(ParsePeerReply(Bytes(reply), reply.size() - 1, &ok, &value));
    reply[0] = 2;
    EXPECT_FALSE(ParsePeerReply(Bytes(reply), reply.size(), &ok, &value));
}

} // namespace
