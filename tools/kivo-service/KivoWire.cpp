/*
 * Turns frames into bytes and back, all numbers high byte first. The writer appends to a growing
 * buffer; the reader walks memory it does not own, which must outlive it. Each read passes through
 * Need, so a caller may read a whole run of fields and test Ok once at the end.
 */
#include "KivoWire.h"

#include <Md5.h>
#include <Tea.h>

#include <algorithm>

namespace kivo {

void CWireWriter::U16(uint32_t n)
{
    m_bytes.push_back(static_cast<uint8_t>(n >> 8));
    m_bytes.push_back(static_cast<uint8_t>(n));
}

void CWireWriter::U32(uint32_t n)
{
    U16(n >> 16);
    U16(n & 0xFFFF);
}

void CWireWriter::TextBE(const std::u16string& s, size_t cbMax)
{
    for (size_t i = 0; i < s.size() && 2 * (i + 1) <= cbMax; ++i)
        U16(s[i]);
}

void CWireWriter::CountedText(const std::u16string& s, size_t cbMax)
{
    // The limit is rounded down to even so that the count equals the bytes TextBE writes: three
    // characters with cbMax 5 give count 4 and two characters.
    size_t cb = std::min(s.size() * 2, cbMax & ~size_t(1));
    U16(static_cast<uint32_t>(cb));
    TextBE(s, cb);
}

void CWireWriter::FixedText(const std::u16string& s, size_t cbField)
{
    size_t nStart = m_bytes.size();
    TextBE(s, cbField);
    Zeros(cbField - (m_bytes.size() - nStart));
}

bool CWireReader::Need(size_t n)
{
    // Subtracting keeps a huge n from wrapping, since m_nPos stays at or below m_n. The failure
    // sticks: later reads give zeros or empty results.
    if (!m_bOk || m_n - m_nPos < n)
        m_bOk = false;
    return m_bOk;
}

uint8_t CWireReader::U8()
{
    return Need(1) ? m_p[m_nPos++] : 0;
}

uint16_t CWireReader::U16()
{
    if (!Need(2))
        return 0;
    uint16_t n = static_cast<uint16_t>((m_p[m_nPos] << 8) | m_p[m_nPos + 1]);
    m_nPos += 2;
    return n;
}

uint32_t CWireReader::U32()
{
    // The high half needs its own statement, because C++ does not fix the order in which the
    // operands of | are evaluated.
    uint32_t nHigh = U16();
    return (nHigh << 16) | U16();
}

void CWireReader::Skip(size_t n)
{
    if (Need(n))
        m_nPos += n;
}

Bytes CWireReader::Raw(size_t n)
{
    if (!Need(n))
        return {};
    Bytes out(m_p + m_nPos, m_p + m_nPos + n);
    m_nPos += n;
    return out;
}

std::u16string CWireReader::TextBE(size_t cb)
{
    if (!Need(cb))
        return {};
    std::u16string out;
    for (size_t i = 0; i + 1 < cb; i += 2)
        out += static_cast<char16_t>((m_p[m_nPos + i] << 8) | m_p[m_nPos + i + 1]);
    m_nPos += cb;
    return out;
}

std::u16string CWireReader::CountedText()
{
    uint16_t cb = U16();
    return TextBE(cb);
}

bool ReadFrameHeader(const uint8_t* p, size_t n, KivoFrameHeader* pHeader)
{
    CWireReader reader(p, n);
    reader.Skip(1);
    pHeader->m_nLength = reader.U16();
    pHeader->m_nVersion = reader.U16();
    pHeader->m_nCommand = reader.U16();
    pHeader->m_nSequence = reader.U16();
    pHeader->m_nUin = reader.U32();
    pHeader->m_nStatus = reader.U8();
    return reader.Ok();
}

Bytes BuildKivoFrame(const KivoFrameHeader& header, const Bytes& body, const uint8_t* pKey)
{
    Bytes wire = body;
    if (pKey && !body.empty()) {
        // TeaEncryptedLength sizes the buffer beforehand; cbOut then trims it to what was written.
        // The length field counts this size plus 15, so 16 enciphered bytes give 31.
        wire.resize(TeaEncryptedLength(body.size()));
        size_t cbOut = 0;
        TeaEncrypt(body.data(), body.size(), wire.data(), &cbOut, pKey);
        wire.resize(cbOut);
    }
    CWireWriter w;
    w.U8(KIVO_FRAME_START);
    w.U16(static_cast<uint32_t>(wire.size() + KIVO_FRAME_OVERHEAD));
    w.U16(header.m_nVersion);
    w.U16(header.m_nCommand);
    w.U16(header.m_nSequence);
    w.U32(header.m_nUin);
    w.U8(header.m_nStatus);
    w.Raw(wire);
    w.U8(KIVO_FRAME_END);
    return w.Take();
}

bool DecipherBody(const uint8_t* p, size_t n, const uint8_t* pKey, Bytes* pOut)
{
    pOut->assign(n, 0);
    // Goes in as the buffer's size and comes back as the plain text's length.
    size_t cbOut = n;
    if (!TeaDecrypt(p, n, pOut->data(), &cbOut, pKey))
        return false;
    pOut->resize(cbOut);
    return true;
}

Bytes Md5Of(const std::string& s)
{
    Bytes digest(MD5_DIGEST_SIZE);
    Md5Digest(digest.data(), s.data(), s.size());
    return digest;
}

} // namespace kivo
