// Objects that WaitForSingleObject and WaitForMultipleObjects can wait on (implemented in kernel/).
// Every waitable's state is read and changed under WaitLock(); whoever changes it calls NotifyWaiters.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "handles.h"
#include "spin.h"

namespace jxplat {

struct CWaiter;
class CThreadObject;

class CWaitableObject : public CKernelObject
{
public:
    enum class Take
    {
        Failed,
        Taken,
        Abandoned // taken, but a mutex whose owner ended without releasing it
    };

    // Under WaitLock(): whether a wait by thread tid would be satisfied now. No side effect.
    virtual bool IsSignaled(DWORD tid) = 0;
    // Under WaitLock(): consumes what the wait takes (auto-reset, ownership, a count). Objects whose state
    // lives in another process may fail here even after IsSignaled said yes.
    virtual Take TryTake(DWORD tid) { return IsSignaled(tid) ? Take::Taken : Take::Failed; }
    // Under WaitLock(): gives back what a TryTake took (a wait for all that could not complete).
    virtual void Untake(DWORD tid) {}
    // True for objects that other processes change: waits on them also re-check on a short period.
    virtual bool IsPolled() const { return false; }
    // For local objects whose waits are often short: the record of those waits, which lets a single
    // wait spin briefly before it sleeps. Null for objects that are not worth it.
    virtual CSpinHistory* SpinHistory() { return nullptr; }
    // Under WaitLock(): the thread whose work is likely to satisfy the next wait (an event's last
    // setter, a mutex's owner), or null. A wait does not spin while that thread is asleep.
    virtual std::shared_ptr<CThreadObject> SpinPeer() const { return nullptr; }

private:
    friend void NotifyWaiters(CWaitableObject* obj);
    friend void PulseWaiters(CWaitableObject* obj, bool all);
    friend DWORD WaitForObjects(const std::vector<std::shared_ptr<CWaitableObject>>&, bool, DWORD);
    std::vector<CWaiter*> m_waiters; // guarded by WaitLock()
};

// The lock of every waitable's state. The wakes given while it is held reach their threads once it is
// released, so a woken thread does not run into the lock its waker still holds.
class CWaitLock
{
public:
    CWaitLock() = default;
    CWaitLock(const CWaitLock&) = delete;
    CWaitLock& operator=(const CWaitLock&) = delete;
    void lock();
    void unlock();

private:
    friend void Defer(CWaitLock& lock, CWaiter* w);
    std::mutex m_mutex;
    std::vector<CWaiter*> m_deferred; // guarded by m_mutex
};

CWaitLock& WaitLock();
// With WaitLock() held: wakes the threads that wait on obj so they re-check it.
void NotifyWaiters(CWaitableObject* obj);
// Waits as WaitForMultipleObjects does (1 to MAXIMUM_WAIT_OBJECTS objects); returns its WAIT_* result.
DWORD WaitForObjects(const std::vector<std::shared_ptr<CWaitableObject>>& objects, bool waitAll,
                     DWORD milliseconds);

} // namespace jxplat
