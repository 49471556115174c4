// The shared area of a message queue: its head, the ring of records after it, and the checks a process
// makes on an area another process laid out (opening it, reading a record, repairing after a holder died).
// Plain memory in, plain answers out, so the checks can be driven on any bytes.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace jxplat::msgq {

constexpr uint32_t kMagic = 0x5158534Au; // "JSXQ"
constexpr uint32_t kVersion = 2;         // 2: the magic is stored last, once the lock is laid out
constexpr int kMaxOpeners = 128;
constexpr uint64_t kRecordHeader = 8; // length, flags

// One process's handles to a queue, so a process that dies without closing is recognised.
struct OpenerSlot
{
    int32_t pid;
    uint32_t readers;
    uint32_t writers;
};

// The mapping's head; the ring of records follows it at kHeadSize.
struct QueueShared
{
    uint32_t magic;
    uint32_t version;
    uint32_t flags;
    uint32_t maxMessages;
    uint32_t cbMaxMessage;
    uint32_t count;
    uint32_t maxSeen;
    uint32_t waiters;
    uint64_t capacity;
    uint64_t head; // byte positions, growing without end; position % capacity in the ring
    uint64_t tail;
    uint32_t generation; // futex word: bumped on every change a waiter may care about
    uint32_t pad;
    pthread_mutex_t mutex;
    OpenerSlot slots[kMaxOpeners];
};

constexpr uint64_t kHeadSize = (sizeof(QueueShared) + 63) & ~uint64_t(63);

inline uint64_t RoundUp8(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}

inline uint8_t* Ring(QueueShared* q)
{
    return reinterpret_cast<uint8_t*>(q) + kHeadSize;
}

// Lays out a new area (zeroed head, robust process-shared lock); the magic goes in last, so an area
// whose creator died halfway is never taken for a queue.
bool InitShared(QueueShared* q, uint32_t flags, uint32_t maxMessages, uint32_t cbMaxMessage,
                uint64_t capacity);

// True for an area of `mapped` bytes laid out by InitShared: magic, version, sizes that fit the
// mapping, and a lock of the kind InitShared makes whose word names no owner that cannot exist.
bool ValidShared(const QueueShared* q, uint64_t mapped);

// What the lock word says of its holder while a lock attempt waits.
enum class LockOwner
{
    Free,      // released meanwhile: try again
    Alive,     // a live thread holds it: keep waiting
    Impossible // a thread that is gone, or no thread at all, without the mark the kernel leaves at a death
};
LockOwner InspectLockOwner(const QueueShared* q);

// The record at the ring's start, when its framing can be trusted: a length within the queue's
// limit whose whole record lies between head and tail.
bool HeadRecord(QueueShared* q, uint32_t record[2]);

// A holder that died inside a change may have moved the ring's end or start without the count. The
// count is taken again from the whole records between head and tail; what follows the last whole
// record cannot be trusted and is dropped. Waiters are woken, as the change may have been a write.
void RepairAfterDeadHolder(QueueShared* q);

void RingCopyOut(QueueShared* q, uint64_t pos, void* dst, uint64_t n);
void RingCopyIn(QueueShared* q, uint64_t pos, const void* src, uint64_t n);

bool ProcessAlive(int32_t pid);
void FutexWake(uint32_t* word);

} // namespace jxplat::msgq
