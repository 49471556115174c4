// The service's own view of the frame: big-endian readers and writers that know where their buffer
// ends, the frame header, and building a frame with an enciphered body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

using Bytes = std::vector<uint8_t>;

constexpr size_t KIVO_HEADER_SIZE = 14; // start byte to status byte
constexpr size_t KIVO_FRAME_OVERHEAD = 15;
constexpr uint8_t KIVO_FRAME_START = 0x02;
constexpr uint8_t KIVO_FRAME_END = 0x03;
constexpr size_t KIVO_KEY_SIZE = 16;
// The client reads at most this many bytes of one frame.
constexpr size_t KIVO_CLIENT_BUFFER = 2048;

class CWireWriter
{
public:
    void U8(uint32_t n) { m_bytes.push_back(static_cast<uint8_t>(n)); }
    void U16(uint32_t n);
    void U32(uint32_t n);
    void Raw(const uint8_t* p, size_t n) { m_bytes.insert(m_bytes.end(), p, p + n); }
    void Raw(const Bytes& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // UTF-16 characters high byte first, at most cbMax bytes (whole characters).
    void TextBE(const std::u16string& s, size_t cbMax = SIZE_MAX);
    // u16 byte count, then the text.
    void CountedText(const std::u16string& s, size_t cbMax = 0xFFFE);
    // The text padded with zeros (or cut) to exactly cbField bytes.
    void FixedText(const std::u16string& s, size_t cbField);
    size_t Size() const { return m_bytes.size(); }
    Bytes& Data() { return m_bytes; }
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

class CWireReader
{
public:
    CWireReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    explicit CWireReader(const Bytes& b) : m_p(b.data()), m_n(b.size()) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    void Skip(size_t n);
    Bytes Raw(size_t n);
    std::u16string TextBE(size_t cb); // cb bytes; an odd last byte is dropped
    std::u16string CountedText();
    size_t Remaining() const { return m_bOk ? m_n - m_nPos : 0; }
    size_t Position() const { return m_nPos; }
    bool Ok() const { return m_bOk; }

private:
    bool Need(size_t n);
    const uint8_t* m_p;
    size_t m_n;
    size_t m_nPos = 0;
    bool m_bOk = true;
};

struct KivoFrameHeader
{
    uint16_t m_nLength = 0;
    uint16_t m_nVersion = 0;
    uint16_t m_nCommand = 0;
    uint16_t m_nSequence = 0;
    uint32_t m_nUin = 0;
    uint8_t m_nStatus = 0;
};

// Reads the 14 header bytes; false when fewer are given.
bool ReadFrameHeader(const uint8_t* p, size_t n, KivoFrameHeader* pHeader);
// A complete frame: the header's fields (its length ignored), the body enciphered with the key unless
// the key is null or the body empty.
Bytes BuildKivoFrame(const KivoFrameHeader& header, const Bytes& body, const uint8_t* pKey);
// Deciphers a request body; false when it is not a well-formed ciphertext.
bool DecipherBody(const uint8_t* p, size_t n, const uint8_t* pKey, Bytes* pOut);
Bytes Md5Of(const std::string& s);

} // namespace kivo
