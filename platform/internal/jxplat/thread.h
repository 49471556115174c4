// Thread identity shared by kernel/ (which owns it) and user/ (which keeps each thread's message queue).
#pragma once

#include "windef.h"

namespace jxplat {

// Every thread, whether made by CreateThread or not (the main thread, std::thread), gets a small id at
// its first use; ids start at 1 and are not reused. A thread made by CreateThread has its id, and counts
// as alive, before CreateThread returns.
DWORD CurrentThreadId();
// From the moment the id exists until the thread's exit hooks start.
bool IsThreadAlive(DWORD threadId);

// Called (from the exiting thread, after it stopped counting as alive and before waits on its handle
// end) when a thread ends, so per-thread state kept elsewhere can go. Hooks run in the order added.
// A thread not made by CreateThread runs them from its thread-local destructors, so a hook must keep its
// per-thread state in its own table (by id), not in thread_local objects, which may already be gone.
using ThreadExitHook = void (*)(DWORD threadId);
void AddThreadExitHook(ThreadExitHook hook);

// The id of the thread a thread handle (or the GetCurrentThread pseudo-handle) refers to; 0 otherwise.
DWORD ThreadIdFromHandle(HANDLE hThread);

// Test hook: the next n calls of CreateThread fail (NULL, ERROR_NOT_ENOUGH_MEMORY) as when the system
// has no thread to give; 0 ends it.
void FailThreadCreations(int n);

} // namespace jxplat
