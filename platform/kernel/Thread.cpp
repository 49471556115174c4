// Threads: ids, CreateThread, exit codes, priorities and the exit hooks.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "KernelThreadState.h"
#include "jxplat/thread.h"
#include "winbase.h"

namespace jxplat {

namespace {

// Gives each thread a kernel record and ends it in one place. CreateThread registers a
// CThreadObject and starts RunThread on it, while a thread made elsewhere gets its record on its
// first call of ThisThread(). Both kinds keep their state in the thread-local t_holder and end
// through EndThread, which unregisters the id, calls the exit hooks, abandons owned objects and
// then wakes the waiters on the thread. The registry has its own mutex; the ended flag and the
// exit code are written under WaitLock() instead.
struct CThreadRegistry
{
    std::mutex m_mutex;
    std::unordered_map<DWORD, std::shared_ptr<CThreadObject>> m_alive;
    std::vector<ThreadExitHook> m_hooks;
};

// The registry is never deleted, so a thread that ends while the process runs its static
// destructors can still lock it.
CThreadRegistry& Registry()
{
    static CThreadRegistry* registry = new CThreadRegistry;
    return *registry;
}

// Ids start at 1 because 0 marks a state without an id and is the failure result of
// ThreadIdFromHandle.
std::atomic<DWORD> g_nextThreadId{1};

// Thrown by ExitThread and caught in RunThread, so the destructors on the thread's stack run
// before it ends. Code in between must let it pass.
struct CThreadExit
{
    DWORD m_dwCode;
};

void EndThread(CThreadState& st, DWORD exitCode);

// Ends threads that CreateThread did not make (and catches any thread whose state outlives its body).
struct CThreadStateHolder
{
    CThreadState m_state;
    ~CThreadStateHolder()
    {
        // Id 0 means the thread never asked for its state, so there is nothing to end. m_bEnded
        // means that RunThread or ExitThread has already done it.
        if (m_state.m_dwId != 0 && !m_state.m_bEnded)
            EndThread(m_state, 0);
    }
};

thread_local CThreadStateHolder t_holder;

// CreateThread calls this before it starts the thread. Otherwise a short thread could erase its id
// first, and the late insert would list it as alive for good.
void Register(const std::shared_ptr<CThreadObject>& obj)
{
    CThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.m_mutex);
    r.m_alive[obj->m_dwId] = obj;
}

void EndThread(CThreadState& st, DWORD exitCode)
{
    // Set first, so the destructor of t_holder does not end the thread a second time.
    st.m_bEnded = true;
    CThreadRegistry& r = Registry();
    std::vector<ThreadExitHook> hooks;
    {
        std::lock_guard<std::mutex> lock(r.m_mutex);
        r.m_alive.erase(st.m_dwId);
        // The hooks are copied and then called without the mutex, so a hook may itself call
        // IsThreadAlive or AddThreadExitHook, which lock it. By then the ending id already counts
        // as not alive.
        hooks = r.m_hooks;
    }
    for (ThreadExitHook hook : hooks)
        hook(st.m_dwId);
    // One hold of WaitLock() covers the abandoned objects, the flag and the exit code, and the
    // code is stored before NotifyWaiters, so a woken waiter reads the final value.
    std::lock_guard<CWaitLock> lock(WaitLock());
    for (auto& weak : st.m_owned)
        if (auto obj = weak.lock())
            obj->AbandonBy(st.m_dwId);
    st.m_owned.clear();
    if (st.m_self) {
        st.m_self->m_bEnded = true;
        st.m_self->m_dwExitCode = exitCode;
        NotifyWaiters(st.m_self.get());
    }
}

// Turns level 0 (most urgent) to 7 into a niceness relative to the process's own, which is read
// once. With base 0, level 0 gives -6 and level 3 gives 0; with base 10, level 7 gives 22, which
// is clamped to 19.
int NiceForLevel(int level)
{
    static const int kNice[8] = {-6, -4, -2, 0, 2, 4, 8, 12};
    static const int base = [] {
        // getpriority may return -1 as a valid niceness, so only errno, cleared beforehand, tells
        // a failure.
        errno = 0;
        int value = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? value : 0;
    }();
    return std::clamp(base + kNice[std::clamp(level, 0, 7)], -20, 19);
}

// Priorities more urgent than time critical all become level 0. There is no upper limit here;
// NiceForLevel clamps its argument itself.
int LevelForCe(int ce)
{
    return ce >= CE_THREAD_PRIO_256_TIME_CRITICAL ? ce - CE_THREAD_PRIO_256_TIME_CRITICAL : 0;
}

// Best effort: a niceness the process may not take (no privilege) leaves the thread as it is.
void ApplyPriority(CThreadObject& t)
{
    // 0 means the thread has not stored its Linux id yet. RunThread then applies the priority once
    // it has.
    pid_t tid = t.m_linuxTid.load();
    if (tid != 0)
        setpriority(PRIO_PROCESS, (id_t)tid, NiceForLevel(LevelForCe(t.m_nCePriority.load())));
}

struct CStartRecord
{
    std::shared_ptr<CThreadObject> m_thread;
    LPTHREAD_START_ROUTINE m_proc;
    LPVOID m_param;
};

void RunThread(CStartRecord rec)
{
    CThreadState& st = t_holder.m_state;
    st.m_dwId = rec.m_thread->m_dwId;
    st.m_self = rec.m_thread;
    st.m_bCreated = true;
    // The id is stored before the priority is read below, while CeSetThreadPriority stores the
    // priority before it reads the id. Whichever side comes second sees the other's value, so a
    // change made during the start is not lost.
    rec.m_thread->m_linuxTid.store((pid_t)syscall(SYS_gettid));
    {
        std::unique_lock<std::mutex> lock(rec.m_thread->m_gateMutex);
        // A thread created suspended sleeps here until ResumeThread brings the count to 0. The
        // count holds it back only before its procedure starts.
        rec.m_thread->m_gateCv.wait(lock, [&] { return rec.m_thread->m_nSuspendCount == 0; });
    }
    if (rec.m_thread->m_nCePriority.load() != CE_THREAD_PRIO_256_NORMAL)
        ApplyPriority(*rec.m_thread);
    DWORD code = 0;
    try {
        code = rec.m_proc(rec.m_param);
    } catch (const CThreadExit& e) {
        code = e.m_dwCode;
    }
    EndThread(st, code);
}

} // namespace

CThreadState& ThisThread()
{
    CThreadState& st = t_holder.m_state;
    // RunThread fills in the id beforehand, so only threads that CreateThread did not make come
    // through here. Even GetLastError or SetLastError registers such a thread.
    if (st.m_dwId == 0) {
        st.m_dwId = g_nextThreadId.fetch_add(1);
        st.m_self = std::make_shared<CThreadObject>(st.m_dwId);
        st.m_self->m_linuxTid.store((pid_t)syscall(SYS_gettid));
        Register(st.m_self);
    }
    return st;
}

// Must run on the thread that took the object, since it writes the caller's own list. The entries
// are weak, so the list does not keep an object alive; EndThread skips those that are gone.
void NoteOwned(COwnableObject* obj)
{
    auto& owned = ThisThread().m_owned;
    owned.erase(std::remove_if(owned.begin(), owned.end(), [](auto& w) { return w.expired(); }), owned.end());
    // Each object is listed once, however often it is taken again, so the list stays as short as the
    // set of objects the thread has held.
    for (auto& w : owned)
        if (w.lock().get() == obj)
            return;
    owned.push_back(obj->weak_from_this());
}

std::shared_ptr<CThreadObject> ThreadObjectFromHandle(HANDLE h)
{
    // The pseudo handle means whichever thread makes the call, so it is resolved here and not
    // looked up in the handle table.
    if (h == CurrentThreadPseudoHandle())
        return ThisThread().m_self;
    return LookupHandleAs<CThreadObject>(h);
}

DWORD CurrentThreadId()
{
    return ThisThread().m_dwId;
}

// True from registration on, so a thread still suspended at its start counts as alive.
bool IsThreadAlive(DWORD threadId)
{
    CThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.m_mutex);
    return r.m_alive.count(threadId) != 0;
}

void AddThreadExitHook(ThreadExitHook hook)
{
    CThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.m_mutex);
    r.m_hooks.push_back(hook);
}

DWORD ThreadIdFromHandle(HANDLE hThread)
{
    auto t = ThreadObjectFromHandle(hThread);
    return t ? t->m_dwId : 0;
}

} // namespace jxplat

using namespace jxplat;

namespace {
std::atomic<int> g_nFailThreadCreations{0};
} // namespace

void jxplat::FailThreadCreations(int n)
{
    g_nFailThreadCreations.store(n);
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Takes one from the counter without going below zero when several threads create at once; a
    // failed exchange reloads n. With 2 stored, the next two calls fail and the third goes on.
    for (int n = g_nFailThreadCreations.load(); n > 0;) {
        if (g_nFailThreadCreations.compare_exchange_weak(n, n - 1)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    auto obj = std::make_shared<CThreadObject>(g_nextThreadId.fetch_add(1));
    // Set before the thread starts, so its first look at the gate already sees the count.
    obj->m_nSuspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    Register(obj);
    try {
        std::thread(RunThread, CStartRecord{obj, lpStartAddress, lpParameter}).detach();
    } catch (const std::exception&) {
        // std::thread throws when the system cannot start a thread. RunThread will then never
        // erase the id, so it is taken back here.
        CThreadRegistry& r = Registry();
        std::lock_guard<std::mutex> lock(r.m_mutex);
        r.m_alive.erase(obj->m_dwId);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId)
        *lpThreadId = obj->m_dwId;
    return InsertHandle(obj);
}

DWORD WINAPI ResumeThread(HANDLE hThread)
{
    auto t = ThreadObjectFromHandle(hThread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    std::lock_guard<std::mutex> lock(t->m_gateMutex);
    DWORD previous = t->m_nSuspendCount;
    // Only the step from 1 to 0 opens the gate. A count of 0 stays 0, and the call returns 0.
    if (previous > 0 && --t->m_nSuspendCount == 0)
        t->m_gateCv.notify_all();
    return previous;
}

void WINAPI ExitThread(DWORD dwExitCode)
{
    CThreadState& st = ThisThread();
    // Unwinds to the start of a thread of CreateThread, which ends it with the code; others end at once.
    if (st.m_bCreated)
        throw CThreadExit{dwExitCode};
    // Ends the thread before pthread_exit runs the thread-local destructors, which then find
    // m_bEnded set.
    EndThread(st, dwExitCode);
    pthread_exit(nullptr);
}

DWORD WINAPI GetCurrentThreadId()
{
    return CurrentThreadId();
}

HANDLE WINAPI GetCurrentThread()
{
    return CurrentThreadPseudoHandle();
}

DWORD WINAPI GetThreadId(HANDLE hThread)
{
    DWORD id = ThreadIdFromHandle(hThread);
    if (id == 0)
        SetLastError(ERROR_INVALID_HANDLE);
    return id;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto t = ThreadObjectFromHandle(hThread);
    if (!t || !lpExitCode) {
        SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<CWaitLock> lock(WaitLock());
    *lpExitCode = t->m_dwExitCode;
    return TRUE;
}

BOOL WINAPI CeSetThreadPriority(HANDLE hThread, int nPriority)
{
    auto t = ThreadObjectFromHandle(hThread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (nPriority < 0 || nPriority > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stored first because ApplyPriority reads it from the object. The call succeeds even if the
    // system refuses the niceness, and CeGetThreadPriority returns the stored value.
    t->m_nCePriority.store(nPriority);
    ApplyPriority(*t);
    return TRUE;
}

int WINAPI CeGetThreadPriority(HANDLE hThread)
{
    auto t = ThreadObjectFromHandle(hThread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return t->m_nCePriority.load();
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return CeSetThreadPriority(hThread, CE_THREAD_PRIO_256_TIME_CRITICAL + nPriority);
}

int WINAPI GetThreadPriority(HANDLE hThread)
{
    int ce = CeGetThreadPriority(hThread);
    // The error value is passed on as it is, since LevelForCe would shift it into an
    // ordinary-looking number.
    return ce == THREAD_PRIORITY_ERROR_RETURN ? ce : LevelForCe(ce);
}

DWORD WINAPI GetCurrentProcessId()
{
    return (DWORD)getpid();
}

HANDLE WINAPI GetCurrentProcess()
{
    return CurrentProcessPseudoHandle();
}

DWORD WINAPI GetLastError()
{
    return ThisThread().m_dwLastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    ThisThread().m_dwLastError = dwErrCode;
}
