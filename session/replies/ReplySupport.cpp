/*
 * Copies big-endian text from a reply into strings allocated with CodecAlloc, and lets the own
 * account's nickname, unless it is empty, become the session's display text.
 */
#include "replies/ReplySupport.h"

#include "ProtocolContext.h"

namespace replies {

WCHAR* CopyTextBE(const BYTE* p, size_t cb, WORD* pcbKept)
{
    // An odd last byte is dropped: 7 bytes become 6, three characters, and the terminator gets its
    // own room.
    cb &= ~size_t(1);
    WCHAR* pText = static_cast<WCHAR*>(CodecAlloc(cb + sizeof(WCHAR)));
    if (!pText)
        return nullptr;
    ReadTextBE(p, p + cb, pText, cb, nullptr);
    if (pcbKept)
        *pcbKept = WORD(cb);
    return pText;
}

WCHAR* TakeTextBE(CFrameReader& reader, size_t cb, WORD* pcbKept)
{
    const BYTE* p = reader.Bytes(cb);
    return p ? CopyTextBE(p, cb, pcbKept) : nullptr;
}

bool IsOwnAccount(const ProtocolContext* pContext, DWORD nUin)
{
    return pContext && pContext->m_nUin == nUin;
}

void AdoptOwnNickname(ProtocolContext* pContext, DWORD nUin, const WCHAR* pszNick)
{
    if (IsOwnAccount(pContext, nUin) && pszNick[0])
        SetDisplayText(pContext, pszNick);
}

} // namespace replies
