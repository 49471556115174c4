// Machine-wide named mutexes and events: local objects whose shared part lives in a named object file.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "SyncObjects.h"
#include "jxplat/named.h"
#include "winbase.h"

namespace jxplat {
namespace {

constexpr size_t kStateSize = 64;

// The process's start time in clock ticks since boot, so that a reused pid is not taken for its owner;
// 0 for a process that has ended (also one that is only waiting to be reaped).
uint64_t ProcessStartTime(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "re");
    if (!f)
        return 0;
    char buffer[1024];
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
    fclose(f);
    buffer[n] = 0;
    // The command name (field 2) may hold spaces and parentheses: count from its last closing parenthesis.
    const char* p = strrchr(buffer, ')');
    if (!p || p[1] != ' ' || p[2] == 'Z' || p[2] == 'X' || p[2] == 'x')
        return 0;
    int field = 2;
    for (; *p && field < 22; ++p)
        if (*p == ' ')
            ++field;
    return strtoull(p, nullptr, 10);
}

uint64_t OwnStartTime()
{
    static const uint64_t start = ProcessStartTime(getpid());
    return start;
}

bool ProcessAlive(uint32_t pid, uint64_t startTime)
{
    if (pid == 0)
        return false;
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
        return false;
    uint64_t now = ProcessStartTime((pid_t)pid);
    return now != 0 && (startTime == 0 || now == startTime);
}

// The shared part of a named object, at the start of its file.
struct CSharedState
{
    uint32_t m_nOwnerPid; // mutex: the owning process, 0 when free
    uint64_t m_nOwnerStart;
    uint32_t m_bAbandoned;
    uint32_t m_bManual; // event
    uint32_t m_bSignaled;
};
static_assert(sizeof(CSharedState) <= kStateSize);

class CSharedObject
{
public:
    ~CSharedObject()
    {
        if (m_pState)
            munmap(m_pState, kStateSize);
    }

    bool Attach(std::shared_ptr<CNamedObjectFile> file)
    {
        void* p = mmap(nullptr, kStateSize, PROT_READ | PROT_WRITE, MAP_SHARED, file->Fd(), 0);
        if (p == MAP_FAILED)
            return false;
        m_file = std::move(file);
        m_pState = static_cast<CSharedState*>(p);
        return true;
    }

protected:
    // Under WaitLock() (threads) and the file's state lock (processes).
    struct CStateGuard
    {
        explicit CStateGuard(const CSharedObject& o) : m_file(*o.m_file) { m_file.LockState(); }
        ~CStateGuard() { m_file.UnlockState(); }
        const CNamedObjectFile& m_file;
    };

    std::shared_ptr<CNamedObjectFile> m_file;
    CSharedState* m_pState = nullptr;
};

class CNamedMutex : public CMutexBase, public CSharedObject
{
public:
    // The last handle went while a thread still owned it: other processes must not wait for ever.
    ~CNamedMutex() override
    {
        if (m_dwOwner != 0 && m_pState) {
            CStateGuard guard(*this);
            m_pState->m_nOwnerPid = 0;
            m_pState->m_nOwnerStart = 0;
            m_pState->m_bAbandoned = 1;
        }
    }

    bool IsPolled() const override { return true; }

    bool IsSignaled(DWORD tid) override
    {
        if (m_dwOwner != 0)
            return m_dwOwner == tid;
        CStateGuard guard(*this);
        return !OwnedElsewhere();
    }

    Take TryTake(DWORD tid) override
    {
        if (m_dwOwner == tid) {
            ++m_nCount;
            return Take::Taken;
        }
        if (m_dwOwner != 0)
            return Take::Failed;
        bool abandoned;
        {
            CStateGuard guard(*this);
            if (OwnedElsewhere())
                return Take::Failed;
            abandoned =
                m_pState->m_bAbandoned || (m_pState->m_nOwnerPid != 0 && m_pState->m_nOwnerPid != Pid());
            m_pState->m_nOwnerPid = Pid();
            m_pState->m_nOwnerStart = OwnStartTime();
            m_pState->m_bAbandoned = 0;
        }
        m_dwOwner = tid;
        m_nCount = 1;
        NoteOwned(this);
        return abandoned ? Take::Abandoned : Take::Taken;
    }

    void Untake(DWORD tid) override { Release(tid); }

    bool Release(DWORD tid) override
    {
        if (m_dwOwner != tid || m_nCount == 0)
            return false;
        if (--m_nCount == 0)
            Free(false);
        return true;
    }

    void AbandonBy(DWORD tid) override
    {
        if (m_dwOwner == tid)
            Free(true);
    }

private:
    static uint32_t Pid() { return (uint32_t)getpid(); }

    bool OwnedElsewhere() const
    {
        uint32_t pid = m_pState->m_nOwnerPid;
        return pid != 0 && pid != Pid() && ProcessAlive(pid, m_pState->m_nOwnerStart);
    }

    void Free(bool abandoned)
    {
        m_dwOwner = 0;
        m_nCount = 0;
        {
            CStateGuard guard(*this);
            m_pState->m_nOwnerPid = 0;
            m_pState->m_nOwnerStart = 0;
            m_pState->m_bAbandoned = abandoned ? 1 : 0;
        }
        NotifyWaiters(this);
    }

    DWORD m_dwOwner = 0;
    DWORD m_nCount = 0;
};

class CNamedEvent : public CEventBase, public CSharedObject
{
public:
    bool IsPolled() const override { return true; }

    bool IsSignaled(DWORD) override { return __atomic_load_n(&m_pState->m_bSignaled, __ATOMIC_ACQUIRE) != 0; }

    Take TryTake(DWORD) override
    {
        CStateGuard guard(*this);
        if (!m_pState->m_bSignaled)
            return Take::Failed;
        if (!m_pState->m_bManual)
            __atomic_store_n(&m_pState->m_bSignaled, 0u, __ATOMIC_RELEASE);
        return Take::Taken;
    }

    void Untake(DWORD) override
    {
        CStateGuard guard(*this);
        if (!m_pState->m_bManual)
            __atomic_store_n(&m_pState->m_bSignaled, 1u, __ATOMIC_RELEASE);
    }

    void Set() override
    {
        {
            CStateGuard guard(*this);
            __atomic_store_n(&m_pState->m_bSignaled, 1u, __ATOMIC_RELEASE);
        }
        NotifyWaiters(this);
    }

    void Reset() override
    {
        CStateGuard guard(*this);
        __atomic_store_n(&m_pState->m_bSignaled, 0u, __ATOMIC_RELEASE);
    }

    // Releases this process's waiters; waiters in other processes see only the reset.
    void Pulse() override
    {
        PulseWaiters(this, m_pState->m_bManual != 0);
        Reset();
    }

    void Init(bool bManual, bool bInitialState)
    {
        m_pState->m_bManual = bManual ? 1 : 0;
        m_pState->m_bSignaled = bInitialState ? 1 : 0;
    }
};

// Drops the entries of objects that are gone, once the table has grown by half since the last sweep.
template <class Map> void SweepExpired(Map& map)
{
    static size_t s_nSwept = 16;
    if (map.size() < s_nSwept + s_nSwept / 2)
        return;
    for (auto it = map.begin(); it != map.end();)
        it = it->second.expired() ? map.erase(it) : std::next(it);
    s_nSwept = map.size() > 16 ? map.size() : 16;
}

// This process's objects by file, so that every handle of one name shares one local object.
struct CNameTable
{
    std::mutex m_mutex;
    std::map<std::u16string, std::weak_ptr<CKernelObject>> m_objects;
};

CNameTable& Names()
{
    static CNameTable* table = new CNameTable;
    return *table;
}

// Finds or opens kind/name; sets *existed. Make gives a fresh local object for a file.
template <class T, class Init>
std::shared_ptr<T> FindOrOpen(const char* kind, const WCHAR* name, bool create, bool* existed, DWORD* error,
                              Init init)
{
    CNameTable& names = Names();
    std::lock_guard<std::mutex> lock(names.m_mutex);
    std::u16string key = std::u16string(kind, kind + strlen(kind)) + u":" + name;
    SweepExpired(names.m_objects);
    if (auto obj = names.m_objects[key].lock()) {
        auto typed = std::dynamic_pointer_cast<T>(obj);
        if (!typed)
            *error = ERROR_INVALID_HANDLE;
        *existed = true;
        return typed;
    }
    auto file = OpenNamedObjectFile(kind, name, create, kStateSize, error);
    if (!file)
        return nullptr;
    auto obj = std::make_shared<T>();
    bool fresh = !file->Existed();
    if (!obj->Attach(std::move(file))) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    if (fresh)
        init(*obj);
    *existed = !fresh;
    names.m_objects[key] = obj;
    return obj;
}

HANDLE Finish(std::shared_ptr<CKernelObject> obj, bool existed, DWORD error)
{
    if (!obj) {
        SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : error);
        return nullptr;
    }
    HANDLE h = InsertHandle(std::move(obj));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

} // namespace

HANDLE CreateNamedEvent(bool bManual, bool bInitialState, const WCHAR* name)
{
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto ev = FindOrOpen<CNamedEvent>("event", name, true, &existed, &error, [&](CNamedEvent& e) {
        std::lock_guard<CWaitLock> lock(WaitLock());
        e.Init(bManual, bInitialState);
    });
    return Finish(ev, existed, error);
}

HANDLE CreateNamedMutex(bool bInitialOwner, const WCHAR* name)
{
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto mutex = FindOrOpen<CNamedMutex>("mutex", name, true, &existed, &error, [](CNamedMutex&) {});
    if (mutex && bInitialOwner) {
        // As on the platform, an existing mutex is opened but not taken.
        std::lock_guard<CWaitLock> lock(WaitLock());
        if (!existed)
            mutex->TryTake(CurrentThreadId());
    }
    return Finish(mutex, existed, error);
}

HANDLE OpenNamedEvent(const WCHAR* name)
{
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto ev = FindOrOpen<CNamedEvent>("event", name, false, &existed, &error, [](CNamedEvent&) {});
    HANDLE h = Finish(ev, false, error);
    return h;
}

HANDLE OpenNamedMutex(const WCHAR* name)
{
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto mutex = FindOrOpen<CNamedMutex>("mutex", name, false, &existed, &error, [](CNamedMutex&) {});
    return Finish(mutex, false, error);
}

} // namespace jxplat

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName)
{
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return jxplat::OpenNamedEvent(lpName);
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName)
{
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return jxplat::OpenNamedMutex(lpName);
}
