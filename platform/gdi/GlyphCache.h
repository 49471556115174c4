// Rendered glyphs shared by every thread: coverage bitmaps keyed by the face they were rendered for
// (its file, pixel size and rendering flags, one id for the lot) and the code point. The cache is split
// into shards, each under its own small lock, so that threads drawing different text rarely meet, and
// it is bounded in bytes: a shard over its share forgets its least recently used glyphs. A glyph is
// immutable once cached and lives on while anyone holds it, whatever the cache forgets.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "jxthreadsafety.h"

namespace jxgdi {

// A rendered glyph: coverage 0..255 per pixel, placed relative to the pen on the baseline
// (left to the right, top upwards), and the integer advance.
struct CGlyph
{
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nAdvance = 0;
    std::vector<uint8_t> m_cov;
};

class CGlyphCache
{
public:
    // cbLimit bounds the bytes the glyphs and their bookkeeping take, over all shards.
    explicit CGlyphCache(size_t cbLimit);
    CGlyphCache(const CGlyphCache&) = delete;
    CGlyphCache& operator=(const CGlyphCache&) = delete;

    // The glyph cached for (face, cp), or null; it becomes the shard's most recently used. Any thread.
    std::shared_ptr<const CGlyph> Find(uint32_t nFace, char32_t cp);
    // Caches glyph for (face, cp) unless another thread cached one first, and returns the one cached
    // (glyph itself when it is too large to keep). Any thread.
    std::shared_ptr<const CGlyph> Insert(uint32_t nFace, char32_t cp, std::shared_ptr<const CGlyph> glyph);
    // Forgets every glyph of the face: its last font is gone. Any thread.
    void DropFace(uint32_t nFace);

    size_t Bytes() const;
    size_t Count() const;

    // What one cached glyph counts against the limit.
    static size_t CostOf(const CGlyph& glyph);

private:
    struct CEntry
    {
        uint64_t m_nKey;
        std::shared_ptr<const CGlyph> m_glyph;
        size_t m_cb;
    };
    class CAPABILITY("mutex") CShardMutex
    {
    public:
        void lock() ACQUIRE() { m_mutex.lock(); }
        void unlock() RELEASE() { m_mutex.unlock(); }

    private:
        std::mutex m_mutex;
    };
    class SCOPED_CAPABILITY CShardLock
    {
    public:
        explicit CShardLock(CShardMutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
        ~CShardLock() RELEASE() { m_mutex.unlock(); }
        CShardLock(const CShardLock&) = delete;
        CShardLock& operator=(const CShardLock&) = delete;

    private:
        CShardMutex& m_mutex;
    };
    struct CShard
    {
        mutable CShardMutex m_lock;
        std::list<CEntry> m_lru GUARDED_BY(m_lock); // most recently used first
        std::unordered_map<uint64_t, std::list<CEntry>::iterator> m_index GUARDED_BY(m_lock);
        size_t m_cb GUARDED_BY(m_lock) = 0;
    };
    static constexpr size_t kShards = 16;

    CShard& ShardOf(uint64_t key);
    static void Erase(CShard& shard, std::list<CEntry>::iterator it) REQUIRES(shard.m_lock);

    const size_t m_cbShardLimit;
    CShard m_shards[kShards];
};

// The cache every font of the process renders into.
CGlyphCache& SharedGlyphCache();

} // namespace jxgdi
