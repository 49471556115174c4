// Memory for the elements a document makes one per character, by the hundred thousand for a long
// text. Blocks come from slabs kept for the process and are handed back to the pool, so laying out a
// text costs no heap call per character and a freed document's blocks serve the next one.
//
// Any thread: each thread keeps two magazines (arrays of free blocks) of its own and trades whole
// magazines with the pool under a lock, so a layout thread allocates and the window thread frees without
// waiting on each other. Free blocks are listed in the magazines, not linked through themselves: taking
// one reads no block memory, which a long text's freed blocks have long left the cache. Under
// AddressSanitizer blocks come from the heap one by one, so a use after free is still caught.
#pragma once

#include <cstddef>
#include <new>

class CElementPool
{
public:
    // Blocks of nBlockSize bytes (at least a pointer), aligned as new aligns. A pool is made with new
    // and lives as long as the process: threads hand their free blocks back to it when they end, and
    // blocks may still be freed during the process's exit.
    explicit CElementPool(size_t nBlockSize);
    ~CElementPool() = delete;
    CElementPool(const CElementPool&) = delete;
    CElementPool& operator=(const CElementPool&) = delete;

    void* Allocate();
    void Free(void* p);

    static constexpr size_t MAGAZINE_BLOCKS = 256;
    struct Magazine
    {
        size_t nCount = 0;
        void* blocks[MAGAZINE_BLOCKS];
    };

private:
    friend struct CPoolThreadCache;

    // Swaps pEmpty for a magazine holding free blocks (from a fresh slab when the pool has none).
    Magazine* TakeFull(Magazine* pEmpty);
    // Swaps pFull (or one partly filled) for an empty magazine.
    Magazine* TakeEmpty(Magazine* pFull);
    Magazine* NewMagazine();
    void GiveBack(Magazine* pMagazine);

    struct Shared;
    size_t m_nBlockSize;
    Shared* m_pShared;
    size_t m_nSlot; // this pool's place in each thread's cache
};

// Class-specific new and delete from a pool of T's size, for a class made by the thousand. A class
// derived from T, of another size, comes from the heap.
template <class T> class CPoolAllocated
{
public:
    static void* operator new(size_t nSize)
    {
        return nSize == sizeof(T) ? Pool().Allocate() : ::operator new(nSize);
    }
    static void operator delete(void* p, size_t nSize)
    {
        if (nSize == sizeof(T))
            Pool().Free(p);
        else
            ::operator delete(p);
    }

private:
    static CElementPool& Pool()
    {
        static auto* s_pPool = new CElementPool(sizeof(T));
        return *s_pPool;
    }
};
