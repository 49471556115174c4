// Message queues over shared memory: one file per named queue under the objects folder, mapped by
// every process that holds a handle, guarded by a robust process-shared mutex. Waiters sleep on a
// futex word in the mapping, so a write wakes a reader of any process without a kernel queue's limits.
#include "jxplat/utf.h"
#include "msgqueue.h"
#include "MsgQueueArea.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "jxplat/clock.h"
#include "jxplat/device.h"
#include "jxplat/handles.h"
#include "jxplat/queuedeath.h"
#include "jxplat/spin.h"
#include "jxplat/waitable.h"
#include "KernelThreadState.h"
#include "winbase.h"
#include "winerror.h"

namespace {

using namespace jxplat::msgq;

constexpr uint64_t kUnlimitedRing = 16u << 20; // sparse: pages are only backed once used
constexpr uint64_t kMaxRing = 64u << 20;
constexpr DWORD kRealSliceMs = 100; // how often a waiter looks again for a peer that died
constexpr DWORD kManualSliceMs = 2; // how often it looks at the manual test clock
constexpr long kLockSliceMs = 100;  // how often a lock attempt looks whether its holder can exist

void FutexWait(uint32_t* word, uint32_t expected, DWORD ms)
{
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
}

std::atomic<int> g_nDeathPoint{int(jxplat::QueueDeathPoint::None)};

// When a thread of this process last wrote a message. A read spins only shortly after one: an answer
// to a request, or the next request after an answer, is then on its way, and a peer working on it.
std::atomic<uint64_t> g_nLastWriteNs{0};

uint32_t ReadSpinNs(const jxplat::CSpinHistory& history)
{
    const uint64_t now = jxplat::SpinClockNs();
    if (now - g_nLastWriteNs.load(std::memory_order_relaxed) >= jxplat::kSpinCapNs)
        return 0;
    return history.BudgetNs();
}

void MaybeDieHere(jxplat::QueueDeathPoint point)
{
    if (g_nDeathPoint.load(std::memory_order_relaxed) == int(point))
        _exit(0);
}

// Holds the queue's mutex; the queue a holder left by dying is repaired before the lock is taken over.
class CQueueLock
{
public:
    explicit CQueueLock(QueueShared* q) : m_pQueue(q) { Take(); }
    ~CQueueLock()
    {
        if (m_bHeld)
            pthread_mutex_unlock(&m_pQueue->mutex);
    }
    CQueueLock(const CQueueLock&) = delete;
    CQueueLock& operator=(const CQueueLock&) = delete;
    bool Held() const { return m_bHeld; }
    void Unlock()
    {
        if (m_bHeld)
            pthread_mutex_unlock(&m_pQueue->mutex);
        m_bHeld = false;
    }
    void Relock() { Take(); }

private:
    // A lock whose word names a holder that cannot exist is never taken: waiting for it would not end.
    void Take()
    {
        int r = pthread_mutex_trylock(&m_pQueue->mutex);
        while (r == EBUSY || r == ETIMEDOUT) {
            if (InspectLockOwner(m_pQueue) == LockOwner::Impossible)
                break;
            timespec until;
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += kLockSliceMs * 1000000L;
            until.tv_sec += until.tv_nsec / 1000000000L;
            until.tv_nsec %= 1000000000L;
            r = pthread_mutex_timedlock(&m_pQueue->mutex, &until);
        }
        if (r == EOWNERDEAD) {
            RepairAfterDeadHolder(m_pQueue);
            pthread_mutex_consistent(&m_pQueue->mutex);
            r = 0;
        }
        m_bHeld = r == 0;
    }

    QueueShared* m_pQueue;
    bool m_bHeld = false;
};

// Serialises creating, opening and removing queue files between processes; released by the
// kernel when a process dies.
class CNamespaceLock
{
public:
    CNamespaceLock() : m_guard(ThreadGuard())
    {
        static int s_fd = OpenLockFile();
        m_fd = s_fd;
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~CNamespaceLock()
    {
        if (m_fd >= 0)
            flock(m_fd, LOCK_UN);
    }
    CNamespaceLock(const CNamespaceLock&) = delete;
    CNamespaceLock& operator=(const CNamespaceLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    // flock does not exclude threads sharing one descriptor; this does.
    static std::mutex& ThreadGuard()
    {
        static std::mutex* s_pMutex = new std::mutex;
        return *s_pMutex;
    }
    static int OpenLockFile()
    {
        std::string path = jxplat::ObjectsDir() + "/msgqueues.lock";
        return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    std::lock_guard<std::mutex> m_guard;
    int m_fd = -1;
};

// The queue's file: names keep their case; anything but letters, digits, '-' and '_' is escaped,
// so no name can reach outside the objects folder.
bool QueuePath(LPCWSTR name, std::string* path)
{
    // A name with a lone surrogate is refused, as it is for a path.
    std::string utf8;
    if (!jxplat::Utf16ToUtf8(name, &utf8))
        return false;
    std::string encoded = "msgq.";
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_') {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    if (utf8.empty() || encoded.size() > 250)
        return false;
    *path = jxplat::ObjectsDir() + "/" + encoded;
    return true;
}

OpenerSlot* FindSlot(QueueShared* q, int32_t pid)
{
    for (OpenerSlot& s : q->slots)
        if (s.pid == pid)
            return &s;
    return nullptr;
}

// Forgets the handles of processes that ended without closing them.
void PruneDead(QueueShared* q)
{
    for (OpenerSlot& s : q->slots)
        if (s.pid != 0 && !ProcessAlive(s.pid))
            s = OpenerSlot{0, 0, 0};
}

bool AnyOpener(QueueShared* q)
{
    for (const OpenerSlot& s : q->slots)
        if (s.pid != 0)
            return true;
    return false;
}

// True when a live process other than the caller's side holds a handle of the given direction.
bool PeerPresent(QueueShared* q, bool wantReaders)
{
    for (OpenerSlot& s : q->slots) {
        if (s.pid == 0)
            continue;
        uint32_t n = wantReaders ? s.readers : s.writers;
        if (n == 0)
            continue;
        if (ProcessAlive(s.pid))
            return true;
        s = OpenerSlot{0, 0, 0};
    }
    return false;
}

bool Register(QueueShared* q, bool reader)
{
    int32_t pid = getpid();
    OpenerSlot* s = FindSlot(q, pid);
    if (!s)
        s = FindSlot(q, 0);
    if (!s)
        return false;
    s->pid = pid;
    if (reader)
        ++s->readers;
    else
        ++s->writers;
    return true;
}

void Unregister(QueueShared* q, bool reader)
{
    OpenerSlot* s = FindSlot(q, getpid());
    if (!s)
        return;
    if (reader && s->readers)
        --s->readers;
    else if (!reader && s->writers)
        --s->writers;
    if (s->readers == 0 && s->writers == 0)
        *s = OpenerSlot{0, 0, 0};
}

void Bump(QueueShared* q)
{
    __atomic_add_fetch(&q->generation, 1, __ATOMIC_SEQ_CST);
}

uint64_t RingCapacity(const MSGQUEUEOPTIONS& o)
{
    uint64_t record = RoundUp8(kRecordHeader + o.cbMaxMessage);
    if (o.dwMaxMessages == 0)
        return kUnlimitedRing;
    uint64_t want = uint64_t(o.dwMaxMessages) * record;
    return want < kMaxRing ? want : kMaxRing;
}

// One mapping of a queue in this process, shared by the handles OpenMsgQueue made from one another.
struct CQueueMapping
{
    CQueueMapping(QueueShared* q, uint64_t mapped, std::string path)
        : m_pShared(q), m_cbMapped(mapped), m_path(std::move(path))
    {
    }
    ~CQueueMapping() { munmap(m_pShared, m_cbMapped); }
    CQueueMapping(const CQueueMapping&) = delete;
    CQueueMapping& operator=(const CQueueMapping&) = delete;

    QueueShared* m_pShared;
    uint64_t m_cbMapped;
    std::string m_path; // empty for a queue without a name
};

// A handle's end of a queue. Waiting on it: a reader's handle is signalled while a message waits,
// a writer's while there is room (checked on the wait's polling period, as other processes change it).
class CMsgQueue : public jxplat::CWaitableObject
{
public:
    CMsgQueue(std::shared_ptr<CQueueMapping> map, bool reader, DWORD flags)
        : m_map(std::move(map)), m_pShared(m_map->m_pShared), m_bReader(reader),
          m_bAllowBroken((flags & MSGQUEUE_ALLOW_BROKEN) != 0)
    {
    }

    ~CMsgQueue() override
    {
        bool named = !m_map->m_path.empty();
        std::unique_ptr<CNamespaceLock> ns;
        if (named)
            ns = std::make_unique<CNamespaceLock>();
        bool last = false;
        {
            // An area whose lock cannot be taken is left as it is; the next opener refuses it.
            CQueueLock lock(m_pShared);
            if (lock.Held()) {
                Unregister(m_pShared, m_bReader);
                PruneDead(m_pShared);
                last = !AnyOpener(m_pShared);
                Bump(m_pShared);
            }
        }
        FutexWake(&m_pShared->generation);
        if (named && last)
            unlink(m_map->m_path.c_str());
    }

    void OnLastHandleClosed() override
    {
        m_bClosed.store(true);
        {
            CQueueLock lock(m_pShared);
            if (lock.Held())
                Bump(m_pShared);
        }
        FutexWake(&m_pShared->generation);
        std::lock_guard<jxplat::CWaitLock> wait(jxplat::WaitLock());
        jxplat::NotifyWaiters(this);
    }

    bool IsSignaled(DWORD) override
    {
        if (m_bClosed.load())
            return true;
        CQueueLock lock(m_pShared);
        if (!lock.Held())
            return true; // the read or write then tells why
        if (m_bReader)
            return m_pShared->count > 0;
        bool countRoom = m_pShared->maxMessages == 0 || m_pShared->count < m_pShared->maxMessages;
        return countRoom &&
               m_pShared->capacity - (m_pShared->tail - m_pShared->head) >= RoundUp8(kRecordHeader + 1);
    }
    bool IsPolled() const override { return true; }

    BOOL Read(LPVOID buffer, DWORD size, LPDWORD bytesRead, DWORD timeout, DWORD* flags);
    BOOL Write(LPVOID buffer, DWORD size, DWORD timeout, DWORD flags);
    BOOL Info(LPMSGQUEUEINFO info);
    const std::shared_ptr<CQueueMapping>& Mapping() const { return m_map; }

private:
    // Sleeps (lock released) until something changes or the deadline's slice passes.
    // Returns false when the deadline is reached.
    // A reader spins up to spinNs first (lock released) for a change that is usually close.
    bool WaitForChange(CQueueLock& lock, DWORD timeout, DWORD deadline, uint32_t spinNs = 0);

    std::shared_ptr<CQueueMapping> m_map;
    QueueShared* m_pShared;
    bool m_bReader;
    bool m_bAllowBroken;
    std::atomic<bool> m_bClosed{false};
    jxplat::CSpinHistory m_readSpin; // how soon this handle's reads that had to wait were answered
};

bool CMsgQueue::WaitForChange(CQueueLock& lock, DWORD timeout, DWORD deadline, uint32_t spinNs)
{
    bool manual = timeout != INFINITE && jxplat::TickIsManual();
    DWORD slice = manual ? kManualSliceMs : kRealSliceMs;
    if (timeout != INFINITE) {
        int32_t left = int32_t(deadline - jxplat::TickNow());
        if (left <= 0)
            return false;
        if (!manual && DWORD(left) < slice)
            slice = DWORD(left);
    }
    uint32_t seen = __atomic_load_n(&m_pShared->generation, __ATOMIC_SEQ_CST);
    if (spinNs) {
        lock.Unlock();
        const bool changed = jxplat::SpinUntil(spinNs, [&] {
            return __atomic_load_n(&m_pShared->generation, __ATOMIC_ACQUIRE) != seen || m_bClosed.load();
        });
        lock.Relock();
        if (changed || !lock.Held())
            return true;
    }
    ++m_pShared->waiters;
    lock.Unlock();
    {
        jxplat::CAsleepScope asleep;
        FutexWait(&m_pShared->generation, seen, slice);
    }
    lock.Relock();
    if (m_pShared->waiters)
        --m_pShared->waiters;
    return true;
}

BOOL CMsgQueue::Read(LPVOID buffer, DWORD size, LPDWORD bytesRead, DWORD timeout, DWORD* flags)
{
    if (!m_bReader) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD deadline = timeout == INFINITE ? jxplat::kNoDeadline : jxplat::TickNow() + timeout;
    CQueueLock lock(m_pShared);
    uint64_t waitStart = 0;
    for (;;) {
        if (!lock.Held()) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        if (m_bClosed.load()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (m_pShared->count > 0) {
            if (waitStart)
                m_readSpin.Note(jxplat::SpinClockNs() - waitStart);
            uint32_t record[2];
            if (!HeadRecord(m_pShared, record)) {
                // Only a process writing over the mapping can get here; drop what cannot be trusted.
                m_pShared->head = m_pShared->tail;
                m_pShared->count = 0;
                SetLastError(ERROR_INVALID_DATA);
                return FALSE;
            }
            if (bytesRead)
                *bytesRead = record[0];
            if (record[0] > size) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
            RingCopyOut(m_pShared, m_pShared->head + kRecordHeader, buffer, record[0]);
            if (flags)
                *flags = record[1];
            m_pShared->head += RoundUp8(kRecordHeader + record[0]);
            MaybeDieHere(jxplat::QueueDeathPoint::ReaderAfterHead);
            --m_pShared->count;
            Bump(m_pShared);
            bool wake = m_pShared->waiters != 0;
            lock.Unlock();
            if (wake)
                FutexWake(&m_pShared->generation);
            return TRUE;
        }
        if (!m_bAllowBroken && !PeerPresent(m_pShared, false)) {
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return FALSE;
        }
        uint32_t spinNs = 0;
        if (timeout != 0 && !waitStart) {
            waitStart = jxplat::SpinClockNs();
            spinNs = ReadSpinNs(m_readSpin);
        }
        if (timeout == 0 || !WaitForChange(lock, timeout, deadline, spinNs)) {
            if (waitStart)
                m_readSpin.Note(UINT64_MAX);
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
}

BOOL CMsgQueue::Write(LPVOID buffer, DWORD size, DWORD timeout, DWORD flags)
{
    if (m_bReader) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD deadline = timeout == INFINITE ? jxplat::kNoDeadline : jxplat::TickNow() + timeout;
    CQueueLock lock(m_pShared);
    if (size > m_pShared->cbMaxMessage) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    uint64_t need = RoundUp8(kRecordHeader + size);
    for (;;) {
        if (!lock.Held()) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        if (m_bClosed.load()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!m_bAllowBroken && !PeerPresent(m_pShared, true)) {
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return FALSE;
        }
        uint64_t used = m_pShared->tail - m_pShared->head;
        if (used > m_pShared->capacity || need > m_pShared->capacity) {
            // Only a process writing over the mapping can get here; never write past the ring.
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        bool countRoom = m_pShared->maxMessages == 0 || m_pShared->count < m_pShared->maxMessages;
        if (countRoom && m_pShared->capacity - used >= need) {
            uint32_t record[2] = {size, flags & MSGQUEUE_MSGALERT};
            RingCopyIn(m_pShared, m_pShared->tail, record, sizeof(record));
            RingCopyIn(m_pShared, m_pShared->tail + kRecordHeader, buffer, size);
            m_pShared->tail += need;
            MaybeDieHere(jxplat::QueueDeathPoint::WriterAfterTail);
            ++m_pShared->count;
            if (m_pShared->count > m_pShared->maxSeen)
                m_pShared->maxSeen = m_pShared->count;
            Bump(m_pShared);
            bool wake = m_pShared->waiters != 0;
            lock.Unlock();
            if (wake)
                FutexWake(&m_pShared->generation);
            g_nLastWriteNs.store(jxplat::SpinClockNs(), std::memory_order_relaxed);
            return TRUE;
        }
        if (timeout == 0 || !WaitForChange(lock, timeout, deadline)) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
}

BOOL CMsgQueue::Info(LPMSGQUEUEINFO info)
{
    if (!info || info->dwSize < sizeof(MSGQUEUEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CQueueLock lock(m_pShared);
    PruneDead(m_pShared);
    info->dwFlags = m_pShared->flags;
    info->dwMaxMessages = m_pShared->maxMessages;
    info->cbMaxMessage = m_pShared->cbMaxMessage;
    info->dwCurrentMessages = m_pShared->count;
    info->dwMaxQueueMessages = m_pShared->maxSeen;
    DWORD readers = 0, writers = 0;
    for (const OpenerSlot& s : m_pShared->slots) {
        readers += s.readers;
        writers += s.writers;
    }
    info->wNumReaders = WORD(readers);
    info->wNumWriters = WORD(writers);
    return TRUE;
}

struct OpenResult
{
    QueueShared* shared = nullptr;
    uint64_t mapped = 0;
    bool existed = false;
    DWORD error = 0;
};

OpenResult MapNew(int fd, const MSGQUEUEOPTIONS& o, bool reader)
{
    OpenResult r;
    uint64_t capacity = RingCapacity(o);
    uint64_t mapped = kHeadSize + capacity;
    if (fd >= 0 && ftruncate(fd, off_t(mapped)) != 0) {
        r.error = ERROR_DISK_FULL;
        return r;
    }
    int mapFlags = fd >= 0 ? MAP_SHARED : MAP_SHARED | MAP_ANONYMOUS;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, mapFlags, fd, 0);
    if (p == MAP_FAILED) {
        r.error = ERROR_OUTOFMEMORY;
        return r;
    }
    auto* q = static_cast<QueueShared*>(p);
    if (!InitShared(q, o.dwFlags, o.dwMaxMessages, o.cbMaxMessage, capacity) || !Register(q, reader)) {
        munmap(p, mapped);
        r.error = ERROR_GEN_FAILURE;
        return r;
    }
    r.shared = q;
    r.mapped = mapped;
    return r;
}

// Maps an existing queue file; a queue whose every holder has died counts as gone (stale).
OpenResult MapExisting(int fd, bool reader, bool* stale)
{
    OpenResult r;
    *stale = false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        uint64_t(st.st_size) < kHeadSize) {
        *stale = true;
        return r;
    }
    uint64_t mapped = uint64_t(st.st_size);
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        r.error = ERROR_OUTOFMEMORY;
        return r;
    }
    auto* q = static_cast<QueueShared*>(p);
    if (!ValidShared(q, mapped)) {
        munmap(p, mapped);
        *stale = true;
        return r;
    }
    {
        // A lock that cannot be taken makes the area useless to every process: it counts as gone.
        CQueueLock lock(q);
        *stale = true;
        if (lock.Held()) {
            PruneDead(q);
            if (AnyOpener(q) && Register(q, reader)) {
                *stale = false;
                r.shared = q;
                r.mapped = mapped;
                r.existed = true;
                return r;
            }
            *stale = !AnyOpener(q);
        }
    }
    munmap(p, mapped);
    if (!*stale)
        r.error = ERROR_TOO_MANY_OPEN_FILES;
    return r;
}

// True for a queue file that no live process holds (or that is no queue of ours at all).
bool QueueFileAbandoned(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return false;
    if (uint64_t(st.st_size) < kHeadSize)
        return true;
    const uint64_t mapped = uint64_t(st.st_size);
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return false;
    auto* q = static_cast<QueueShared*>(p);
    bool abandoned = !ValidShared(q, mapped);
    if (!abandoned) {
        CQueueLock lock(q);
        abandoned = true;
        if (lock.Held()) {
            PruneDead(q);
            abandoned = !AnyOpener(q);
        }
    }
    munmap(p, mapped);
    return abandoned;
}

// Removes the files of queues whose holders all died without closing them (namespace lock held).
void RemoveAbandonedQueueFiles()
{
    DIR* dir = opendir(jxplat::ObjectsDir().c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "msgq.", 5) != 0)
            continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (QueueFileAbandoned(fd))
            unlinkat(dirfd(dir), entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

OpenResult OpenNamed(const std::string& path, const MSGQUEUEOPTIONS& o)
{
    bool reader = o.bReadAccess != FALSE;
    CNamespaceLock ns;
    if (!ns.Held()) {
        OpenResult r;
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        bool stale = false;
        OpenResult r = MapExisting(fd, reader, &stale);
        close(fd);
        if (!stale)
            return r;
        unlink(path.c_str());
    }
    // A new queue file is rare: the moment to clear away those that dead processes left.
    RemoveAbandonedQueueFiles();
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        OpenResult r;
        r.error = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANNOT_MAKE;
        return r;
    }
    fchmod(fd, 0600);
    OpenResult r = MapNew(fd, o, reader);
    close(fd);
    if (!r.shared)
        unlink(path.c_str());
    return r;
}

std::shared_ptr<CMsgQueue> LookupQueue(HANDLE h)
{
    auto q = jxplat::LookupHandleAs<CMsgQueue>(h);
    if (!q)
        SetLastError(ERROR_INVALID_HANDLE);
    return q;
}

} // namespace

void jxplat::SetQueueDeathPoint(QueueDeathPoint point)
{
    g_nDeathPoint.store(int(point), std::memory_order_relaxed);
}

HANDLE CreateMsgQueue(LPCWSTR lpszName, LPMSGQUEUEOPTIONS lpOptions)
{
    if (!lpOptions || lpOptions->dwSize < sizeof(MSGQUEUEOPTIONS) || lpOptions->cbMaxMessage == 0 ||
        lpOptions->cbMaxMessage > MSGQUEUE_MAX_MESSAGE_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    MSGQUEUEOPTIONS o = *lpOptions;
    std::string path;
    OpenResult r;
    if (lpszName) {
        if (!QueuePath(lpszName, &path)) {
            SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
        r = OpenNamed(path, o);
    } else {
        r = MapNew(-1, o, o.bReadAccess != FALSE);
    }
    if (!r.shared) {
        SetLastError(r.error ? r.error : DWORD(ERROR_GEN_FAILURE));
        return nullptr;
    }
    auto map = std::make_shared<CQueueMapping>(r.shared, r.mapped, path);
    auto obj = std::make_shared<CMsgQueue>(map, o.bReadAccess != FALSE, o.dwFlags);
    HANDLE h = jxplat::InsertHandle(obj);
    SetLastError(r.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenMsgQueue(HANDLE hSrcProc, HANDLE hMsgQ, LPMSGQUEUEOPTIONS lpOptions)
{
    if (!lpOptions || lpOptions->dwSize < sizeof(MSGQUEUEOPTIONS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto source = LookupQueue(hMsgQ);
    if (!source)
        return nullptr;
    const std::shared_ptr<CQueueMapping>& map = source->Mapping();
    bool reader = lpOptions->bReadAccess != FALSE;
    {
        std::unique_ptr<CNamespaceLock> ns;
        if (!map->m_path.empty())
            ns = std::make_unique<CNamespaceLock>();
        CQueueLock lock(map->m_pShared);
        if (!lock.Held() || !Register(map->m_pShared, reader)) {
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return nullptr;
        }
    }
    HANDLE h = jxplat::InsertHandle(std::make_shared<CMsgQueue>(map, reader, lpOptions->dwFlags));
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL ReadMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbBufferSize, LPDWORD lpNumberOfBytesRead,
                  DWORD dwTimeout, DWORD* pdwFlags)
{
    auto q = LookupQueue(hMsgQ);
    return q ? q->Read(lpBuffer, cbBufferSize, lpNumberOfBytesRead, dwTimeout, pdwFlags) : FALSE;
}

BOOL WriteMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbDataSize, DWORD dwTimeout, DWORD dwFlags)
{
    auto q = LookupQueue(hMsgQ);
    return q ? q->Write(lpBuffer, cbDataSize, dwTimeout, dwFlags) : FALSE;
}

BOOL GetMsgQueueInfo(HANDLE hMsgQ, LPMSGQUEUEINFO lpInfo)
{
    auto q = LookupQueue(hMsgQ);
    return q ? q->Info(lpInfo) : FALSE;
}

BOOL CloseMsgQueue(HANDLE hMsgQ)
{
    if (!LookupQueue(hMsgQ))
        return FALSE;
    if (!jxplat::RemoveHandle(hMsgQ)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
