/*
 * Blocks one thread on a futex word until another thread wakes it or a timeout ends. The word is
 * idle, parked or woken, and a wake given before the thread parks stays in it for the next Park to
 * consume. Unpark is Mark then Kick, so a caller can also make the two calls apart.
 */
#include "jxplat/parker.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace jxplat {

void CParker::Park(std::chrono::milliseconds timeout)
{
    uint32_t nExpected = kWoken;
    if (m_nState.compare_exchange_strong(nExpected, kIdle, std::memory_order_acquire))
        return;
    nExpected = kIdle;
    if (!m_nState.compare_exchange_strong(nExpected, kParked, std::memory_order_acquire)) {
        m_nState.store(kIdle, std::memory_order_relaxed); // woken in between
        return;
    }
    timespec ts{};
    timespec* pTimeout = nullptr;
    if (timeout.count() >= 0) {
        ts.tv_sec = time_t(timeout.count() / 1000);
        ts.tv_nsec = long(timeout.count() % 1000) * 1000000L;
        pTimeout = &ts;
    }
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_nState), FUTEX_WAIT_PRIVATE, kParked, pTimeout, nullptr,
            0);
    // Woken, timed out or interrupted: whichever, the state goes back to idle and the caller re-checks.
    m_nState.exchange(kIdle, std::memory_order_acquire);
}

void CParker::Unpark()
{
    if (const void* pWord = Mark())
        Kick(pWord);
}

const void* CParker::Mark()
{
    // Null when the thread was not asleep in Park: the stored state then delivers the wake without
    // a system call.
    return m_nState.exchange(kWoken, std::memory_order_release) == kParked ? &m_nState : nullptr;
}

void CParker::Kick(const void* pWord)
{
    syscall(SYS_futex, const_cast<void*>(pWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace jxplat
