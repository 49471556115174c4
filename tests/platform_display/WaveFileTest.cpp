/*
 * Builds small wave files in memory from a WaveSpec and checks what CWaveFile::Parse accepts and
 * returns. Each table case changes a few fields of a valid default spec; MakeWave turns the spec
 * into chunks and wraps them in a RIFF header. The damage test then cuts or overwrites a valid
 * file, and each of those variants must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WaveFile.h"

namespace {

using jxplat::CWaveFile;
using jxplat::WaveSound;

// Writes the low byte first whatever the host's byte order: 0xFFFE becomes FE FF.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Needs at least four characters in tag and leaves out the terminating zero.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// The defaults describe a valid file, mono 16-bit PCM at 8000 Hz with eight data bytes, so a case
// needs to name only what it changes.
struct WaveSpec
{
    uint16_t nTag = 1;
    uint16_t nChannels = 1;
    uint32_t nRate = 8000;
    uint16_t nBits = 16;
    // Added to the correct block align; anything but 0 makes the header contradict itself.
    int nBlockAlignDelta = 0;
    size_t nDataBytes = 8;
    bool bExtensible = false;
    bool bOddChunkFirst = false;
    bool bDataBeforeFormat = false;
};

std::vector<uint8_t> FormatChunk(const WaveSpec& spec)
{
    std::vector<uint8_t> out;
    PutTag(out, "fmt ");
    Put32(out, spec.bExtensible ? 40 : 16);
    // 0xFFFE marks the extensible layout, where the real format code moves into the extension
    // written below.
    Put16(out, spec.bExtensible ? 0xFFFE : spec.nTag);
    Put16(out, spec.nChannels);
    Put32(out, spec.nRate);
    // Bytes per frame: mono 16-bit gives 1 * 16 / 8 = 2, stereo gives 4.
    uint16_t align = static_cast<uint16_t>(spec.nChannels * spec.nBits / 8 + spec.nBlockAlignDelta);
    Put32(out, spec.nRate * align);
    Put16(out, align);
    Put16(out, spec.nBits);
    if (spec.bExtensible) {
        // The extension is 22 bytes: valid bits 2, speaker mask 4 and a 16-byte format identifier
        // that starts with the format code. With the 16 basic bytes and this 2-byte size it fills
        // the declared 40.
        Put16(out, 22);
        Put16(out, spec.nBits);
        Put32(out, 0);
        Put16(out, spec.nTag);
        out.insert(out.end(), 14, 0);
    }
    return out;
}

std::vector<uint8_t> DataChunk(const WaveSpec& spec)
{
    std::vector<uint8_t> out;
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(spec.nDataBytes));
    // Samples count up from 1, so a first byte of 1 shows that the parser started right behind the
    // chunk header.
    for (size_t i = 0; i < spec.nDataBytes; ++i)
        out.push_back(static_cast<uint8_t>(i + 1));
    return out;
}

std::vector<uint8_t> MakeWave(const WaveSpec& spec)
{
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    if (spec.bOddChunkFirst) {
        PutTag(body, "LIST");
        // The size says 3 although four bytes follow: RIFF pads odd chunks to an even length
        // without counting the pad. A parser that ignores this would look for the next tag one
        // byte early.
        Put32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    std::vector<uint8_t> fmt = FormatChunk(spec);
    std::vector<uint8_t> data = DataChunk(spec);
    if (spec.bDataBeforeFormat)
        std::swap(fmt, data);
    body.insert(body.end(), fmt.begin(), fmt.end());
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The size covers the WAVE tag and all chunks, but not these first eight bytes.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct ParseCase
{
    const char* name;
    WaveSpec spec;
    bool bValid;
    // Expected length after partial frames are cut off; read only when bValid is true.
    size_t nSampleBytes;
};

class WaveParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(WaveParse, AcceptsPlayablePcmAndRejectsTheRest)
{
    const ParseCase& c = GetParam();
    std::vector<uint8_t> file = MakeWave(c.spec);
    WaveSound sound;
    ASSERT_EQ(CWaveFile::Parse(file.data(), file.size(), &sound), c.bValid);
    // A refused file has no expected contents, so nothing more is compared.
    if (!c.bValid)
        return;
    EXPECT_EQ(sound.nRate, static_cast<int>(c.spec.nRate));
    EXPECT_EQ(sound.nChannels, c.spec.nChannels);
    EXPECT_EQ(sound.nBits, c.spec.nBits);
    ASSERT_EQ(sound.samples.size(), c.nSampleBytes);
    // EmptyData is accepted with no samples, and front() on an empty vector is undefined.
    if (!sound.samples.empty())
        EXPECT_EQ(sound.samples.front(), 1);
}

// Takes a plain function pointer, so the lambdas in the table must not capture anything.
WaveSpec With(void (*edit)(WaveSpec&))
{
    WaveSpec spec;
    edit(spec);
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveParse,
    ::testing::Values(
        ParseCase{"Mono16", WaveSpec{}, true, 8},
        ParseCase{"Mono8", With([](WaveSpec& s) { s.nBits = 8; }), true, 8},
        ParseCase{"Stereo16", With([](WaveSpec& s) { s.nChannels = 2; }), true, 8},
        ParseCase{"PartialFrameDropped", With([](WaveSpec& s) {
                      // A stereo 16-bit frame is four bytes, so seven data bytes hold one whole
                      // frame and three bytes that are dropped.
                      s.nChannels = 2;
                      s.nDataBytes = 7;
                  }),
                  true, 4},
        ParseCase{"EmptyData", With([](WaveSpec& s) { s.nDataBytes = 0; }), true, 0},
        ParseCase{"OddChunkPadded", With([](WaveSpec& s) { s.bOddChunkFirst = true; }), true, 8},
        ParseCase{"ExtensiblePcm", With([](WaveSpec& s) { s.bExtensible = true; }), true, 8},
        ParseCase{"ExtensibleFloat", With([](WaveSpec& s) {
                      // The outer tag is the same as in ExtensiblePcm; only the code inside the
                      // extension tells the two apart.
                      s.bExtensible = true;
                      s.nTag = 3;
                  }),
                  false, 0},
        ParseCase{"Float", With([](WaveSpec& s) {
                      s.nTag = 3;
                      s.nBits = 32;
                  }),
                  false, 0},
        ParseCase{"Bits24", With([](WaveSpec& s) { s.nBits = 24; }), false, 0},
        ParseCase{"NoChannels", With([](WaveSpec& s) { s.nChannels = 0; }), false, 0},
        ParseCase{"NineChannels", With([](WaveSpec& s) { s.nChannels = 9; }), false, 0},
        ParseCase{"ZeroRate", With([](WaveSpec& s) { s.nRate = 0; }), false, 0},
        ParseCase{"BlockAlignWrong", With([](WaveSpec& s) { s.nBlockAlignDelta = 2; }), false, 0},
        ParseCase{"DataBeforeFormat", With([](WaveSpec& s) { s.bDataBeforeFormat = true; }), false, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(WaveParseDamage, EveryTruncationAndOversizedLengthFailsInsideTheBuffer)
{
    std::vector<uint8_t> file = MakeWave(WaveSpec{});
    // Tries lengths 0 to 51 of the 52-byte file, so the cut falls in every header field and in the
    // samples.
    for (size_t n = 0; n < file.size(); ++n) {
        // A copy of exactly n bytes, so a read past the end is caught by AddressSanitizer.
        std::vector<uint8_t> cut(file.begin(), file.begin() + n);
        WaveSound sound;
        EXPECT_FALSE(CWaveFile::Parse(cut.data(), cut.size(), &sound)) << "length " << n;
    }
    const size_t kRiffSize = 4;
    // Counts back over the eight data bytes and the size field itself: 52 - 8 - 4 = 40. It depends
    // on the default nDataBytes.
    const size_t kDataSize = file.size() - 8 - 4;
    for (size_t offset : {kRiffSize, kDataSize}) {
        std::vector<uint8_t> bad = file;
        // Little-endian 0x7FFFFFFF, the largest positive 32-bit value, so adding it to an offset
        // in 32-bit signed arithmetic would overflow.
        bad[offset] = 0xFF;
        bad[offset + 1] = 0xFF;
        bad[offset + 2] = 0xFF;
        bad[offset + 3] = 0x7F;
        WaveSound sound;
        EXPECT_FALSE(CWaveFile::Parse(bad.data(), bad.size(), &sound)) << "offset " << offset;
    }
    std::vector<uint8_t> notRiff = file;
    std::memcpy(notRiff.data(), "RIFX", 4);
    WaveSound sound;
    EXPECT_FALSE(CWaveFile::Parse(notRiff.data(), notRiff.size(), &sound));
}

} // namespace
