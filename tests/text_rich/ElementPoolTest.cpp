// The character pool: blocks made on one thread and freed on another, threads that end with blocks of
// their own, and blocks reused without two live ones sharing memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "rich/ElementPool.h"

namespace {

const size_t BLOCK = 40;

// Pools live as long as the process; the tests share one.
CElementPool& TestPool()
{
    static CElementPool* s_pPool = new CElementPool(BLOCK);
    return *s_pPool;
}

// Fills each block with its index, so a block handed out twice shows as a clobbered one.
std::vector<void*> AllocateMarked(CElementPool* pPool, size_t n, unsigned char nMark)
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < n; ++i) {
        void* p = pPool->Allocate();
        std::memset(p, nMark, BLOCK);
        blocks.push_back(p);
    }
    return blocks;
}

bool AllMarked(const std::vector<void*>& blocks, unsigned char nMark)
{
    for (void* p : blocks) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t k = 0; k < BLOCK; ++k) {
            if (b[k] != nMark)
                return false;
        }
    }
    return true;
}

TEST(ElementPoolTest, LiveBlocksNeverShareMemory)
{
    CElementPool& pool = TestPool();
    std::vector<void*> first = AllocateMarked(&pool, 1000, 1);
    for (size_t i = 0; i < first.size(); i += 2)
        pool.Free(first[i]);
    std::vector<void*> kept;
    for (size_t i = 1; i < first.size(); i += 2)
        kept.push_back(first[i]);
    std::vector<void*> second = AllocateMarked(&pool, 1500, 2);
    EXPECT_TRUE(AllMarked(kept, 1));
    std::set<void*> distinct(kept.begin(), kept.end());
    distinct.insert(second.begin(), second.end());
    EXPECT_EQ(kept.size() + second.size(), distinct.size());
    for (void* p : kept)
        pool.Free(p);
    for (void* p : second)
        pool.Free(p);
}

// What a layout thread does: it makes the elements and ends; the window thread deletes them later,
// while other layout threads make theirs.
TEST(ElementPoolTest, MadeOnEndedThreadsFreedOnAnother)
{
    CElementPool& pool = TestPool();
    for (int nRound = 0; nRound < 3; ++nRound) {
        std::vector<std::vector<void*>> made(4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < made.size(); ++t) {
            threads.emplace_back([&pool, &made, t] {
                made[t] = AllocateMarked(&pool, 3000, static_cast<unsigned char>(10 + t));
                // Some go back on this thread, so it ends holding free blocks of its own.
                for (size_t i = 0; i < 300; ++i) {
                    pool.Free(made[t].back());
                    made[t].pop_back();
                }
            });
        }
        for (std::thread& th : threads)
            th.join();
        for (size_t t = 0; t < made.size(); ++t) {
            EXPECT_TRUE(AllMarked(made[t], static_cast<unsigned char>(10 + t))) << "thread " << t;
            for (void* p : made[t])
                pool.Free(p);
        }
    }
}

} // namespace

namespace {

// Rows' arrays come from a pool in any size, a large one alone: none overlaps another live one, and
// freeing them in any order leaves the rest intact.
TEST(ElementPoolTest, BlocksOfAnySizeKeepTheirBytes)
{
    static CElementPool* s_pArrays = new CElementPool(64);
    const size_t sizes[] = {8, 24, 200, 1000, 8192, 8200, 40000, 100000};
    struct Block
    {
        unsigned char* p;
        size_t n;
        unsigned char nMark;
    };
    std::vector<Block> blocks;
    for (int nRound = 0; nRound < 3; ++nRound) {
        for (size_t i = 0; i < 200; ++i) {
            const size_t n = sizes[(i * 7 + static_cast<size_t>(nRound)) % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(s_pArrays->AllocateBytes(n));
            const auto nMark = static_cast<unsigned char>(i + 1);
            std::memset(p, nMark, n);
            blocks.push_back({p, n, nMark});
        }
        // Every other block goes, the rest must still hold their marks.
        std::vector<Block> kept;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 2)
                kept.push_back(blocks[i]);
            else
                CElementPool::Free(blocks[i].p);
        }
        for (const Block& b : kept) {
            const unsigned char* pBad =
                std::find_if(b.p, b.p + b.n, [&](unsigned char c) { return c != b.nMark; });
            ASSERT_EQ(b.p + b.n, pBad) << "block of " << b.n << " clobbered at " << (pBad - b.p);
        }
        blocks = kept;
    }
    for (const Block& b : blocks)
        CElementPool::Free(b.p);
}

} // namespace

namespace {

// An object of a line's size from a pool of its own class, as a character element is.
struct CLineSized : public CPoolAllocated<CLineSized>
{
    explicit CLineSized(unsigned char nMark) { std::memset(bytes, nMark, sizeof(bytes)); }
    unsigned char bytes[64];
};

// Runs taken at once, longer and shorter than a chunk holds, between single objects: each run is side
// by side, never more than asked, and no live object shares memory with another; all are deleted alone.
TEST(ElementPoolTest, RunsOfBlocksSideBySide)
{
    std::vector<CLineSized*> live;
    std::set<const void*> starts;
    unsigned char nMark = 0;
    for (size_t nWanted : {1, 37, 500, 1000, 3}) {
        for (size_t nLeft = nWanted; nLeft > 0;) {
            size_t nTaken = 0;
            char* pBlock = CLineSized::TakeRun(nLeft, &nTaken);
            ASSERT_GE(nTaken, 1u);
            ASSERT_LE(nTaken, nLeft);
            for (size_t i = 0; i < nTaken; ++i, pBlock += CLineSized::BLOCK)
                live.push_back(::new (pBlock) CLineSized(++nMark));
            nLeft -= nTaken;
        }
        live.push_back(new CLineSized(++nMark)); // the next block after the run
    }
    for (CLineSized* p : live)
        starts.insert(p);
    ASSERT_EQ(live.size(), starts.size());
    unsigned char nExpected = 0;
    for (CLineSized* p : live) {
        ++nExpected;
        ASSERT_TRUE(std::all_of(std::begin(p->bytes), std::end(p->bytes),
                                [&](unsigned char c) { return c == nExpected; }))
            << "object " << static_cast<int>(nExpected) << " clobbered";
    }
    for (CLineSized* p : live)
        delete p;
}

} // namespace
