// Thread objects and the per-thread kernel state, shared by the kernel's own sources.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "jxplat/thread.h"
#include "jxplat/waitable.h"
#include "winbase.h"

namespace jxplat {

// A thread as a kernel object: signalled when it has ended, with its exit code and priority.
class CThreadObject : public CWaitableObject
{
public:
    explicit CThreadObject(DWORD id) : m_dwId(id) {}

    bool IsSignaled(DWORD) override { return m_bEnded; }

    const DWORD m_dwId;
    // Guarded by WaitLock().
    bool m_bEnded = false;
    DWORD m_dwExitCode = STILL_ACTIVE;

    std::atomic<int> m_nCePriority{CE_THREAD_PRIO_256_NORMAL};
    std::atomic<pid_t> m_linuxTid{0};
    // Non-zero while the thread sleeps in a wait of the platform (a hint for spinners).
    std::atomic<uint32_t> m_nAsleep{0};

    // The start gate of a thread created suspended.
    std::mutex m_gateMutex;
    std::condition_variable m_gateCv;
    DWORD m_nSuspendCount = 0;
};

// Mutexes (local or named) that can be left owned by a thread; the thread's end abandons them.
class COwnableObject : public CWaitableObject, public std::enable_shared_from_this<COwnableObject>
{
public:
    // Under WaitLock(), from the ending thread: gives up ownership held by tid and marks it abandoned.
    virtual void AbandonBy(DWORD tid) = 0;
};

struct CThreadState
{
    DWORD m_dwId = 0;
    DWORD m_dwLastError = 0;
    bool m_bEnded = false;
    bool m_bCreated = false; // made by CreateThread
    std::shared_ptr<CThreadObject> m_self;
    // Touched only by the owning thread.
    std::vector<std::weak_ptr<COwnableObject>> m_owned;
};

// The calling thread's state, with its id assigned.
CThreadState& ThisThread();

// Marks the calling thread asleep for the scope of a sleep, so that no other thread spins waiting for it.
class CAsleepScope
{
public:
    CAsleepScope() : m_pThread(ThisThread().m_self.get()) { m_pThread->m_nAsleep.fetch_add(1); }
    ~CAsleepScope() { m_pThread->m_nAsleep.fetch_sub(1); }
    CAsleepScope(const CAsleepScope&) = delete;
    CAsleepScope& operator=(const CAsleepScope&) = delete;

private:
    CThreadObject* m_pThread;
};
// Remembers that the calling thread now owns obj (so its end abandons it).
void NoteOwned(COwnableObject* obj);
std::shared_ptr<CThreadObject> ThreadObjectFromHandle(HANDLE h);

} // namespace jxplat
