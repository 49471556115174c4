// The checks on a queue's shared area. The lock is glibc's robust process-shared mutex; its kind and
// lock word are read here (the layout glibc publishes in its pthread types) because a garbage lock can
// otherwise make a lock attempt wait for ever: for a holder that is gone without the kernel's mark, for
// waiters without a holder, or in a mode (priority inheritance, protection) it was never made for.
#include "MsgQueueArea.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "msgqueue.h"

namespace jxplat::msgq {

namespace {

bool InitRobustMutex(pthread_mutex_t* m)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    bool ok = pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

// The kind word of the lock InitShared makes, as this process's glibc lays it out.
int ExpectedLockKind()
{
    static const int s_nKind = [] {
        pthread_mutex_t m;
        std::memset(&m, 0, sizeof(m));
        InitRobustMutex(&m);
        int kind = m.__data.__kind;
        pthread_mutex_destroy(&m);
        return kind;
    }();
    return s_nKind;
}

uint32_t LockWord(const QueueShared* q)
{
    return uint32_t(__atomic_load_n(&q->mutex.__data.__lock, __ATOMIC_ACQUIRE));
}

} // namespace

bool ProcessAlive(int32_t pid)
{
    if (pid <= 0)
        return false;
    if (pid == getpid())
        return true;
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A killed child that its parent has not reaped yet still answers kill(); it is gone all the same.
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "re");
    if (!f)
        return false;
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* close = std::strrchr(buf, ')');
    if (!close || close[1] != ' ')
        return true;
    return close[2] != 'Z' && close[2] != 'X';
}

void FutexWake(uint32_t* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool InitShared(QueueShared* q, uint32_t flags, uint32_t maxMessages, uint32_t cbMaxMessage,
                uint64_t capacity)
{
    std::memset(q, 0, sizeof(QueueShared));
    q->version = kVersion;
    q->flags = flags;
    q->maxMessages = maxMessages;
    q->cbMaxMessage = cbMaxMessage;
    q->capacity = capacity;
    if (!InitRobustMutex(&q->mutex))
        return false;
    __atomic_store_n(&q->magic, kMagic, __ATOMIC_RELEASE);
    return true;
}

LockOwner InspectLockOwner(const QueueShared* q)
{
    const uint32_t word = LockWord(q);
    if (word == 0 || (word & FUTEX_OWNER_DIED) != 0)
        return LockOwner::Free;
    const int32_t tid = int32_t(word & FUTEX_TID_MASK);
    // Waiters without a holder: no unlock is coming to wake them.
    if (tid == 0)
        return LockOwner::Impossible;
    // The queue's lock is never taken twice by one thread, so a word naming the caller is garbage.
    if (tid == int32_t(syscall(SYS_gettid)))
        return LockOwner::Impossible;
    // Thread ids answer kill() and have their /proc entry like processes. The kernel marks the word of
    // a holder that dies, so a holder that is gone while its id stays in the word never held it.
    if (ProcessAlive(tid))
        return LockOwner::Alive;
    return LockWord(q) == word ? LockOwner::Impossible : LockOwner::Free;
}

bool ValidShared(const QueueShared* q, uint64_t mapped)
{
    if (__atomic_load_n(&q->magic, __ATOMIC_ACQUIRE) != kMagic || q->version != kVersion)
        return false;
    if (q->cbMaxMessage < 1 || q->cbMaxMessage > MSGQUEUE_MAX_MESSAGE_SIZE || q->capacity % 8 != 0 ||
        q->capacity < RoundUp8(kRecordHeader + q->cbMaxMessage) || kHeadSize + q->capacity != mapped)
        return false;
    return q->mutex.__data.__kind == ExpectedLockKind() && InspectLockOwner(q) != LockOwner::Impossible;
}

void RingCopyOut(QueueShared* q, uint64_t pos, void* dst, uint64_t n)
{
    if (n == 0)
        return;
    uint64_t at = pos % q->capacity;
    uint64_t first = n < q->capacity - at ? n : q->capacity - at;
    std::memcpy(dst, Ring(q) + at, first);
    std::memcpy(static_cast<uint8_t*>(dst) + first, Ring(q), n - first);
}

void RingCopyIn(QueueShared* q, uint64_t pos, const void* src, uint64_t n)
{
    if (n == 0)
        return;
    uint64_t at = pos % q->capacity;
    uint64_t first = n < q->capacity - at ? n : q->capacity - at;
    std::memcpy(Ring(q) + at, src, first);
    std::memcpy(Ring(q), static_cast<const uint8_t*>(src) + first, n - first);
}

bool HeadRecord(QueueShared* q, uint32_t record[2])
{
    const uint64_t used = q->tail - q->head;
    if (used > q->capacity || used < kRecordHeader)
        return false;
    RingCopyOut(q, q->head, record, kRecordHeader);
    return record[0] <= q->cbMaxMessage && record[0] <= MSGQUEUE_MAX_MESSAGE_SIZE &&
           RoundUp8(kRecordHeader + record[0]) <= used;
}

void RepairAfterDeadHolder(QueueShared* q)
{
    uint64_t pos = q->head;
    uint32_t count = 0;
    if (q->tail - q->head <= q->capacity) {
        while (q->tail - pos >= kRecordHeader) {
            uint32_t record[2];
            RingCopyOut(q, pos, record, sizeof(record));
            const uint64_t size = RoundUp8(kRecordHeader + record[0]);
            if (record[0] > q->cbMaxMessage || size > q->tail - pos)
                break;
            pos += size;
            ++count;
        }
    }
    q->tail = pos;
    q->count = count;
    if (count > q->maxSeen)
        q->maxSeen = count;
    __atomic_add_fetch(&q->generation, 1, __ATOMIC_SEQ_CST);
    FutexWake(&q->generation);
}

} // namespace jxplat::msgq
