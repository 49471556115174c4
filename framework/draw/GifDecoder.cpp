/*
 * Turns the bytes of a GIF into one LocalAlloc block that holds a full-screen 8-bit picture for
 * each frame. DecodeGifBuffer lets CGifDecoder walk the file once to count frames and note local
 * colour tables, sizes the block from that, then reads the frames one by one. An image passes from
 * CGifReader through CLzwDecoder, is deinterlaced if needed, and is laid by CComposer over the
 * picture before it. Frames therefore have to be processed in file order, and finished pictures
 * must stay in place while later ones are composed. The Gif... accessors find tables and pixels
 * again from the offsets stored in the records.
 */
#include "draw/GifDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Outside input: larger files, frames or blocks are refused rather than allocated.
constexpr size_t kMaxFileBytes = 64u << 20;
// Being far below 4 GB, this limit also lets the total size and the data offsets fit the block's
// 32-bit fields.
constexpr size_t kMaxBlockBytes = 128u << 20;
// 33,554,432 pixels, tested before the pixel buffer is allocated, because a descriptor may claim
// up to 65535 x 65535.
constexpr uint64_t kMaxFramePixels = 1u << 25;
// Codes are at most 12 bits wide, which gives 4096 table entries.
constexpr int kMaxCodes = 4096;

// A table as stored in the file, in red, green, blue order. nSize is set even when bPresent is
// false, so bPresent must be tested before the colours are used.
struct GifColorTable
{
    bool bPresent = false;
    int nSize = 0; // entries
    uint8_t rgb[256 * 3] = {};
};

// One image as the file stores it, at its own position and size and not yet composed onto the
// screen.
struct GifFrame
{
    int nLeft = 0;
    int nTop = 0;
    int nWidth = 0;
    int nHeight = 0;
    uint8_t nPacked = 0;
    bool bInterlaced = false;
    GifColorTable localTable;
    std::vector<uint8_t> pixels; // nWidth x nHeight, top row first
    GifGraphicControl control{};
};

// A bounds-checked cursor over bytes it does not own. Byte, Word, Bytes and Skip leave the
// position unchanged when they fail, while SubBlocks may already have moved on and appended data.
class CGifReader
{
public:
    CGifReader(const BYTE* pData, size_t cbData) : m_pData(pData), m_cbData(cbData) {}

    bool AtEnd() const { return m_nPos >= m_cbData; }
    size_t Position() const { return m_nPos; }
    void Seek(size_t nPos) { m_nPos = nPos; }
    bool Byte(uint8_t* pb)
    {
        if (m_nPos >= m_cbData)
            return false;
        *pb = m_pData[m_nPos++];
        return true;
    }
    bool Word(uint16_t* pw)
    {
        // Seek accepts any position. Past the end the unsigned subtraction wraps to a large
        // number, and the second test catches that case.
        if (m_cbData - m_nPos < 2 || m_nPos > m_cbData)
            return false;
        *pw = static_cast<uint16_t>(m_pData[m_nPos] | (m_pData[m_nPos + 1] << 8));
        m_nPos += 2;
        return true;
    }
    bool Bytes(void* p, size_t n)
    {
        if (m_nPos > m_cbData || m_cbData - m_nPos < n)
            return false;
        std::memcpy(p, m_pData + m_nPos, n);
        m_nPos += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (m_nPos > m_cbData || m_cbData - m_nPos < n)
            return false;
        m_nPos += n;
        return true;
    }
    // Sub-blocks up to the zero-length terminator; their bytes are appended to *pOut when given.
    bool SubBlocks(std::vector<uint8_t>* pOut)
    {
        for (;;) {
            uint8_t nLength = 0;
            if (!Byte(&nLength))
                return false;
            if (nLength == 0)
                return true;
            // No test for a position past the end is needed here, because the successful Byte call
            // leaves m_nPos at or below m_cbData.
            if (m_cbData - m_nPos < nLength)
                return false;
            if (pOut)
                pOut->insert(pOut->end(), m_pData + m_nPos, m_pData + m_nPos + nLength);
            m_nPos += nLength;
        }
    }

private:
    const BYTE* m_pData;
    size_t m_cbData;
    size_t m_nPos = 0;
};

// The GIF form of LZW: codes least-significant bit first, growing from m + 1 to 12 bits.
class CLzwDecoder
{
public:
    // Each table entry is a previous code plus one byte, so a string is a chain that ends at a
    // root. Running out of input or reaching the end code counts as success even if pOut is not
    // full; ReadImage zeroes the buffer beforehand, so the rest stays index 0. Output that would
    // exceed cbOut is a failure.
    bool Decode(const std::vector<uint8_t>& data, int nMinCodeSize, uint8_t* pOut, size_t cbOut)
    {
        // With 11 the first code is already 12 bits wide, the widest that the tables can hold.
        if (nMinCodeSize < 1 || nMinCodeSize > 11)
            return false;
        // For a minimum code size of 2, the roots are 0 to 3, clear is 4, end is 5, the first free
        // code is 6 and codes start 3 bits wide.
        const int nClear = 1 << nMinCodeSize;
        const int nEnd = nClear + 1;
        for (int i = 0; i < nClear; ++i) {
            // 0xFFFF marks the start of a string. It cannot clash with a code, since codes stay
            // below 4096.
            m_prefix[i] = 0xFFFF;
            m_suffix[i] = m_first[i] = static_cast<uint8_t>(i);
            m_length[i] = 1;
        }
        int nNext = nClear + 2;
        int nWidth = nMinCodeSize + 1;
        int nPrevious = -1;
        bool bFirstCode = true;
        size_t nOut = 0;
        size_t nIn = 0;
        uint64_t bits = 0;
        int nBits = 0;
        for (;;) {
            // New bytes go above the bits still waiting, so the next code is always in the lowest
            // nWidth bits.
            while (nBits < nWidth && nIn < data.size()) {
                bits |= static_cast<uint64_t>(data[nIn++]) << nBits;
                nBits += 8;
            }
            if (nBits < nWidth)
                return true; // the data ran out: what was decoded stands
            int nCode = static_cast<int>(bits & ((1u << nWidth) - 1));
            bits >>= nWidth;
            nBits -= nWidth;
            // The stream may open with a clear code or a root. An end code or a higher code in
            // first place is refused.
            if (bFirstCode && nCode >= nEnd)
                return false;
            bFirstCode = false;
            if (nCode == nClear) {
                // Old entries need no erasing: codes from nNext upwards are not looked up until
                // they have been defined again.
                nNext = nClear + 2;
                nWidth = nMinCodeSize + 1;
                nPrevious = -1;
                continue;
            }
            if (nCode == nEnd)
                return true;
            if (nPrevious < 0) {
                // Right after a clear only a root can follow.
                if (nCode > nClear)
                    return false;
                if (nOut >= cbOut)
                    return false;
                pOut[nOut++] = static_cast<uint8_t>(nCode);
                nPrevious = nCode;
                continue;
            }
            // The highest acceptable code is nNext, the one this very step defines.
            if (nCode > nNext)
                return false;
            if (nNext >= kMaxCodes)
                return false; // a full table that was not cleared
            uint8_t byFirst;
            // With a minimum size of 2, take the codes 4, 1, 6, 5. Clear is followed by root 1,
            // which writes 1. Code 6 equals nNext, so the previous string 1 is written, followed
            // by its first byte 1. The output is 1 1 1, and entry 6 becomes prefix 1, suffix 1,
            // length 2. Code 5 then ends the stream.
            if (nCode < nNext) {
                if (!WriteString(nCode, pOut, cbOut, &nOut))
                    return false;
                byFirst = m_first[nCode];
            } else {
                // The code being defined: the previous string and its own first byte.
                byFirst = m_first[nPrevious];
                if (!WriteString(nPrevious, pOut, cbOut, &nOut) || nOut >= cbOut)
                    return false;
                pOut[nOut++] = byFirst;
            }
            // The new entry is the previous string extended by the first byte of the current one.
            // It inherits the previous string's first byte, which spares a walk down the chain
            // later.
            m_prefix[nNext] = static_cast<uint16_t>(nPrevious);
            m_suffix[nNext] = byFirst;
            m_first[nNext] = m_first[nPrevious];
            m_length[nNext] = static_cast<uint16_t>(m_length[nPrevious] + 1);
            ++nNext;
            // The width grows as soon as the next free code no longer fits: at 3 bits, when nNext
            // reaches 8. It stops at 12, where the table fills up.
            if (nNext == (1 << nWidth) && nWidth < 12)
                ++nWidth;
            nPrevious = nCode;
        }
    }

private:
    // The string of a code written backwards from its last byte.
    bool WriteString(int nCode, uint8_t* pOut, size_t cbOut, size_t* pnOut)
    {
        // The stored length tells where the string ends, so it can be filled from the back without
        // a temporary buffer. Callers keep *pnOut at or below cbOut, so the subtraction below
        // cannot wrap.
        size_t nLength = m_length[nCode];
        if (cbOut - *pnOut < nLength)
            return false;
        uint8_t* p = pOut + *pnOut + nLength;
        for (int c = nCode; c != 0xFFFF; c = m_prefix[c])
            *--p = m_suffix[c];
        *pnOut += nLength;
        return true;
    }

    // These arrays start uninitialised. Decode fills the roots and then one entry at a time; the
    // slots of the clear and end codes stay unset and are never followed.
    uint16_t m_prefix[kMaxCodes];
    uint16_t m_length[kMaxCodes];
    uint8_t m_suffix[kMaxCodes];
    uint8_t m_first[kMaxCodes];
};

// Reads the header, counts the frames, then hands them out one at a time.
class CGifDecoder
{
public:
    CGifDecoder(const BYTE* pData, size_t cbData) : m_reader(pData, cbData) {}

    bool Open();
    bool ReadNextFrame();

    // The screen fields, global table and local-table flags are valid once Open has succeeded.
    // m_frame is replaced by each ReadNextFrame call, so its contents must be used before the next
    // one.
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    uint8_t m_nScreenPacked = 0;
    uint8_t m_nBackground = 0;
    uint8_t m_nAspect = 0;
    GifColorTable m_globalTable;
    std::vector<bool> m_frameHasLocalTable; // one per counted frame
    GifFrame m_frame;

private:
    bool CountFrames();
    bool ReadColorTable(uint8_t nPacked, GifColorTable* pTable);
    bool ReadGraphicControl();
    bool ReadImage();

    CGifReader m_reader;
    // Position just after the global colour table, where both the count and the reading begin.
    size_t m_nFirstBlock = 0;
    // Collects the graphic control that precedes an image until ReadImage copies it into the
    // frame.
    GifGraphicControl m_pending{};
    // The four code tables take 24,576 bytes. Allocating them separately keeps them out of the
    // decoder object, which DecodeGifBuffer holds as a local variable.
    std::unique_ptr<CLzwDecoder> m_pLzw = std::make_unique<CLzwDecoder>();
};

// Bit 7 says whether a table follows and the low three bits give its size. For 0x91 the low bits
// are 1, so there are 1 << 2 = 4 entries and 12 bytes are read.
bool CGifDecoder::ReadColorTable(uint8_t nPacked, GifColorTable* pTable)
{
    pTable->bPresent = (nPacked & 0x80) != 0;
    pTable->nSize = 1 << ((nPacked & 7) + 1);
    if (!pTable->bPresent)
        return true;
    return m_reader.Bytes(pTable->rgb, static_cast<size_t>(pTable->nSize) * 3);
}

// Must succeed before ReadNextFrame is called. It leaves the reader back at the first block, and
// it fails for a file that contains no frame.
bool CGifDecoder::Open()
{
    char signature[6];
    if (!m_reader.Bytes(signature, 6) || std::memcmp(signature, "GIF", 3) != 0)
        return false;
    // Versions that sort after 89a are refused, while 87a and 89a pass.
    if (std::memcmp(signature + 3, "89a", 3) > 0)
        return false;
    uint16_t w = 0;
    uint16_t h = 0;
    if (!m_reader.Word(&w) || !m_reader.Word(&h) || !m_reader.Byte(&m_nScreenPacked) ||
        !m_reader.Byte(&m_nBackground) || !m_reader.Byte(&m_nAspect))
        return false;
    // A screen without pixels shows nothing.
    if (w == 0 || h == 0)
        return false;
    m_nScreenWidth = w;
    m_nScreenHeight = h;
    if (!ReadColorTable(m_nScreenPacked, &m_globalTable))
        return false;
    m_nFirstBlock = m_reader.Position();
    bool bCounted = CountFrames();
    m_reader.Seek(m_nFirstBlock);
    return bCounted && !m_frameHasLocalTable.empty();
}

// Walks the block structure without decompressing anything, so the output block can be sized
// before a picture is decoded. It must accept and step over the same bytes as ReadNextFrame, or
// the two passes would disagree.
bool CGifDecoder::CountFrames()
{
    for (;;) {
        uint8_t b = 0;
        // A file cut off between blocks ends there, as if it had its trailer.
        if (!m_reader.Byte(&b))
            return true;
        switch (b) {
        // Stray zero bytes between blocks are ignored, here and in ReadNextFrame.
        case 0x00:
            break;
        case 0x21: {
            uint8_t nLabel = 0;
            if (!m_reader.Byte(&nLabel))
                return false;
            if (nLabel != 0x01 && nLabel != 0xF9 && nLabel != 0xFE && nLabel != 0xFF)
                return false;
            if (!m_reader.SubBlocks(nullptr))
                return false;
            break;
        }
        case 0x2C: {
            uint8_t nPacked = 0;
            uint8_t nMinCode = 0;
            // The 8 bytes are the left, top, width and height words that ReadImage reads.
            if (!m_reader.Skip(8) || !m_reader.Byte(&nPacked))
                return false;
            // Same size as in ReadColorTable: with low bits of 7, 3 << 8 = 768 bytes for 256
            // entries.
            if ((nPacked & 0x80) && !m_reader.Skip(static_cast<size_t>(3) << ((nPacked & 7) + 1)))
                return false;
            if (!m_reader.Byte(&nMinCode) || !m_reader.SubBlocks(nullptr))
                return false;
            // The block stores the frame count in 16 bits, so 65535 is the most it can express.
            if (m_frameHasLocalTable.size() >= 0xFFFF)
                return false;
            m_frameHasLocalTable.push_back((nPacked & 0x80) != 0);
            break;
        }
        case 0x3B:
            return true;
        default:
            return false;
        }
    }
}

// Reads the extension's sub-blocks up to the terminator. Only those of length 4 are taken; other
// lengths are skipped, and if several fit, the last one wins.
bool CGifDecoder::ReadGraphicControl()
{
    for (;;) {
        uint8_t nLength = 0;
        if (!m_reader.Byte(&nLength))
            return false;
        if (nLength == 0)
            return true;
        if (nLength != 4) {
            if (!m_reader.Skip(nLength))
                return false;
            continue;
        }
        uint8_t nPacked = 0;
        uint16_t nDelay = 0;
        uint8_t nIndex = 0;
        if (!m_reader.Byte(&nPacked) || !m_reader.Word(&nDelay) || !m_reader.Byte(&nIndex))
            return false;
        m_pending.bPresent = 1;
        // For a packed value of 0x09 (binary 00001001), the disposal is 2, the user-input flag 0
        // and the transparency flag 1.
        m_pending.nDisposal = (nPacked >> 2) & 7;
        m_pending.bUserInput = (nPacked >> 1) & 1;
        m_pending.bTransparent = nPacked & 1;
        m_pending.nPacked = nPacked;
        m_pending.nDelay = nDelay;
        m_pending.nTransparentIndex = nIndex;
    }
}

// Reads one image after its 0x2C byte and leaves it in m_frame, with rows still in file order. The
// frame is unusable when this returns false, as some fields may already be filled.
bool CGifDecoder::ReadImage()
{
    uint16_t nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
    uint8_t nPacked = 0;
    if (!m_reader.Word(&nLeft) || !m_reader.Word(&nTop) || !m_reader.Word(&nWidth) ||
        !m_reader.Word(&nHeight) || !m_reader.Byte(&nPacked))
        return false;
    GifFrame& f = m_frame;
    f.nLeft = nLeft;
    f.nTop = nTop;
    f.nWidth = nWidth;
    f.nHeight = nHeight;
    f.nPacked = nPacked;
    f.bInterlaced = (nPacked & 0x40) != 0;
    if (!ReadColorTable(nPacked, &f.localTable))
        return false;
    // A local table replaces the global one entirely for this frame.
    const GifColorTable& table = f.localTable.bPresent ? f.localTable : m_globalTable;
    if (!table.bPresent)
        return false; // no colours to show the frame with

    uint8_t nMinCode = 0;
    std::vector<uint8_t> data;
    if (!m_reader.Byte(&nMinCode) || !m_reader.SubBlocks(&data))
        return false;
    // Widened before multiplying, since 65535 x 65535 does not fit in an int.
    uint64_t nPixels = static_cast<uint64_t>(nWidth) * nHeight;
    if (nPixels > kMaxFramePixels)
        return false;
    // Zero filling gives pixels that the compressed data does not reach the index 0.
    f.pixels.assign(static_cast<size_t>(nPixels), 0);
    if (nPixels > 0 && !m_pLzw->Decode(data, nMinCode, f.pixels.data(), f.pixels.size()))
        return false;

    f.control = m_pending;
    // The colour is looked up whether or not the transparency flag is set. Without a control of
    // its own the frame uses entry 0, and an index beyond the table, such as 7 in a table of 4,
    // gives 0.
    uint32_t nIndex = m_pending.bPresent ? m_pending.nTransparentIndex : 0;
    f.control.crTransparent = 0;
    if (nIndex < static_cast<uint32_t>(table.nSize)) {
        const uint8_t* rgb = table.rgb + nIndex * 3;
        f.control.crTransparent = RGB(rgb[0], rgb[1], rgb[2]);
    }
    // Only the presence flag is cleared. A later frame without its own extension therefore carries
    // on with the last delay, disposal and transparency, but reports bPresent as 0.
    m_pending.bPresent = 0;
    return true;
}

// Consumes blocks until an image has been read. At the end of the file it returns to the first
// block once; a second end during the same call fails, so a file without images cannot loop
// forever.
bool CGifDecoder::ReadNextFrame()
{
    // Starting from a fresh frame keeps the previous frame's local table and pixels from leaking
    // into this one.
    m_frame = GifFrame();
    bool bWrapped = false;
    for (;;) {
        uint8_t b = 0;
        if (!m_reader.Byte(&b)) {
            // The end of a file without its trailer: start again from the first frame, once.
            if (bWrapped)
                return false;
            bWrapped = true;
            m_reader.Seek(m_nFirstBlock);
            continue;
        }
        switch (b) {
        case 0x00:
            break;
        case 0x21: {
            uint8_t nLabel = 0;
            if (!m_reader.Byte(&nLabel))
                return false;
            if (nLabel == 0xF9) {
                if (!ReadGraphicControl())
                    return false;
            } else if (nLabel == 0x01 || nLabel == 0xFE || nLabel == 0xFF) {
                if (!m_reader.SubBlocks(nullptr))
                    return false;
            } else {
                return false;
            }
            break;
        }
        case 0x2C:
            return ReadImage();
        case 0x3B:
            if (bWrapped)
                return false;
            bWrapped = true;
            m_reader.Seek(m_nFirstBlock);
            break;
        default:
            return false;
        }
    }
}

// Swaps the file's red, green, blue into RGBQUAD order. pOut must have room for 256 entries; those
// beyond nSize are not written and keep the zeros of the allocation.
void WriteColorTable(const GifColorTable& table, uint8_t* pOut)
{
    auto* pQuads = reinterpret_cast<RGBQUAD*>(pOut);
    for (int i = 0; i < table.nSize && i < 256; ++i)
        pQuads[i] = {table.rgb[i * 3 + 2], table.rgb[i * 3 + 1], table.rgb[i * 3], 0};
}

// Interlaced rows come in passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
void Deinterlace(GifFrame* pFrame)
{
    int w = pFrame->nWidth;
    int h = pFrame->nHeight;
    if (w == 0 || h == 0)
        return;
    // A separate buffer is needed because rows move both up and down. For a height of 10, the
    // stored rows go to 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each target row is filled
    // once.
    std::vector<uint8_t> rows(pFrame->pixels.size());
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    int nSource = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < h; y += kStep[pass])
            std::memcpy(&rows[static_cast<size_t>(y) * w],
                        &pFrame->pixels[static_cast<size_t>(nSource++) * w], w);
    pFrame->pixels.swap(rows);
}

// A rectangle in screen pixels, measured from the top. The right and bottom edges are exclusive.
struct ScreenRect
{
    int nLeft = 0;
    int nTop = 0;
    int nRight = 0;
    int nBottom = 0;
};

// What of the previous frame the next one composes over.
struct PreviousFrame
{
    // Points at a picture inside the output block and is not owned. Null means that no frame has
    // been composed yet.
    const uint8_t* pPixels = nullptr;
    ScreenRect rect;
    bool bCoversScreen = false;
    uint32_t nDisposal = 0;
};

// Lays frames onto screen-sized pictures one after another. The outcome depends on call order,
// since each picture may start as a copy of the one before.
class CComposer
{
public:
    CComposer(int nWidth, int nHeight, uint8_t nBackground)
        : m_nWidth(nWidth), m_nHeight(nHeight), m_nRowBytes(GifRowBytes(nWidth)), m_nBackground(nBackground)
    {
    }

    // pOut is zeroed.
    void Compose(const GifFrame& f, uint8_t* pOut)
    {
        // Frames may reach beyond the screen, so only the clipped part is copied.
        ScreenRect rc = Clip(f);
        bool bCovers = f.nLeft == 0 && f.nTop == 0 && f.nWidth >= m_nWidth && f.nHeight >= m_nHeight;
        bool bFirst = m_previous.pPixels == nullptr;
        bool bTransparent = f.control.bTransparent != 0;
        // An opaque frame that covers the screen overwrites everything, so it needs no background.
        // The first frame has none to take, and pixels outside it stay index 0.
        if (!bFirst && !(bCovers && !bTransparent))
            ComposeBackground(pOut);
        // A transparent frame with disposal 0 paints its transparent index too.
        bool bSkipTransparent = !bFirst && bTransparent && f.control.nDisposal != 0;
        uint8_t nTransparent = static_cast<uint8_t>(f.control.nTransparentIndex);
        for (int y = rc.nTop; y < rc.nBottom && rc.nLeft < rc.nRight; ++y) {
            const uint8_t* pSrc =
                &f.pixels[static_cast<size_t>(y - f.nTop) * f.nWidth + (rc.nLeft - f.nLeft)];
            uint8_t* pDst = Row(pOut, y) + rc.nLeft;
            int n = rc.nRight - rc.nLeft;
            if (!bSkipTransparent) {
                std::memcpy(pDst, pSrc, n);
                continue;
            }
            for (int x = 0; x < n; ++x)
                if (pSrc[x] != nTransparent)
                    pDst[x] = pSrc[x];
        }
        // The disposal stored here says what happens to this frame when the next one is composed.
        // pOut has to remain valid until then.
        m_previous = {pOut, rc, bCovers, f.control.nDisposal};
    }

private:
    // Converts a row counted from the top to the bottom-up layout: with a height of 10, row 0 is
    // stored as row 9.
    uint8_t* Row(uint8_t* p, int y) const { return p + static_cast<size_t>(m_nHeight - 1 - y) * m_nRowBytes; }

    ScreenRect Clip(const GifFrame& f) const
    {
        ScreenRect rc;
        rc.nLeft = std::min(f.nLeft, m_nWidth);
        rc.nTop = std::min(f.nTop, m_nHeight);
        // On a screen 100 wide, a frame at 90 with width 20 is cut to 90 to 100. Compose copies 10
        // pixels per row but still steps 20 through the source. A frame entirely off the screen
        // gives an empty rectangle.
        rc.nRight = std::min(f.nLeft + f.nWidth, m_nWidth);
        rc.nBottom = std::min(f.nTop + f.nHeight, m_nHeight);
        return rc;
    }

    // Prepares pOut as the previous frame's disposal asks, before the new frame is drawn over it.
    void ComposeBackground(uint8_t* pOut)
    {
        size_t cb = m_nRowBytes * m_nHeight;
        switch (m_previous.nDisposal) {
        case 2:
            // When the previous frame covered the screen, the fill below replaces all its pixels
            // and the copy would be wasted.
            if (!m_previous.bCoversScreen)
                std::memcpy(pOut, m_previous.pPixels, cb);
            for (int y = m_previous.rect.nTop; y < m_previous.rect.nBottom; ++y)
                std::memset(Row(pOut, y) + m_previous.rect.nLeft, m_nBackground,
                            m_previous.rect.nRight - m_previous.rect.nLeft);
            break;
        case 0: // no disposal given: the previous picture stays, as with 1
        case 1:
        case 3: // restoring the picture before the previous frame is not kept: it stays as with 1
            std::memcpy(pOut, m_previous.pPixels, cb);
            break;
        // The remaining values, 4 to 7, leave the zeroed picture as it is.
        default:
            break;
        }
    }

    int m_nWidth;
    int m_nHeight;
    size_t m_nRowBytes;
    uint8_t m_nBackground;
    PreviousFrame m_previous;
};

} // namespace

// The block has no flag for a global table, so its presence is inferred from where the first
// frame's data begins. With 2 frames the records end at 20 + 2 x 8 + 2 x 60 = 156; an offset of
// 1180 means that a table of 1024 bytes lies between.
const RGBQUAD* GifGlobalColorTable(GifFrameBlock* pBlock)
{
    if (!pBlock || pBlock->nFrameCount == 0)
        return nullptr;
    auto* pBase = reinterpret_cast<uint8_t*>(pBlock);
    auto* pEnd = reinterpret_cast<uint8_t*>(GifFrameRecords(pBlock) + pBlock->nFrameCount);
    if (GifFrameRecords(pBlock)[0].nDataOffset != static_cast<uint32_t>(pEnd - pBase) + GIF_COLOR_TABLE_BYTES)
        return nullptr;
    return reinterpret_cast<const RGBQUAD*>(pEnd);
}

const RGBQUAD* GifFrameColorTable(GifFrameBlock* pBlock, int nFrame)
{
    if (!pBlock || nFrame < 1 || nFrame > pBlock->nFrameCount)
        return nullptr;
    const GifFrameRecord& record = GifFrameRecords(pBlock)[nFrame - 1];
    if (record.bLocalTable)
        return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<uint8_t*>(pBlock) + record.nDataOffset);
    return GifGlobalColorTable(pBlock);
}

const BYTE* GifFramePixels(GifFrameBlock* pBlock, int nFrame)
{
    if (!pBlock || nFrame < 1 || nFrame > pBlock->nFrameCount)
        return nullptr;
    const GifFrameRecord& record = GifFrameRecords(pBlock)[nFrame - 1];
    // A local colour table sits in front of the pixels and has to be stepped over.
    return reinterpret_cast<uint8_t*>(pBlock) + record.nDataOffset +
           (record.bLocalTable ? GIF_COLOR_TABLE_BYTES : 0);
}

// Returns a block that the caller must release with LocalFree, or null. One bad frame discards the
// whole result, so a partly decoded animation is never returned.
GifFrameBlock* DecodeGifBuffer(const BYTE* pData, size_t cbData)
{
    if (!pData)
        return nullptr;
    CGifDecoder decoder(pData, cbData);
    if (!decoder.Open())
        return nullptr;

    const size_t nFrames = decoder.m_frameHasLocalTable.size();
    const size_t cbPicture = GifRowBytes(decoder.m_nScreenWidth) * decoder.m_nScreenHeight;
    const size_t cbFixed = sizeof(GifFrameBlock) +
                           nFrames * (sizeof(GifFrameTableEntry) + sizeof(GifFrameRecord)) +
                           (decoder.m_globalTable.bPresent ? GIF_COLOR_TABLE_BYTES : 0);
    // Frames and pictures are bounded (65535 of at most 65535 x 65535), so this cannot overflow 64 bits.
    uint64_t cbTotal = cbFixed;
    for (bool bLocal : decoder.m_frameHasLocalTable)
        cbTotal += cbPicture + (bLocal ? GIF_COLOR_TABLE_BYTES : 0);
    if (cbTotal > kMaxBlockBytes)
        return nullptr;

    // LPTR zeroes the memory. Compose, WriteColorTable and the block's reserved fields all depend
    // on that.
    auto* pBlock = static_cast<GifFrameBlock*>(LocalAlloc(LPTR, static_cast<size_t>(cbTotal)));
    if (!pBlock)
        return nullptr;
    auto* pBase = reinterpret_cast<uint8_t*>(pBlock);
    pBlock->nTotalSize = static_cast<uint32_t>(cbTotal);
    pBlock->nFrameCount = pBlock->nFrameCount2 = static_cast<uint16_t>(nFrames);
    pBlock->nWidth = decoder.m_nScreenWidth;
    pBlock->nHeight = decoder.m_nScreenHeight;
    pBlock->nBitsPerPixel = 8;
    size_t nOffset = cbFixed;
    // The global table takes the last 1024 bytes of the fixed part, directly before the first
    // frame's data.
    if (decoder.m_globalTable.bPresent)
        WriteColorTable(decoder.m_globalTable, pBase + cbFixed - GIF_COLOR_TABLE_BYTES);

    CComposer composer(decoder.m_nScreenWidth, decoder.m_nScreenHeight, decoder.m_nBackground);
    for (size_t i = 0; i < nFrames; ++i) {
        if (!decoder.ReadNextFrame()) {
            LocalFree(pBlock);
            return nullptr;
        }
        GifFrame& f = decoder.m_frame;
        GifFrameTableEntry& entry = GifFrameTable(pBlock)[i];
        entry.nFrame = static_cast<uint32_t>(i + 1);
        // Hundredths of a second become milliseconds, so 7 is stored as 70.
        entry.nDelayMs = f.control.nDelay * 10;
        GifFrameRecord& record = GifFrameRecords(pBlock)[i];
        // Pictures are composed to full screen size, so the record holds the screen's dimensions,
        // while nLeft and nTop below keep the image's own position.
        record.nWidth = pBlock->nWidth;
        record.nHeight = pBlock->nHeight;
        record.nBitsPerPixel = 8;
        record.bLocalTable = f.localTable.bPresent ? 1 : 0;
        record.nDataOffset = static_cast<uint32_t>(nOffset);
        record.nPacked = f.nPacked;
        record.control = f.control;
        record.nLeft = static_cast<uint16_t>(f.nLeft);
        record.nTop = static_cast<uint16_t>(f.nTop);
        // The count and the reading walk the same blocks; a frame whose table differs is not the one counted.
        if (f.localTable.bPresent != decoder.m_frameHasLocalTable[i]) {
            LocalFree(pBlock);
            return nullptr;
        }
        if (f.localTable.bPresent) {
            WriteColorTable(f.localTable, pBase + nOffset);
            nOffset += GIF_COLOR_TABLE_BYTES;
        }
        // Has to happen before composing, because Compose expects the top row first.
        if (f.bInterlaced)
            Deinterlace(&f);
        composer.Compose(f, pBase + nOffset);
        nOffset += cbPicture;
    }
    return pBlock;
}

// Reads the whole file into memory and passes it on. The buffer can go away on return because the
// block holds its own data.
GifFrameBlock* DecodeGifFile(const WCHAR* pszPath)
{
    if (!pszPath)
        return nullptr;
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD dwHigh = 0;
    DWORD dwSize = GetFileSize(hFile, &dwHigh);
    std::vector<BYTE> data;
    // GetFileSize reports failure as 0xFFFFFFFF. A nonzero high part means 4 GB or more, which is
    // also refused.
    bool bRead = dwSize != 0xFFFFFFFF && dwHigh == 0 && dwSize <= kMaxFileBytes;
    if (bRead) {
        data.resize(dwSize);
        DWORD dwDone = 0;
        while (bRead && dwDone < dwSize) {
            DWORD dwGot = 0;
            // A read may deliver less than requested, hence the loop. Getting 0 bytes counts as
            // failure, so a file that shrinks meanwhile cannot keep it running.
            bRead = ReadFile(hFile, data.data() + dwDone, dwSize - dwDone, &dwGot, nullptr) && dwGot > 0;
            dwDone += dwGot;
        }
    }
    CloseHandle(hFile);
    if (!bRead)
        return nullptr;
    return DecodeGifBuffer(data.data(), data.size());
}
