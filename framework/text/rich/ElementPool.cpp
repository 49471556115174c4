#include "rich/ElementPool.h"

#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JX_POOL_BYPASS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define JX_POOL_BYPASS 1
#endif

namespace {

// Chunks are aligned to their size, so a block finds its chunk's header by its address alone.
const size_t CHUNK_SIZE = 32 * 1024;
// The header takes a cache line, so blocks of a line's size each fill exactly one.
const size_t HEADER_SIZE = 64;
const size_t SLAB_CHUNKS = 32;
// A block above this gets an allocation of its own (a row's array for a very long row).
const size_t LARGEST_IN_CHUNK = CHUNK_SIZE / 4;
// Counted live while a thread still fills the chunk: more than it can ever hand out.
const size_t FILLING = SIZE_MAX / 2;

struct ChunkHeader
{
    std::atomic<size_t> nLive; // blocks handed out and not freed, plus FILLING while being filled
    size_t nOwnSize;           // 0 for a chunk of the pool; else the size of a block alone
};
static_assert(sizeof(ChunkHeader) <= HEADER_SIZE, "chunk header outgrew its line");

using Filling = CElementPool::Filling;

// The chunks no block lives in, for the process; the last freed is reused first, as it is the one
// most likely still in the cache.
struct FreeChunks
{
    std::mutex lock;
    std::vector<ChunkHeader*> chunks;
};

FreeChunks& FreeList()
{
    static auto* s_pFree = new FreeChunks;
    return *s_pFree;
}

ChunkHeader* ChunkOf(void* p)
{
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{CHUNK_SIZE} - 1));
}

void Release(ChunkHeader* pChunk)
{
    if (pChunk->nOwnSize) {
        ::operator delete (pChunk, std::align_val_t{CHUNK_SIZE});
        return;
    }
    FreeChunks& f = FreeList();
    std::lock_guard<std::mutex> guard(f.lock);
    f.chunks.push_back(pChunk);
}

ChunkHeader* TakeChunk()
{
    FreeChunks& f = FreeList();
    {
        std::lock_guard<std::mutex> guard(f.lock);
        if (!f.chunks.empty()) {
            ChunkHeader* p = f.chunks.back();
            f.chunks.pop_back();
            return p;
        }
    }
    // A fresh slab, never returned; its chunks are listed so they are taken in address order.
    auto* pSlab = static_cast<char*>(::operator new (CHUNK_SIZE* SLAB_CHUNKS, std::align_val_t{CHUNK_SIZE}));
    std::lock_guard<std::mutex> guard(f.lock);
    for (size_t i = SLAB_CHUNKS - 1; i > 0; --i)
        f.chunks.push_back(reinterpret_cast<ChunkHeader*>(pSlab + i * CHUNK_SIZE));
    return reinterpret_cast<ChunkHeader*>(pSlab);
}

// Gives up the chunk being filled: what was not handed out no longer counts.
void Retire(Filling* pFilling)
{
    auto* pChunk = static_cast<ChunkHeader*>(pFilling->pChunk);
    if (!pChunk)
        return;
    const size_t nUnused = FILLING - pFilling->nHanded;
    if (pChunk->nLive.fetch_sub(nUnused, std::memory_order_acq_rel) == nUnused)
        Release(pChunk);
    *pFilling = Filling{};
}

void StartChunk(Filling* pFilling)
{
    Retire(pFilling);
    ChunkHeader* pChunk = TakeChunk();
    pChunk->nOwnSize = 0;
    pChunk->nLive.store(FILLING, std::memory_order_relaxed);
    pFilling->pChunk = pChunk;
    pFilling->pNext = reinterpret_cast<char*>(pChunk) + HEADER_SIZE;
    pFilling->pEnd = reinterpret_cast<char*>(pChunk) + CHUNK_SIZE;
}

void* AllocateAlone(size_t nBytes)
{
    auto* pChunk =
        static_cast<ChunkHeader*>(::operator new (HEADER_SIZE + nBytes, std::align_val_t{CHUNK_SIZE}));
    pChunk->nOwnSize = nBytes;
    pChunk->nLive.store(1, std::memory_order_relaxed);
    return reinterpret_cast<char*>(pChunk) + HEADER_SIZE;
}

// Set once the thread's chunks are given up: blocks made later in the thread's exit are allocated
// alone. Trivially destroyed, so readable to the end.
thread_local bool t_bGone = false;

// The fillings the thread has started, given up when it ends.
const size_t MAX_FILLINGS = 32;
struct StartedFillings
{
    Filling* fillings[MAX_FILLINGS];
    size_t nCount;
};
constinit thread_local StartedFillings t_started = {};

} // namespace

// Gives the thread's chunks up when it ends.
struct CPoolThreadEnd
{
    void Arm() {}
    ~CPoolThreadEnd()
    {
        for (size_t i = 0; i < t_started.nCount; ++i)
            Retire(t_started.fillings[i]);
        t_bGone = true;
    }
};

namespace {
thread_local CPoolThreadEnd t_end;
} // namespace

constinit thread_local CElementPool::ThreadChunks CElementPool::t_chunks;

size_t CElementPool::Slot()
{
    size_t nSlot = m_nSlot.load(std::memory_order_relaxed);
    if (nSlot)
        return nSlot - 1;
    static std::atomic<size_t> s_nPools{0};
    size_t nNew = s_nPools.fetch_add(1) + 1;
    size_t nExpected = 0;
    if (!m_nSlot.compare_exchange_strong(nExpected, nNew))
        nNew = nExpected; // another thread gave the pool its slot first; this number goes unused
    return nNew - 1;
}

#ifdef JX_POOL_BYPASS

void* CElementPool::AllocateBytes(size_t nBytes)
{
    return ::operator new(nBytes);
}

// The filling is never started, so every block comes here.
void* CElementPool::Refill(Filling*, size_t nBytes)
{
    return ::operator new(nBytes);
}

void CElementPool::Free(void* p)
{
    ::operator delete(p);
}

#else

void* CElementPool::AllocateBytes(size_t nBytes)
{
    nBytes = RoundedSize(nBytes);
    if (nBytes > LARGEST_IN_CHUNK)
        return AllocateAlone(nBytes);
    const size_t nSlot = Slot();
    return nSlot < MAX_POOLS ? Take(t_chunks.pools[nSlot], nBytes) : AllocateAlone(nBytes);
}

void* CElementPool::Refill(Filling* pFilling, size_t nBytes)
{
    if (nBytes > LARGEST_IN_CHUNK || t_bGone)
        return AllocateAlone(nBytes);
    if (!pFilling->pChunk) {
        if (t_started.nCount == MAX_FILLINGS)
            return AllocateAlone(nBytes);
        t_started.fillings[t_started.nCount++] = pFilling;
        t_end.Arm(); // so the thread gives its chunks up when it ends
    }
    StartChunk(pFilling);
    void* p = pFilling->pNext;
    pFilling->pNext += nBytes;
    ++pFilling->nHanded;
    return p;
}

void CElementPool::Free(void* p)
{
    if (!p)
        return;
    ChunkHeader* pChunk = ChunkOf(p);
    if (pChunk->nLive.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Release(pChunk);
}

#endif
