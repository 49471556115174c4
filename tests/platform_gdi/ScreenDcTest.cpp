// DCs on the screen: the display DC and window DCs clipped to what of the window is visible.
#include <gtest/gtest.h>

#include <windows.h>

#include <jxplat/screen.h>

#include "GdiTestUtil.h"

namespace {

// Draws through GDI on the shared screen surface and checks single pixels there. ScreenPixel reads
// the surface directly under the screen lock, without going through GDI, so a test compares what a
// DC wrote with what the surface holds. ClearScreen blacks out everything first, because the
// surface keeps what earlier drawing left on it.
uint32_t ScreenPixel(int x, int y)
{
    std::lock_guard<std::mutex> lock(jxplat::ScreenLock());
    const jxplat::ScreenSurface& s = jxplat::Screen();
    return s.pixels[y * s.stride + x] & 0xFFFFFF;
}

void ClearScreen()
{
    HDC scr = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    PatBlt(scr, 0, 0, GetDeviceCaps(scr, HORZRES), GetDeviceCaps(scr, VERTRES), BLACKNESS);
    DeleteDC(scr);
}

HWND MakeWindow(int x, int y, int w, int h)
{
    // The static initialiser registers the class on the first call only, as registering the same
    // name twice fails.
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"GdiScreenTest";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND hwnd = CreateWindowExW(0, u"GdiScreenTest", u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
}

TEST(GdiScreen, DisplayDcDrawsOnTheScreenAndReadsItBack)
{
    HDC scr = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(scr, nullptr);
    EXPECT_EQ(CreateDC(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
    const jxplat::ScreenSurface& s = jxplat::Screen();
    EXPECT_EQ(GetDeviceCaps(scr, HORZRES), s.width);
    EXPECT_EQ(GetDeviceCaps(scr, VERTRES), s.height);
    EXPECT_EQ(GetDeviceCaps(scr, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(scr, LOGPIXELSX), 192);
    ClearScreen();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT rc{10, 10, 20, 20};
    FillRect(scr, &rc, red);
    EXPECT_EQ(ScreenPixel(15, 15), 0xFF0000u);
    // FillRect leaves out the right and bottom edges, so a rectangle ending at 20 last paints
    // pixel 19.
    EXPECT_EQ(ScreenPixel(20, 20), 0u);
    CTestCanvas copy(30, 30);
    ASSERT_TRUE(BitBlt(copy.dc(), 0, 0, 30, 30, scr, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.at(12, 12) & 0xFFFFFF, 0xFF0000u);
    DeleteObject(red);
    DeleteDC(scr);
}

TEST(GdiScreen, WindowDcsDrawOnlyWhereTheWindowShows)
{
    ClearScreen();
    HWND back = MakeWindow(100, 100, 60, 60);
    HWND front = MakeWindow(130, 130, 60, 60);
    HDC dc = GetDC(back);
    ASSERT_NE(dc, nullptr);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right - box.left, 60);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // The fill reaches far past the window on all sides, so only the DC's clipping can keep the
    // other pixels black.
    RECT all{-50, -50, 500, 500};
    FillRect(dc, &all, green);
    EXPECT_EQ(ScreenPixel(100, 100), 0x00FF00u) << "the window's origin";
    EXPECT_EQ(ScreenPixel(125, 140), 0x00FF00u);
    // The back window covers 100 to 159 on both axes and the front one 130 to 189, so (140, 140)
    // lies in both.
    EXPECT_EQ(ScreenPixel(140, 140), 0u) << "covered by the window in front";
    EXPECT_EQ(ScreenPixel(99, 99), 0u) << "outside the window";
    EXPECT_EQ(ScreenPixel(160, 110), 0u);
    ReleaseDC(back, dc);
    DestroyWindow(front);
    DestroyWindow(back);
    DeleteObject(green);
}

} // namespace
