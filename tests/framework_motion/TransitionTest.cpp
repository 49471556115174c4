// Transitions drawn on the screen, recorded frame by frame.
#include <gtest/gtest.h>

#include "motion/Transition.h"
#include "jxtest/harness.h"

namespace {

// Plays transitions between two generated bitmaps on the screen and checks how many frames were
// drawn and which colours they hold. The fixture builds both bitmaps and clears the screen before
// each test. Play puts the old picture on the screen, starts the recorder, runs PlayTransition and
// returns the recorded frames, which the tests compare by count, pixel or reference image.
const int kW = 240;
const int kH = 320;

// The stripe covers rows 40 to 79, so a sample at y = 10 reads crBack and one at y = 60 reads
// crStripe. The caller owns the bitmap and must delete it.
HBITMAP MakePicture(COLORREF crBack, COLORREF crStripe)
{
    HDC hdcScreen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, kW, kH);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT rc{0, 0, kW, kH};
    HBRUSH hBack = CreateSolidBrush(crBack);
    FillRect(hdc, &rc, hBack);
    DeleteObject(hBack);
    RECT rcStripe{0, 40, kW, 80};
    HBRUSH hStripe = CreateSolidBrush(crStripe);
    FillRect(hdc, &rcStripe, hStripe);
    DeleteObject(hStripe);
    // Deselected before the DC goes, since a bitmap can be selected into only one DC at a time and
    // Play selects it again.
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    return hbm;
}

class Transitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hbmOld = MakePicture(RGB(0x1E, 0x5A, 0xA8), RGB(0xFF, 0xFF, 0xFF));
        m_hbmNew = MakePicture(RGB(0xF0, 0x8C, 0x28), RGB(0x30, 0x30, 0x30));
        jxtest::ClearScreen(0);
    }
    void TearDown() override
    {
        DeleteObject(m_hbmOld);
        DeleteObject(m_hbmNew);
    }
    std::vector<jxtest::ScreenImage> Play(UINT nType)
    {
        RECT rc{0, 0, kW, kH};
        HDC hdcScreen = GetDC(nullptr);
        // The screen shows the old picture when a transition starts.
        HDC hdcOld = CreateCompatibleDC(hdcScreen);
        HGDIOBJ hPrev = SelectObject(hdcOld, m_hbmOld);
        BitBlt(hdcScreen, 0, 0, kW, kH, hdcOld, 0, 0, SRCCOPY);
        SelectObject(hdcOld, hPrev);
        DeleteDC(hdcOld);
        // Created after the BitBlt above, so that putting up the old picture does not count as a
        // frame.
        jxtest::CFrameRecorder recorder(&rc, 40);
        PlayTransition(m_hbmOld, m_hbmNew, hdcScreen, &rc, nType);
        ReleaseDC(nullptr, hdcScreen);
        return recorder.Frames();
    }

    HBITMAP m_hbmOld = nullptr;
    HBITMAP m_hbmNew = nullptr;
};

TEST_F(Transitions, SlideInFromTheBottomMiddleFrameAndEnd)
{
    std::vector<jxtest::ScreenImage> frames = Play(1);
    // 16 steps over 320 pixels and one more frame of the whole new picture.
    ASSERT_EQ(frames.size(), 17u);
    EXPECT_TRUE(jxtest::MatchesReference(frames[8], "framework_motion", "slide_in_middle_frame"));
    EXPECT_EQ(frames.back().At(10, 10), 0xF08C28u);
    EXPECT_EQ(frames.back().At(10, 60), 0x303030u);
}

TEST_F(Transitions, CrossFadeDrawsSevenFramesStartingWithTheOldPicture)
{
    std::vector<jxtest::ScreenImage> frames = Play(15);
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames.front().At(10, 10), 0x1E5AA8u);
    // The last frame is at alpha 252: all but the new picture.
    uint32_t nLast = frames.back().At(10, 10);
    // Red goes from 30 to 240: 30 + 210 * 252 / 255 is about 237.5, hence the tolerance of 2.
    EXPECT_NEAR(static_cast<int>((nLast >> 16) & 0xFF), 0xF0, 2);
}

TEST_F(Transitions, UnknownTypesDrawNothing)
{
    // 0 and 16 lie just outside the types 1 to 15 from which the other tests pick.
    EXPECT_TRUE(Play(0).empty());
    EXPECT_TRUE(Play(16).empty());
}

TEST_F(Transitions, ZoomsDrawFourteenFramesOverGrey)
{
    EXPECT_EQ(Play(13).size(), 14u);
    std::vector<jxtest::ScreenImage> frames = Play(14);
    ASSERT_EQ(frames.size(), 14u);
    EXPECT_NEAR(static_cast<int>((frames.back().At(120, 200) >> 16) & 0xFF), 0xF0, 30);
}

} // namespace
