#include "rich/ElementPool.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>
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

// Slabs start on a cache line, so blocks of a line's size each fill exactly one.
const size_t SLAB_ALIGN = 64;
// Pools a thread keeps magazines for, found by the pool's slot without a search; a pool made beyond
// them (none is: a pool per element class) goes to the shared magazines at every step.
const size_t MAX_POOLS = 16;
// How far ahead of its use a block is fetched: about the time a few elements take to lay out.
const size_t PREFETCH_AHEAD = 4;

size_t RoundedSize(size_t nSize)
{
    const size_t nAlign = alignof(std::max_align_t);
    nSize = nSize < sizeof(void*) ? sizeof(void*) : nSize;
    return (nSize + nAlign - 1) / nAlign * nAlign;
}

void Prefetch(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

} // namespace

struct CElementPool::Shared
{
    std::mutex lock;
    std::vector<Magazine*> full;  // each holds at least one free block
    std::vector<Magazine*> empty; // spare magazines, so trading makes none
};

// One thread's magazines of each pool: the current one and a spare, so a thread that allocates and
// frees around a magazine's edge does not trade at every step.
struct CPoolThreadCache
{
    struct Entry
    {
        CElementPool* pPool;
        CElementPool::Magazine* pCurrent;
        CElementPool::Magazine* pSpare;
    };
    Entry entries[MAX_POOLS] = {};

    ~CPoolThreadCache()
    {
        for (Entry& e : entries) {
            if (!e.pPool)
                continue;
            e.pPool->GiveBack(e.pCurrent);
            e.pPool->GiveBack(e.pSpare);
        }
        t_bGone = true;
    }

    Entry* For(CElementPool* pPool, size_t nSlot)
    {
        Entry* e = &entries[nSlot];
        if (!e->pPool)
            *e = {pPool, pPool->NewMagazine(), pPool->NewMagazine()};
        return e;
    }

    // Set once the thread's cache is destroyed: blocks used later in the thread's exit go through the
    // pool directly. Trivially destroyed, so readable to the end.
    static thread_local bool t_bGone;
};

thread_local bool CPoolThreadCache::t_bGone = false;

CElementPool::CElementPool(size_t nBlockSize) : m_nBlockSize(RoundedSize(nBlockSize)), m_pShared(new Shared)
{
    static std::atomic<size_t> s_nPools{0};
    m_nSlot = s_nPools.fetch_add(1);
}

CElementPool::Magazine* CElementPool::NewMagazine()
{
    {
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        if (!m_pShared->empty.empty()) {
            Magazine* p = m_pShared->empty.back();
            m_pShared->empty.pop_back();
            return p;
        }
    }
    return new Magazine;
}

CElementPool::Magazine* CElementPool::TakeFull(Magazine* pEmpty)
{
    {
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        if (!m_pShared->full.empty()) {
            Magazine* pFull = m_pShared->full.back();
            m_pShared->full.pop_back();
            m_pShared->empty.push_back(pEmpty);
            return pFull;
        }
    }
    // A fresh slab fills the magazine; slabs are never returned. Listed from the end, so blocks are
    // handed out in address order.
    auto* pSlab =
        static_cast<char*>(::operator new (m_nBlockSize* MAGAZINE_BLOCKS, std::align_val_t{SLAB_ALIGN}));
    for (size_t i = 0; i < MAGAZINE_BLOCKS; ++i)
        pEmpty->blocks[i] = pSlab + (MAGAZINE_BLOCKS - 1 - i) * m_nBlockSize;
    pEmpty->nCount = MAGAZINE_BLOCKS;
    return pEmpty;
}

CElementPool::Magazine* CElementPool::TakeEmpty(Magazine* pFull)
{
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    m_pShared->full.push_back(pFull);
    if (!m_pShared->empty.empty()) {
        Magazine* p = m_pShared->empty.back();
        m_pShared->empty.pop_back();
        return p;
    }
    return new Magazine;
}

void CElementPool::GiveBack(Magazine* pMagazine)
{
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    (pMagazine->nCount ? m_pShared->full : m_pShared->empty).push_back(pMagazine);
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

} // namespace

void* CElementPool::Allocate()
{
    if (CPoolThreadCache::t_bGone || m_nSlot >= MAX_POOLS) {
        Magazine* pMagazine = TakeFull(NewMagazine());
        void* p = pMagazine->blocks[--pMagazine->nCount];
        GiveBack(pMagazine);
        return p;
    }
    CPoolThreadCache::Entry* e = t_cache.For(this, m_nSlot);
    if (e->pCurrent->nCount == 0) {
        if (e->pSpare->nCount)
            std::swap(e->pCurrent, e->pSpare);
        else
            e->pCurrent = TakeFull(e->pCurrent);
    }
    Magazine* m = e->pCurrent;
    void* p = m->blocks[--m->nCount];
    if (m->nCount >= PREFETCH_AHEAD)
        Prefetch(m->blocks[m->nCount - PREFETCH_AHEAD]);
    return p;
}

void CElementPool::Free(void* p)
{
    if (!p)
        return;
    if (CPoolThreadCache::t_bGone || m_nSlot >= MAX_POOLS) {
        Magazine* pMagazine = NewMagazine();
        pMagazine->blocks[0] = p;
        pMagazine->nCount = 1;
        GiveBack(pMagazine);
        return;
    }
    CPoolThreadCache::Entry* e = t_cache.For(this, m_nSlot);
    if (e->pCurrent->nCount == MAGAZINE_BLOCKS) {
        // A thread that only frees (the window thread deleting a document) keeps no more than two.
        if (e->pSpare->nCount)
            e->pSpare = TakeEmpty(e->pSpare);
        std::swap(e->pCurrent, e->pSpare);
    }
    e->pCurrent->blocks[e->pCurrent->nCount++] = p;
}

#endif
