// One 10 ms kinetic step of a full-screen list on the fast path (blit plus the new strip) against a
// full repaint of the same list and against the bare memory moves of such a step, and the frame rate
// of a slide transition.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "window/JxManagerWnd.h"
#include "motion/Transition.h"
#include "controls/UiList.h"

namespace {

// Rows drawn like the client's contact rows: separators, a face picture with alpha, a name and a
// signature line.
class CBenchList : public UiList
{
public:
    CBenchList() : m_hdcFace(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = kFace;
        bmi.bmiHeader.biHeight = -kFace;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* pBits = nullptr;
        m_hbmFace = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
        auto* pPixels = static_cast<uint32_t*>(pBits);
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < kFace; ++x) {
                int dx = x - kFace / 2, dy = y - kFace / 2;
                bool bInside = dx * dx + dy * dy < kFace * kFace / 4;
                pPixels[y * kFace + x] = bInside ? 0xFF3080D0u : 0x00FFFFFFu;
            }
        m_hOld = SelectObject(m_hdcFace, m_hbmFace);
    }
    ~CBenchList() override
    {
        SelectObject(m_hdcFace, m_hOld);
        DeleteObject(m_hbmFace);
        DeleteDC(m_hdcFace);
    }
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*) override
    {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(hdc, prcRow->left + 12, prcRow->top + 11, kFace, kFace, m_hdcFace, 0, 0, kFace, kFace,
                   blend);
        RECT rcName{prcRow->left + 90, prcRow->top + 8, prcRow->right - 20, prcRow->top + 44};
        DrawTextW(hdc, u"联系人的昵称 Nickname", -1, &rcName, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        RECT rcSign{prcRow->left + 90, prcRow->top + 44, prcRow->right - 20, prcRow->bottom - 6};
        DrawTextW(hdc, u"今天天气很好，出去走走 a signature line", -1, &rcSign,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }

private:
    static constexpr int kFace = 60;
    HDC m_hdcFace;
    HBITMAP m_hbmFace = nullptr;
    HGDIOBJ m_hOld = nullptr;
};

class CBenchWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"MotionBenchWnd"; }
};

// A full-screen list in its window, shown and ready to scroll.
class CBenchScroller
{
public:
    explicit CBenchScroller(bool bFast)
    {
        m_list.SetPos(0, 0, 480, 650, 0);
        m_list.SetItemHeight(82);
        for (int i = 0; i < 200; ++i)
            m_list.AddItem(UiListItem{});
        m_list.SetFastScroll(bFast ? TRUE : FALSE);
        m_wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
        m_wnd.AddControl(&m_list);
        m_wnd.Show(TRUE, FALSE);
        m_wnd.UpdateWindow();
    }
    ~CBenchScroller() { m_wnd.RemoveControl(&m_list); }

    // One tick of a fling of 12 px per 10 ms, turning at either end.
    void Step()
    {
        if (m_list.GetTopPos() < -8000 || m_list.GetTopPos() > 0)
            m_nStep = -m_nStep;
        m_list.SetTopPos(m_list.GetTopPos() + m_nStep);
    }

private:
    CBenchWnd m_wnd;
    CBenchList m_list;
    int m_nStep = -12;
};

void KineticSteps(benchmark::State& state, bool bFast)
{
    CBenchScroller scroller(bFast);
    for (auto _ : state)
        scroller.Step();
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

constexpr int kListW = 480, kListH = 650, kStep = 12;

// A memmove of the list area within one buffer by one step, as a scroll of the back buffer alone.
void BM_MemmoveListArea(benchmark::State& state)
{
    std::vector<uint32_t> back(size_t(kListW) * kListH, 0x5A5A5A5Au);
    const size_t cbKept = size_t(kListW) * (kListH - kStep) * 4;
    bool bUp = true;
    for (auto _ : state) {
        uint8_t* p = reinterpret_cast<uint8_t*>(back.data());
        const size_t cbStep = size_t(kListW) * kStep * 4;
        std::memmove(bUp ? p : p + cbStep, bUp ? p + cbStep : p, cbKept);
        bUp = !bUp;
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemmoveListArea)->Unit(benchmark::kMicrosecond);

// The memory moves no fast step can do without: the kept rows shift within the back buffer, and the
// list area goes from the back buffer to the screen.
void BM_MemmoveListAreaAndPresent(benchmark::State& state)
{
    std::vector<uint32_t> back(size_t(kListW) * kListH, 0x5A5A5A5Au), screen(back.size());
    const size_t cbKept = size_t(kListW) * (kListH - kStep) * 4;
    bool bUp = true;
    for (auto _ : state) {
        uint8_t* p = reinterpret_cast<uint8_t*>(back.data());
        const size_t cbStep = size_t(kListW) * kStep * 4;
        std::memmove(bUp ? p : p + cbStep, bUp ? p + cbStep : p, cbKept);
        std::memcpy(screen.data(), back.data(), back.size() * 4);
        bUp = !bUp;
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemmoveListAreaAndPresent)->Unit(benchmark::kMicrosecond);

// The fast step against the bare memory moves, each iteration doing one of each, so that a change of
// the machine's load falls on both alike and leaves their ratio (the "ratio" counter) where it is.
void BM_KineticStepVsMemmovePresent(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    CBenchScroller scroller(true);
    std::vector<uint32_t> back(size_t(kListW) * kListH, 0x5A5A5A5Au), screen(back.size());
    const size_t cbKept = size_t(kListW) * (kListH - kStep) * 4;
    const size_t cbStep = size_t(kListW) * kStep * 4;
    bool bUp = true;
    Clock::duration fast{}, reference{};
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        scroller.Step();
        Clock::time_point t1 = Clock::now();
        uint8_t* p = reinterpret_cast<uint8_t*>(back.data());
        std::memmove(bUp ? p : p + cbStep, bUp ? p + cbStep : p, cbKept);
        std::memcpy(screen.data(), back.data(), back.size() * 4);
        bUp = !bUp;
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
        Clock::time_point t2 = Clock::now();
        fast += t1 - t0;
        reference += t2 - t1;
    }
    const double n = double(state.iterations());
    const double fastUs = std::chrono::duration<double, std::micro>(fast).count() / n;
    const double referenceUs = std::chrono::duration<double, std::micro>(reference).count() / n;
    state.counters["fast_us"] = fastUs;
    state.counters["reference_us"] = referenceUs;
    state.counters["ratio"] = referenceUs > 0 ? fastUs / referenceUs : 0;
}
BENCHMARK(BM_KineticStepVsMemmovePresent)->Unit(benchmark::kMicrosecond);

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
