// CJxWnd on the test thread: creation, the window map, carets, repeated moves, snapshots and ScrollBlit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "window/JxMessages.h"
#include "ProbeWnd.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;

// Destroyed by the run-time after main returns, as the client's login window is after WinMain: the
// window map and the platform's own singletons must still be there.
CProbeWnd g_windowDestroyedAtExit;

// The window stays alive when this test ends, because nothing here calls Destroy. What the name
// promises has no EXPECT of its own: it holds if the process gets through static destruction
// without a crash. The checks below just make sure there is a live, mapped window left for that
// moment.
TEST(Window, AWindowMayBeDestroyedAfterMainReturns)
{
    CHarness harness;
    ASSERT_TRUE(g_windowDestroyedAtExit.CreateAt(0, 0, 10, 10));
    EXPECT_EQ(WindowMap::Instance().Lookup(g_windowDestroyedAtExit.GetHwnd()), &g_windowDestroyedAtExit);
}

// A create on an object that already has a window must fail without side effects: same handle, no
// second OnInitDialog, map entry untouched. The init counter is what shows that the second call
// stopped before the hook. The last part covers a create that fails later, after its window
// exists, which is why that object still has a handle.
TEST(Window, SecondCreateFailsAndCreatesNothing)
{
    CHarness harness;
    CProbeWnd wnd;
    int nInits = 0;
    wnd.m_onInit = [&] {
        ++nInits;
        return TRUE;
    };
    ASSERT_TRUE(wnd.CreateAt(0, 0, 50, 50));
    HWND hFirst = wnd.GetHwnd();
    EXPECT_FALSE(wnd.CreateAt(0, 0, 50, 50));
    EXPECT_EQ(wnd.GetHwnd(), hFirst);
    EXPECT_EQ(nInits, 1);
    EXPECT_EQ(WindowMap::Instance().Lookup(hFirst), &wnd);
    wnd.Destroy();
    EXPECT_EQ(WindowMap::Instance().Lookup(hFirst), nullptr);
    EXPECT_FALSE(IsWindow(hFirst));

    CProbeWnd refused;
    refused.m_onInit = [] { return FALSE; };
    EXPECT_FALSE(refused.CreateAt(0, 0, 50, 50));
    EXPECT_NE(refused.GetHwnd(), nullptr) << "a refused OnInitDialog leaves the window for the destructor";
}

// GetHandles takes its count by pointer, and the meaning changes with the buffer. With a null
// buffer it reports how many windows are mapped; with a buffer it reads the capacity and writes
// back how many handles it stored, here 2 in and 2 out with at least five windows mapped. A null
// count pointer makes it return FALSE.
TEST(Window, GetHandlesCopiesAtMostTheBufferAndCountsWithoutOne)
{
    CHarness harness;
    // The map belongs to the process and may already hold windows, such as the global one above,
    // so the test compares with this baseline instead of expecting exactly 5.
    UINT nBase = 0;
    ASSERT_TRUE(WindowMap::Instance().GetHandles(nullptr, &nBase));
    // The map hands back pointers to the window objects, so these must not move. Holding them by
    // unique_ptr keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<CProbeWnd>> windows;
    for (int i = 0; i < 5; ++i) {
        windows.emplace_back(new CProbeWnd);
        ASSERT_TRUE(windows.back()->CreateAt(i, i, 10, 10));
    }
    UINT nCount = 0;
    ASSERT_TRUE(WindowMap::Instance().GetHandles(nullptr, &nCount));
    EXPECT_EQ(nCount, nBase + 5);
    HWND handles[2] = {};
    nCount = 2;
    ASSERT_TRUE(WindowMap::Instance().GetHandles(handles, &nCount));
    EXPECT_EQ(nCount, 2u);
    EXPECT_NE(handles[0], nullptr);
    EXPECT_LT(handles[0], handles[1]) << "map order";
    EXPECT_FALSE(WindowMap::Instance().GetHandles(handles, nullptr));
}

// Three acquisitions share one caret, so the count goes 3, then 1 after two releases, then 0.
// Acquires and releases must balance for each window.
TEST(Window, CaretCounterSharesOneCaretAndHidesOnTheLastRelease)
{
    CHarness harness;
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateAt(0, 0, 50, 50));
    HWND h = wnd.GetHwnd();
    AcquireWindowCaret(h, 20);
    AcquireWindowCaret(h, 0);
    AcquireWindowCaret(h, 0);
    EXPECT_EQ(GetWindowCaretCount(h), 3);
    // Nothing here has placed the caret yet, and it is expected at (-10, -10), outside the client
    // area, so that it does not show at a wrong spot before its owner positions it.
    POINT pt = {};
    GetCaretPos(&pt);
    EXPECT_EQ(pt.x, -10);
    EXPECT_EQ(pt.y, -10);
    ReleaseWindowCaret(h);
    ReleaseWindowCaret(h);
    EXPECT_EQ(GetWindowCaretCount(h), 1);
    ReleaseWindowCaret(h);
    EXPECT_EQ(GetWindowCaretCount(h), 0);
    AcquireWindowCaret(h, 0);
    EXPECT_EQ(GetWindowCaretCount(h), 1) << "height 0 on a window without a caret makes one";
    ReleaseWindowCaret(h);
}

// Windows can send WM_MOUSEMOVE although the pointer has not moved, so the window remembers the
// last point and drops a move to the same one. (7, 9) twice counts once, and (8, 9) counts again.
TEST(Window, RepeatedMoveToTheSamePointReachesTheHandlerOnce)
{
    CHarness harness;
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateAt(0, 0, 50, 50));
    SendMessageW(wnd.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 9));
    SendMessageW(wnd.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 9));
    EXPECT_EQ(wnd.m_nMoves.load(), 1);
    SendMessageW(wnd.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(8, 9));
    EXPECT_EQ(wnd.m_nMoves.load(), 2);
    SendMessageW(wnd.GetHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    SendMessageW(wnd.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(wnd.m_nMoves.load(), 2) << "a press sets the last point too";
}

// Paints cells whose colour depends on their content coordinates, so every shift shows.
struct ScrollContent
{
    RECT rcList; // the scrolling part; the rest of the window is a fixed frame
    // Window position minus offset gives the content position, so a positive offset moves the
    // content right or down. With nOffsetY = 17, window row 40 shows content row 23.
    int nOffsetX = 0;
    int nOffsetY = 0;
    int nShade = 0; // a change of the content itself
    // Sums the full rectangles handed to Paint, frame included, and counts overlapping ones twice.
    // A test that checks it must set it to 0 first.
    long nPaintedArea = 0;

    // Division that rounds down for negative a as well; b must be positive. C++ division rounds
    // toward zero, so -3 / 5 gives 0 and would put content column -3 into cell 0. Here -((3 + 4) /
    // 5) gives -1. Negative values occur whenever an offset is larger than the window coordinate.
    static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    // Fills the rectangle with the frame colour, then covers its list part with cells. A pixel's
    // colour depends on its position, the offsets and nShade but not on prc, so a partial paint
    // and a whole one must agree wherever they overlap. The pixel comparisons below rest on that.
    void Paint(HDC hdc, const RECT* prc)
    {
        nPaintedArea += static_cast<long>(prc->right - prc->left) * (prc->bottom - prc->top);
        HBRUSH hFrame = CreateSolidBrush(RGB(20, 120, 200));
        FillRect(hdc, prc, hFrame);
        DeleteObject(hFrame);
        RECT rc;
        if (!IntersectRect(&rc, prc, &rcList))
            return;
        const int kCell = 5;
        // Steps to the next cell edge, not by a fixed 5, because the rectangle may start inside a
        // cell. With nOffsetY = 17 and y = 40, the cell is 23 / 5 = 4 and the next y is 5 * 5 + 17
        // = 42, then 47.
        for (int y = rc.top; y < rc.bottom; y = (FloorDiv(y - nOffsetY, kCell) + 1) * kCell + nOffsetY) {
            for (int x = rc.left; x < rc.right; x = (FloorDiv(x - nOffsetX, kCell) + 1) * kCell + nOffsetX) {
                int i = FloorDiv(x - nOffsetX, kCell);
                int j = FloorDiv(y - nOffsetY, kCell);
                RECT cell = {x, y, (i + 1) * kCell + nOffsetX, (j + 1) * kCell + nOffsetY};
                // The cell's far edge may lie beyond the requested part. Without this clip the
                // paint would spill outside it.
                IntersectRect(&cell, &cell, &rc);
                HBRUSH h = CreateSolidBrush(
                    RGB((i * 37 + j * 11) & 0xFF, (j * 53 + nShade) & 0xFF, (i * 17 + 90) & 0xFF));
                FillRect(hdc, &cell, h);
                DeleteObject(h);
            }
        }
    }
};

// Moves the content in several directions by ScrollBlit and compares the screen with a full
// repaint at the same offsets. The painted area is checked too, since a ScrollBlit that simply
// repainted everything would also give the right pixels.
TEST(Window, ScrollBlitGivesTheSamePixelsAsAFullRepaint)
{
    CHarness harness;
    const int w = 120, h = 200;
    ScrollContent content;
    content.rcList = {0, 40, w, 160};
    CProbeWnd wnd;
    wnd.m_onPaint = [&](HDC hdc, const RECT* prc) { content.Paint(hdc, prc); };
    ASSERT_TRUE(wnd.CreateAt(0, 0, w, h));
    // The window needs a complete picture before the first blit, as a blit moves pixels that were
    // painted earlier.
    wnd.Show(TRUE, TRUE);
    wnd.UpdateWindow();
    const RECT rcScreen = {0, 0, w, h};
    const RECT& list = content.rcList;

    struct Case
    {
        const char* name;
        int dx, dy; // how far the content moves
    } cases[] = {{"down", 0, 17}, {"up", 0, -23}, {"right", 11, 0}, {"left", -9, 0}, {"down again", 0, 3}};
    // The offsets add up from case to case: y goes 17, -6, -6, -6, -3 and x goes 0, 0, 11, 2, 2.
    // They change before ScrollBlit is called because the uncovered strip is painted through the
    // callback and must already use the new position.
    for (const Case& c : cases) {
        content.nOffsetX += c.dx;
        content.nOffsetY += c.dy;
        // ptSource is where the surviving pixels come from and keep is where they land. For "up",
        // dy = -23 on a list of rows 40 to 160: the source starts at row 63, keep is rows 40 to
        // 137, and rows 137 to 160 are uncovered, so 23 * 120 = 2760 pixels have to be painted.
        POINT ptSource = {list.left + (c.dx < 0 ? -c.dx : 0), list.top + (c.dy < 0 ? -c.dy : 0)};
        RECT keep = {list.left + (c.dx > 0 ? c.dx : 0), list.top + (c.dy > 0 ? c.dy : 0),
                     list.right + (c.dx < 0 ? c.dx : 0), list.bottom + (c.dy < 0 ? c.dy : 0)};
        content.nPaintedArea = 0;
        wnd.ScrollBlit(&list, 0, &ptSource, &keep);
        long nStripArea = static_cast<long>(list.right - list.left) * (list.bottom - list.top) -
                          static_cast<long>(keep.right - keep.left) * (keep.bottom - keep.top);
        EXPECT_EQ(content.nPaintedArea, nStripArea) << c.name << ": only the uncovered strip is painted";
        jxtest::ScreenImage scrolled = jxtest::CaptureScreen(&rcScreen);

        // The reference picture. The scrolled screen has to be captured before this, since the
        // full repaint would cover up a wrong blit.
        wnd.InvalidateRect(nullptr, FALSE);
        wnd.UpdateWindow();
        jxtest::ScreenImage repainted = jxtest::CaptureScreen(&rcScreen);
        ASSERT_EQ(scrolled.pixels.size(), repainted.pixels.size());
        int nDiffer = 0;
        for (size_t i = 0; i < scrolled.pixels.size(); ++i)
            nDiffer += scrolled.pixels[i] != repainted.pixels[i];
        EXPECT_EQ(nDiffer, 0) << c.name;
    }
}

// Moves a 60 x 60 view's content down by 10 px with a blit: what shows must be what a whole repaint of
// the moved content shows.
void ExpectBlitDownShowsTheMovedContent(CProbeWnd& wnd, ScrollContent& content)
{
    // The offset changes first, so that whatever ScrollBlit paints is already the moved content.
    // Old rows 0 to 50 belong at rows 10 to 60, and rows 0 to 10 are new.
    content.nOffsetY = 10;
    POINT pt = {0, 0};
    RECT keep = {0, 10, 60, 60};
    wnd.ScrollBlit(&content.rcList, 0, &pt, &keep);
    const RECT rcScreen = {0, 0, 60, 60};
    jxtest::ScreenImage scrolled = jxtest::CaptureScreen(&rcScreen);
    wnd.InvalidateRect(nullptr, FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(scrolled.pixels, jxtest::CaptureScreen(&rcScreen).pixels);
}

TEST(Window, ScrollBlitAfterTheBackBufferWasReleasedRepaintsEverything)
{
    CHarness harness;
    ScrollContent content;
    content.rcList = {0, 0, 60, 60};
    CProbeWnd wnd;
    wnd.m_onPaint = [&](HDC hdc, const RECT* prc) { content.Paint(hdc, prc); };
    ASSERT_TRUE(wnd.CreateAt(0, 0, 60, 60));
    wnd.Show(TRUE, TRUE);
    wnd.UpdateWindow();
    // Without the buffer there are no earlier pixels to move, so the view has to be painted again
    // in full.
    wnd.GetBackBuffer().Release();
    ExpectBlitDownShowsTheMovedContent(wnd, content);
}

TEST(Window, ScrollBlitOverAPartWaitingForItsPaintShowsTheNewContent)
{
    CHarness harness;
    ScrollContent content;
    content.rcList = {0, 0, 60, 60};
    CProbeWnd wnd;
    wnd.m_onPaint = [&](HDC hdc, const RECT* prc) { content.Paint(hdc, prc); };
    ASSERT_TRUE(wnd.CreateAt(0, 0, 60, 60));
    wnd.Show(TRUE, TRUE);
    wnd.UpdateWindow();
    // The content changes under a part of the view, which is invalidated, then the view moves before
    // the paint comes: the moved pixels must not be the stale ones.
    content.nShade = 90;
    // Just rows 20 to 30 are invalidated, yet nShade recolours the cells of the entire view. The
    // comparison therefore passes only if nothing of the old picture is moved: with a paint
    // pending, the whole view must be painted anew.
    RECT rcChanged = {0, 20, 60, 30};
    wnd.InvalidateRect(&rcChanged, FALSE);
    ExpectBlitDownShowsTheMovedContent(wnd, content);
}

TEST(Window, AResizedWindowKeepsItsPicturesTopLeftAndPaintsWhatItGained)
{
    CHarness harness;
    COLORREF cr = RGB(200, 0, 0);
    CProbeWnd wnd;
    wnd.m_onPaint = [&](HDC hdc, const RECT* prc) {
        HBRUSH h = CreateSolidBrush(cr);
        FillRect(hdc, prc, h);
        DeleteObject(h);
    };
    ASSERT_TRUE(wnd.CreateAt(0, 0, 60, 60));
    wnd.Show(TRUE, TRUE);
    wnd.UpdateWindow();
    HBITMAP hBitmap = wnd.GetBackBuffer().GetBitmap();
    wnd.SetWindowPos(nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.GetBackBuffer().GetBitmap(), hBitmap) << "no new bitmap for a shorter window";
    // Taller again without a repaint asked for: the first paint, however small, paints the rows the
    // window gained, whose pixels were last painted for another size (and a later blit shows them);
    // the rows it kept stay its last picture.
    COLORREF crBefore = cr;
    // The paint callback holds cr by reference, so from here on the colour tells old pixels from
    // newly painted ones.
    cr = RGB(0, 0, 200);
    wnd.SetWindowPos(nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    RECT rcSmall = {0, 0, 5, 5};
    wnd.InvalidateRect(&rcSmall, FALSE);
    wnd.UpdateWindow();
    // Row 39 is the last one the 40 px window kept, and row 40 the first it gained. Column 30 lies
    // outside rcSmall, so new colour there comes from the growth and not from the requested part.
    for (int y : {10, 39})
        EXPECT_EQ(GetPixel(wnd.GetBackBuffer().GetDC(), 30, y), crBefore) << "row " << y;
    for (int y : {40, 59})
        EXPECT_EQ(GetPixel(wnd.GetBackBuffer().GetDC(), 30, y), cr) << "row " << y;
    EXPECT_EQ(GetPixel(wnd.GetBackBuffer().GetDC(), 2, 2), cr) << "the part asked for";
}

TEST(Window, PaintSnapshotDrawsTheWindowIntoTheGivenDC)
{
    CHarness harness;
    CProbeWnd wnd;
    wnd.SetBackground(RGB(200, 10, 10));
    wnd.m_onPaint = [](HDC hdc, const RECT*) {
        RECT rc = {10, 10, 20, 20};
        HBRUSH h = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(hdc, &rc, h);
        DeleteObject(h);
    };
    ASSERT_TRUE(wnd.CreateAt(100, 100, 40, 30));
    HDC hdcScreen = GetDC(nullptr);
    CMemDC target;
    ASSERT_NE(target.Create(40, 30, hdcScreen), nullptr);
    ReleaseDC(nullptr, hdcScreen);
    // The window stands at (100, 100) and was never shown, but the pixels are read at its own
    // coordinates: the snapshot puts its top left at the DC's origin.
    EXPECT_EQ(SendMessageW(wnd.GetHwnd(), JX_WM_PAINT_SNAPSHOT, reinterpret_cast<WPARAM>(target.GetDC()), 0),
              100);
    EXPECT_EQ(GetPixel(target.GetDC(), 2, 2), RGB(200, 10, 10));
    EXPECT_EQ(GetPixel(target.GetDC(), 15, 15), RGB(0, 200, 0));
}

TEST(Window, SnapshotHoldsTheWindowAndItsVisibleChildren)
{
    CHarness harness;
    CProbeWnd parent, shown, hidden;
    parent.SetBackground(RGB(200, 0, 0));
    shown.SetBackground(RGB(0, 200, 0));
    hidden.SetBackground(RGB(0, 0, 200));
    ASSERT_TRUE(parent.CreateAt(50, 50, 100, 80));
    ASSERT_TRUE(shown.CreateChild(10, 10, 30, 20, parent.GetHwnd(), 1, 0));
    ASSERT_TRUE(hidden.CreateChild(50, 10, 30, 20, parent.GetHwnd(), 2, 0));
    shown.Show(TRUE, FALSE);
    CMemDC snapshot;
    ASSERT_TRUE(snapshot.Attach(parent.Snapshot(), nullptr, TRUE));
    EXPECT_EQ(snapshot.GetWidth(), 100);
    EXPECT_EQ(GetPixel(snapshot.GetDC(), 5, 5), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(snapshot.GetDC(), 15, 15), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(snapshot.GetDC(), 55, 15), RGB(200, 0, 0)) << "a hidden child is not drawn";

    // The parent stands at (50, 50), so this is its part from (10, 10) to (30, 20), which lies
    // inside the shown child at (10, 10) to (40, 30).
    RECT rcScreen = {60, 60, 80, 70}; // screen coordinates: the shown child's top-left part
    CMemDC part;
    ASSERT_TRUE(part.Attach(parent.SnapshotRect(&rcScreen), nullptr, TRUE));
    EXPECT_EQ(part.GetWidth(), 20);
    EXPECT_EQ(part.GetHeight(), 10);
    EXPECT_EQ(GetPixel(part.GetDC(), 1, 1), RGB(0, 200, 0));
}

TEST(Window, ActivationIsPostedToTheWindowAndEveryDescendant)
{
    CHarness harness;
    CProbeWnd parent, child, grandchild;
    int nSeen[3] = {};
    parent.m_onSeen = [&](UINT msg) { nSeen[0] += msg == JX_WM_ACTIVATE; };
    child.m_onSeen = [&](UINT msg) { nSeen[1] += msg == JX_WM_ACTIVATE; };
    grandchild.m_onSeen = [&](UINT msg) { nSeen[2] += msg == JX_WM_ACTIVATE; };
    ASSERT_TRUE(parent.CreateAt(0, 0, 100, 100));
    ASSERT_TRUE(child.CreateChild(0, 0, 50, 50, parent.GetHwnd(), 1, 0));
    ASSERT_TRUE(grandchild.CreateChild(0, 0, 20, 20, child.GetHwnd(), 2, 0));
    // The notification is posted, so the queue must be emptied before counting. A null window in
    // PeekMessageW takes messages for the thread's windows at every depth, and the grandchild
    // shows that the posting does not stop at direct children.
    SendMessageW(parent.GetHwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(nSeen[0], 1);
    EXPECT_EQ(nSeen[1], 1);
    EXPECT_EQ(nSeen[2], 1);
}

// The transitions of a modal dialog play on an overlay that is gone once the dialog is shown or hidden.
TEST(Window, ModalTransitionsLeaveNoOverlayBehind)
{
    CHarness harness;
    CProbeWnd parent, dlg;
    parent.SetBackground(RGB(10, 10, 10));
    dlg.SetBackground(RGB(0, 150, 250));
    ASSERT_TRUE(parent.CreateAt(0, 0, 200, 200));
    parent.Show(TRUE, TRUE);
    parent.UpdateWindow();
    ASSERT_TRUE(dlg.CreateAt(20, 20, 100, 100, parent.GetHwnd()));
    dlg.SetShowAnimation(1)->SetHideAnimation(2);
    UINT nBefore = 0;
    WindowMap::Instance().GetHandles(nullptr, &nBefore);
    UINT nDuring = 0;
    COLORREF crShown = 0;
    // Runs inside DoModal, whose loop dispatches the message posted beforehand. That makes it the
    // place to look at the dialog while it is up: an overlay still alive would make nDuring larger
    // than nBefore. EndModal(4) then ends the loop and becomes DoModal's result.
    dlg.m_onApp = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        WindowMap::Instance().GetHandles(nullptr, &nDuring);
        RECT rc = {60, 60, 61, 61};
        crShown = jxtest::CaptureScreen(&rc).At(0, 0);
        dlg.EndModal(4);
        return 0;
    };
    PostMessageW(dlg.GetHwnd(), WM_APP, 0, 0);
    EXPECT_EQ(dlg.DoModal(TRUE), 4);
    UINT nAfter = 0;
    WindowMap::Instance().GetHandles(nullptr, &nAfter);
    EXPECT_EQ(nDuring, nBefore);
    EXPECT_EQ(nAfter, nBefore);
    // ScreenImage pixels have red in the high byte, so RGB(0, 150, 250) reads 0x0096FA here. The
    // RGB macro would give 0xFA9600, so do not compare with it.
    EXPECT_EQ(crShown, 0x0096FAu) << "the dialog itself is on screen after its show transition";
    EXPECT_FALSE(dlg.IsWindowVisible());
    // The parent must take input again once the modal loop is over, or the user would be left with
    // a dead window.
    EXPECT_TRUE(IsWindowEnabled(parent.GetHwnd()));
}

} // namespace
