/*
 * Checks PlaySoundW in headless mode through its return value and the log read back with
 * LastPlayedSounds. The suite first writes real wave files under the device root; each test then
 * starts with a clock fixed at 5000 and an empty log, so recorded ticks can be compared exactly.
 * Clock and log outlive a single test, which is why the fixture resets both beforehand and hands
 * the real clock back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jxplat/clock.h"
#include "jxplat/device.h"
#include "jxplat/sound.h"
#include "mmsystem.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ToneWave(size_t nSampleBytes)
{
    // The four zeros after RIFF hold the place of the file length, which is known only once the
    // samples are in.
    std::vector<uint8_t> wav = {'R',  'I',  'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V',  'E',  'f', 'm',
                                't',  ' ',  16,  0,   0, 0, 1, 0, 1,   0,   0x40, 0x1F, 0,   0,
                                0x40, 0x1F, 0,   0,   1, 0, 8, 0, 'd', 'a', 't',  'a'};
    // Least significant byte first, as RIFF requires: 800 is 0x320 and is stored as 20 03 00 00.
    for (int i = 0; i < 4; ++i)
        wav.push_back(static_cast<uint8_t>(nSampleBytes >> (8 * i)));
    // 0x80 is the midpoint of unsigned 8-bit samples, so the sound is silence.
    wav.insert(wav.end(), nSampleBytes, 0x80);
    // The length leaves out the RIFF tag and itself: 800 samples make 844 bytes, so 836 is stored.
    uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return wav;
}

void WriteDeviceFile(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    fs::path path = fs::path(jxplat::DeviceRoot()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class HeadlessSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("JXKIVO_HEADLESS", "1", 1);
        WriteDeviceFile("Disk/JxKivo/msg.wav", ToneWave(800));
        std::vector<uint8_t> cut = ToneWave(800);
        // 744 bytes stay, while both length fields keep the values for 844.
        cut.resize(cut.size() - 100);
        WriteDeviceFile("Disk/JxKivo/cut.wav", cut);
        WriteDeviceFile("Windows/empty.wav", {});
    }
    void SetUp() override
    {
        jxplat::TickSetManual(5000);
        jxplat::ClearPlayedSounds();
    }
    void TearDown() override { jxplat::TickSetReal(); }
};

TEST_F(HeadlessSound, EachCallIsRecordedWithWhetherItsSoundCouldPlay)
{
    struct
    {
        const char16_t* name;
        DWORD flags;
        BOOL result;
    } const cases[] = {
        {u"\\Disk\\JxKivo\\msg.wav", SND_ASYNC | SND_FILENAME, TRUE},
        {u"\\disk\\JXKIVO\\MSG.WAV", SND_ASYNC, TRUE}, // names match without case
        {u"\\Disk\\JxKivo\\msg.wav", SND_SYNC, TRUE},  // headless: returns at once
        {u"\\Disk\\JxKivo\\none.wav", SND_ASYNC | SND_NODEFAULT, FALSE},
        {u"\\Disk\\JxKivo\\cut.wav", SND_ASYNC, FALSE}, // data shorter than its header says
        {u"\\Windows\\empty.wav", SND_ASYNC, FALSE},
        {u"\\..\\..\\etc\\passwd", SND_ASYNC, FALSE}, // outside the device root
        {u"\\Disk\\JxKivo", SND_ASYNC, FALSE},        // a folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaySoundW(c.name, nullptr, c.flags), c.result) << std::string(c.name, c.name + 5);

    std::vector<jxplat::PlayedSoundRecord> played = jxplat::LastPlayedSounds();
    // Refused sounds are logged as well, so the counts must agree before records and cases are
    // paired by index.
    ASSERT_EQ(played.size(), std::size(cases));
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].strName, cases[i].name);
        EXPECT_EQ(played[i].dwFlags, cases[i].flags);
        EXPECT_EQ(played[i].bPlayable, cases[i].result == TRUE);
        EXPECT_EQ(played[i].dwTick, 5000u);
    }
}

TEST_F(HeadlessSound, StopsAreRecordedAndTheRecordKeepsTheNewestCalls)
{
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    EXPECT_TRUE(PlaySoundW(u"\\Disk\\JxKivo\\msg.wav", nullptr, SND_PURGE));
    std::vector<jxplat::PlayedSoundRecord> played = jxplat::LastPlayedSounds();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(played[0].strName.empty());
    EXPECT_FALSE(played[0].bPlayable);

    // Headless, nothing is ever playing, so SND_NOSTOP never refuses.
    EXPECT_TRUE(PlaySoundW(u"\\Disk\\JxKivo\\msg.wav", nullptr, SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(PlaySoundW(u"\\Disk\\JxKivo\\msg.wav", nullptr, SND_ASYNC | SND_NOSTOP));

    // Drops the four records made above, so that only the loop's calls are counted.
    jxplat::ClearPlayedSounds();
    for (int i = 0; i < 300; ++i) {
        jxplat::TickAdvance(1);
        PlaySoundW(u"\\Disk\\JxKivo\\msg.wav", nullptr, SND_ASYNC);
    }
    played = jxplat::LastPlayedSounds();
    // The loop stamps ticks 5001 to 5300. Keeping 256 of 300 drops the oldest 44, so the first one
    // left is 5045.
    ASSERT_EQ(played.size(), 256u);
    EXPECT_EQ(played.back().dwTick, 5300u);
    EXPECT_EQ(played.front().dwTick, 5045u);
}

} // namespace
