// Text measured and drawn from several threads at once gives what one thread gives.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <windows.h>

#include <jxplat/screen.h>

#include "GdiTestUtil.h"

namespace {

// Runs text output on several threads at once and compares the results with known ones. In the
// first test, Render gives each call its own canvas, so threads share the font handles and
// whatever the text code keeps internally. The second test has threads draw on the one screen
// surface, each through its own DC and in its own band. Both join their threads before reading
// final results or deleting shared fonts.
HFONT MakeFont(int size, int weight)
{
    LOGFONTW lf{};
    lf.lfHeight = -size;
    lf.lfWeight = weight;
    lf.lfQuality = ANTIALIASED_QUALITY;
    return CreateFontIndirectW(&lf);
}

std::vector<uint32_t> Render(HFONT font, const char16_t* text, int* width)
{
    CTestCanvas c(400, 50);
    c.fill(0xFFFFFF);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT rc{0, 0, 400, 50};
    DrawTextW(c.dc(), text, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    SIZE sz{};
    // The width is that of the full text, even when the drawing above was shortened with an
    // ellipsis.
    GetTextExtentPoint32W(c.dc(), text, int(std::u16string(text).size()), &sz);
    *width = sz.cx;
    std::vector<uint32_t> px;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 400; ++x)
            px.push_back(c.at(x, y));
    return px;
}

TEST(GdiTextThreads, FourThreadsDrawingAndMeasuringAgreeWithOne)
{
    const char16_t* texts[] = {u"联系人 Contacts 在线", u"群组消息 Group 42", u"最近会话 Sessions",
                               u"你好世界 Hello"};
    HFONT fonts[] = {MakeFont(24, FW_NORMAL), MakeFont(27, FW_MEDIUM), MakeFont(23, FW_BOLD),
                     MakeFont(29, FW_NORMAL)};
    std::vector<uint32_t> reference[4][4];
    int refWidth[4][4];
    // All sixteen references are made before any thread starts, and the threads only read them, so
    // the arrays need no lock.
    for (int f = 0; f < 4; ++f)
        for (int t = 0; t < 4; ++t)
            reference[f][t] = Render(fonts[f], texts[t], &refWidth[f][t]);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 6; ++round) {
                // In a given round the four threads use four different fonts: round 0 pairs font
                // and text as (0,0), (1,3), (2,2) and (3,1). Each later round moves both on by
                // one, so every thread gets to every font.
                int f = (k + round) % 4, t = (k * 3 + round) % 4;
                int w = 0;
                if (Render(fonts[f], texts[t], &w) != reference[f][t] || w != refWidth[f][t])
                    ++mismatches;
                // A font made on this thread for the first time, used at once.
                HFONT mine = MakeFont(18 + k * 5 + round, FW_NORMAL);
                // Sizes run from 18 on thread 0 to 38 on thread 3. The result is not compared; the
                // point is to create, use and delete fonts while other threads render.
                Render(mine, texts[t], &w);
                DeleteObject(mine);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (HFONT f : fonts)
        DeleteObject(f);
}

TEST(GdiTextThreads, ThreadsDrawOnTheScreenAtOnceUnderItsLock)
{
    HFONT font = MakeFont(24, FW_NORMAL);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k, font] {
            HDC scr = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
            SelectObject(scr, font);
            SetBkMode(scr, TRANSPARENT);
            HBRUSH brush = CreateSolidBrush(RGB(40 * k, 255, 0));
            RECT band{0, 100 * k, 200, 100 * k + 90};
            for (int round = 0; round < 20; ++round) {
                FillRect(scr, &band, brush);
                DrawTextW(scr, u"屏幕 Screen", -1, &band, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
                // Copies the left 100 columns of the band to columns 250 to 349, clear of the
                // source.
                BitBlt(scr, 250, 100 * k, 100, 90, scr, 0, 100 * k, SRCCOPY);
            }
            DeleteObject(brush);
            DeleteDC(scr);
        });
    for (auto& th : threads)
        th.join();
    std::lock_guard<std::mutex> lock(jxplat::ScreenLock());
    const jxplat::ScreenSurface& s = jxplat::Screen();
    for (int k = 0; k < 4; ++k) {
        // The point lies two pixels inside the band's corner, away from the centred text, so it
        // shows the plain brush: thread 2 gives 0x50FF00. Column 252 is the same point in the
        // copy.
        EXPECT_EQ(s.pixels[(100 * k + 2) * s.stride + 2] & 0xFFFFFF, uint32_t(40 * k) << 16 | 0xFF00u) << k;
        EXPECT_EQ(s.pixels[(100 * k + 2) * s.stride + 252], s.pixels[(100 * k + 2) * s.stride + 2]) << k;
    }
    DeleteObject(font);
}

} // namespace
