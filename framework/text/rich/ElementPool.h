// Memory for the elements a document makes one per character, by the hundred thousand for a long
// text, and for its rows and their arrays.
//
// Any thread. Each thread fills a chunk of its own, block after block, so making a text's elements
// takes a pointer's step each and lays them out in memory in the order they are read; a chunk counts
// its live blocks and goes back to the pool, whole, when the last one is freed, on whichever thread
// that is. Chunks are carved from slabs kept for the process, so a freed document's chunks serve the
// next one without touching fresh pages. A chunk with one live block is kept whole: what is made and
// freed together (a document's text, a layout's rows) should come from one pool. Under
// AddressSanitizer blocks come from the heap one by one, so a use after free is still caught.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

class CElementPool
{
public:
    // Blocks of nBlockSize bytes (at least a pointer), aligned as new aligns. A pool lives as long as
    // the process (made with new, or a static one, whose destructor does nothing): blocks may still be
    // freed during the process's exit, and a chunk outlives the pool that filled it.
    explicit constexpr CElementPool(size_t nBlockSize) : m_nBlockSize(RoundedSize(nBlockSize)) {}
    CElementPool(const CElementPool&) = delete;
    CElementPool& operator=(const CElementPool&) = delete;

    // The chunk a thread fills: its blocks are handed out from pNext on.
    struct Filling
    {
        char* pNext = nullptr;
        char* pEnd = nullptr;
        void* pChunk = nullptr;
        size_t nHanded = 0;
    };

    // A block of nBytes (rounded as RoundedSize rounds) from the calling thread's filling f. Inline: a
    // text's layout asks for a block at every character.
    static void* Take(Filling& f, size_t nBytes)
    {
        if (static_cast<size_t>(f.pEnd - f.pNext) < nBytes)
            return Refill(&f, nBytes);
        void* p = f.pNext;
        f.pNext += nBytes;
        ++f.nHanded;
        return p;
    }
    // Up to n blocks of nBytes side by side from the filling f, at least one: the first, and how many in
    // *pnTaken. For a caller that makes many objects at once: one bounds check for all of them.
    static char* TakeRun(Filling& f, size_t nBytes, size_t n, size_t* pnTaken)
    {
        const size_t nRoom = static_cast<size_t>(f.pEnd - f.pNext) / nBytes;
        if (nRoom == 0) {
            *pnTaken = 1;
            return static_cast<char*>(Refill(&f, nBytes));
        }
        if (n > nRoom)
            n = nRoom;
        char* p = f.pNext;
        f.pNext += n * nBytes;
        f.nHanded += n;
        *pnTaken = n;
        return p;
    }
    void* Allocate()
    {
        const size_t nSlot = m_nSlot.load(std::memory_order_relaxed) - 1;
        return nSlot < MAX_POOLS ? Take(t_chunks.pools[nSlot], m_nBlockSize) : AllocateBytes(m_nBlockSize);
    }
    // A block of any size from the same chunks (a large one gets a chunk of its own).
    void* AllocateBytes(size_t nBytes);
    // Any block of any pool.
    static void Free(void* p);

    static constexpr size_t ALIGN = alignof(std::max_align_t);
    static constexpr size_t RoundedSize(size_t n)
    {
        return ((n < sizeof(void*) ? sizeof(void*) : n) + ALIGN - 1) / ALIGN * ALIGN;
    }
    // Pools a thread fills chunks for, found by the pool's slot without a search; blocks of any further
    // pool are allocated alone (none is made: a pool per element class and the rows' arrays).
    static constexpr size_t MAX_POOLS = 16;
    struct ThreadChunks
    {
        Filling pools[MAX_POOLS];
    };

private:
    friend struct CPoolThreadEnd;
    // Plain data made at compile time, so reaching it costs no call; the chunks are given up when the
    // thread ends (and the fillings emptied, so every later block takes the slow way).
    static constinit thread_local ThreadChunks t_chunks;

    // Starts the filling on a new chunk (the thread's first: noted, so the thread gives it up when it
    // ends) and takes the block from it.
    static void* Refill(Filling* pFilling, size_t nBytes);
    size_t Slot();

    size_t m_nBlockSize;
    std::atomic<size_t> m_nSlot{0}; // this pool's place in each thread's chunks, plus one; 0 until used
};

// Class-specific new and delete from a pool of T's own, for a class made by the thousand: each thread
// fills its chunk for T straight from a variable of its own. A class derived from T, of another size,
// comes from the heap.
template <class T> class CPoolAllocated
{
public:
    static void* operator new(size_t nSize)
    {
        return nSize == sizeof(T) ? CElementPool::Take(t_filling, BLOCK) : ::operator new(nSize);
    }
    static void operator delete(void* p, size_t nSize)
    {
        if (nSize == sizeof(T))
            CElementPool::Free(p);
        else
            ::operator delete(p);
    }

    // Room for up to n objects of T side by side, at least one, each BLOCK bytes from the one before:
    // the first, and how many in *pnTaken. Each is made there with placement new and freed by delete.
    static char* TakeRun(size_t n, size_t* pnTaken)
    {
        return CElementPool::TakeRun(t_filling, BLOCK, n, pnTaken);
    }
    static constexpr size_t BLOCK = CElementPool::RoundedSize(sizeof(T));

private:
    // Plain data made at compile time: reaching it costs no call or guard.
    static constinit inline thread_local CElementPool::Filling t_filling;
};
