// Laying out mixed Chinese, Latin and smiley text on the layout thread: the time to the first screen
// and to the end, against measuring the same characters alone with GetTextExtentExPoint, from 10 KB to
// 1 MB of text (UTF-16 bytes).
//
// Both sides are given as wall time and as CPU time: on a shared machine the wall time of either swings
// with the load, while the CPU time the process spent (the window thread only waits) compares the work
// itself. The layout's time includes starting its thread and SetText's copy of the text;
// BM_ThreadStartAlone gives the thread's share, and thread_ms the layout thread's own CPU time (a
// layout has a fresh thread, so its clock counts that layout alone).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/text_rich/RichTextTestUtil.h"
#include "draw/Skin.h"
#include "jxplat/devicetemplate.h"

namespace {

using Clock = std::chrono::steady_clock;

std::u16string MixedText(size_t nBytes)
{
    const std::u16string pieces[] = {u"你好，今天天气不错。",
                                     u"Hello world, how are you? ",
                                     u":-) ",
                                     u"囧 ",
                                     u"longlonglongword ",
                                     u"我们明天见！",
                                     u"B-) ok ",
                                     u"\r"};
    std::u16string text;
    for (size_t i = 0; text.size() * 2 < nBytes; ++i)
        text += pieces[(i * 5 + i / 4) % 8];
    text.resize(nBytes / 2);
    return text;
}

// The calling thread's CPU time so far.
double ThreadCpuMilliseconds()
{
    timespec ts = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return 1000.0 * static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e6;
}

// An owner that notes when each report comes (layout thread).
class CBenchOwner : public CTestOwner
{
public:
    static void OnFirst(CRichTextOwner* p, int)
    {
        auto* o = static_cast<CBenchOwner*>(p);
        o->m_first = Clock::now();
        o->m_cpuFirst = std::clock();
        o->m_dThreadFirst = ThreadCpuMilliseconds();
        o->m_bReady.store(true);
        SetEvent(o->m_hFirst);
    }
    static void OnDone(CRichTextOwner* p, int)
    {
        auto* o = static_cast<CBenchOwner*>(p);
        o->m_done = Clock::now();
        o->m_cpuDone = std::clock();
        o->m_dThreadDone = ThreadCpuMilliseconds();
        o->m_bReady.store(true);
        SetEvent(o->m_hDone);
    }
    CBenchOwner() : m_hFirst(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CBenchOwner() override { CloseHandle(m_hFirst); }
    HANDLE m_hFirst;
    Clock::time_point m_first{};
    Clock::time_point m_done{};
    std::clock_t m_cpuFirst = 0;
    std::clock_t m_cpuDone = 0;
    double m_dThreadFirst = 0;
    double m_dThreadDone = 0;
};

double CpuMilliseconds(std::clock_t from, std::clock_t to)
{
    return 1000.0 * static_cast<double>(to - from) / CLOCKS_PER_SEC;
}

void Setup()
{
    static bool s_bDone = [] {
        jxplat::InstallDeviceTemplate();
        InitSmileyTable();
        GetResV2Module();
        return true;
    }();
    (void)s_bDone;
}

enum class Report
{
    FirstScreen,
    Whole,
};

// Without the skin library (a device template from the build: ctest names it) no smiley has a
// picture, every code stays characters and the layout measured is not the one of a real text.
bool SmileysHavePictures()
{
    const auto it = GetSmileyTable().find(u":-)");
    return it != GetSmileyTable().end() && GetSmileyImage(it->second) != nullptr;
}

void RunLayout(benchmark::State& state, Report report)
{
    Setup();
    if (!SmileysHavePictures()) {
        state.SkipWithError("no smiley pictures: run with JXKIVO_DEVICE and JXKIVO_BUILD set, as ctest does");
        return;
    }
    const std::u16string text = MixedText(static_cast<size_t>(state.range(0)) * 1024);
    double dCpu = 0;
    double dThread = 0;
    for (auto _ : state) {
        CBenchOwner owner;
        auto* pDoc = new CRichTextDoc;
        pDoc->SetOwner(&owner);
        pDoc->SetCallbacks(&CBenchOwner::OnFirst, &CBenchOwner::OnDone);
        pDoc->SetRect(0, 0, 460, 600, 0);
        pDoc->ClearLines();
        const Clock::time_point start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        pDoc->SetText(text.c_str(), TRUE);
        if (report == Report::Whole) {
            WaitForSingleObject(owner.m_hDone, INFINITE);
            state.SetIterationTime(std::chrono::duration<double>(owner.m_done - start).count());
            dCpu += CpuMilliseconds(cpuStart, owner.m_cpuDone);
            dThread += owner.m_dThreadDone;
        } else {
            // A text too short for a first screen reports only its end.
            HANDLE handles[] = {owner.m_hFirst, owner.m_hDone};
            WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            const bool bFirst = WaitForSingleObject(owner.m_hFirst, 0) == WAIT_OBJECT_0;
            const Clock::time_point end = bFirst ? owner.m_first : owner.m_done;
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            dCpu += CpuMilliseconds(cpuStart, bFirst ? owner.m_cpuFirst : owner.m_cpuDone);
            dThread += bFirst ? owner.m_dThreadFirst : owner.m_dThreadDone;
        }
        delete pDoc; // stops what is still being laid out
    }
    state.counters["cpu_ms"] = benchmark::Counter(dCpu, benchmark::Counter::kAvgIterations);
    state.counters["thread_ms"] = benchmark::Counter(dThread, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 1024);
}

void BM_LayoutFirstScreen(benchmark::State& state)
{
    RunLayout(state, Report::FirstScreen);
}

void BM_LayoutWhole(benchmark::State& state)
{
    RunLayout(state, Report::Whole);
}

// The same characters measured alone, a paragraph at a time with every character's position, in the
// font the layout uses: the floor any layout of this text pays.
void BM_MeasureExtentAlone(benchmark::State& state)
{
    Setup();
    const std::u16string text = MixedText(static_cast<size_t>(state.range(0)) * 1024);
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, GetFont(25, 400, FALSE, FALSE, 0, 0));
    std::vector<int> dx(text.size() + 1);
    for (auto _ : state) {
        size_t nStart = 0;
        while (nStart < text.size()) {
            size_t nEnd = text.find(u'\r', nStart);
            if (nEnd == std::u16string::npos)
                nEnd = text.size();
            SIZE size = {};
            int nFit = 0;
            GetTextExtentExPointW(hdc, text.data() + nStart, static_cast<int>(nEnd - nStart), 0, &nFit,
                                  dx.data(), &size);
            benchmark::DoNotOptimize(size);
            nStart = nEnd + 1;
        }
    }
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 1024);
}

DWORD WINAPI NoteStart(LPVOID pParam)
{
    SetEvent(static_cast<HANDLE>(pParam));
    return 0;
}

// From asking for a thread to its first instruction: the fixed cost in every layout above.
void BM_ThreadStartAlone(benchmark::State& state)
{
    HANDLE hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        HANDLE hThread = CreateThread(nullptr, 0, NoteStart, hStarted, 0, nullptr);
        WaitForSingleObject(hStarted, INFINITE);
        state.PauseTiming();
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
        state.ResumeTiming();
    }
    CloseHandle(hStarted);
}

} // namespace

BENCHMARK(BM_LayoutFirstScreen)->Arg(10)->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutWhole)->Arg(10)->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureExtentAlone)->Arg(10)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadStartAlone)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
