// The GIF decoder against giflib on files made by ImageMagick, and on hand-made malformed streams.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "draw/GifAnimation.h"
#include "draw/GifDecoder.h"
#include "GifTestUtil.h"
#include "draw/Image.h"
#include "jxplat/device.h"

namespace {

// Tests the decoder from two sides. Files made by an external converter are decoded by it and by
// giflib, and the composed frames are compared; streams assembled in memory from chosen LZW codes
// then pin down which input is accepted and which is refused. The last test takes a file through
// the animation record and the image class up to drawn pixels. Files are written under a host path
// and opened by the decoder under a device path, so the two path helpers must keep naming the same
// folder.
std::string HostFolder()
{
    std::string folder = jxplat::DeviceRoot() + "/gif";
    std::filesystem::create_directories(folder);
    return folder;
}

// Gives the device's name for a file in the host folder: "clip.gif" becomes \gif\clip.gif. Each
// char is widened by itself, so names must be plain ASCII.
std::u16string DevicePath(const std::string& name)
{
    std::u16string path = u"\\gif\\";
    for (char c : name)
        path += static_cast<char16_t>(c);
    return path;
}

// Lets a unique_ptr release the block with LocalFree. Pointers to its tables and pixels are used
// only while the owning BlockPtr lives.
struct BlockDeleter
{
    void operator()(GifFrameBlock* p) const { LocalFree(p); }
};
using BlockPtr = std::unique_ptr<GifFrameBlock, BlockDeleter>;

// A refused stream gives a null pointer, which becomes an empty BlockPtr that the tests compare
// with nullptr.
BlockPtr Decode(const std::vector<uint8_t>& data)
{
    return BlockPtr(DecodeGifBuffer(data.data(), data.size()));
}

// Every frame of the block equals the oracle's picture, colours and delay.
void ExpectSameAsOracle(GifFrameBlock* pBlock, const giftest::OracleGif& oracle)
{
    // The counts and sizes are asserted first because the loops below index the block by the
    // oracle's numbers. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(oracle.bOk);
    ASSERT_NE(nullptr, pBlock);
    ASSERT_EQ(oracle.frames.size(), pBlock->nFrameCount);
    ASSERT_EQ(static_cast<uint32_t>(oracle.nWidth), pBlock->nWidth);
    ASSERT_EQ(static_cast<uint32_t>(oracle.nHeight), pBlock->nHeight);
    const int W = oracle.nWidth;
    const int H = oracle.nHeight;
    // A stored row can be longer than W because of its padding, so rows are stepped by this length
    // and not by the width.
    const size_t nRow = GifRowBytes(W);
    for (size_t i = 0; i < oracle.frames.size(); ++i) {
        const giftest::OracleFrame& f = oracle.frames[i];
        // The pixel and colour accessors count frames from 1, while the frame table is a plain
        // array counted from 0.
        int nFrame = static_cast<int>(i + 1);
        EXPECT_EQ(static_cast<uint32_t>(f.nDelayMs), GifFrameTable(pBlock)[i].nDelayMs) << "frame " << nFrame;
        const RGBQUAD* pColors = GifFrameColorTable(pBlock, nFrame);
        ASSERT_NE(nullptr, pColors);
        // Only the colours the oracle lists are compared; further entries of the block's table are
        // not looked at.
        for (size_t c = 0; c < f.colors.size(); ++c) {
            uint32_t rgb = (pColors[c].rgbRed << 16) | (pColors[c].rgbGreen << 8) | pColors[c].rgbBlue;
            ASSERT_EQ(f.colors[c], rgb) << "frame " << nFrame << " colour " << c;
        }
        const BYTE* pPixels = GifFramePixels(pBlock, nFrame);
        int nDiffer = 0;
        // The block stores its bottom row first, the oracle its top row first. With H = 23,
        // picture row 0 is found in stored row 22. Differences are counted, so a bad frame gives
        // one message and not one for each pixel.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (pPixels[(H - 1 - y) * nRow + x] != f.pixels[static_cast<size_t>(y) * W + x])
                    ++nDiffer;
        EXPECT_EQ(0, nDiffer) << "frame " << nFrame << " differs in " << nDiffer << " pixels";
    }
}

// The name serves both as the file name and as the test's parameter name, so it must be unique and
// made of letters, digits and underscores.
struct ConvertCase
{
    const char* pszName;
    const char* pszArgs;
};

// Odd sizes exercise the row padding; the animations mix partial frames, every disposal and delays.
const ConvertCase kConvertCases[] = {
    {"gif87a", "-size 37x23 gradient:red-blue -colors 50 GIF87:"},
    {"gif89a", "-size 41x29 radial-gradient:yellow-navy -colors 200"},
    {"interlaced", "-size 53x47 gradient:orange-teal -colors 120 -interlace GIF"},
    {"plasma_full_table", "-seed 7 -size 120x90 plasma:fractal -colors 256"},
    {"dispose_each", "-size 60x40 gradient:white-purple -colors 64 -set dispose None -set delay 5 "
                     "\\( -size 24x16 xc:none -fill green -draw 'circle 12,8 12,2' -set page +5+7 -set "
                     "dispose Background -set delay 12 \\) "
                     "\\( -size 30x20 xc:none -fill blue -draw 'rectangle 4,4 25,15' -set page +20+12 -set "
                     "dispose Previous -set delay 0 \\) "
                     "\\( -size 16x16 xc:none -fill red -draw 'circle 8,8 8,1' -set page +2+2 -set dispose "
                     "Undefined -set delay 7 \\) "
                     "\\( -size 10x10 xc:orange -set page +44+26 -set dispose None -set delay 100 \\) "
                     "-set loop 0"},
    {"smaller_second_background",
     "-size 50x50 xc:skyblue -set dispose Background -set delay 20 "
     "\\( -size 20x10 xc:maroon -set page +15+30 -set dispose None -set delay 30 \\) "
     "\\( -size 50x50 xc:none -fill yellow -draw 'rectangle 0,0 9,9' -set page +0+0 -set delay 40 \\)"},
    {"local_tables",
     "-size 30x30 gradient:red-green -colors 16 \\( -size 30x30 gradient:blue-white -colors 100 \\) "
     "\\( -size 12x12 xc:pink -set page +9+9 \\) -set delay 3 +map"},
};

class GifOracleTest : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(GifOracleTest, EveryFrameMatchesGiflibComposedPixelForPixel)
{
    const ConvertCase& c = GetParam();
    std::string path = HostFolder() + "/" + c.pszName + ".gif";
    ASSERT_TRUE(giftest::Convert(c.pszArgs, path)) << "convert " << c.pszArgs;
    giftest::OracleGif oracle = giftest::DecodeWithGiflib(path);
    // The decoder opens the file itself through the device path, so this also covers its file
    // reading; the tests on built streams use the buffer entry point.
    BlockPtr block(DecodeGifFile(DevicePath(std::string(c.pszName) + ".gif").c_str()));
    ExpectSameAsOracle(block.get(), oracle);
}

INSTANTIATE_TEST_SUITE_P(ConvertFiles, GifOracleTest, ::testing::ValuesIn(kConvertCases),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(GifDecoder, InterlacedFileComesOutInTheSameRowsAsItsPlainTwin)
{
    std::string plain = HostFolder() + "/twin_plain.gif";
    std::string laced = HostFolder() + "/twin_laced.gif";
    ASSERT_TRUE(giftest::Convert("-size 33x61 gradient:black-lime -colors 90", plain));
    ASSERT_TRUE(giftest::Convert("-size 33x61 gradient:black-lime -colors 90 -interlace GIF", laced));
    BlockPtr a = Decode(giftest::ReadFile(plain));
    BlockPtr b = Decode(giftest::ReadFile(laced));
    ASSERT_TRUE(a && b);
    // Bit 0x40 of the image descriptor marks interlacing. Without this check a converter that
    // ignored the option would make the comparison pass on two plain files.
    EXPECT_NE(0, GifFrameRecords(b.get())[0].nPacked & 0x40);
    // Whole stored rows are compared, so the padding bytes must agree as well.
    EXPECT_EQ(0, std::memcmp(GifFramePixels(a.get(), 1), GifFramePixels(b.get(), 1), GifRowBytes(33) * 61));
}

TEST(GifDecoder, FramesOutsideAndLargerThanTheScreenAreClipped)
{
    std::string path = HostFolder() + "/clip.gif";
    ASSERT_TRUE(
        giftest::Convert("-size 40x40 xc:white -set dispose None \\( -size 30x30 xc:red -set page +25+25 \\) "
                         "\\( -size 10x10 xc:blue -set page +38+0 \\)",
                         path));
    std::vector<uint8_t> data = giftest::ReadFile(path);
    // A logical screen of 20 x 30: the second frame lies wholly outside, the third partly.
    data[6] = 20, data[7] = 0, data[8] = 30, data[9] = 0;
    std::string shrunk = HostFolder() + "/clip_shrunk.gif";
    // giflib reads from a path, so the patched bytes are saved for it, while the decoder gets the
    // same bytes from memory.
    giftest::WriteFile(shrunk, data);
    BlockPtr block = Decode(data);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(20u, block->nWidth);
    ExpectSameAsOracle(block.get(), giftest::DecodeWithGiflib(shrunk));
}

// ---- hand-made streams -------------------------------------------------------------------------------

class CBitWriter
{
public:
    // Packs codes low bit first, as GIF does, and moves out each full byte. Codes 4, 1, 6 of three
    // bits make 4 + (1 << 3) + (6 << 6) = 0x18C: byte 0x8C goes out and one bit waits. A code must
    // fit in nWidth bits, or it runs into the next one.
    void Put(int nCode, int nWidth)
    {
        m_bits |= static_cast<uint64_t>(nCode) << m_nBits;
        m_nBits += nWidth;
        while (m_nBits >= 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_bits));
            m_bits >>= 8;
            m_nBits -= 8;
        }
    }
    // The last byte is filled up with zero bits. Nothing is reset, so a writer serves one stream.
    std::vector<uint8_t> Finish()
    {
        if (m_nBits > 0)
            m_bytes.push_back(static_cast<uint8_t>(m_bits));
        return m_bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_bits = 0;
    int m_nBits = 0;
};

// The defaults describe a 4 x 4 picture with a table of four colours; a test changes what it is
// about and supplies the LZW bytes, which have no usable default.
struct GifSpec
{
    const char* pszVersion = "89a";
    int nWidth = 4;
    int nHeight = 4;
    bool bGlobalTable = true;
    int nTableBits = 1; // 2^(n+1) entries
    bool bGraphicControl = false;
    int nDisposal = 0;
    bool bTransparent = false;
    int nTransparentIndex = 0;
    int nDelay = 0;
    int nMinCodeSize = 2;
    std::vector<uint8_t> lzw;
};

// Writes a stream with one frame that covers the whole screen and has no colour table of its own,
// so switching the global table off leaves it without colours.
std::vector<uint8_t> BuildGif(const GifSpec& s)
{
    std::vector<uint8_t> d = {'G', 'I', 'F'};
    d.insert(d.end(), s.pszVersion, s.pszVersion + 3);
    auto word = [&](int v) {
        d.push_back(static_cast<uint8_t>(v));
        d.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(s.nWidth);
    word(s.nHeight);
    d.push_back(static_cast<uint8_t>((s.bGlobalTable ? 0x80 : 0) | s.nTableBits));
    d.push_back(0);
    d.push_back(0);
    // nTableBits = 1 gives four entries. The size bits stay in the header even when the table
    // itself is left out.
    int nEntries = 1 << (s.nTableBits + 1);
    for (int i = 0; s.bGlobalTable && i < nEntries; ++i) {
        d.push_back(static_cast<uint8_t>(i * 40));
        d.push_back(static_cast<uint8_t>(255 - i * 40));
        d.push_back(static_cast<uint8_t>(i * 7));
    }
    if (s.bGraphicControl) {
        // The disposal sits above the two lowest bits and the transparency flag is bit 0, so
        // disposal 1 with transparency is written as 5.
        d.insert(d.end(),
                 {0x21, 0xF9, 4, static_cast<uint8_t>((s.nDisposal << 2) | (s.bTransparent ? 1 : 0))});
        word(s.nDelay);
        d.push_back(static_cast<uint8_t>(s.nTransparentIndex));
        d.push_back(0);
    }
    d.push_back(0x2C);
    word(0);
    word(0);
    word(s.nWidth);
    word(s.nHeight);
    d.push_back(0);
    d.push_back(static_cast<uint8_t>(s.nMinCodeSize));
    // A sub-block's length is one byte, so the data is cut at 255: 300 bytes become blocks of 255
    // and 45. The zero byte after the loop ends the data.
    for (size_t i = 0; i < s.lzw.size(); i += 255) {
        size_t n = std::min<size_t>(255, s.lzw.size() - i);
        d.push_back(static_cast<uint8_t>(n));
        d.insert(d.end(), s.lzw.begin() + i, s.lzw.begin() + i + n);
    }
    d.push_back(0);
    d.push_back(0x3B);
    return d;
}

// m = 2: clear 4, end 5, first free 6; 3-bit codes.
std::vector<uint8_t> Codes(std::initializer_list<int> codes, int nWidth = 3)
{
    // The width stays fixed although the decoder widens its codes once entry 7 is added. In {4, 1,
    // 6, 2, 5} the final 5 is then read with four bits, and still comes out as 5 because its extra
    // bit is the zero padding from Finish.
    CBitWriter w;
    for (int c : codes)
        w.Put(c, nWidth);
    return w.Finish();
}

TEST(GifDecoder, SmallStreamsDecodeOrFailAsTheirCodesAllow)
{
    const struct
    {
        const char* pszWhat;
        std::vector<uint8_t> lzw;
        bool bDecodes;
    } kCases[] = {
        {"clear, roots, the code being defined, end", Codes({4, 1, 6, 2, 5}), true},
        {"first code is a root without a clear", Codes({3, 3, 5}), true},
        {"first code is the end code", Codes({5, 1}), false},
        {"a code above the next free one", Codes({4, 1, 7}), false},
        {"the next free code right after a clear", Codes({4, 6}), false},
        {"the next free code right after a later clear", Codes({4, 1, 2, 4, 7}), false},
        {"the data runs out before an end code", Codes({4, 1, 2}), true},
        {"more pixels than the frame holds", Codes({4, 1, 6, 7, 8, 9, 10, 11}), false},
    };
    for (const auto& c : kCases) {
        // A fresh spec for each case, so that the codes are the only difference. In {4, 1, 2, 4,
        // 7}, 7 would be the next free code had the second clear not emptied the table; it must be
        // refused.
        GifSpec spec;
        spec.lzw = c.lzw;
        BlockPtr block = Decode(BuildGif(spec));
        EXPECT_EQ(c.bDecodes, block != nullptr) << c.pszWhat;
    }
    GifSpec spec;
    // Code 6 is used while it is being defined: it means the previous string, 1, followed by that
    // string's first index, so it yields 1 1.
    spec.lzw = Codes({4, 1, 6, 2, 5});
    BlockPtr block = Decode(BuildGif(spec));
    ASSERT_NE(nullptr, block);
    // 1, 1 1, 2 on a 4-wide screen: the top row (stored last) reads 1 1 1 2.
    const BYTE* p = GifFramePixels(block.get(), 1);
    const BYTE kTop[] = {1, 1, 1, 2};
    EXPECT_EQ(0, std::memcmp(p + 3 * GifRowBytes(4), kTop, 4));
}

// Codes of 0 after a clear: the first adds nothing, each further one adds an entry.
std::vector<uint8_t> ZeroRun(int nCodes, bool bClearWhenFull)
{
    CBitWriter w;
    int nWidth = 3;
    int nNext = 6;
    w.Put(4, nWidth);
    for (int i = 0; i < nCodes; ++i) {
        // The clear code is still written at the full width, and only then do width and next entry
        // start over. The 0 after it is again a first code that adds nothing, so the counting
        // below is skipped.
        if (bClearWhenFull && nNext == 4096) {
            w.Put(4, nWidth);
            nWidth = 3;
            nNext = 6;
            w.Put(0, nWidth);
            continue;
        }
        w.Put(0, nWidth);
        // The width grows when the next free entry no longer fits: at 8 it becomes 4 bits, at 16
        // it becomes 5, and it stops at 12.
        if (i > 0 && nNext < 4096 && ++nNext == (1 << nWidth) && nWidth < 12)
            ++nWidth;
    }
    w.Put(5, nWidth);
    return w.Finish();
}

TEST(GifDecoder, AFullTableMustBeClearedBeforeAnotherEntry)
{
    GifSpec spec;
    // 80 x 80 holds 6400 pixels, more than the longest run of 6000, so a refusal comes from the
    // table and not from too many pixels.
    spec.nWidth = 80;
    spec.nHeight = 80;
    // Entries 6 to 4095 are 4090, and the first code adds none, hence 4091 codes. One more would
    // need entry 4096.
    spec.lzw = ZeroRun(4091, false); // fills entries 6 to 4095 exactly
    EXPECT_NE(nullptr, Decode(BuildGif(spec)));
    spec.lzw = ZeroRun(4092, false);
    EXPECT_EQ(nullptr, Decode(BuildGif(spec)));
    spec.lzw = ZeroRun(6000, true);
    EXPECT_NE(nullptr, Decode(BuildGif(spec)));
}

// Each pixel as a root code (m = 2), with the code width growing as the decoder's table does.
std::vector<uint8_t> EncodeRoots(const std::vector<int>& pixels)
{
    // The decoder adds an entry for each code after the first even if none is ever used, so the
    // width must follow. For four pixels the first three take 3 bits, the fourth and the end code
    // 4. No clear is sent later, so this suits only short runs that leave the table unfilled.
    CBitWriter w;
    int nWidth = 3;
    int nNext = 6;
    w.Put(4, nWidth);
    for (size_t i = 0; i < pixels.size(); ++i) {
        w.Put(pixels[i], nWidth);
        if (i > 0 && ++nNext == (1 << nWidth) && nWidth < 12)
            ++nWidth;
    }
    w.Put(5, nWidth);
    return w.Finish();
}

// A 4 x 1 screen: frame 1 all index 1; frame 2 of indices 0 2 0 3 with transparent index 0 and the
// given disposal.
std::vector<uint8_t> TwoFrames(int nSecondDisposal)
{
    GifSpec spec;
    spec.nWidth = 4;
    spec.nHeight = 1;
    spec.bGraphicControl = true;
    spec.nDisposal = 1;
    spec.lzw = EncodeRoots({1, 1, 1, 1});
    std::vector<uint8_t> data = BuildGif(spec);
    // The end marker is taken off so that a second frame can follow, and is put back at the end.
    data.pop_back(); // the trailer
    // The lowest bit switches transparency on, the delay is zero and the transparent index is 0.
    const uint8_t kControl[] = {0x21, 0xF9, 4, static_cast<uint8_t>((nSecondDisposal << 2) | 1), 0, 0, 0, 0};
    data.insert(data.end(), std::begin(kControl), std::end(kControl));
    // A second frame of 4 x 1 at the origin with no table of its own; the last byte is the minimum
    // code size of 2.
    const uint8_t kImage[] = {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2};
    data.insert(data.end(), std::begin(kImage), std::end(kImage));
    std::vector<uint8_t> lzw = EncodeRoots({0, 2, 0, 3});
    // All the data goes into one sub-block, which works up to 255 bytes; here the codes take 20
    // bits, so three bytes.
    data.push_back(static_cast<uint8_t>(lzw.size()));
    data.insert(data.end(), lzw.begin(), lzw.end());
    data.push_back(0);
    data.push_back(0x3B);
    return data;
}

TEST(GifDecoder, TransparentPixelsShowThePreviousFrameUnlessTheirDisposalIsZero)
{
    const struct
    {
        int nDisposal;
        BYTE expected[4];
    } kCases[] = {
        {1, {1, 2, 1, 3}}, // the previous frame shows through
        {2, {1, 2, 1, 3}},
        {3, {1, 2, 1, 3}},
        {0, {0, 2, 0, 3}}, // the transparent index is painted
    };
    for (const auto& c : kCases) {
        BlockPtr block = Decode(TwoFrames(c.nDisposal));
        ASSERT_NE(nullptr, block) << c.nDisposal;
        ASSERT_EQ(2, block->nFrameCount);
        // The first frame is checked again in each case, to show that composing the second did not
        // write into it. With a screen one row high the stored row order plays no part.
        const BYTE kFirst[4] = {1, 1, 1, 1};
        EXPECT_EQ(0, std::memcmp(GifFramePixels(block.get(), 1), kFirst, 4));
        EXPECT_EQ(0, std::memcmp(GifFramePixels(block.get(), 2), c.expected, 4))
            << "disposal " << c.nDisposal;
    }
}

TEST(GifDecoder, HeaderVersionsTablesAndDelays)
{
    GifSpec spec;
    spec.lzw = Codes({4, 1, 6, 2, 5});
    spec.pszVersion = "87a";
    EXPECT_NE(nullptr, Decode(BuildGif(spec)));
    spec.pszVersion = "90a";
    EXPECT_EQ(nullptr, Decode(BuildGif(spec)));
    spec.pszVersion = "89b";
    EXPECT_EQ(nullptr, Decode(BuildGif(spec)));
    spec.pszVersion = "89a";

    spec.bGlobalTable = false;
    EXPECT_EQ(nullptr, Decode(BuildGif(spec))) << "a frame without any colour table";
    spec.bGlobalTable = true;

    spec.bGraphicControl = true;
    spec.nDelay = 5;
    spec.bTransparent = true;
    spec.nDisposal = 1;
    spec.nTransparentIndex = 200; // beyond the 4-entry table
    BlockPtr block = Decode(BuildGif(spec));
    ASSERT_NE(nullptr, block);
    // Delays are stored in hundredths of a second, so 5 is reported as 50 ms, while the record
    // keeps the raw 5.
    EXPECT_EQ(50u, GifFrameTable(block.get())[0].nDelayMs);
    const GifFrameRecord& record = GifFrameRecords(block.get())[0];
    EXPECT_EQ(5u, record.control.nDelay);
    EXPECT_EQ(1u, record.control.nDisposal);
    EXPECT_EQ(200u, record.control.nTransparentIndex);
    // An index outside the table is kept as it was read, but its colour is given as 0 and not
    // looked up.
    EXPECT_EQ(0u, record.control.crTransparent);
    spec.nTransparentIndex = 2;
    block = Decode(BuildGif(spec));
    ASSERT_NE(nullptr, block);
    // BuildGif makes entry 2 from 2 * 40 = 80, 255 - 80 = 175 and 2 * 7 = 14.
    EXPECT_EQ(RGB(80, 175, 14), GifFrameRecords(block.get())[0].control.crTransparent);

    std::vector<uint8_t> data = BuildGif(spec);
    // Tries each shorter length, starting with an empty buffer. Every cut is copied into a vector
    // of exactly that size, so the decoder is not handed the rest of the file.
    for (size_t n = 0; n < data.size(); ++n) {
        std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<long>(n));
        BlockPtr partial = Decode(cut);
        (void)partial; // a cut file either fails or decodes what it has, never reads beyond
    }
    // A null buffer with a nonzero length and a file that does not exist both give null.
    EXPECT_EQ(nullptr, DecodeGifBuffer(nullptr, 10));
    EXPECT_EQ(nullptr, DecodeGifFile(u"\\gif\\missing.gif"));
}

TEST(GifDecoder, HugeScreensAndFramesAreRefusedWithoutAllocating)
{
    GifSpec spec;
    spec.lzw = Codes({4, 1, 5});
    std::vector<uint8_t> data = BuildGif(spec);
    // Only the screen size is changed; the frame still says 4 x 4. At one byte a pixel such a
    // screen takes 4,294,836,225 bytes, close to the 32-bit limit.
    data[6] = data[7] = data[8] = data[9] = 0xFF; // a 65535 x 65535 screen
    EXPECT_EQ(nullptr, Decode(data));
    data[6] = data[8] = 0; // 0 x ... screen
    data[7] = data[9] = 0;
    EXPECT_EQ(nullptr, Decode(data));
}

TEST(GifAnimationRecord, SelectsFramesReportsInfoAndDrawsThroughStretchDIBits)
{
    std::string path = HostFolder() + "/record.gif";
    ASSERT_TRUE(
        giftest::Convert("-size 8x6 xc:red -set delay 0 \\( -size 8x6 xc:lime -set delay 25 \\)", path));
    CGifAnimation gif;
    GifFrameInfo info = {};
    // Before anything is loaded, asking for a frame gives an error code and drawing gives 0.
    EXPECT_EQ(GIF_ERROR_NOT_LOADED, gif.GetFrameInfo(1, &info));
    EXPECT_EQ(0, gif.Draw(nullptr, 0, 0, 8, 6, 0, 0, 8, 6));
    ASSERT_TRUE(gif.LoadFromFile(DevicePath("record.gif").c_str()));
    EXPECT_EQ(2, gif.GetFrameCount());
    EXPECT_EQ(1, gif.GetCurrentFrame());
    EXPECT_EQ(8, gif.GetWidth());
    EXPECT_EQ(GIF_ERROR_BAD_FRAME, gif.GetFrameInfo(0, &info));
    EXPECT_EQ(GIF_ERROR_BAD_FRAME, gif.GetFrameInfo(3, &info));
    EXPECT_EQ(0, gif.GetFrameInfo(2, &info));
    EXPECT_EQ(250u, info.dwDelayMs);
    // A number past the two frames is not replaced by a valid one here: after SelectFrame the
    // width reads 0.
    gif.SetCurrentFrame(3);
    gif.SelectFrame();
    EXPECT_EQ(0, gif.GetWidth());

    CImage image;
    ASSERT_TRUE(image.LoadFromFile(DevicePath("record.gif").c_str(), TRUE, TRUE, FALSE));
    EXPECT_TRUE(image.IsGif());
    EXPECT_EQ(2, image.GetFrameCount());
    EXPECT_EQ(80u, image.GetFrameDelay()); // a frame without a delay animates every 80 ms
    image.SetCurrentFrame(2);
    EXPECT_EQ(250u, image.GetFrameDelay());
    // The image class treats a bad number differently from the record above: asked for 7 while on
    // frame 2, it goes to frame 1.
    image.SetCurrentFrame(7);
    EXPECT_EQ(1, image.GetCurrentFrame());
    GifInfo gi = {};
    EXPECT_EQ(87, image.GetGifInfo(nullptr));
    EXPECT_EQ(0, image.GetGifInfo(&gi));
    EXPECT_EQ(8, gi.nWidth);
    EXPECT_EQ(6, gi.nHeight);

    // Drawn: frame 1 red, frame 2 green.
    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi = {};
    // The height of -6 puts the top row first, so pixel 0 is the top left corner and pixel 47 = 5
    // * 8 + 7 the bottom right one.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -6, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    HBITMAP hbm = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT rc = {0, 0, 8, 6};
    image.SetCurrentFrame(1);
    image.Draw(hdc, &rc, FALSE, FALSE);
    EXPECT_EQ(0xFF0000u, static_cast<uint32_t*>(pBits)[0] & 0xFFFFFF);
    image.SetCurrentFrame(2);
    image.Draw(hdc, &rc, FALSE, FALSE);
    // The second frame is checked in the opposite corner from the first, so the two checks
    // together span the target rectangle.
    EXPECT_EQ(0x00FF00u, static_cast<uint32_t*>(pBits)[47] & 0xFFFFFF);
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);

    // Only a lower-case ".gif" goes to the GIF decoder.
    std::filesystem::copy_file(path, HostFolder() + "/upper.GIF",
                               std::filesystem::copy_options::overwrite_existing);
    // The copy has the same bytes as the file that loaded above, so only the extension's case can
    // make this load fail.
    CImage upper;
    EXPECT_FALSE(upper.LoadFromFile(DevicePath("upper.GIF").c_str(), TRUE, TRUE, FALSE));
    EXPECT_FALSE(upper.IsGif());
}

} // namespace
