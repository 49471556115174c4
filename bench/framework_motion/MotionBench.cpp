// One 10 ms kinetic step of a full-screen list on the fast path (blit plus the new strip) against a
// full repaint of the same list and against the bare memory moves of such a step, and the frame rate
// of a slide transition.
#include <benchmark/benchmark.h>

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

void KineticSteps(benchmark::State& state, bool bFast)
{
    CBenchWnd wnd;
    CBenchList list;
    list.SetPos(0, 0, 480, 650, 0);
    list.SetItemHeight(82);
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
