// The service's frame: layout, bounded big-endian readers and writers, and ParseFrame.
#pragma once

#include <windef.h>

#include <cstddef>

struct ParsedEvent;
struct ProtocolContext;

constexpr BYTE FRAME_START_BYTE = 0x02;
constexpr BYTE FRAME_END_BYTE = 0x03;

constexpr size_t FRAME_OFFSET_LENGTH = 1;
constexpr size_t FRAME_OFFSET_VERSION = 3;
constexpr size_t FRAME_OFFSET_COMMAND = 5;
constexpr size_t FRAME_OFFSET_SEQUENCE = 7;
constexpr size_t FRAME_OFFSET_UIN = 9;
constexpr size_t FRAME_OFFSET_STATUS = 13;
constexpr size_t FRAME_OFFSET_BODY = 14;
// Header, status byte and end byte: the length of a frame without body.
constexpr size_t FRAME_OVERHEAD = 15;
// The length field is a signed 16-bit number.
constexpr size_t FRAME_MAX_LENGTH = 32767;
// What the receive thread can hold of one frame.
constexpr size_t FRAME_RECEIVE_CAPACITY = 2048;

// Results of ParseFrame besides the positive frame length.
constexpr int FRAME_NEED_MORE = 0;
constexpr int FRAME_BAD_LENGTH = -1; // length field not positive: the stream cannot be resynchronised
constexpr int FRAME_TOO_LONG = -2;   // the frame can never fit the receive buffer: drop the connection

// Position helpers: each returns the position behind what it read or wrote, or null when fewer bytes than
// needed remain before `end` (or `pos` is already null), so that a chain of calls is checked once at its end.
const BYTE* ReadU16BE(const BYTE* pos, const BYTE* end, WORD* pOut);
const BYTE* ReadU32BE(const BYTE* pos, const BYTE* end, DWORD* pOut);
BYTE* WriteU16BE(BYTE* pos, BYTE* end, WORD value);
BYTE* WriteU32BE(BYTE* pos, BYTE* end, DWORD value);
// Writes the characters of `text` high byte first while at least two of `cb` bytes remain; an odd last
// byte is written as 0. A null text writes `cb` zero bytes.
BYTE* WriteTextBE(BYTE* pos, BYTE* end, const WCHAR* text, size_t cb);
// Reads `cb` bytes as cb / 2 big-endian characters into `pOut` (which holds at least cb / 2), writes no
// terminator; *ppOutEnd receives the write position.
const BYTE* ReadTextBE(const BYTE* pos, const BYTE* end, WCHAR* pOut, size_t cb, WCHAR** ppOutEnd);

// The codec's heap: zeroed blocks; every event payload comes from here.
void* CodecAlloc(size_t cb);
void CodecFree(void* pBlock);

// A cursor over received bytes. Every read checks what remains; the first short read fails the reader,
// later reads return 0 and Ok() tells the parser to refuse the body.
class CFrameReader
{
public:
    CFrameReader(const BYTE* pData, size_t cbData);

    bool Ok() const { return !m_bFailed; }
    size_t Remaining() const { return m_bFailed ? 0 : size_t(m_pEnd - m_pPos); }
    size_t Offset() const { return size_t(m_pPos - m_pBegin); }
    bool Has(size_t cb) const { return Remaining() >= cb; }

    BYTE U8();
    WORD U16();
    DWORD U32();
    void Skip(size_t cb);
    bool Seek(size_t offset);
    // The next `cb` bytes, or null (and failed) when fewer remain.
    const BYTE* Bytes(size_t cb);
    // Consumes a text field of `cbField` bytes and keeps its first min(cbField, cbKeep) bytes (even count)
    // as characters in pOut, zero-terminated; pOut holds cbKeep / 2 + 1 characters. Returns the kept bytes.
    size_t Text(WCHAR* pOut, size_t cbField, size_t cbKeep);
    // A u16 byte count followed by that many bytes of text, kept as Text() keeps it.
    size_t CountedText(WCHAR* pOut, size_t cbKeep);
    // A u16 byte count followed by that many bytes, all skipped.
    void SkipCounted();
    void Fail() { m_bFailed = true; }

private:
    const BYTE* m_pBegin;
    const BYTE* m_pPos;
    const BYTE* m_pEnd;
    bool m_bFailed = false;
};

// The builders' mirror image: a cursor that knows the capacity of its buffer and fails rather than overrun.
class CFrameWriter
{
public:
    CFrameWriter(BYTE* pBuffer, size_t cbCapacity);

    bool Ok() const { return !m_bFailed; }
    size_t Offset() const { return size_t(m_pPos - m_pBegin); }
    BYTE* Position() const { return m_pPos; }

    void U8(BYTE value);
    void U16(WORD value);
    void U32(DWORD value);
    void Bytes(const BYTE* pData, size_t cb);
    void Zeros(size_t cb);
    void Text(const WCHAR* text, size_t cb);

private:
    bool Reserve(size_t cb);

    BYTE* m_pBegin;
    BYTE* m_pPos;
    BYTE* m_pEnd;
    bool m_bFailed = false;
};

// Checks one frame at the start of `pBytes`, deciphers its body with the session key and runs the parser of
// its command. Returns the frame length (the bytes to consume; the event tells what it meant), or one of
// FRAME_NEED_MORE, FRAME_BAD_LENGTH, FRAME_TOO_LONG. A length field below 15 cannot hold a frame: such a
// frame is consumed without reading it. The event is always written. Runs on the receive thread.
int ParseFrame(ProtocolContext* pContext, const BYTE* pBytes, size_t cbAvailable, ParsedEvent* pEvent,
               size_t cbCapacity = FRAME_RECEIVE_CAPACITY);
