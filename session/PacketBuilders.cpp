/*
 * Builds the client's request frames in a buffer supplied by the caller and returns the frame
 * length, or 0 on failure. A builder hands BuildFrame a specification and a function that writes
 * the body. BuildFrame bounds that writer, then holds the context's lock while FinishFrameLocked
 * picks the sequence number, enciphers the body where it stands and adds header and end byte.
 * Requests marked Pending are recorded with the context once the frame is complete. Nothing is
 * sent here; that is left to the caller.
 */
#include "PacketBuilders.h"

#include "Commands.h"
#include "Frame.h"
#include "Md5.h"
#include "ProtocolContext.h"
#include "Tea.h"

#include <cstring>
#include <mutex>

// Song Ti (U+5B8B U+4F53, little-endian) at character set 134: the font the handset's chat sends.
const BYTE FONT_BLOCK[FONT_BLOCK_SIZE] = {0x00, 0x20, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
                                          0x00, 0x86, 0x02, 0x8B, 0x5B, 0x53, 0x4F, 0x0D};

namespace {

// Chooses the number in the header and whether the context's counter moves.
enum class Sequence
{
    Counter, // take the counter and advance it
    Verify,  // the verification sequence; the counter stays
    Pending, // take the counter, advance it only once the frame is built, remember the request
};

enum class Body
{
    Enciphered,
    Plain,
};

// The defaults describe the ordinary request, so {CMD_LOGOUT} alone means an enciphered body and
// the running counter. m_nPendingValue matters with Sequence::Pending only.
struct FrameSpec
{
    WORD m_nCommand;
    Sequence m_sequence = Sequence::Counter;
    Body m_body = Body::Enciphered;
    DWORD m_nPendingValue = 0;
};

void WriteHeader(const ProtocolContext* pContext, WORD nCommand, WORD nSequence, size_t cbFrame,
                 BYTE* pBuffer)
{
    // The writer is limited to the bytes before the body, so the header cannot run into the body
    // already standing there.
    CFrameWriter writer(pBuffer, FRAME_OFFSET_BODY);
    writer.U8(FRAME_START_BYTE);
    writer.U16(WORD(cbFrame));
    writer.U16(pContext->m_nVersion);
    writer.U16(nCommand);
    writer.U16(nSequence);
    writer.U32(pContext->m_nUin);
    writer.U8(0);
}

// Finishes a frame whose plaintext body (cbPlain bytes) already stands at the body offset.
// Called with the context's lock held.
size_t FinishFrameLocked(ProtocolContext* pContext, const FrameSpec& spec, size_t cbPlain, BYTE* pBuffer,
                         size_t cbBuffer)
{
    // The final length is worked out first, so a frame that does not fit is refused without using
    // a sequence number. An empty body stays empty and is not enciphered.
    const size_t cbBody = spec.m_body == Body::Plain || cbPlain == 0 ? cbPlain : TeaEncryptedLength(cbPlain);
    const size_t cbFrame = cbBody + FRAME_OVERHEAD;
    if (cbFrame > cbBuffer || cbFrame > FRAME_MAX_LENGTH)
        return 0;

    WORD nSequence =
        spec.m_sequence == Sequence::Verify ? pContext->m_nVerifySequence : pContext->m_nSequence;
    if (spec.m_sequence == Sequence::Counter)
        ++pContext->m_nSequence;
    // The frame length was computed from cbBody, so a cipher result of another length ends the
    // build. This condition must stay in line with the one that chose cbBody.
    if (spec.m_body == Body::Enciphered && cbPlain > 0 &&
        EncryptBodyInPlace(pBuffer + FRAME_OFFSET_BODY, cbPlain, cbBuffer - FRAME_OVERHEAD,
                           pContext->m_abSessionKey) != cbBody)
        return 0;
    if (spec.m_sequence == Sequence::Pending)
        ++pContext->m_nSequence;

    WriteHeader(pContext, spec.m_nCommand, nSequence, cbFrame, pBuffer);
    pBuffer[FRAME_OFFSET_BODY + cbBody] = FRAME_END_BYTE;
    return cbFrame;
}

// Builds a frame: `writeBody` writes the plaintext through a writer bounded by the buffer.
template <class WriteBody>
size_t BuildFrame(ProtocolContext* pContext, const FrameSpec& spec, BYTE* pBuffer, size_t cbBuffer,
                  WriteBody writeBody)
{
    // The length test must come first: with a smaller buffer the subtraction below would wrap to a
    // huge capacity.
    if (!pContext || !pBuffer || cbBuffer < FRAME_OVERHEAD)
        return 0;
    CFrameWriter body(pBuffer + FRAME_OFFSET_BODY, cbBuffer - FRAME_OVERHEAD);
    writeBody(body);
    // A body that did not fit ends the build here, before a sequence number is taken.
    if (!body.Ok())
        return 0;

    size_t cbFrame;
    {
        // One lock spans reading the number, enciphering and advancing the counter, so two builds
        // on different threads cannot take the same counter value.
        std::lock_guard<std::mutex> lock(pContext->m_lock);
        cbFrame = FinishFrameLocked(pContext, spec, body.Offset(), pBuffer, cbBuffer);
    }
    if (cbFrame && spec.m_sequence == Sequence::Pending) {
        // The number is read back from the frame, since the counter has moved on. Bytes 0x12 and
        // 0x34 give 0x1234.
        WORD nSequence = WORD((pBuffer[FRAME_OFFSET_SEQUENCE] << 8) | pBuffer[FRAME_OFFSET_SEQUENCE + 1]);
        AddPendingRequest(pContext, spec.m_nCommand, nSequence, spec.m_nPendingValue);
    }
    return cbFrame;
}

} // namespace

size_t BuildPreloginPacket(ProtocolContext* pContext, BYTE* pBuffer, size_t cbBuffer)
{
    if (!pContext)
        return 0;
    // The request's leading zero is the header's status byte; the body is the client block alone (L 31).
    return BuildFrame(pContext, {CMD_PRELOGIN, Sequence::Counter, Body::Plain}, pBuffer, cbBuffer,
                      [&](CFrameWriter& w) { w.Bytes(pContext->m_abClientBlock, CLIENT_BLOCK_SIZE); });
}

size_t BuildLoginPacket(ProtocolContext* pContext, const char* pPassword, size_t cbPassword,
                        BYTE nLoginStatus, BYTE* pBuffer, size_t cbBuffer)
{
    // A null password is accepted with length 0 only.
    if (!pContext || (!pPassword && cbPassword))
        return 0;
    BYTE abDigest[MD5_DIGEST_SIZE];
    Md5Digest(abDigest, pPassword ? pPassword : "", cbPassword);
    return BuildFrame(pContext, {CMD_LOGIN}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U16(1);
        w.U16(1);
        w.U16(0);
        // An invisible login is sent as 40; the other statuses go out as 0.
        w.U16(nLoginStatus == LOGIN_STATUS_INVISIBLE ? 40 : 0);
        w.Bytes(pContext->m_abClientBlock, CLIENT_BLOCK_SIZE);
        w.Bytes(abDigest, MD5_DIGEST_SIZE);
        w.Zeros(8);
    });
}

size_t BuildLogoutPacket(ProtocolContext* pContext, BYTE* pBuffer, size_t cbBuffer)
{
    // The body writer does nothing, so the frame is just FRAME_OVERHEAD bytes long.
    return BuildFrame(pContext, {CMD_LOGOUT}, pBuffer, cbBuffer, [](CFrameWriter&) {});
}

size_t BuildFriendListRequest(ProtocolContext* pContext, DWORD nPosition, DWORD nSecondWord, BYTE* pBuffer,
                              size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_GET_FRIEND_LIST}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U32(nPosition);
        w.U32(nSecondWord);
    });
}

// The plaintext body is the same 6 bytes on each call.
size_t BuildTeamListRequest(ProtocolContext* pContext, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_GET_TEAM_LIST}, pBuffer, cbBuffer, [](CFrameWriter& w) {
        w.U8(1);
        w.U8(2);
        w.U32(0);
    });
}

size_t BuildStatusListRequest(ProtocolContext* pContext, DWORD nPosition, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_GET_STATUS_LIST}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(2);
        w.U32(nPosition);
    });
}

size_t BuildFriendInfoRequest(ProtocolContext* pContext, WORD nIndex, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_GET_FRIEND_INFO}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U16(nIndex);
        w.U8(0);
    });
}

size_t BuildSetStatusPacket(ProtocolContext* pContext, int nChoice, BYTE* pBuffer, size_t cbBuffer)
{
    // The codes do not follow the order of the choices: 0, 1 and 2 give 10, 30 and 20, and
    // whatever else, negative numbers included, gives 40.
    WORD nCode = nChoice == 0 ? 10 : nChoice == 1 ? 30 : nChoice == 2 ? 20 : 40;
    return BuildFrame(pContext, {CMD_SET_STATUS}, pBuffer, cbBuffer, [&](CFrameWriter& w) { w.U16(nCode); });
}

size_t BuildBuddyMessagePacket(ProtocolContext* pContext, DWORD nTo, const WCHAR* pText, size_t cbText,
                               bool bFontBlock, BYTE* pBuffer, size_t cbBuffer)
{
    // The length field has 16 bits; without this limit a cbText of 0x10005 would be announced as
    // 5. A length of 0 is allowed, a null pointer is not.
    if (!pText || cbText > 0xFFFF)
        return 0;
    return BuildFrame(pContext, {CMD_SEND_MESSAGE}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U32(nTo);
        w.U16(WORD(cbText));
        w.Text(pText, cbText);
        // The font block follows the text but is not counted in the length written before it.
        if (bFontBlock)
            w.Bytes(FONT_BLOCK, FONT_BLOCK_SIZE);
    });
}

// The common body of BuildBriefInfoRequest and BuildProfileRequest, which differ in nType alone.
size_t BuildUserInfoRequest(ProtocolContext* pContext, WORD nType, DWORD nAccount, BYTE* pBuffer,
                            size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_GET_USER_INFO}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U16(nType);
        w.U32(nAccount);
    });
}

size_t BuildBriefInfoRequest(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildUserInfoRequest(pContext, USER_INFO_BRIEF, nAccount, pBuffer, cbBuffer);
}

size_t BuildProfileRequest(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildUserInfoRequest(pContext, USER_INFO_PROFILE, nAccount, pBuffer, cbBuffer);
}

size_t BuildSearchRequest(ProtocolContext* pContext, WORD nGenderIndex, WORD nAgeIndex, WORD nProvinceIndex,
                          BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_SEARCH_USERS}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        // Age goes before gender here, the reverse of the parameter order.
        w.U16(nAgeIndex);
        w.U16(nGenderIndex);
        w.U16(nProvinceIndex);
    });
}

size_t BuildAddFriendPacket(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer)
{
    // The account is used twice: in the body, and as the pending value recorded with the command
    // and sequence number.
    FrameSpec spec{CMD_ADD_FRIEND, Sequence::Pending, Body::Enciphered, nAccount};
    return BuildFrame(pContext, spec, pBuffer, cbBuffer, [&](CFrameWriter& w) { w.U32(nAccount); });
}

// Serves accept, reject and request alike. A null text is sent as length 0 rather than refused, so
// a reason or message may be left out.
size_t BuildFriendAuthPacket(ProtocolContext* pContext, DWORD nAccount, WORD nType, const WCHAR* pText,
                             size_t cbText, BYTE* pBuffer, size_t cbBuffer)
{
    if (!pText)
        cbText = 0;
    if (cbText > 0xFFFF)
        return 0;
    return BuildFrame(pContext, {CMD_ADD_FRIEND_AUTH}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U32(nAccount);
        w.U16(nType);
        // An acceptance ends after the type; not even a zero length follows.
        if (nType == FRIEND_AUTH_ACCEPT)
            return;
        w.U16(WORD(cbText));
        w.Text(pText, cbText);
    });
}

size_t BuildAcceptRequestPacket(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFriendAuthPacket(pContext, nAccount, FRIEND_AUTH_ACCEPT, nullptr, 0, pBuffer, cbBuffer);
}

size_t BuildRejectRequestPacket(ProtocolContext* pContext, DWORD nAccount, const WCHAR* pReason,
                                size_t cbReason, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFriendAuthPacket(pContext, nAccount, FRIEND_AUTH_REJECT, pReason, cbReason, pBuffer,
                                 cbBuffer);
}

size_t BuildAuthRequestPacket(ProtocolContext* pContext, DWORD nAccount, const WCHAR* pMessage,
                              size_t cbMessage, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFriendAuthPacket(pContext, nAccount, FRIEND_AUTH_REQUEST, pMessage, cbMessage, pBuffer,
                                 cbBuffer);
}

size_t BuildDeleteFriendPacket(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer)
{
    FrameSpec spec{CMD_DELETE_FRIEND, Sequence::Pending, Body::Enciphered, nAccount};
    return BuildFrame(pContext, spec, pBuffer, cbBuffer, [&](CFrameWriter& w) { w.U32(nAccount); });
}

size_t BuildSignatureRequest(ProtocolContext* pContext, const DWORD* pAccounts, size_t* pnCount,
                             BYTE* pBuffer, size_t cbBuffer)
{
    if (!pAccounts || !pnCount)
        return 0;
    // pnCount works both ways: it comes back lowered to the number of accounts the request covers,
    // so the caller can go on from there. It is lowered even when the build then fails.
    if (*pnCount > SIGNATURE_REQUEST_MAX)
        *pnCount = SIGNATURE_REQUEST_MAX;
    const size_t nCount = *pnCount;
    return BuildFrame(pContext, {CMD_GET_SIGNATURES}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(3);
        w.U16(WORD(nCount));
        // Each account takes 8 bytes, so two accounts after the 3 leading bytes make a body of 19.
        for (size_t i = 0; i < nCount; ++i) {
            w.U32(pAccounts[i]);
            w.U32(0);
        }
    });
}

// Shares CMD_FRIEND_MEMO with BuildSetRemarkPacket; the first body byte tells them apart, 0 for a
// page of the list and 1 for setting a remark.
size_t BuildMemoListRequest(ProtocolContext* pContext, BYTE nPage, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_FRIEND_MEMO}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(0);
        w.U8(nPage);
    });
}

size_t BuildSetRemarkPacket(ProtocolContext* pContext, DWORD nAccount, const WCHAR* pText, size_t cbText,
                            BYTE* pBuffer, size_t cbBuffer)
{
    if (!pText)
        cbText = 0;
    if (cbText > 0xFFFF)
        return 0;
    return BuildFrame(pContext, {CMD_FRIEND_MEMO}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(1);
        w.U8(0);
        w.U32(nAccount);
        w.U8(0);
        w.U16(WORD(cbText));
        w.Text(pText, cbText);
        w.Zeros(12);
    });
}

// The count stands before the pointer here, unlike in the other text builders. Sequence::Verify
// takes m_nVerifySequence, so repeated calls carry the same number until the context gets a new
// one.
size_t BuildVerifyCodePacket(ProtocolContext* pContext, size_t cbText, const WCHAR* pText, BYTE* pBuffer,
                             size_t cbBuffer)
{
    if (!pText)
        cbText = 0;
    if (cbText > 0xFFFF)
        return 0;
    return BuildFrame(pContext, {CMD_VERIFY_CODE, Sequence::Verify}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(2);
        w.U16(WORD(cbText));
        w.Text(pText, cbText);
    });
}

size_t BuildGroupMaskPacket(ProtocolContext* pContext, size_t nCount, const GroupMaskPair* pPairs,
                            BYTE* pBuffer, size_t cbBuffer)
{
    // The count field has 16 bits. A count within that limit can still overfill the buffer, and
    // BuildFrame then returns 0.
    if (!pPairs || nCount > 0xFFFF)
        return 0;
    return BuildFrame(pContext, {CMD_SET_GROUP_MASK}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U16(WORD(nCount));
        for (size_t i = 0; i < nCount; ++i) {
            // Five bytes per group, the receive flag first; three groups and the 2-byte count make
            // 17.
            w.U8(pPairs[i].m_bReceive);
            w.U32(pPairs[i].m_nGroupNumber);
        }
    });
}

size_t BuildGroupInfoRequest(ProtocolContext* pContext, DWORD nGroupId, BYTE* pBuffer, size_t cbBuffer)
{
    return BuildFrame(pContext, {CMD_GROUP}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        // CMD_GROUP carries three kinds of request here, told apart by this first byte.
        w.U8(CMD_GROUP_SUB_INFO);
        w.U32(nGroupId);
    });
}

size_t BuildGroupMemberRequest(ProtocolContext* pContext, DWORD nGroupId, size_t nCount,
                               const DWORD* pAccounts, BYTE* pBuffer, size_t cbBuffer)
{
    if (!pAccounts)
        return 0;
    return BuildFrame(pContext, {CMD_GROUP}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(CMD_GROUP_SUB_MEMBERS);
        w.U32(nGroupId);
        // No count is written; the accounts simply run to the end of the body. The loop stops once
        // the writer fails, so an oversized nCount does not keep it running after the buffer is
        // full.
        for (size_t i = 0; i < nCount && w.Ok(); ++i)
            w.U32(pAccounts[i]);
    });
}

size_t BuildGroupMessagePacket(ProtocolContext* pContext, DWORD nGroupId, const WCHAR* pText, size_t cbText,
                               bool bFontBlock, BYTE* pBuffer, size_t cbBuffer)
{
    // The ten bytes are added before the test because the length field includes them: a cbText of
    // 65526 is already refused.
    if (!pText || cbText + 10 > 0xFFFF)
        return 0;
    return BuildFrame(pContext, {CMD_GROUP}, pBuffer, cbBuffer, [&](CFrameWriter& w) {
        w.U8(CMD_GROUP_SUB_MESSAGE);
        w.U32(nGroupId);
        // The length covers the five fixed fields that follow, 2 + 1 + 1 + 2 + 4 = 10 bytes, and
        // the text, so a cbText of 6 is written as 16. A change to those fields has to change the
        // 10 here and in the check above.
        w.U16(WORD(cbText + 10));
        w.U16(1);
        w.U8(0);
        w.U8(0);
        w.U16(0);
        w.U32(0);
        w.Text(pText, cbText);
        if (bFontBlock)
            w.Bytes(FONT_BLOCK, FONT_BLOCK_SIZE);
    });
}
