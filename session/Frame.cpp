/*
 * Turns received bytes into parsed events and gives parsers and builders cursors that cannot run
 * past their buffers. ParseFrame checks length and end byte, deciphers the body into a temporary
 * buffer and passes it to ParseReplyBody. The cursors wrap the position helpers and keep a failure
 * flag that nothing here clears, so one check of Ok() at the end covers a whole run of reads or
 * writes.
 */
#include "Frame.h"

#include "Commands.h"
#include "Events.h"
#include "ParsedEvent.h"
#include "ProtocolContext.h"
#include "ReplyParsers.h"
#include "Tea.h"

#include <cstdlib>
#include <memory>
#include <new>

const BYTE* ReadU16BE(const BYTE* pos, const BYTE* end, WORD* pOut)
{
    if (!pos || end - pos < 2)
        return nullptr;
    *pOut = WORD((pos[0] << 8) | pos[1]);
    return pos + 2;
}

const BYTE* ReadU32BE(const BYTE* pos, const BYTE* end, DWORD* pOut)
{
    if (!pos || end - pos < 4)
        return nullptr;
    *pOut = (DWORD(pos[0]) << 24) | (DWORD(pos[1]) << 16) | (DWORD(pos[2]) << 8) | DWORD(pos[3]);
    return pos + 4;
}

BYTE* WriteU16BE(BYTE* pos, BYTE* end, WORD value)
{
    if (!pos || end - pos < 2)
        return nullptr;
    pos[0] = BYTE(value >> 8);
    pos[1] = BYTE(value);
    return pos + 2;
}

BYTE* WriteU32BE(BYTE* pos, BYTE* end, DWORD value)
{
    if (!pos || end - pos < 4)
        return nullptr;
    pos[0] = BYTE(value >> 24);
    pos[1] = BYTE(value >> 16);
    pos[2] = BYTE(value >> 8);
    pos[3] = BYTE(value);
    return pos + 4;
}

// `cb` counts bytes and the loop does not stop at a terminator, so a non-null text must hold at
// least cb / 2 characters. With cb = 5, two characters fill bytes 0 to 3 and byte 4 becomes 0.
BYTE* WriteTextBE(BYTE* pos, BYTE* end, const WCHAR* text, size_t cb)
{
    if (!pos || size_t(end - pos) < cb)
        return nullptr;
    for (size_t i = 0; i + 1 < cb; i += 2) {
        WCHAR ch = text ? text[i / 2] : 0;
        pos[i] = BYTE(ch >> 8);
        pos[i + 1] = BYTE(ch);
    }
    if (cb & 1)
        pos[cb - 1] = 0;
    return pos + cb;
}

// An odd last byte is stepped over but not stored: cb = 5 stores two characters and returns pos +
// 5.
const BYTE* ReadTextBE(const BYTE* pos, const BYTE* end, WCHAR* pOut, size_t cb, WCHAR** ppOutEnd)
{
    if (!pos || size_t(end - pos) < cb)
        return nullptr;
    size_t cch = cb / 2;
    for (size_t i = 0; i < cch; ++i)
        pOut[i] = WCHAR((pos[2 * i] << 8) | pos[2 * i + 1]);
    if (ppOutEnd)
        *ppOutEnd = pOut + cch;
    return pos + cb;
}

void* CodecAlloc(size_t cb)
{
    // calloc may return null for a size of zero; asking for one byte keeps null meaning out of
    // memory.
    return std::calloc(1, cb ? cb : 1);
}

void CodecFree(void* pBlock)
{
    std::free(pBlock);
}

CFrameReader::CFrameReader(const BYTE* pData, size_t cbData)
    : m_pBegin(pData), m_pPos(pData), m_pEnd(pData ? pData + cbData : pData), m_bFailed(pData == nullptr)
{
}

BYTE CFrameReader::U8()
{
    const BYTE* p = Bytes(1);
    return p ? *p : 0;
}

WORD CFrameReader::U16()
{
    WORD value = 0;
    // The position moves only after a successful read, so a failed reader keeps the offset where
    // it ran short.
    const BYTE* p = m_bFailed ? nullptr : ReadU16BE(m_pPos, m_pEnd, &value);
    if (!p) {
        m_bFailed = true;
        return 0;
    }
    m_pPos = p;
    return value;
}

DWORD CFrameReader::U32()
{
    DWORD value = 0;
    const BYTE* p = m_bFailed ? nullptr : ReadU32BE(m_pPos, m_pEnd, &value);
    if (!p) {
        m_bFailed = true;
        return 0;
    }
    m_pPos = p;
    return value;
}

void CFrameReader::Skip(size_t cb)
{
    Bytes(cb);
}

bool CFrameReader::Seek(size_t offset)
{
    // An offset equal to the length is accepted and leaves nothing to read. Seeking does not
    // revive a failed reader.
    if (m_bFailed || offset > size_t(m_pEnd - m_pBegin)) {
        m_bFailed = true;
        return false;
    }
    m_pPos = m_pBegin + offset;
    return true;
}

const BYTE* CFrameReader::Bytes(size_t cb)
{
    if (!Has(cb)) {
        m_bFailed = true;
        return nullptr;
    }
    const BYTE* p = m_pPos;
    m_pPos += cb;
    return p;
}

size_t CFrameReader::Text(WCHAR* pOut, size_t cbField, size_t cbKeep)
{
    const BYTE* p = Bytes(cbField);
    if (!p)
        return 0;
    // The field is consumed whole even when less is kept: cbField = 60 with cbKeep = 24 keeps 12
    // characters and still moves 60 bytes. Clearing the lowest bit drops half a character, so 7
    // bytes keep 6.
    size_t cbKept = (cbField < cbKeep ? cbField : cbKeep) & ~size_t(1);
    WCHAR* pOutEnd = pOut;
    ReadTextBE(p, p + cbKept, pOut, cbKept, &pOutEnd);
    *pOutEnd = 0;
    return cbKept;
}

size_t CFrameReader::CountedText(WCHAR* pOut, size_t cbKeep)
{
    WORD cb = U16();
    // Without the Ok() test, a failed count would read as an empty text. On failure pOut is left
    // untouched, without even a terminator.
    return Ok() ? Text(pOut, cb, cbKeep) : 0;
}

void CFrameReader::SkipCounted()
{
    WORD cb = U16();
    Skip(cb);
}

CFrameWriter::CFrameWriter(BYTE* pBuffer, size_t cbCapacity)
    : m_pBegin(pBuffer), m_pPos(pBuffer), m_pEnd(pBuffer ? pBuffer + cbCapacity : pBuffer),
      m_bFailed(pBuffer == nullptr)
{
}

bool CFrameWriter::Reserve(size_t cb)
{
    // Once a write has not fitted, smaller later ones are refused too, so the output cannot
    // continue behind a gap.
    if (m_bFailed || size_t(m_pEnd - m_pPos) < cb)
        m_bFailed = true;
    return !m_bFailed;
}

void CFrameWriter::U8(BYTE value)
{
    if (Reserve(1))
        *m_pPos++ = value;
}

void CFrameWriter::U16(WORD value)
{
    if (Reserve(2))
        m_pPos = WriteU16BE(m_pPos, m_pEnd, value);
}

void CFrameWriter::U32(DWORD value)
{
    if (Reserve(4))
        m_pPos = WriteU32BE(m_pPos, m_pEnd, value);
}

void CFrameWriter::Bytes(const BYTE* pData, size_t cb)
{
    if (!Reserve(cb))
        return;
    for (size_t i = 0; i < cb; ++i)
        m_pPos[i] = pData[i];
    m_pPos += cb;
}

void CFrameWriter::Zeros(size_t cb)
{
    if (!Reserve(cb))
        return;
    for (size_t i = 0; i < cb; ++i)
        m_pPos[i] = 0;
    m_pPos += cb;
}

void CFrameWriter::Text(const WCHAR* text, size_t cb)
{
    if (Reserve(cb))
        m_pPos = WriteTextBE(m_pPos, m_pEnd, text, cb);
}

int ParseFrame(ProtocolContext* pContext, const BYTE* pBytes, size_t cbAvailable, ParsedEvent* pEvent,
               size_t cbCapacity)
{
    if (!pEvent)
        return FRAME_NEED_MORE;
    // Cleared before the other checks, so every later return leaves a defined event.
    ClearParsedEvent(pEvent);
    if (!pContext || !pBytes || cbAvailable < 3)
        return FRAME_NEED_MORE;

    WORD nRawLength = WORD((pBytes[FRAME_OFFSET_LENGTH] << 8) | pBytes[FRAME_OFFSET_LENGTH + 1]);
    // The sign matters: length bytes 0x80 0x00 give -32768 and are refused as FRAME_BAD_LENGTH.
    int nLength = int(int16_t(nRawLength));
    if (nLength <= 0)
        return FRAME_BAD_LENGTH;
    // Tested before the wait for more bytes; otherwise a frame larger than the buffer would be
    // waited for without end.
    if (size_t(nLength) > cbCapacity)
        return FRAME_TOO_LONG;
    if (size_t(nLength) > cbAvailable)
        return FRAME_NEED_MORE;
    // A frame shorter than 15 bytes or without its end byte is consumed with the event still
    // cleared, so the stream moves on to the next frame.
    if (size_t(nLength) < FRAME_OVERHEAD || pBytes[nLength - 1] != FRAME_END_BYTE)
        return nLength;

    WORD nCommand = WORD((pBytes[FRAME_OFFSET_COMMAND] << 8) | pBytes[FRAME_OFFSET_COMMAND + 1]);
    if (nCommand == CMD_FORCE_OFFLINE) {
        pEvent->m_nKind = EVENT_FORCED_OFFLINE;
        return nLength;
    }
    if (nCommand == CMD_SERVER_EMPTY) {
        pEvent->m_nKind = EVENT_SERVER_EMPTY;
        return nLength;
    }

    WORD nSequence = WORD((pBytes[FRAME_OFFSET_SEQUENCE] << 8) | pBytes[FRAME_OFFSET_SEQUENCE + 1]);
    BYTE nStatus = pBytes[FRAME_OFFSET_STATUS];
    const BYTE* pBody = pBytes + FRAME_OFFSET_BODY;
    // A 15-byte frame has an empty body, which skips deciphering but still reaches its parser; a
    // 31-byte frame has 16 body bytes.
    size_t cbBody = size_t(nLength) - FRAME_OVERHEAD;

    // The caller's bytes stay as they came; the plaintext goes to a buffer of our own.
    std::unique_ptr<BYTE[]> plain;
    if (nCommand != CMD_PRELOGIN && cbBody > 0) {
        plain.reset(new (std::nothrow) BYTE[cbBody]);
        if (!plain)
            return nLength;
        BYTE abKey[TEA_KEY_SIZE];
        GetSessionKey(pContext, abKey);
        // Passed in as the room in the buffer; afterwards it is taken as the plaintext length,
        // which replaces the enciphered one.
        size_t cbPlain = cbBody;
        if (!TeaDecrypt(pBody, cbBody, plain.get(), &cbPlain, abKey))
            return nLength;
        pBody = plain.get();
        cbBody = cbPlain;
    }

    // A parser may fail after it has attached part of a payload, so the event is freed here. The
    // frame still counts as consumed.
    if (!ParseReplyBody(pContext, nCommand, nSequence, pBody, cbBody, nStatus, pEvent)) {
        FreeParsedEvent(pEvent);
    }
    return nLength;
}
