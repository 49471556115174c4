// Feeds arbitrary bodies straight to the reply parsers (past the cipher): the first byte picks the
// parser, the second is the status byte, the third and fourth the sequence number.
#include "Commands.h"
#include "Frame.h"
#include "ParsedEvent.h"
#include "ProtocolContext.h"
#include "ReplyParsers.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Turns each input of at least four bytes into one direct call of a reply parser. A new context is
// made for every input, given two pending requests under the input's sequence number, passed
// through RunParser and then freed along with the event, so an input's outcome does not hang on
// requests left in the context by earlier ones.
ProtocolContext* NewFuzzContext()
{
    ProtocolSettings settings{};
    std::memcpy(settings.m_abClientBlock, "JXKIVO-Z2-060001", CLIENT_BLOCK_SIZE);
    return NewProtocolContextWithSettings(12345678, u"13800000000", settings);
}

// Numbers 0 to 16 have their own case and 17 reaches the default, so a parser added here also
// needs the caller's modulus of 18 raised.
int RunParser(int nParser, const BYTE* pBody, size_t cbBody, BYTE nStatus, WORD nSequence,
              ParsedEvent* pEvent, ProtocolContext* pContext)
{
    switch (nParser) {
    case 0:
        return ParsePreloginReply(pBody, cbBody, nStatus, pEvent, pContext);
    case 1:
        return ParseLoginReply(pBody, cbBody, nStatus, pEvent, pContext);
    case 2:
        return ParseFriendListReply(pBody, cbBody, nStatus, pEvent);
    case 3:
        return ParseTeamListReply(pBody, cbBody, nStatus, pEvent);
    case 4:
        return ParseStatusListReply(pBody, cbBody, nStatus, pEvent);
    case 5:
        return ParseFriendInfoReply(pBody, cbBody, nStatus, pEvent);
    case 6:
        return ParseFriendStatus(pBody, cbBody, nStatus, pEvent);
    case 7:
        return ParseUserInfoReply(pBody, cbBody, nStatus, pEvent, pContext);
    case 8:
        return ParseSearchReply(pBody, cbBody, nStatus, pEvent);
    case 9:
        return ParseAddFriendReply(pBody, cbBody, nStatus, pEvent, pContext, nSequence);
    case 10:
        return ParseDeleteFriendReply(pBody, cbBody, nStatus, pEvent, pContext, nSequence);
    case 11:
        return ParseUserList(pBody, cbBody, nStatus, pEvent);
    case 12:
        return ParseSignatureReply(pBody, cbBody, nStatus, pEvent);
    case 13:
        return ParseVerifyRequest(pBody, cbBody, nStatus, pEvent, pContext, nSequence);
    case 14:
        return ParseMemoReply(pBody, cbBody, nStatus, pEvent);
    case 15:
        return ParseGroupReply(pBody, cbBody, nStatus, pEvent);
    case 16:
        return ParseRecvMessage(pBody, cbBody, nStatus, pEvent, pContext);
    default:
        return ParsePushText(pBody, cbBody, nStatus, pEvent);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    // Exactly four bytes are enough and give an empty body.
    if (cbData < 4)
        return 0;
    ProtocolContext* pContext = NewFuzzContext();
    if (!pContext)
        return 0;
    // High byte first: 0x12 0x34 gives 0x1234.
    WORD nSequence = WORD((pData[2] << 8) | pData[3]);
    // The add and delete parsers are given this same sequence number, so a request of their
    // command is waiting under it; without these two lines they would only ever meet an unknown
    // number.
    AddPendingRequest(pContext, CMD_ADD_FRIEND, nSequence, 55555);
    AddPendingRequest(pContext, CMD_DELETE_FRIEND, nSequence, 66666);
    size_t cbBody = cbData - 4;
    // The block is as long as the body, so a memory checker can catch a read past its end. An
    // empty body still gets one byte of storage, but the parser is told length 0.
    std::unique_ptr<BYTE[]> body(new BYTE[cbBody ? cbBody : 1]);
    std::memcpy(body.get(), pData + 4, cbBody);
    // Zeroed first, because FreeParsedEvent runs on it whatever the parser returned or filled in.
    ParsedEvent event{};
    // A first byte of 20 gives 20 % 18 = 2, the friend list; the mask keeps the status within 0 to
    // 3.
    RunParser(pData[0] % 18, body.get(), cbBody, pData[1] & 3, nSequence, &event, pContext);
    FreeParsedEvent(&event);
    FreeProtocolContext(pContext);
    return 0;
}
