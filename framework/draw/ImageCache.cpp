/*
 * Keeps decoded pictures in a process-wide map and hands out plain pointers that the cache goes on
 * owning. GetImage finds or decodes a picture under the cache lock, and the generation counter
 * tells holders of such pointers when a clear has made them stale. The imaging factory sits beside
 * it under a lock of its own, made on demand and released separately. At shutdown the images have
 * to be cleared before the map is destroyed.
 */
#include "draw/ImageCache.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace {

struct ImageKey
{
    uintptr_t nModule;
    int nId;
    BYTE bAlpha;
};

struct ImageKeyLess
{
    bool operator()(const ImageKey& a, const ImageKey& b) const
    {
        return std::tie(a.nModule, a.nId, a.bAlpha) < std::tie(b.nModule, b.nId, b.bAlpha);
    }
};

using ImageCacheMap = std::map<ImageKey, CImage*, ImageKeyLess>;

// Pictures are asked for from the window thread, the popups' threads and the rich text's layout thread.
std::mutex& CacheLock()
{
    // Allocated and never deleted, so the lock can still be taken while static objects are being
    // destroyed.
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

ImageCacheMap*& CacheSlot()
{
    static ImageCacheMap* s_pCache = nullptr;
    return s_pCache;
}

ImageCacheMap& GetImageCache()
{
    ImageCacheMap*& pCache = CacheSlot();
    if (!pCache)
        pCache = new ImageCacheMap;
    return *pCache;
}

// Starts at 1, so a zeroed note of a kept picture never looks valid.
std::atomic<UINT> g_nGeneration{1};

// Separate from the cache lock, which GetImage holds while it decodes: the factory can be asked
// for then without a deadlock.
std::mutex& FactoryLock()
{
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

IImagingFactory* g_pFactory = nullptr;

} // namespace

// The pointer is returned without an AddRef, so callers borrow it and must not use it after
// ReleaseImagingFactory.
IImagingFactory* GetImagingFactory()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    if (!g_pFactory) {
        void* p = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IImagingFactory, &p)))
            g_pFactory = static_cast<IImagingFactory*>(p);
    }
    return g_pFactory;
}

void ReleaseImagingFactory()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    if (g_pFactory) {
        g_pFactory->Release();
        g_pFactory = nullptr;
    }
}

CImage* GetImage(HMODULE hModule, UINT nId, BOOL bAlpha)
{
    // A skin library that did not load has no pictures; the program's own are not asked instead.
    if (!hModule)
        return nullptr;
    ImageKey key{reinterpret_cast<uintptr_t>(hModule), static_cast<int>(nId),
                 static_cast<BYTE>(bAlpha ? 1 : 0)};
    std::lock_guard<std::mutex> guard(CacheLock());
    ImageCacheMap& cache = GetImageCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    auto* pImage = new CImage;
    if (!pImage->LoadFromResource(hModule, RT_RCDATA, nId & 0xFFFF, TRUE, TRUE, bAlpha)) {
        delete pImage;
        return nullptr;
    }
    cache.emplace(key, pImage);
    return pImage;
}

UINT GetImageCacheGeneration()
{
    return g_nGeneration.load(std::memory_order_acquire);
}

void ClearImageCache()
{
    std::lock_guard<std::mutex> guard(CacheLock());
    // Raised under the lock before the images go, and even when no cache exists yet.
    g_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    ImageCacheMap* pCache = CacheSlot();
    if (!pCache)
        return;
    for (auto& entry : *pCache)
        delete entry.second;
    pCache->clear();
}

void DestroyImageCache()
{
    std::lock_guard<std::mutex> guard(CacheLock());
    g_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Deletes the map alone; its values are raw pointers, so ClearImageCache must have run before.
    delete CacheSlot();
    CacheSlot() = nullptr;
}
