// One 10 ms kinetic step of a full-screen list on the fast path (blit plus the new strip) against a
// full repaint of the same list, and the frame rate of a slide transition.
#include <benchmark/benchmark.h>

#include "JxManagerWnd.h"
#include "Transition.h"
#include "UiList.h"

namespace {

class CBenchList : public UiList
{
public:
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*) override
    {
        HBRUSH hBrush = CreateSolidBrush(RGB(40 * (nRow % 6), 120, 200));
        FillRect(hdc, prcRow, hBrush);
        DeleteObject(hBrush);
        RECT rcText{prcRow->left + 20, prcRow->top, prcRow->right - 20, prcRow->bottom};
        DrawTextW(hdc, u"联系人 Contact name", -1, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
};

class CBenchWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"MotionBenchWnd"; }
};

void KineticSteps(benchmark::State& state, bool bFast)
{
    CBenchWnd wnd;
    CBenchList list;
    list.SetPos(0, 0, 480, 650, 0);
    list.SetItemHeight(82);
    list.ShowSeparators(FALSE);
    for (int i = 0; i < 200; ++i)
        list.AddItem(UiListItem{});
    list.SetFastScroll(bFast ? TRUE : FALSE);
    wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
    wnd.AddControl(&list);
    wnd.Show(TRUE, FALSE);
    wnd.UpdateWindow();
    int nStep = -12; // a fling of 12 px per 10 ms tick
    for (auto _ : state) {
        if (list.GetTopPos() < -8000 || list.GetTopPos() > 0)
            nStep = -nStep;
        list.SetTopPos(list.GetTopPos() + nStep);
    }
    wnd.RemoveControl(&list);
}

void BM_KineticStepFastPath(benchmark::State& state)
{
    KineticSteps(state, true);
}
BENCHMARK(BM_KineticStepFastPath)->Unit(benchmark::kMicrosecond);

void BM_KineticStepFullRepaint(benchmark::State& state)
{
    KineticSteps(state, false);
}
BENCHMARK(BM_KineticStepFullRepaint)->Unit(benchmark::kMicrosecond);

HBITMAP Picture(COLORREF cr)
{
    HDC hdcScreen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 480, 720);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT rc{0, 0, 480, 720};
    HBRUSH hBrush = CreateSolidBrush(cr);
    FillRect(hdc, &rc, hBrush);
    DeleteObject(hBrush);
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    ReleaseDC(nullptr, hdcScreen);
    return hbm;
}

// Frames per second of a full-screen slide, reported as the frame count over the elapsed time.
void BM_SlideTransitionFrames(benchmark::State& state)
{
    HBITMAP hbmFrom = Picture(RGB(30, 90, 170));
    HBITMAP hbmTo = Picture(RGB(240, 140, 40));
    HDC hdcScreen = GetDC(nullptr);
    RECT rc{0, 0, 480, 720};
    size_t nFrames = TransitionSteps(1, 480, 720).size() + 1;
    for (auto _ : state)
        PlayTransition(hbmFrom, hbmTo, hdcScreen, &rc, 1);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(nFrames) * state.iterations(), benchmark::Counter::kIsRate);
    ReleaseDC(nullptr, hdcScreen);
    DeleteObject(hbmFrom);
    DeleteObject(hbmTo);
}
BENCHMARK(BM_SlideTransitionFrames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
