#include "jxplat/spin.h"

#include <ctime>
#include <sched.h>

namespace jxplat {
namespace {

// A wait longer than this counts as this long, so one long wait does not stop spinning for many.
constexpr uint64_t kLongestNoted = 4 * uint64_t(kSpinCapNs);
// Slack over twice the usual wait, for waits that are usually very short.
constexpr uint32_t kBudgetSlackNs = 2000;
// About a microsecond of looking between two yields.
constexpr int kLooksPerTurn = 16;
// A yield that took this long ran another thread: the processor is wanted, the spin gives way.
constexpr uint64_t kBusyYieldNs = 20000;

} // namespace

uint64_t SpinClockNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint32_t CSpinHistory::BudgetNs() const
{
    const uint32_t usual = m_nUsualNs.load(std::memory_order_relaxed);
    if (usual > kSpinCapNs)
        return 0;
    return usual < (kSpinCapNs - kBudgetSlackNs) / 2 ? 2 * usual + kBudgetSlackNs : kSpinCapNs;
}

void CSpinHistory::Note(uint64_t ns)
{
    // Waiters of one object may note at once: one of two notes may be lost, which a hint can afford.
    const int64_t sample = int64_t(ns < kLongestNoted ? ns : kLongestNoted);
    const int64_t usual = m_nUsualNs.load(std::memory_order_relaxed);
    m_nUsualNs.store(uint32_t(usual + (sample - usual) / 4), std::memory_order_relaxed);
}

bool SpinBriefly(uint32_t budgetNs, bool (*done)(const void*), const void* context)
{
    const uint64_t start = SpinClockNs();
    for (;;) {
        for (int i = 0; i < kLooksPerTurn; ++i) {
            if (done(context))
                return true;
            CpuRelax();
        }
        const uint64_t beforeYield = SpinClockNs();
        if (beforeYield - start >= budgetNs)
            return false;
        sched_yield();
        if (SpinClockNs() - beforeYield >= kBusyYieldNs)
            return done(context);
    }
}

} // namespace jxplat
