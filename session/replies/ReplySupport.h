// What the reply parsers of every family share: payload allocation, the event report, the wire's face and
// presence codes and text copies taken through the bounded reader. Receive thread only.
#pragma once

#include <windef.h>

#include <cstddef>

#include "Frame.h"
#include "ParsedEvent.h"

struct ProtocolContext;

namespace replies {

constexpr size_t NICK_MAX_BYTES = 24;
constexpr size_t SIGNATURE_MAX_BYTES = 200;
constexpr size_t REMARK_MAX_BYTES = 40;

template <class T> T* NewPayload()
{
    return static_cast<T*>(CodecAlloc(sizeof(T)));
}

template <class T> T* NewArray(size_t nCount)
{
    return nCount ? static_cast<T*>(CodecAlloc(nCount * sizeof(T))) : nullptr;
}

inline int Report(ParsedEvent* pEvent, WORD nKind, void* pPayload = nullptr)
{
    pEvent->m_nKind = nKind;
    pEvent->m_pPayload = pPayload;
    return 1;
}

// A face code on the wire is the face index times 3.
inline BYTE FaceIndex(WORD nCode)
{
    return BYTE(nCode / 3);
}

inline BYTE PresenceOf(WORD nCode)
{
    BYTE nLow = BYTE(nCode);
    return nLow == 10 ? 0 : nLow == 30 ? 1 : 2;
}

// A zero-terminated copy of cb bytes of big-endian text; *pcbKept receives the even byte count kept.
WCHAR* CopyTextBE(const BYTE* p, size_t cb, WORD* pcbKept);
// The same for the next cb bytes of the reader; null (and the reader failed) when fewer remain.
WCHAR* TakeTextBE(CFrameReader& reader, size_t cb, WORD* pcbKept);

bool IsOwnAccount(const ProtocolContext* pContext, DWORD nUin);
// The own account's nickname, when a reply carries one, becomes the session's display text.
void AdoptOwnNickname(ProtocolContext* pContext, DWORD nUin, const WCHAR* pszNick);

} // namespace replies
