#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jxplat/screen.h"
#include "jxtest/harness.h"

namespace {

namespace fs = std::filesystem;
using jxtest::CaptureScreen;
using jxtest::CompareOptions;
using jxtest::MatchesReference;
using jxtest::ScreenImage;

// Bands of colour and a framed square: enough structure that a shifted or miscoloured picture shows.
void DrawPattern()
{
    std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
    jxplat::ScreenSurface& screen = jxplat::Screen();
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            uint32_t band = static_cast<uint32_t>(y * 8 / screen.height);
            uint32_t pixel =
                ((band * 32) << 16) | ((static_cast<uint32_t>(x) * 255 / screen.width) << 8) | 0x40;
            bool frame =
                x >= 100 && x < 300 && y >= 200 && y < 400 && (x < 104 || x >= 296 || y < 204 || y >= 396);
            screen.pixels[static_cast<size_t>(y) * screen.stride + x] = frame ? 0xFF0000FFu : pixel;
        }
    }
}

void SetPixel(int x, int y, uint32_t pixel)
{
    std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
    jxplat::Screen().pixels[static_cast<size_t>(y) * jxplat::Screen().stride + x] = pixel;
}

// Points JXKIVO_SOURCE and JXKIVO_BUILD at a scratch folder, so the failures this test provokes
// write nowhere near the repository's references.
class ScratchReferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedSource = Env("JXKIVO_SOURCE");
        m_savedBuild = Env("JXKIVO_BUILD");
        m_root = fs::temp_directory_path() / ("jxtest-refs-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        setenv("JXKIVO_SOURCE", (m_root / "src").c_str(), 1);
        setenv("JXKIVO_BUILD", (m_root / "build").c_str(), 1);
        unsetenv("JXKIVO_UPDATE_REFS");
        DrawPattern();
    }
    void TearDown() override
    {
        Restore("JXKIVO_SOURCE", m_savedSource);
        Restore("JXKIVO_BUILD", m_savedBuild);
        fs::remove_all(m_root);
    }

    void WriteReference(const std::string& name)
    {
        setenv("JXKIVO_UPDATE_REFS", "1", 1);
        EXPECT_TRUE(MatchesReference(CaptureScreen(), "area", name));
        unsetenv("JXKIVO_UPDATE_REFS");
        ASSERT_TRUE(fs::exists(m_root / "src/tests/area/refs" / (name + ".png")));
    }
    fs::path Output(const std::string& file) const { return m_root / "build/screenshots/area" / file; }

    fs::path m_root;

private:
    static std::string Env(const char* name)
    {
        const char* v = std::getenv(name);
        return v != nullptr ? v : "";
    }
    static void Restore(const char* name, const std::string& value)
    {
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    std::string m_savedSource;
    std::string m_savedBuild;
};

TEST(Screenshot, PatternMatchesTheCommittedReference)
{
    DrawPattern();
    EXPECT_TRUE(MatchesReference(CaptureScreen(), "platform_testing", "pattern"));
}

struct ToleranceCase
{
    const char* name;
    int nPixels; // pixels changed, along the top row
    int nDelta;  // added to the green channel of each
    CompareOptions options;
    bool bMatches;
};

class ScreenshotTolerance : public ScratchReferences, public ::testing::WithParamInterface<ToleranceCase>
{
};

TEST_P(ScreenshotTolerance, PassesWithinToleranceAndCountOtherwiseWritesActualAndDiff)
{
    const ToleranceCase& c = GetParam();
    WriteReference("shot");
    ScreenImage before = CaptureScreen();
    for (int i = 0; i < c.nPixels; ++i)
        SetPixel(10 + i * 7, 3, before.At(10 + i * 7, 3) + (static_cast<uint32_t>(c.nDelta) << 8));

    ::testing::AssertionResult result = MatchesReference(CaptureScreen(), "area", "shot", c.options);
    EXPECT_EQ(static_cast<bool>(result), c.bMatches) << result.message();
    EXPECT_EQ(fs::exists(Output("shot.actual.png")), !c.bMatches);
    EXPECT_EQ(fs::exists(Output("shot.diff.png")), !c.bMatches);
    if (c.bMatches)
        return;
    EXPECT_NE(std::string(result.message()).find(Output("shot.diff.png").string()), std::string::npos);
    ScreenImage diff;
    ASSERT_TRUE(jxtest::LoadPng(Output("shot.diff.png").string(), &diff));
    EXPECT_EQ(diff.At(10, 3), 0x00FF0000u);
    EXPECT_NE(diff.At(11, 3), 0x00FF0000u);
    ScreenImage actual;
    ASSERT_TRUE(jxtest::LoadPng(Output("shot.actual.png").string(), &actual));
    EXPECT_EQ(actual.pixels, CaptureScreen().pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenshotTolerance,
                         ::testing::Values(ToleranceCase{"Identical", 0, 0, {2, 0}, true},
                                           ToleranceCase{"WithinChannelTolerance", 5, 2, {2, 0}, true},
                                           ToleranceCase{"BeyondToleranceButAllowed", 5, 3, {2, 5}, true},
                                           ToleranceCase{"OneTooMany", 5, 3, {2, 4}, false},
                                           ToleranceCase{"ZeroToleranceSeesOneStep", 1, 1, {0, 0}, false}),
                         [](const ::testing::TestParamInfo<ToleranceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScratchReferences, AMissingReferenceFailsAndKeepsTheActualPicture)
{
    ::testing::AssertionResult result = MatchesReference(CaptureScreen(), "area", "never");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("JXKIVO_UPDATE_REFS=1"), std::string::npos);
    EXPECT_TRUE(fs::exists(Output("never.actual.png")));
}

TEST_F(ScratchReferences, ASizeMismatchFailsAndAPassLaterRemovesTheFailurePictures)
{
    WriteReference("sized");
    RECT part = {0, 0, 200, 100};
    EXPECT_FALSE(MatchesReference(CaptureScreen(&part), "area", "sized"));
    EXPECT_TRUE(fs::exists(Output("sized.diff.png")));
    EXPECT_TRUE(MatchesReference(CaptureScreen(), "area", "sized"));
    EXPECT_FALSE(fs::exists(Output("sized.actual.png")));
    EXPECT_FALSE(fs::exists(Output("sized.diff.png")));
}

TEST_F(ScratchReferences, AMalformedReferenceFailsWithoutCrashing)
{
    fs::create_directories(m_root / "src/tests/area/refs");
    WriteReference("good");
    std::ifstream in(m_root / "src/tests/area/refs/good.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t keep : {size_t{0}, size_t{8}, size_t{40}, bytes.size() / 2}) {
        std::ofstream(m_root / "src/tests/area/refs/cut.png", std::ios::binary).write(bytes.data(), keep);
        EXPECT_FALSE(MatchesReference(CaptureScreen(), "area", "cut")) << keep << " bytes";
        ScreenImage image;
        EXPECT_FALSE(jxtest::LoadPng((m_root / "src/tests/area/refs/cut.png").string(), &image));
    }
}

TEST(Screenshot, ClearScreenPaintsEveryPixel)
{
    DrawPattern();
    jxtest::ClearScreen(0x00123456u);
    ScreenImage image = CaptureScreen();
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0x00123456u),
              static_cast<std::ptrdiff_t>(image.pixels.size()));
}

TEST(Screenshot, FrameRecorderKeepsEveryDrawnFrameInOrderWhileItLives)
{
    {
        RECT corner = {0, 0, 4, 3};
        jxtest::CFrameRecorder recorder(&corner, 2);
        for (uint32_t colour : {0x000001u, 0x000002u, 0x000003u})
            jxtest::ClearScreen(colour);
        EXPECT_EQ(recorder.Count(), 3u);
        std::vector<ScreenImage> frames = recorder.Frames();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1].nWidth, 4);
        EXPECT_EQ(frames[1].nHeight, 3);
        EXPECT_EQ(frames[0].pixels, std::vector<uint32_t>(12, 0x000001u));
        EXPECT_EQ(frames[1].pixels, std::vector<uint32_t>(12, 0x000002u));
    }
    jxtest::CFrameRecorder later;
    jxtest::ClearScreen(0);
    EXPECT_EQ(later.Count(), 1u);
}

TEST(Screenshot, CaptureOfARectangleIsClippedToTheScreenAndDropsTheAlphaByte)
{
    DrawPattern();
    SetPixel(470, 710, 0xAB123456u);
    RECT beyond = {470, 710, 600, 900};
    ScreenImage part = CaptureScreen(&beyond);
    ASSERT_EQ(part.nWidth, 10);
    ASSERT_EQ(part.nHeight, 10);
    EXPECT_EQ(part.At(0, 0), 0x00123456u);
    ScreenImage whole = CaptureScreen();
    EXPECT_EQ(part.At(9, 9), whole.At(479, 719));
    RECT outside = {500, 0, 600, 10};
    EXPECT_EQ(CaptureScreen(&outside).nWidth, 0);
    EXPECT_FALSE(
        jxtest::SavePng(CaptureScreen(&outside), (fs::temp_directory_path() / "jxtest-empty.png").string()));
}

} // namespace
