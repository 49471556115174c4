#include "rich/ElementPool.h"

#include <mutex>
#include <new>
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

// Blocks carved from one slab, and the most a thread keeps before it gives a batch back.
const size_t BATCH_BLOCKS = 256;
const size_t MAX_THREAD_BLOCKS = 2 * BATCH_BLOCKS;
// Slabs start on a cache line, so blocks of a line's size each fill exactly one.
const size_t SLAB_ALIGN = 64;

size_t RoundedSize(size_t nSize)
{
    const size_t nAlign = alignof(std::max_align_t);
    nSize = nSize < sizeof(CElementPool::FreeBlock) ? sizeof(CElementPool::FreeBlock) : nSize;
    return (nSize + nAlign - 1) / nAlign * nAlign;
}

} // namespace

struct CElementPool::Shared
{
    std::mutex lock;
    std::vector<Batch> batches; // full batches of free blocks
};

// One thread's free blocks of one pool. A thread uses few pools, so a short list serves.
struct CPoolThreadCache
{
    struct Entry
    {
        CElementPool* pPool;
        CElementPool::Batch free;
    };
    std::vector<Entry> entries;

    ~CPoolThreadCache()
    {
        for (Entry& e : entries) {
            if (e.free.nCount)
                e.pPool->GiveBatch(e.free);
        }
        t_bGone = true;
    }

    CElementPool::Batch* For(CElementPool* pPool)
    {
        for (Entry& e : entries) {
            if (e.pPool == pPool)
                return &e.free;
        }
        entries.push_back({pPool, {}});
        return &entries.back().free;
    }

    // Set once the thread's cache is destroyed: blocks freed later in the thread's exit go to the
    // shared list directly. Trivially destroyed, so readable to the end.
    static thread_local bool t_bGone;
};

thread_local bool CPoolThreadCache::t_bGone = false;

CElementPool::CElementPool(size_t nBlockSize) : m_nBlockSize(RoundedSize(nBlockSize)), m_pShared(new Shared)
{
}

CElementPool::Batch CElementPool::TakeBatch()
{
    {
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        if (!m_pShared->batches.empty()) {
            Batch batch = m_pShared->batches.back();
            m_pShared->batches.pop_back();
            return batch;
        }
    }
    // A fresh slab, linked into one batch; slabs are never returned.
    auto* pSlab =
        static_cast<char*>(::operator new (m_nBlockSize* BATCH_BLOCKS, std::align_val_t{SLAB_ALIGN}));
    Batch batch;
    for (size_t i = BATCH_BLOCKS; i-- > 0;) {
        auto* pBlock = reinterpret_cast<FreeBlock*>(pSlab + i * m_nBlockSize);
        pBlock->pNext = batch.pHead;
        batch.pHead = pBlock;
    }
    batch.nCount = BATCH_BLOCKS;
    return batch;
}

void CElementPool::GiveBatch(Batch batch)
{
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    m_pShared->batches.push_back(batch);
}

#ifdef JX_POOL_BYPASS

void* CElementPool::Allocate()
{
    return ::operator new(m_nBlockSize);
}

void CElementPool::Free(void* p)
{
    ::operator delete(p);
}

#else

namespace {

thread_local CPoolThreadCache t_cache;

void Prefetch(const void* p)
{
#if defined(__GNUC__)
    if (p)
        __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

} // namespace

void* CElementPool::Allocate()
{
    if (CPoolThreadCache::t_bGone) {
        Batch batch = TakeBatch();
        FreeBlock* pBlock = batch.pHead;
        batch.pHead = pBlock->pNext;
        --batch.nCount;
        if (batch.nCount)
            GiveBatch(batch);
        return pBlock;
    }
    Batch* pFree = t_cache.For(this);
    if (!pFree->nCount)
        *pFree = TakeBatch();
    FreeBlock* pBlock = pFree->pHead;
    pFree->pHead = pBlock->pNext;
    --pFree->nCount;
    // A free block was last touched when it was freed, long ago: fetching the next one now hides the
    // wait for memory that reading its link would cost at the next allocation.
    Prefetch(pFree->pHead);
    return pBlock;
}

void CElementPool::Free(void* p)
{
    if (!p)
        return;
    auto* pBlock = static_cast<FreeBlock*>(p);
    if (CPoolThreadCache::t_bGone) {
        pBlock->pNext = nullptr;
        GiveBatch({pBlock, 1});
        return;
    }
    Batch* pFree = t_cache.For(this);
    pBlock->pNext = pFree->pHead;
    pFree->pHead = pBlock;
    if (++pFree->nCount < MAX_THREAD_BLOCKS)
        return;
    // Half goes back, so a thread that only frees (the window thread deleting a document) keeps no
    // more than a batch or two.
    Batch back;
    back.pHead = pFree->pHead;
    FreeBlock* pLast = pFree->pHead;
    for (size_t i = 1; i < BATCH_BLOCKS; ++i)
        pLast = pLast->pNext;
    pFree->pHead = pLast->pNext;
    pLast->pNext = nullptr;
    back.nCount = BATCH_BLOCKS;
    pFree->nCount -= BATCH_BLOCKS;
    GiveBatch(back);
}

#endif
