// Feeds arbitrary queue areas to the checks a process makes on an area another process laid out.
// Even first byte: the area is plain memory (its end is the allocation's, so an overrun is caught) and
// the oracle is that a repair counts exactly the records a reader then takes out whole. Odd: the area is
// written as a queue file and opened, read, written and closed through the queue calls, lock and all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "MsgQueueArea.h"
#include "jxplat/device.h"
#include "msgqueue.h"
#include "windows.h"

namespace {

using namespace jxplat::msgq;

constexpr size_t kFieldBytes = offsetof(QueueShared, mutex);
constexpr size_t kSlotsTaken = 4;
constexpr size_t kPrefix = 2 + kFieldBytes + sizeof(pthread_mutex_t) + kSlotsTaken * sizeof(OpenerSlot);

// The lock word: the states a real lock passes through, and garbage that must not make a lock wait.
// A raw word naming a live thread is left out: that is a holder, and waiting for it is right.
int LockWordFor(uint8_t choice, const uint8_t* raw)
{
    switch (choice % 6) {
    case 0:
        return 0;
    case 1:
        return int(FUTEX_OWNER_DIED);
    case 2:
        return int(FUTEX_OWNER_DIED | FUTEX_WAITERS);
    case 3:
        return int(FUTEX_WAITERS);
    case 4:
        return int(syscall(SYS_gettid));
    default: {
        int word;
        std::memcpy(&word, raw, sizeof(word));
        const int32_t tid = int32_t(uint32_t(word) & FUTEX_TID_MASK);
        return tid != 0 && ProcessAlive(tid) ? 0 : word;
    }
    }
}

// Lays out the area from the input: a real head, then the fields, the lock's other words and the first
// opener slots as given. A set bit keeps the frame right (magic, version, capacity, the lock's kind, a
// message limit the ring can hold, and with another bit no more used than the ring holds) so the
// deeper checks run.
void Compose(QueueShared* q, uint64_t capacity, const uint8_t* in, bool keepFrame)
{
    InitShared(q, 0, 0, 1, capacity);
    const int kind = q->mutex.__data.__kind;
    pthread_mutex_t raw;
    std::memcpy(&raw, in + 2 + kFieldBytes, sizeof(raw));
    std::memcpy(q, in + 2, kFieldBytes);
    std::memcpy(&q->mutex, &raw, sizeof(raw));
    q->mutex.__data.__lock = LockWordFor(in[1], reinterpret_cast<const uint8_t*>(&raw));
    std::memcpy(q->slots, in + 2 + kFieldBytes + sizeof(raw), kSlotsTaken * sizeof(OpenerSlot));
    if (!keepFrame)
        return;
    q->magic = kMagic;
    q->version = kVersion;
    q->capacity = capacity;
    if ((in[1] & 0x80) == 0)
        q->mutex.__data.__kind = kind;
    if (capacity >= 2 * kRecordHeader)
        q->cbMaxMessage = 1 + q->cbMaxMessage % uint32_t(capacity - kRecordHeader);
    if (in[0] & 0x10)
        q->tail = q->head + q->tail % (capacity + 1);
}

void CheckPlainArea(const uint8_t* in, uint64_t ring, const uint8_t* ringBytes)
{
    const uint64_t mapped = kHeadSize + ring;
    std::unique_ptr<uint64_t[]> words(new uint64_t[mapped / 8]);
    auto* q = reinterpret_cast<QueueShared*>(words.get());
    Compose(q, ring, in, (in[0] & 2) != 0);
    std::memcpy(Ring(q), ringBytes, ring);
    if (!ValidShared(q, mapped))
        return;
    RepairAfterDeadHolder(q);
    if (q->tail - q->head > q->capacity)
        abort();
    std::vector<uint8_t> message(MSGQUEUE_MAX_MESSAGE_SIZE);
    uint32_t taken = 0;
    uint32_t record[2];
    while (HeadRecord(q, record)) {
        RingCopyOut(q, q->head + kRecordHeader, message.data(), record[0]);
        q->head += RoundUp8(kRecordHeader + record[0]);
        ++taken;
    }
    if (taken != q->count || q->head != q->tail)
        abort();
}

HANDLE Open(BOOL reader)
{
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    o.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    o.dwMaxMessages = 4; // a small ring for a queue made anew, not the sparse one of an unlimited queue
    o.cbMaxMessage = 64;
    o.bReadAccess = reader;
    return CreateMsgQueue(u"area", &o);
}

void CheckQueueFile(const uint8_t* in, uint64_t ring, const uint8_t* ringBytes)
{
    const uint64_t mapped = kHeadSize + ring;
    std::unique_ptr<uint64_t[]> words(new uint64_t[mapped / 8]);
    auto* q = reinterpret_cast<QueueShared*>(words.get());
    Compose(q, ring, in, (in[0] & 2) != 0);
    std::memcpy(Ring(q), ringBytes, ring);
    // This process as a holder, so that the area is opened rather than found abandoned.
    if (in[0] & 4)
        q->slots[kMaxOpeners - 1] = OpenerSlot{int32_t(getpid()), 1, 1};
    const std::string path = jxplat::ObjectsDir() + "/msgq.area";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = write(fd, words.get(), mapped) == ssize_t(mapped);
    close(fd);
    if (written) {
        HANDLE hReader = Open(TRUE);
        HANDLE hWriter = Open(FALSE);
        uint8_t buffer[MSGQUEUE_MAX_MESSAGE_SIZE];
        DWORD cb = 0, flags = 0;
        for (int i = 0; hReader && i < 4; ++i)
            if (!ReadMsgQueue(hReader, buffer, in[0] & 8 ? 16 : sizeof(buffer), &cb, 0, &flags) &&
                GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                break;
        MSGQUEUEINFO info = {};
        info.dwSize = sizeof(info);
        if (hReader)
            GetMsgQueueInfo(hReader, &info);
        if (hWriter)
            WriteMsgQueue(hWriter, buffer, 12, 0, 0);
        if (hWriter)
            CloseMsgQueue(hWriter);
        if (hReader)
            CloseMsgQueue(hReader);
    }
    unlink(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (cbData == 0 || cbData > kPrefix + 8192)
        return 0;
    // A short input still makes an area: the fields it does not reach are zero.
    uint8_t prefix[kPrefix] = {};
    std::memcpy(prefix, pData, cbData < kPrefix ? cbData : kPrefix);
    const uint64_t ring = cbData > kPrefix ? (cbData - kPrefix) & ~uint64_t(7) : 0;
    if (prefix[0] & 1)
        CheckQueueFile(prefix, ring, pData + kPrefix);
    else
        CheckPlainArea(prefix, ring, pData + kPrefix);
    return 0;
}
