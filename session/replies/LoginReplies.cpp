// Replies of the login family: the prelogin's session key, the login's outcome and the redirect both
// can carry.
#include "ReplyParsers.h"

#include <cstring>

#include "EventPayloads.h"
#include "Events.h"
#include "ProtocolContext.h"
#include "replies/ReplySupport.h"

using namespace replies;

namespace {

// Both fields are read before the payload is allocated, so a short body returns with nothing to
// free.
int ParseRedirect(CFrameReader& reader, ParsedEvent* pEvent)
{
    DWORD nIp = reader.U32();
    WORD nPort = reader.U16();
    if (!reader.Ok())
        return 0;
    auto* pRedirect = NewPayload<RedirectPayload>();
    if (!pRedirect)
        return 0;
    pRedirect->m_nIp = nIp;
    pRedirect->m_nPort = nPort;
    return Report(pEvent, EVENT_REDIRECT, pRedirect);
}

} // namespace

int ParsePreloginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext)
{
    // A null body is accepted when its length is zero. The reads that follow then find no data and
    // give 0.
    if (!pEvent || !pContext || (!pBody && cbBody))
        return 0;
    CFrameReader reader(pBody, cbBody);
    // The redirect is tested first because its body holds an address and a port where the key
    // would be.
    if (nStatus == 2)
        return ParseRedirect(reader, pEvent);
    if (nStatus != 0)
        return 0;
    // A reply too short to hold a key gives none: the login would otherwise go out under a zero key.
    const BYTE* pKey = reader.Bytes(TEA_KEY_SIZE);
    if (!pKey)
        return 0;
    BYTE abKey[TEA_KEY_SIZE];
    std::memcpy(abKey, pKey, TEA_KEY_SIZE);
    // Byte 6 ends up with the bits set in either source: 0x41 from the reply and 0x0A from the
    // client block give 0x4B. The client block must therefore be filled in before this reply is
    // parsed, and the merge must come before the key is stored.
    abKey[6] |= pContext->m_abClientBlock[6];
    SetSessionKey(pContext, abKey);
    return Report(pEvent, EVENT_SESSION_KEY);
}

int ParseLoginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                    ProtocolContext* pContext)
{
    if (!pEvent || (!pBody && cbBody))
        return 0;
    CFrameReader reader(pBody, cbBody);
    switch (nStatus) {
    case 0: {
        auto* pAccepted = NewPayload<LoginAcceptedPayload>();
        if (!pAccepted)
            return 0;
        // The two words are optional. A body that does not reach offset 10 still counts as an
        // accepted login, and the payload keeps its initial values.
        if (reader.Seek(10)) {
            pAccepted->m_nWordA = reader.U16();
            pAccepted->m_nWordB = reader.U16();
        }
        return Report(pEvent, EVENT_LOGIN_OK, pAccepted);
    }
    // Here the whole body is the text, without a count in front. Under two bytes there is no full
    // character, so the error is reported without text.
    case 1: {
        if (reader.Remaining() < 2)
            return Report(pEvent, EVENT_LOGIN_ERROR);
        WCHAR* pText = TakeTextBE(reader, reader.Remaining(), &pEvent->m_cbText);
        return Report(pEvent, EVENT_LOGIN_ERROR, pText);
    }
    case 2:
        return ParseRedirect(reader, pEvent);
    case 3: {
        WORD cbText = reader.U16();
        // A missing, too small or overlong count does not suppress the error: the event still goes
        // out, only without its text.
        if (!reader.Ok() || cbText < 2 || !reader.Has(cbText))
            return Report(pEvent, EVENT_LOGIN_ERROR_3);
        WCHAR* pText = TakeTextBE(reader, cbText, &pEvent->m_cbText);
        return Report(pEvent, EVENT_LOGIN_ERROR_3, pText);
    }
    case 4:
        return Report(pEvent, EVENT_LOGIN_ERROR_4);
    default:
        return 0;
    }
}
