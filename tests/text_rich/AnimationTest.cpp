// GIF emoticons animate by a timer on the owner's host window, on the manual clock: icons sharing one
// picture advance it once per frame, an icon scrolled out stops and starts again at frame 1, and a
// deleted icon's timer goes with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../framework_drawing/DrawingTestUtil.h"
#include "RichTextTestUtil.h"
#include "draw/Image.h"
#include "jxplat/clock.h"
#include "jxplat/device.h"
#include "window/WinManager.h"

namespace {

// Equals the GIF's "-delay 10" below, which counts hundredths of a second.
const DWORD FRAME_MS = 100;

class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(jxplat::DeviceRoot() + "/Temp");
        const std::string path = jxplat::DeviceRoot() + "/Temp/blink.gif";
        // Needs ImageMagick's convert on the path. It writes three 16 x 16 frames, one colour
        // each.
        const std::string cmd =
            "convert -delay 10 -size 16x16 xc:red xc:green xc:blue -loop 0 '" + path + "' 2>/dev/null";
        ASSERT_EQ(0, std::system(cmd.c_str()));
        InitSmileyTable();
        m_pEntry = new SmileyEntry;
        m_pEntry->m_nSource = SMILEY_SOURCE_FILE;
        m_pEntry->m_strPath = u"\\Temp\\blink.gif";
        GetSmileyTable()[u"zz"] = m_pEntry;

        // The clock is made manual before a window or timer exists, so no timer falls due until a
        // test advances it.
        jxplat::TickSetManual(1000);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"AnimationTestHost";
        // The result is not checked: the class is never unregistered here, so a later test in the
        // same process registers the same name again.
        RegisterClassW(&wc);
        m_hWnd = CreateWindowW(u"AnimationTestHost", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(nullptr, m_hWnd);
        m_manager.SetHostWnd(m_hWnd);
        m_manager.SetPos(0, 0, 400, 300, 0);
        m_manager.AddChild(&m_owner.m_control);
        m_owner.m_control.SetPos(0, 0, 400, 300, 0);
        m_pDoc.reset(NewTestDoc(&m_owner, 400));
        m_pDoc->ClearLines();
        // Gives the elements icon, space, icon, '\r', so the icons are in columns 0 and 2. The
        // entry has to be in the table by now, or "zz" would stay text.
        m_pDoc->SetText(u"zz zz", FALSE);
        ASSERT_EQ(u"[zz] [zz]\r", DescribeRows(m_pDoc.get()));
        Icon(0)->m_pImage->SetCurrentFrame(1); // the picture is decoded once per process, frame and all
    }
    void TearDown() override
    {
        // The document goes first, while the host window that carries its icons' timers still
        // exists. The smiley entry goes last, out of the table before it is deleted.
        m_pDoc.reset();
        m_manager.RemoveAllChildren();
        DestroyWindow(m_hWnd);
        jxplat::TickSetReal();
        GetSmileyTable().erase(u"zz");
        delete m_pEntry;
    }

    void Paint()
    {
        CCanvas canvas(400, 300);
        RECT rc = {0, 0, 400, 300};
        m_pDoc->Paint(canvas.Dc(), &rc, &rc);
    }
    // Moves the clock in one jump, then dispatches messages until the queue is empty, which is
    // when the timers run. Tests that follow the frames advance one frame per call.
    void Advance(DWORD ms)
    {
        jxplat::TickAdvance(ms);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // The cast is unchecked, so nCol must be a column that holds an icon.
    CRichTextIcon* Icon(UINT nCol) { return static_cast<CRichTextIcon*>(m_pDoc->GetElement(0, nCol)); }

    SmileyEntry* m_pEntry = nullptr;
    HWND m_hWnd = nullptr;
    WinManager m_manager;
    CTestOwner m_owner;
    std::unique_ptr<CRichTextDoc> m_pDoc;
};

TEST_F(AnimationTest, SharedPictureAdvancesOncePerFrame)
{
    CImage* pImage = Icon(0)->m_pImage;
    ASSERT_NE(nullptr, pImage);
    ASSERT_EQ(pImage, Icon(2)->m_pImage);
    ASSERT_TRUE(pImage->IsGif());
    ASSERT_EQ(3, pImage->GetFrameCount());
    EXPECT_EQ(nullptr, Icon(0)->m_pAnimTimer);
    Paint();
    // An icon with a running timer points to itself here and one without holds null; the first
    // paint is what starts it.
    EXPECT_EQ(Icon(0), Icon(0)->m_pAnimTimer);
    EXPECT_EQ(Icon(2), Icon(2)->m_pAnimTimer);
    EXPECT_EQ(1, pImage->GetCurrentFrame());
    Advance(FRAME_MS);
    EXPECT_EQ(2, pImage->GetCurrentFrame()); // two timers, one step
    Advance(FRAME_MS);
    EXPECT_EQ(3, pImage->GetCurrentFrame());
    // Frames count from 1, so after the third the picture wraps to 1.
    Advance(FRAME_MS);
    EXPECT_EQ(1, pImage->GetCurrentFrame());
}

TEST_F(AnimationTest, ScrolledOutStopsAndRestartsAtTheFirstFrame)
{
    CImage* pImage = Icon(0)->m_pImage;
    Paint();
    Advance(FRAME_MS);
    EXPECT_EQ(2, pImage->GetCurrentFrame());
    // No paint follows: the next tick itself finds the icons out of view, stops both timers and
    // sets the picture back from frame 2 to 1 where it would have gone to 3.
    m_pDoc->SetScrollTop(-1000);
    Advance(FRAME_MS);
    EXPECT_EQ(nullptr, Icon(0)->m_pAnimTimer);
    EXPECT_EQ(nullptr, Icon(2)->m_pAnimTimer);
    EXPECT_EQ(1, pImage->GetCurrentFrame());
    Advance(5 * FRAME_MS);
    EXPECT_EQ(1, pImage->GetCurrentFrame());

    m_pDoc->SetScrollTop(0);
    Paint();
    EXPECT_EQ(Icon(0), Icon(0)->m_pAnimTimer);
    Advance(FRAME_MS);
    EXPECT_EQ(2, pImage->GetCurrentFrame());
}

TEST_F(AnimationTest, DeletedIconTakesItsTimer)
{
    // Kept to read the frame after the document is gone; the picture does not belong to the icons.
    CImage* pImage = Icon(0)->m_pImage;
    Paint();
    m_pDoc->DeleteCharAt(0, 2); // the second icon
    ASSERT_EQ(u"[zz] \r", DescribeRows(m_pDoc.get()));
    // The remaining icon still drives the shared picture from frame 1 to 2.
    Advance(FRAME_MS);
    EXPECT_EQ(2, pImage->GetCurrentFrame());
    m_pDoc.reset(); // every icon gone: no timer fires into freed memory
    Advance(3 * FRAME_MS);
    EXPECT_EQ(2, pImage->GetCurrentFrame());
}

} // namespace
