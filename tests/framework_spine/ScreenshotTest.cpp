// A small program whose window paints through its back buffer, compared with its reference picture.
#include <gtest/gtest.h>

#include <atomic>

#include "ProbeWnd.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;

// Paints a fixed set of solid rectangles into a probe window and compares that part of the screen
// with a stored picture. The program shows and updates the window in InitInstance, then raises a
// flag; the test body waits for the flag and for an idle loop before it compares, so it does not
// catch a half-drawn window.
void FillSolid(HDC hdc, int l, int t, int r, int b, COLORREF cr)
{
    RECT rc = {l, t, r, b};
    HBRUSH h = CreateSolidBrush(cr);
    FillRect(hdc, &rc, h);
    DeleteObject(h);
}

TEST(Screenshot, BackBufferedWindowMatchesItsReference)
{
    CHarness harness;
    harness.UseManualClock();
    std::atomic<bool> bShown{false};
    ASSERT_TRUE(harness.Start([&] {
        CProbeApp app;
        CProbeWnd wnd;
        wnd.m_onPaint = [](HDC hdc, const RECT*) {
            FillSolid(hdc, 0, 0, 240, 36, RGB(0x46, 0x56, 0x6F));
            FillSolid(hdc, 12, 48, 228, 120, RGB(0xFF, 0xFF, 0xFF));
            FillSolid(hdc, 24, 60, 84, 108, RGB(0x00, 0x73, 0xD7));
            FillSolid(hdc, 96, 66, 216, 78, RGB(0x50, 0x50, 0x50));
            FillSolid(hdc, 96, 90, 180, 100, RGB(0x95, 0x8E, 0x82));
            FillSolid(hdc, 0, 150, 240, 151, RGB(0xC8, 0xC8, 0xC8));
            FillSolid(hdc, 60, 164, 180, 196, RGB(0x06, 0x85, 0xCD));
        };
        app.m_onInit = [&] {
            if (!wnd.CreateAt(20, 30, 240, 210))
                return FALSE;
            wnd.Show(TRUE, TRUE);
            wnd.UpdateWindow();
            // Raised after UpdateWindow, so the waiting test does not go on before painting has
            // been requested.
            bShown = true;
            return TRUE;
        };
        return RunWinMain();
    }));
    ASSERT_TRUE(CHarness::WaitUntil([&] { return bShown.load(); }));
    ASSERT_TRUE(harness.WaitIdle());
    // Right and bottom are the window's origin plus its size: 20 + 240 = 260 and 30 + 210 = 240.
    RECT rc = {20, 30, 260, 240};
    EXPECT_TRUE(harness.ScreenMatches("framework_spine", "back_buffered_window", &rc));
    EXPECT_TRUE(harness.Stop());
}

} // namespace
