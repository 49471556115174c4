// The GDI handle table and the stock objects.
#include "GdiObjects.h"

#include "FontEngine.h"

#include <climits>
#include <new>
#include <cstring>
#include <unordered_map>

namespace jxgdi {

namespace {

// A bitmap holds at most 256 MB (the screen takes 1.3 MB).
constexpr size_t kMaxBitmapBytes = size_t(256) << 20;

// Owns the GDI objects behind their handles and builds bitmaps and stock objects. A handle is a
// key into one locked map; a lookup returns a shared reference, so an object found by one thread
// outlives its removal by another. NewBitmap builds an object without a handle, which InsertObject
// then gives it. Stock objects are made on first request and marked before they enter the map,
// which makes RemoveObject refuse them.
struct CHandleTable
{
    std::mutex m_lock;
    std::unordered_map<uintptr_t, std::shared_ptr<CGdiObject>> m_map;
    // Handles count up and are not reused, so a stale handle fails instead of reaching a new object.
    uintptr_t m_nNext = 0x20000;
};

CHandleTable& Table()
{
    static CHandleTable* table = new CHandleTable;
    return *table;
}

} // namespace

HGDIOBJ InsertObject(std::shared_ptr<CGdiObject> obj)
{
    CHandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.m_lock);
    uintptr_t h = t.m_nNext;
    t.m_nNext += 4;
    t.m_map.emplace(h, std::move(obj));
    return reinterpret_cast<HGDIOBJ>(h);
}

std::shared_ptr<CGdiObject> LookupObject(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    CHandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.m_lock);
    auto it = t.m_map.find(reinterpret_cast<uintptr_t>(h));
    return it == t.m_map.end() ? nullptr : it->second;
}

bool RemoveObject(HGDIOBJ h)
{
    // Declared before the lock because locals die in reverse order: the lock is released first,
    // then the object and what it holds.
    std::shared_ptr<CGdiObject> dying; // destroyed outside the lock
    CHandleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.m_lock);
    auto it = t.m_map.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.m_map.end() || it->second->m_bStock)
        return false;
    dying = std::move(it->second);
    t.m_map.erase(it);
    return true;
}

std::shared_ptr<CGdiBitmap> NewBitmap(int width, int height, int bpp, bool topDown, int rowAlign)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32)
        return nullptr;
    size_t rowBits = size_t(width) * bpp;
    size_t align = size_t(rowAlign) * 8;
    // Rounds up to a multiple of rowAlign bytes, which must not be 0. Three 24-bit pixels at
    // alignment 4 are 72 bits, so 3 units of 32 bits, 12 bytes.
    size_t rowBytes = (rowBits + align - 1) / align * (align / 8);
    // 8192 x 8192 at 32 bits is exactly the limit and passes; 16384 x 16384 would take 1 GB.
    if (rowBytes * size_t(height) > kMaxBitmapBytes)
        return nullptr;
    std::shared_ptr<CGdiBitmap> bmp;
    try {
        bmp = std::make_shared<CGdiBitmap>();
        bmp->m_storage.assign(rowBytes * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    bmp->m_nRowBytes = LONG(rowBytes);
    bmp->m_bTopDown = topDown;
    CSurface& s = bmp->m_surface;
    s.m_nWidth = width;
    s.m_nHeight = height;
    s.m_nBpp = bpp;
    if (topDown) {
        s.m_pRow0 = bmp->m_storage.data();
        s.m_nStride = ptrdiff_t(rowBytes);
    } else {
        // Bottom-up: the top row is last in memory. With 5 rows of 12 bytes, row 0 starts at byte
        // 48 and the negative stride brings row 4 to byte 0. The pointer holds as long as
        // m_storage is not reallocated.
        s.m_pRow0 = bmp->m_storage.data() + rowBytes * size_t(height - 1);
        s.m_nStride = -ptrdiff_t(rowBytes);
    }
    if (bpp == 1)
        s.m_palette = {0x000000, 0xFFFFFF};
    else if (bpp == 8)
        s.m_palette.assign(256, 0);
    return bmp;
}

uint8_t CGdiBitmap::NearestIndex(uint32_t rgb)
{
    // Colours that differ in the top byte alone share one cache entry.
    rgb &= 0xFFFFFF;
    for (auto& e : m_nearestCache)
        if (e.first == rgb)
            return e.second;
    const auto& pal = m_surface.m_palette;
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int best = 0;
    long bestDist = LONG_MAX;
    for (size_t i = 0; i < pal.size(); ++i) {
        int dr = int((pal[i] >> 16) & 0xFF) - r, dg = int((pal[i] >> 8) & 0xFF) - g,
            db = int(pal[i] & 0xFF) - b;
        long d = long(dr) * dr + long(dg) * dg + long(db) * db;
        // The strict comparison gives a tie to the lowest index; an empty palette leaves 0.
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
        }
    }
    // Drops the entry added longest ago; hits do not reorder. Cached answers fit the current
    // palette, so PaletteChanged must follow a palette edit.
    if (m_nearestCache.size() >= 64)
        m_nearestCache.erase(m_nearestCache.begin());
    m_nearestCache.emplace_back(rgb, uint8_t(best));
    return uint8_t(best);
}

namespace {

std::shared_ptr<CGdiObject> MakeStock(int index)
{
    auto brush = [](UINT style, COLORREF cr) {
        auto b = std::make_shared<CGdiBrush>();
        b->m_nStyle = style;
        b->m_cr = cr;
        return b;
    };
    auto pen = [](int style, COLORREF cr) {
        auto p = std::make_shared<CGdiPen>();
        p->m_nStyle = style;
        p->m_cr = cr;
        return p;
    };
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, 0xFFFFFF);
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, 0xC0C0C0);
    case GRAY_BRUSH:
        return brush(BS_SOLID, 0x808080);
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, 0x404040);
    case BLACK_BRUSH:
        return brush(BS_SOLID, 0x000000);
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case WHITE_PEN:
        return pen(PS_SOLID, 0xFFFFFF);
    case BLACK_PEN:
        return pen(PS_SOLID, 0x000000);
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        auto f = std::make_shared<CGdiFont>();
        // Negative heights ask for that em size in pixels. The face name stays empty, so
        // CreateFontInstance takes the default face.
        f->m_lf.lfHeight = index == SYSTEM_FONT ? -24 : -22;
        f->m_lf.lfWeight = FW_NORMAL;
        f->m_lf.lfCharSet = DEFAULT_CHARSET;
        f->m_inst = CreateFontInstance(f->m_lf);
        return f;
    }
    default:
        return nullptr;
    }
}

} // namespace

HGDIOBJ StockObject(int index)
{
    static std::mutex lock;
    static HGDIOBJ* handles = new HGDIOBJ[32]();
    if (index < 0 || index >= 32)
        return nullptr;
    // Held while the object is built, so a stock index gets one handle even when threads race.
    std::lock_guard<std::mutex> guard(lock);
    if (!handles[index]) {
        auto obj = MakeStock(index);
        if (!obj)
            return nullptr;
        obj->m_bStock = true;
        handles[index] = InsertObject(std::move(obj));
    }
    return handles[index];
}

HGDIOBJ DefaultBitmap()
{
    static HGDIOBJ handle = [] {
        auto bmp = NewBitmap(1, 1, 1, true, 2);
        bmp->m_surface.m_bMonoDdb = true;
        bmp->m_bStock = true;
        return InsertObject(bmp);
    }();
    return handle;
}

} // namespace jxgdi
