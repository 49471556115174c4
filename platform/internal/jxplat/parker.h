// A thread's own wake-up word, for waits that need no condition variable: the waiter registers its
// parker wherever a change should wake it (under that change's lock), releases the lock and parks; the
// changer unparks it under the same lock. A wake given before the park is kept, so none is lost.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace jxplat {

class CParker
{
public:
    // Sleeps until unparked or until timeout passes (a negative timeout: no limit); consumes the wake.
    // May return early without a wake: callers re-check their condition in a loop.
    void Park(std::chrono::milliseconds timeout);
    // From any thread, while the parker's owner cannot have gone (under the lock it registered under).
    void Unpark();
    // Unpark in two steps, for a waker that lets the owner go before the system call: Mark gives the
    // wake and returns the address to Kick when the owner sleeps (else null). Kick may run after the
    // parker is gone: a wake at an address nobody sleeps on does nothing, and one that reaches a later
    // sleeper there is an early return, which every parker's caller takes.
    const void* Mark();
    static void Kick(const void* pWord);
    // True once a wake was given and not yet consumed by Park: a waiter may spin on it before it parks.
    bool Woken() const { return m_nState.load(std::memory_order_acquire) == kWoken; }

private:
    enum : uint32_t
    {
        kIdle = 0,
        kWoken = 1,
        kParked = 2
    };
    std::atomic<uint32_t> m_nState{kIdle};
};

} // namespace jxplat
