/*
 * Parses a WAV image in memory into a WaveSound. Parse checks the RIFF header, then walks the
 * chunks with a second reader confined to the RIFF body; a format chunk must be accepted before
 * the data chunk, whose samples are copied out. The first data chunk ends the walk, and the output
 * is written only at that point, so a failed parse leaves it untouched.
 */
#include "WaveFile.h"

#include <cstring>

namespace jxplat {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// Little-endian cursor over borrowed bytes. The position never passes the size, so Remaining
// cannot wrap, and a read that fails moves nothing.
class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}

    size_t Remaining() const { return m_nSize - m_nPos; }
    bool Tag(char out[4])
    {
        if (Remaining() < 4)
            return false;
        std::memcpy(out, m_pData + m_nPos, 4);
        m_nPos += 4;
        return true;
    }
    bool U16(uint16_t* v)
    {
        if (Remaining() < 2)
            return false;
        *v = static_cast<uint16_t>(m_pData[m_nPos] | (m_pData[m_nPos + 1] << 8));
        m_nPos += 2;
        return true;
    }
    bool U32(uint32_t* v)
    {
        if (Remaining() < 4)
            return false;
        *v = static_cast<uint32_t>(m_pData[m_nPos]) | (static_cast<uint32_t>(m_pData[m_nPos + 1]) << 8) |
             (static_cast<uint32_t>(m_pData[m_nPos + 2]) << 16) |
             (static_cast<uint32_t>(m_pData[m_nPos + 3]) << 24);
        m_nPos += 4;
        return true;
    }
    bool Skip(size_t n)
    {
        if (Remaining() < n)
            return false;
        m_nPos += n;
        return true;
    }
    const uint8_t* Here() const { return m_pData + m_nPos; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

struct FormatChunk
{
    uint16_t nTag = 0;
    uint16_t nChannels = 0;
    uint32_t nRate = 0;
    uint16_t nBlockAlign = 0;
    uint16_t nBits = 0;
};

bool ReadFormat(const uint8_t* data, uint32_t size, FormatChunk* fmt)
{
    CReader r(data, size);
    // Read only to step over the field; its value is not checked.
    uint32_t byteRate = 0;
    if (!r.U16(&fmt->nTag) || !r.U16(&fmt->nChannels) || !r.U32(&fmt->nRate) || !r.U32(&byteRate) ||
        !r.U16(&fmt->nBlockAlign) || !r.U16(&fmt->nBits))
        return false;
    if (fmt->nTag == kFormatExtensible) {
        // The extension names the real format in the first two bytes of its sub-format.
        uint16_t extSize = 0;
        uint16_t validBits = 0;
        uint32_t channelMask = 0;
        uint16_t subFormat = 0;
        // 22 is the size of the full extension: 2 bytes of valid bits, 4 of channel mask and 16 of
        // sub-format.
        if (!r.U16(&extSize) || extSize < 22 || !r.U16(&validBits) || !r.U32(&channelMask) ||
            !r.U16(&subFormat))
            return false;
        fmt->nTag = subFormat;
    }
    return true;
}

// The block align must match exactly, so 16-bit stereo needs 2 * 2 = 4. This also keeps it above
// zero, which Parse needs when it divides by it.
bool FormatPlayable(const FormatChunk& fmt)
{
    return fmt.nTag == kFormatPcm && (fmt.nBits == 8 || fmt.nBits == 16) && fmt.nChannels >= 1 &&
           fmt.nChannels <= kMaxChannels && fmt.nRate >= 1 && fmt.nRate <= kMaxRate &&
           fmt.nBlockAlign == fmt.nChannels * (fmt.nBits / 8);
}

} // namespace

bool CWaveFile::Parse(const uint8_t* data, size_t size, WaveSound* sound)
{
    CReader r(data, size);
    char tag[4];
    uint32_t riffSize = 0;
    if (!r.Tag(tag) || std::memcmp(tag, "RIFF", 4) != 0 || !r.U32(&riffSize) || !r.Tag(tag) ||
        std::memcmp(tag, "WAVE", 4) != 0)
        return false;
    // The RIFF size counts the WAVE tag already read, hence the 4; testing for less than 4 first
    // keeps the subtraction from wrapping. Bytes after the RIFF body are ignored.
    if (riffSize < 4 || riffSize - 4 > r.Remaining())
        return false;
    CReader chunks(r.Here(), riffSize - 4);

    FormatChunk fmt;
    bool haveFormat = false;
    while (chunks.Remaining() > 0) {
        uint32_t chunkSize = 0;
        if (!chunks.Tag(tag) || !chunks.U32(&chunkSize) || chunkSize > chunks.Remaining())
            return false;
        const uint8_t* body = chunks.Here();
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            // A second format chunk fails the parse, as does one that cannot be played.
            if (haveFormat || !ReadFormat(body, chunkSize, &fmt) || !FormatPlayable(fmt))
                return false;
            haveFormat = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            // Drops a partial last frame: 1003 bytes at 4 per frame become 1000.
            size_t whole = chunkSize - chunkSize % fmt.nBlockAlign;
            sound->nRate = static_cast<int>(fmt.nRate);
            sound->nChannels = fmt.nChannels;
            sound->nBits = fmt.nBits;
            sound->samples.assign(body, body + whole);
            return true;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        size_t advance = chunkSize + (chunkSize & 1u);
        // A 7-byte chunk moves on by 8, or by 7 when nothing follows it.
        if (!chunks.Skip(advance < chunks.Remaining() ? advance : chunks.Remaining()))
            return false;
    }
    // The chunks ran out without any data chunk.
    return false;
}

} // namespace jxplat
