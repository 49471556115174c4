// The one clock behind GetTickCount, Sleep, wait time-outs and window timers (implemented in kernel/).
// Tests switch it to a manual clock and advance it by hand, so long time-outs take no time and are exact.
#pragma once

#include <condition_variable>
#include <mutex>

#include "windef.h"

namespace jxplat {

constexpr DWORD kNoDeadline = INFINITE;

DWORD TickNow();
bool TickIsManual();
void TickSetManual(DWORD start);
void TickSetReal();
// Manual clock only: moves time forward and wakes every TickWaitUntil whose deadline is reached.
void TickAdvance(DWORD ms);

// Waits on cv (with lock held) until notified or until the clock reaches deadline (an absolute tick,
// compared by signed difference so it survives the wrap). Returns false when the deadline was reached.
bool TickWaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, DWORD deadline);

} // namespace jxplat
