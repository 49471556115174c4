// Thread identity shared by kernel/ (which owns it) and user/ (which keeps each thread's message queue).
#pragma once

#include "windef.h"

namespace jxplat {

// Every thread, whether made by CreateThread or not, gets a small id at its first use; ids are not reused.
DWORD CurrentThreadId();
bool IsThreadAlive(DWORD threadId);

// Called (from the exiting thread) when a thread ends, so per-thread state kept elsewhere can go.
using ThreadExitHook = void (*)(DWORD threadId);
void AddThreadExitHook(ThreadExitHook hook);

} // namespace jxplat
