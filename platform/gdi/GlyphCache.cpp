// The shared glyph cache: sharded maps with a least-recently-used list each, bounded in bytes.
#include "GlyphCache.h"

namespace jxgdi {

namespace {

// Enough for every face and size a few screens of chat show, Chinese included, at a few hundred
// bytes a glyph.
constexpr size_t kSharedLimit = size_t(8) << 20;

uint64_t KeyOf(uint32_t nFace, char32_t cp)
{
    return uint64_t(nFace) << 32 | uint32_t(cp);
}

} // namespace

CGlyphCache::CGlyphCache(size_t cbLimit) : m_cbShardLimit(cbLimit / kShards) {}

size_t CGlyphCache::CostOf(const CGlyph& glyph)
{
    // The glyph, its coverage and the list and map nodes that keep it.
    return sizeof(CGlyph) + glyph.m_cov.capacity() + sizeof(CEntry) + 64;
}

CGlyphCache::CShard& CGlyphCache::ShardOf(uint64_t key)
{
    // Neighbouring code points of one face spread over the shards.
    return m_shards[(key * 0x9E3779B97F4A7C15ull) >> 60];
}

void CGlyphCache::Erase(CShard& shard, std::list<CEntry>::iterator it)
{
    shard.m_cb -= it->m_cb;
    shard.m_index.erase(it->m_nKey);
    shard.m_lru.erase(it);
}

std::shared_ptr<const CGlyph> CGlyphCache::Find(uint32_t nFace, char32_t cp)
{
    const uint64_t key = KeyOf(nFace, cp);
    CShard& shard = ShardOf(key);
    CShardLock lock(shard.m_lock);
    auto it = shard.m_index.find(key);
    if (it == shard.m_index.end())
        return nullptr;
    shard.m_lru.splice(shard.m_lru.begin(), shard.m_lru, it->second);
    return it->second->m_glyph;
}

std::shared_ptr<const CGlyph> CGlyphCache::Insert(uint32_t nFace, char32_t cp,
                                                  std::shared_ptr<const CGlyph> glyph)
{
    const uint64_t key = KeyOf(nFace, cp);
    const size_t cb = CostOf(*glyph);
    CShard& shard = ShardOf(key);
    CShardLock lock(shard.m_lock);
    auto it = shard.m_index.find(key);
    if (it != shard.m_index.end()) {
        shard.m_lru.splice(shard.m_lru.begin(), shard.m_lru, it->second);
        return it->second->m_glyph;
    }
    if (cb > m_cbShardLimit)
        return glyph; // drawn, and rendered again next time, rather than emptying the shard for it
    while (!shard.m_lru.empty() && shard.m_cb + cb > m_cbShardLimit)
        Erase(shard, std::prev(shard.m_lru.end()));
    shard.m_lru.push_front(CEntry{key, glyph, cb});
    shard.m_index.emplace(key, shard.m_lru.begin());
    shard.m_cb += cb;
    return glyph;
}

void CGlyphCache::DropFace(uint32_t nFace)
{
    for (CShard& shard : m_shards) {
        CShardLock lock(shard.m_lock);
        for (auto it = shard.m_lru.begin(); it != shard.m_lru.end();) {
            auto next = std::next(it);
            if (uint32_t(it->m_nKey >> 32) == nFace)
                Erase(shard, it);
            it = next;
        }
    }
}

size_t CGlyphCache::Bytes() const
{
    size_t cb = 0;
    for (const CShard& shard : m_shards) {
        CShardLock lock(shard.m_lock);
        cb += shard.m_cb;
    }
    return cb;
}

size_t CGlyphCache::Count() const
{
    size_t n = 0;
    for (const CShard& shard : m_shards) {
        CShardLock lock(shard.m_lock);
        n += shard.m_lru.size();
    }
    return n;
}

CGlyphCache& SharedGlyphCache()
{
    // Never destroyed: fonts held by static objects drop their faces while the process ends.
    static CGlyphCache* s_pCache = new CGlyphCache(kSharedLimit);
    return *s_pCache;
}

} // namespace jxgdi
