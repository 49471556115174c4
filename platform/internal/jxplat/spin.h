// A brief busy wait before a sleep, for waits that are usually over within microseconds: a sleep and its
// wake cost the waker a system call and the waiter two context switches and its trip back onto a
// processor (tens of microseconds on a busy machine); a short spin costs only the time it takes.
// A spin is bounded in time, yields the processor on every turn (a thread that wants it, often the
// very one being waited for, runs first), ends when such a yield shows the processor is busy, and only
// happens where the object's recent waits were short.
#pragma once

#include <atomic>
#include <cstdint>

namespace jxplat {

// Longest spin of one wait.
constexpr uint32_t kSpinCapNs = 100000;

// How long the recent waits on one object took, and so how long the next one may spin.
class CSpinHistory
{
public:
    // An object starts as long (it is first waited on in full, and spins once its waits proved short)
    // unless its waits are short by nature (a mutex: 0).
    explicit CSpinHistory(uint32_t nUsualNs = 4 * kSpinCapNs) : m_nUsualNs(nUsualNs) {}

    // Nanoseconds the next wait may spin: twice the usual wait, at most the cap; 0 when the waits have
    // lately been longer than the cap.
    uint32_t BudgetNs() const;
    // A wait that was not satisfied at once was satisfied after ns (UINT64_MAX: it timed out).
    void Note(uint64_t ns);

private:
    std::atomic<uint32_t> m_nUsualNs;
};

// One turn of a busy wait: tells the processor this is a spin (saves power, frees the sibling thread).
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The monotonic clock in nanoseconds.
uint64_t SpinClockNs();

// Busy-waits until done() or until budgetNs passed; true when done() was seen.
bool SpinBriefly(uint32_t budgetNs, bool (*done)(const void*), const void* context);

template <class F> bool SpinUntil(uint32_t budgetNs, const F& done)
{
    return budgetNs != 0 && SpinBriefly(
                                budgetNs, [](const void* p) { return (*static_cast<const F*>(p))(); }, &done);
}

} // namespace jxplat
