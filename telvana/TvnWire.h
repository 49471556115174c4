// Little-endian words and fixed text fields of the daemon's messages, written byte by byte.
#pragma once

#include <cstring>

#include "TvnLayer.h"
#include "windows.h"

inline void TvnPutDword(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

inline DWORD TvnGetDword(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// The 20-byte head of every message between the library and the daemon.
struct TvnMessageHeader
{
    DWORD dwLength; // of the whole message, head included
    DWORD dwClientId;
    DWORD dwKind;
    DWORD dwCode;
    DWORD dwSequence;
};

// What a message read on a client's queue is.
enum class TvnIncoming
{
    Result,  // the answer to one of this client's requests
    Notify,  // a notification for this client
    Control, // a control message of the daemon (the answer to an attach)
    Short,   // fewer bytes than a head
    Foreign, // a length other than the bytes read, another client's id, or a kind no client is sent
};

// Reads the head of a message of cbMessage bytes read on the queue of the client dwClientId (0 before
// the daemon has given one). Only the daemon, answering the client it attached, writes the id it gave;
// anything else on the queue was put there by someone who is not the daemon. *pHeader is filled
// whenever the message holds a head.
inline TvnIncoming TvnReadIncoming(const BYTE* pMessage, DWORD cbMessage, DWORD dwClientId,
                                   TvnMessageHeader* pHeader)
{
    if (cbMessage < TVN_MSG_HEADER_SIZE)
        return TvnIncoming::Short;
    pHeader->dwLength = TvnGetDword(pMessage);
    pHeader->dwClientId = TvnGetDword(pMessage + 4);
    pHeader->dwKind = TvnGetDword(pMessage + 8);
    pHeader->dwCode = TvnGetDword(pMessage + 12);
    pHeader->dwSequence = TvnGetDword(pMessage + 16);
    if (pHeader->dwLength != cbMessage || pHeader->dwClientId != dwClientId)
        return TvnIncoming::Foreign;
    switch (pHeader->dwKind) {
    case TVN_KIND_RESULT:
        return TvnIncoming::Result;
    case TVN_KIND_NOTIFY:
        return TvnIncoming::Notify;
    case TVN_KIND_CONTROL:
        return TvnIncoming::Control;
    default:
        return TvnIncoming::Foreign;
    }
}

inline size_t TvnTextLength(LPCWSTR pwsz)
{
    size_t n = 0;
    while (pwsz[n])
        ++n;
    return n;
}

// Builds a message body field by field; bytes behind a text's terminator are zero, so no part of
// an earlier message (a password, say) travels along.
class CTvnBodyWriter
{
public:
    CTvnBodyWriter(BYTE* pBody, DWORD cbCapacity) : m_pBody(pBody), m_cbCapacity(cbCapacity) {}

    void Dword(DWORD v)
    {
        if (Room(4))
            TvnPutDword(m_pBody + m_cb, v);
        m_cb += 4;
    }
    // A zero-terminated UTF-16 field of cch characters; false when the text has cch or more.
    bool Wide(LPCWSTR pwsz, DWORD cch)
    {
        size_t len = pwsz ? TvnTextLength(pwsz) : 0;
        if (len >= cch || !Room(cch * 2))
            return false;
        std::memset(m_pBody + m_cb, 0, cch * 2);
        for (size_t i = 0; i < len; ++i) {
            m_pBody[m_cb + 2 * i] = BYTE(pwsz[i]);
            m_pBody[m_cb + 2 * i + 1] = BYTE(pwsz[i] >> 8);
        }
        m_cb += cch * 2;
        return true;
    }
    // A zero-terminated single-byte field of cb bytes, converted with the system code page.
    bool Ansi(LPCWSTR pwsz, DWORD cb)
    {
        size_t len = pwsz ? TvnTextLength(pwsz) : 0;
        if (len >= cb || !Room(cb))
            return false;
        std::memset(m_pBody + m_cb, 0, cb);
        if (len > 0) {
            int n = WideCharToMultiByte(CP_ACP, 0, pwsz, int(len), reinterpret_cast<LPSTR>(m_pBody + m_cb),
                                        int(cb - 1), nullptr, nullptr);
            if (n <= 0 || DWORD(n) >= cb) {
                std::memset(m_pBody + m_cb, 0, cb);
                return false;
            }
        }
        m_cb += cb;
        return true;
    }
    // n bytes copied, or zeros when p is NULL.
    void Bytes(const void* p, DWORD n)
    {
        if (Room(n)) {
            if (p)
                std::memcpy(m_pBody + m_cb, p, n);
            else
                std::memset(m_pBody + m_cb, 0, n);
        }
        m_cb += n;
    }
    DWORD Size() const { return m_cb; }
    bool Overflowed() const { return m_cb > m_cbCapacity; }

private:
    bool Room(DWORD n) const { return m_cb + n <= m_cbCapacity; }

    BYTE* m_pBody;
    DWORD m_cbCapacity;
    DWORD m_cb = 0;
};
