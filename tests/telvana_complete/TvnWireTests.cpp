// The head of a message read on a client's queue: what is delivered, what is the daemon's own, what is
// dropped as not coming from the daemon.
#include <gtest/gtest.h>

#include <vector>

#include "TvnWire.h"

namespace {

// Builds message heads by hand and checks how TvnReadIncoming sorts them, given the bytes read and
// the caller's own client id. Message writes five DWORDs at offsets 0 to 16 over a filler body.
// The first test runs a table of such messages through the reader and compares the header fields
// of results and notifications; the second reads one message under two client ids.
constexpr DWORD kClient = 7;

// The length goes in as given and is not worked out from cbBody, so a case can make the head
// disagree with the buffer. With the default body the buffer is 20 + 4 = 24 bytes, which makes 23
// and 25 the near misses.
std::vector<BYTE> Message(DWORD length, DWORD clientId, DWORD kind, DWORD cbBody = 4)
{
    std::vector<BYTE> m(TVN_MSG_HEADER_SIZE + cbBody, 0xA5);
    TvnPutDword(m.data(), length);
    TvnPutDword(m.data() + 4, clientId);
    TvnPutDword(m.data() + 8, kind);
    TvnPutDword(m.data() + 12, 0x10203);
    TvnPutDword(m.data() + 16, 0x80000001);
    return m;
}

TEST(TvnWireTest, IncomingHeadsAreSortedByKindLengthAndClient)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> message;
        DWORD cbRead; // bytes the queue read handed over; the message's own size when 0
        TvnIncoming expected;
    };
    const Case cases[] = {
        {"result", Message(24, kClient, TVN_KIND_RESULT), 0, TvnIncoming::Result},
        {"notification", Message(24, kClient, TVN_KIND_NOTIFY), 0, TvnIncoming::Notify},
        {"control", Message(24, kClient, TVN_KIND_CONTROL), 0, TvnIncoming::Control},
        {"head alone", Message(20, kClient, TVN_KIND_RESULT, 0), 0, TvnIncoming::Result},
        {"empty", {}, 0, TvnIncoming::Short},
        {"one byte short of a head", Message(19, kClient, TVN_KIND_RESULT, 0), 19, TvnIncoming::Short},
        {"says longer than read", Message(25, kClient, TVN_KIND_RESULT), 0, TvnIncoming::Foreign},
        {"says shorter than read", Message(23, kClient, TVN_KIND_RESULT), 0, TvnIncoming::Foreign},
        {"length in the wrong byte order", Message(24u << 24, kClient, TVN_KIND_RESULT), 0,
         TvnIncoming::Foreign},
        {"another client", Message(24, kClient + 1, TVN_KIND_RESULT), 0, TvnIncoming::Foreign},
        {"no client yet", Message(24, 0, TVN_KIND_NOTIFY), 0, TvnIncoming::Foreign},
        {"a request, which only the daemon is sent", Message(24, kClient, TVN_KIND_REQUEST), 0,
         TvnIncoming::Foreign},
        {"unknown kind", Message(24, kClient, 2), 0, TvnIncoming::Foreign},
        {"kind with high bits", Message(24, kClient, TVN_KIND_RESULT | 0x100), 0, TvnIncoming::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty message also takes the size branch and still gives 0. The 19-byte case needs
        // cbRead because its buffer holds a whole 20-byte head.
        const DWORD cb = c.cbRead ? c.cbRead : DWORD(c.message.size());
        TvnMessageHeader header = {};
        EXPECT_EQ(c.expected, TvnReadIncoming(c.message.data(), cb, kClient, &header));
        if (c.expected == TvnIncoming::Result || c.expected == TvnIncoming::Notify) {
            EXPECT_EQ(cb, header.dwLength);
            EXPECT_EQ(0x10203u, header.dwCode);
            EXPECT_EQ(0x80000001u, header.dwSequence) << "the sequence is read whole, top bit and all";
        }
    }
}

TEST(TvnWireTest, TheAttachAnswerIsReadBeforeTheClientHasAnId)
{
    const std::vector<BYTE> m = Message(28, 0, TVN_KIND_CONTROL, 8);
    TvnMessageHeader header = {};
    EXPECT_EQ(TvnIncoming::Control, TvnReadIncoming(m.data(), 28, 0, &header));
    // Id 0 is matched like any other: the same bytes are foreign once the caller has id 7.
    EXPECT_EQ(TvnIncoming::Foreign, TvnReadIncoming(m.data(), 28, kClient, &header));
}

} // namespace
