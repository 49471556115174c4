// The magnifier and its overlay: where the loupe takes its pixels and stands at the screen's edges,
// what it looks like over a known pattern, that it never shows in pictures of the screen or of a
// window, and how it lives without overlay hardware and through a loss of its surfaces.
#include <gtest/gtest.h>

#include <string>

#include "DrawingTestUtil.h"
#include "jxplat/overlay.h"
#include "jxtest/harness.h"
#include "touch/DDrawOverlay.h"
#include "touch/Magnifier.h"
#include "window/JxManagerWnd.h"

namespace {

using jxtest::ScreenImage;

// Tests the loupe at three levels: the plain geometry for a finger point, CMagnifier over a
// painted window, and CDDrawOverlay alone. The fixture puts up the pattern window and keeps
// m_pattern, a capture taken before an overlay exists, as the yardstick for later pictures.
// CaptureScreen sees the windows only, while CaptureComposedScreen adds the overlay, so comparing
// the two with m_pattern tells whether and where the overlay shows. The overlay caps are shared
// state read when an overlay is set up, so tests set them before creating one and the fixture puts
// the defaults back.
struct GeometryCase
{
    const char* pszName;
    int x, y;
    RECT rcSource;
    RECT rcLoupe;
};

TEST(MagnifierGeometry, SourceStaysOnTheScreenAndTheLoupeAboveTheFinger)
{
    // The rectangles below are worked out for this side: 34 px go to either side of the finger, as
    // in 240 - 34 = 206 and 240 + 34 = 274.
    ASSERT_EQ(MAGNIFIER_SOURCE_SIDE, 68);
    // The source is pushed back onto the screen, with 5 rather than 0 as its highest top: y 10
    // would give -24 and becomes 5. The loupe is 179 x 179, starts 89 left of the finger and ends
    // at its y, so (240, 360) gives 151..330 by 181..360. It may hang over the sides, but its top
    // stops at -55, which is why y 10 and y 0 both end at 124.
    const GeometryCase cases[] = {
        {"centre", 240, 360, {206, 326, 274, 394}, {151, 181, 330, 360}},
        {"top", 240, 10, {206, 5, 274, 73}, {151, -55, 330, 124}},
        {"top-left corner", 0, 0, {0, 5, 68, 73}, {-89, -55, 90, 124}},
        {"left", 3, 400, {0, 366, 68, 434}, {-86, 221, 93, 400}},
        {"right", 479, 400, {412, 366, 480, 434}, {390, 221, 569, 400}},
        {"bottom", 240, 719, {206, 652, 274, 720}, {151, 540, 330, 719}},
        {"bottom-right corner", 480, 720, {412, 652, 480, 720}, {391, 541, 570, 720}},
    };
    for (const GeometryCase& c : cases) {
        MagnifierGeometry g = MagnifierGeometryAt(c.x, c.y, 480, 720);
        EXPECT_TRUE(EqualRect(&g.rcSource, &c.rcSource))
            << c.pszName << ": source " << g.rcSource.left << "," << g.rcSource.top << "," << g.rcSource.right
            << "," << g.rcSource.bottom;
        EXPECT_TRUE(EqualRect(&g.rcLoupe, &c.rcLoupe))
            << c.pszName << ": loupe " << g.rcLoupe.left << "," << g.rcLoupe.top;
    }
}

// A window painting a pattern that shows where each pixel came from: 20-px tiles whose colour follows
// their column and row, with a dark grid line and a white dot in every tile.
class CPatternWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"MagnifierPatternWnd"; }
    void PaintContent(HDC hdc, const RECT* prcPaint) override
    {
        // 24 x 36 tiles of 20 px cover the 480 x 720 window exactly, and the whole pattern is
        // drawn whatever prcPaint asks for.
        for (int ty = 0; ty < 36; ++ty) {
            for (int tx = 0; tx < 24; ++tx) {
                RECT rc = {tx * 20, ty * 20, tx * 20 + 20, ty * 20 + 20};
                // Red grows with the column and green falls with the row, both staying within a
                // byte (red ends at 247, green at 55); blue alternates like a chessboard. Tile (3,
                // 4) is RGB(67, 210, 200), as 3 + 4 is odd.
                Fill(hdc, rc, RGB(40 + tx * 9, 230 - ty * 5, (tx + ty) % 2 != 0 ? 200 : 90));
                Fill(hdc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, RGB(30, 30, 30));
                Fill(hdc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, RGB(30, 30, 30));
                Fill(hdc, RECT{rc.left + 8, rc.top + 8, rc.left + 12, rc.top + 12}, RGB(255, 255, 255));
            }
        }
    }

private:
    static void Fill(HDC hdc, const RECT& rc, COLORREF cr)
    {
        HBRUSH h = CreateSolidBrush(cr);
        FillRect(hdc, &rc, h);
        // FillRect takes the brush without selecting it into the DC, so it can be deleted at once;
        // without this each of the thousands of fills would leak a GDI object.
        DeleteObject(h);
    }
};

class MagnifierTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(jxtest::CHarness::InstallDeviceTemplate()); }
    void SetUp() override
    {
        // Set before anything is created, so that a test starts from the default caps.
        jxplat::SetOverlayCaps(jxplat::OverlayCaps{});
        ASSERT_TRUE(m_wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0));
        m_wnd.Show(TRUE, TRUE);
        // The window has to be painted before the capture below, or m_pattern would not hold the
        // pattern.
        m_wnd.UpdateWindow();
        m_target.SetPos(0, 0, 480, 720, 0);
        m_wnd.AddControl(&m_target);
        m_pattern = jxtest::CaptureScreen();
    }
    void TearDown() override
    {
        // m_target is a member of the fixture and not owned by the window, so it is taken out
        // before the window goes.
        m_wnd.RemoveControl(&m_target);
        m_wnd.Destroy();
        jxplat::SetOverlayCaps(jxplat::OverlayCaps{});
    }

    CPatternWnd m_wnd;
    UiWin m_target;
    ScreenImage m_pattern;
};

bool SameImage(const ScreenImage& a, const ScreenImage& b)
{
    // The sizes count as well: 100 x 50 and 50 x 100 images of one colour have equal pixel lists.
    return a.nWidth == b.nWidth && a.nHeight == b.nHeight && a.pixels == b.pixels;
}

TEST_F(MagnifierTest, LoupeOverThePatternAtTheCentreAndEachEdge)
{
    struct Shot
    {
        const char* pszName;
        int x, y;
    };
    const Shot shots[] = {{"loupe_centre", 240, 360},
                          {"loupe_top", 200, 12},
                          {"loupe_bottom", 260, 719},
                          {"loupe_left", 2, 300},
                          {"loupe_right", 478, 420}};
    for (const Shot& s : shots) {
        // Lives for one pass of the loop, so each shot starts with a new overlay and the check
        // after the loop sees what the destructor left behind.
        CMagnifier magnifier(&m_target, s.x, s.y);
        ASSERT_TRUE(magnifier.HasOverlay());
        EXPECT_TRUE(jxtest::MatchesReference(jxtest::CaptureComposedScreen(), "text_touch", s.pszName))
            << s.pszName;
        EXPECT_TRUE(SameImage(jxtest::CaptureScreen(), m_pattern)) << s.pszName;
    }
    EXPECT_FALSE(jxplat::GetOverlayLayer().bShown);
}

// The overlay floats above the windows: neither the screen's picture nor the window's own has it.
TEST_F(MagnifierTest, OverlayNeverInScreenOrWindowPictures)
{
    // Taken before the magnifier exists, to be compared with a second snapshot made while the
    // overlay is up.
    HBITMAP hbmBefore = m_wnd.Snapshot();
    CMagnifier magnifier(&m_target, 240, 360);
    magnifier.Update(100, 500);
    jxplat::OverlayLayer layer = jxplat::GetOverlayLayer();
    ASSERT_TRUE(layer.bShown);
    EXPECT_TRUE(layer.bKeyed);
    EXPECT_FALSE(SameImage(jxtest::CaptureComposedScreen(), m_pattern));
    EXPECT_TRUE(SameImage(jxtest::CaptureScreen(), m_pattern));
    // The loupe's place for (100, 500): 100 - 89 = 11 across and 500 - 179 = 321 down. A partial
    // capture of just this area must equal the same part cut from m_pattern, row by row.
    RECT rcLoupe = {11, 321, 190, 500};
    EXPECT_TRUE(SameImage(jxtest::CaptureScreen(&rcLoupe), [&] {
        ScreenImage part;
        part.nWidth = 179;
        part.nHeight = 179;
        for (int y = 321; y < 500; ++y)
            for (int x = 11; x < 190; ++x)
                part.pixels.push_back(m_pattern.At(x, y));
        return part;
    }()));
    HBITMAP hbmAfter = m_wnd.Snapshot();
    ASSERT_NE(hbmBefore, nullptr);
    ASSERT_NE(hbmAfter, nullptr);
    // The snapshots are bare bitmap handles, so both are copied onto canvases whose pixels can be
    // compared.
    CCanvas before(480, 720), after(480, 720);
    HDC hdcSrc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdcSrc, hbmBefore);
    BitBlt(before.Dc(), 0, 0, 480, 720, hdcSrc, 0, 0, SRCCOPY);
    SelectObject(hdcSrc, hbmAfter);
    BitBlt(after.Dc(), 0, 0, 480, 720, hdcSrc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back
    // before the DeleteObject calls.
    SelectObject(hdcSrc, hOld);
    DeleteDC(hdcSrc);
    DeleteObject(hbmBefore);
    DeleteObject(hbmAfter);
    EXPECT_TRUE(SameImage(before.Image(), after.Image()));
}

TEST_F(MagnifierTest, WithoutOverlayHardwareNothingShows)
{
    jxplat::OverlayCaps none;
    none.dwOverlayCaps = 0;
    jxplat::SetOverlayCaps(none);
    CMagnifier magnifier(&m_target, 240, 360);
    EXPECT_FALSE(magnifier.HasOverlay());
    // Moving a magnifier that has no overlay must do nothing, not fail.
    magnifier.Update(100, 100);
    EXPECT_FALSE(jxplat::GetOverlayLayer().bShown);
    EXPECT_TRUE(SameImage(jxtest::CaptureComposedScreen(), m_pattern));
}

// The finger beyond the control is held at its edge: the loupe of (-50, 900) is that of (0, 720).
TEST_F(MagnifierTest, PointOutsideTheControlIsClampedIntoIt)
{
    CMagnifier magnifier(&m_target, 0, 720);
    ScreenImage atCorner = jxtest::CaptureComposedScreen();
    // Moves the loupe away first; otherwise a move that was ignored would leave the corner picture
    // standing and pass.
    magnifier.Update(240, 360);
    magnifier.Update(-50, 900);
    EXPECT_TRUE(SameImage(jxtest::CaptureComposedScreen(), atCorner));
}

// A loss takes the overlay off the screen; the next move restores it, still keyed, with the loupe and
// nothing of the undefined pixels a restored surface holds.
TEST_F(MagnifierTest, LostSurfacesAreRestoredKeyedAndRefilled)
{
    CMagnifier magnifier(&m_target, 240, 360);
    ScreenImage shown = jxtest::CaptureComposedScreen();
    jxplat::LoseOverlaySurfaces();
    EXPECT_FALSE(jxplat::GetOverlayLayer().bShown);
    EXPECT_TRUE(SameImage(jxtest::CaptureComposedScreen(), m_pattern));
    // The same point as before the loss, so the refilled loupe must match the earlier picture
    // pixel for pixel.
    magnifier.Update(240, 360);
    jxplat::OverlayLayer layer = jxplat::GetOverlayLayer();
    ASSERT_TRUE(layer.bShown);
    EXPECT_TRUE(layer.bKeyed);
    EXPECT_TRUE(SameImage(jxtest::CaptureComposedScreen(), shown));
}

// A loss found by a move rather than a draw: the overlay is restored transparent, not black.
TEST_F(MagnifierTest, OverlayLostBetweenDrawsComesBackTransparent)
{
    CDDrawOverlay overlay;
    ASSERT_TRUE(overlay.Create(nullptr, 0, 0, 480, 720, MAGNIFIER_KEY, 15, 0, TRUE, OVERLAY_FORMAT_RGB565));
    overlay.Show();
    jxplat::LoseOverlaySurfaces();
    // Only a move, with nothing drawn. The overlay covers the whole screen, so a pixel that came
    // back in another colour than the key would hide the pattern and fail the comparison below.
    overlay.SetPosition(0, 0);
    jxplat::OverlayLayer layer = jxplat::GetOverlayLayer();
    ASSERT_TRUE(layer.bShown);
    EXPECT_TRUE(layer.bKeyed);
    EXPECT_TRUE(SameImage(jxtest::CaptureComposedScreen(), m_pattern));
}

struct OverlayGeometryCase
{
    const char* pszName;
    jxplat::OverlayCaps caps;
    int nWidth, nHeight, x;
    RECT rcSource, rcDest;
    int nPositionX;
};

TEST_F(MagnifierTest, OverlaySizeFollowsTheHardwareStretchAndAlignment)
{
    // The last cap is the stretch in thousandths, and an alignment of 0 changes nothing. At 1333
    // the width 100 becomes 133.3 and rounds up to 134, while the height 50 becomes 66.65 and is
    // cut to 66. In the aligned row the source width goes up from 100 to 112, a multiple of 16;
    // stretched by 1.5 it is 168, already a multiple of 8, and x goes down from 13 to 8. In the
    // last row the destination width rises from 100 to 128, a multiple of 32.
    const OverlayGeometryCase cases[] = {
        {"plain", {0x41, 0, 0, 0, 1000}, 100, 50, 13, {0, 0, 100, 50}, {0, 0, 100, 50}, 13},
        {"stretch rounds the width up",
         {0x41, 0, 0, 0, 1333},
         100,
         50,
         13,
         {0, 0, 100, 50},
         {0, 0, 134, 66},
         13},
        {"stretch below 1000 counts as 1000",
         {0x41, 0, 0, 0, 500},
         100,
         50,
         0,
         {0, 0, 100, 50},
         {0, 0, 100, 50},
         0},
        {"aligned source and destination",
         {0x41, 16, 8, 8, 1500},
         100,
         50,
         13,
         {0, 0, 112, 50},
         {0, 0, 168, 75},
         8},
        {"destination size alignment",
         {0x41, 0, 0, 32, 1000},
         100,
         50,
         31,
         {0, 0, 100, 50},
         {0, 0, 128, 50},
         31},
    };
    for (const OverlayGeometryCase& c : cases) {
        // Comes before Create, whose rectangles are checked straight afterwards against these
        // caps.
        jxplat::SetOverlayCaps(c.caps);
        CDDrawOverlay overlay;
        ASSERT_TRUE(overlay.Create(nullptr, c.x, 7, c.nWidth, c.nHeight, MAGNIFIER_KEY, 15, 0, TRUE,
                                   OVERLAY_FORMAT_RGB565))
            << c.pszName;
        EXPECT_TRUE(EqualRect(&overlay.GetSourceRect(), &c.rcSource)) << c.pszName;
        EXPECT_TRUE(EqualRect(&overlay.GetDestRect(), &c.rcDest))
            << c.pszName << ": " << overlay.GetDestRect().right << " x " << overlay.GetDestRect().bottom;
        EXPECT_EQ(overlay.GetPosition().x, c.nPositionX) << c.pszName;
        overlay.Show();
        jxplat::OverlayLayer layer = jxplat::GetOverlayLayer();
        EXPECT_TRUE(layer.bShown) << c.pszName;
        // The layer on the screen must stand at the aligned x, not at the one passed to Create.
        EXPECT_EQ(layer.rcDest.left, c.nPositionX) << c.pszName;
        EXPECT_EQ(layer.nOpacity, 15) << c.pszName;
        overlay.Destroy();
        EXPECT_FALSE(jxplat::GetOverlayLayer().bShown) << c.pszName;
    }
}

} // namespace
