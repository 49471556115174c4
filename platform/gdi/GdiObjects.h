// GDI objects and their handle table: bitmaps (pixel surfaces), brushes, pens, fonts, regions and DCs.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <wingdi.h>

namespace jxgdi {

class CFontInstance;

enum class ObjKind
{
    Bitmap,
    Brush,
    Pen,
    Font,
    Region,
    DC
};

class CGdiObject
{
public:
    explicit CGdiObject(ObjKind kind) : m_kind(kind) {}
    virtual ~CGdiObject() = default;
    ObjKind Kind() const { return m_kind; }
    bool m_bStock = false;

private:
    ObjKind m_kind;
};

// Pixels of a bitmap. 32-bit pixels are 0xAARRGGBB words; 8- and 1-bit pixels index the palette.
// m_pRow0 is the top row; m_nStride (bytes) is negative for bottom-up DIBs.
struct CSurface
{
    uint8_t* m_pRow0 = nullptr;
    ptrdiff_t m_nStride = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBpp = 32;
    std::vector<uint32_t> m_palette; // 0x00RRGGBB entries for 1 and 8 bits
    bool m_bMonoDdb = false; // a device-dependent monochrome bitmap: text and background colours apply

    uint32_t* Row32(int y) const { return reinterpret_cast<uint32_t*>(m_pRow0 + y * m_nStride); }
    uint8_t* Row(int y) const { return m_pRow0 + y * m_nStride; }
    bool Is32() const { return m_nBpp == 32; }
};

class CGdiBitmap : public CGdiObject
{
public:
    CGdiBitmap() : CGdiObject(ObjKind::Bitmap) {}
    CSurface m_surface;
    std::vector<uint8_t> m_storage; // the pixel memory (DIB sections hand out a pointer into it)
    bool m_bDib = false;
    bool m_bTopDown = true;
    LONG m_nRowBytes = 0; // as BITMAP.bmWidthBytes
    // Nearest palette entry for a colour, cached per colour for 8-bit drawing.
    uint8_t NearestIndex(uint32_t rgb);
    void PaletteChanged() { m_nearestCache.clear(); }

private:
    std::vector<std::pair<uint32_t, uint8_t>> m_nearestCache;
};

class CGdiBrush : public CGdiObject
{
public:
    CGdiBrush() : CGdiObject(ObjKind::Brush) {}
    UINT m_nStyle = BS_SOLID;
    COLORREF m_cr = 0;
};

class CGdiPen : public CGdiObject
{
public:
    CGdiPen() : CGdiObject(ObjKind::Pen) {}
    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_cr = 0;
};

class CGdiFont : public CGdiObject
{
public:
    CGdiFont() : CGdiObject(ObjKind::Font) {}
    LOGFONTW m_lf{};
    std::shared_ptr<CFontInstance> m_inst;
};

// A region as a list of disjoint rectangles.
class CGdiRegion : public CGdiObject
{
public:
    CGdiRegion() : CGdiObject(ObjKind::Region) {}
    std::vector<RECT> m_rects;
};

enum class DCKind
{
    Memory,
    Window, // draws on the screen for a window (or the whole screen for no window)
};

struct DCState
{
    HGDIOBJ m_hBrush = nullptr;
    HGDIOBJ m_hPen = nullptr;
    HGDIOBJ m_hFont = nullptr;
    HGDIOBJ m_hBitmap = nullptr;
    std::shared_ptr<CGdiBrush> m_brush;
    std::shared_ptr<CGdiPen> m_pen;
    std::shared_ptr<CGdiFont> m_font;
    std::shared_ptr<CGdiBitmap> m_bitmap;
    COLORREF m_crText = 0x000000;
    COLORREF m_crBk = 0xFFFFFF;
    int m_nBkMode = OPAQUE;
    int m_nStretchMode = BLACKONWHITE;
    UINT m_nTextAlign = TA_TOP | TA_LEFT;
    POINT m_ptViewport{0, 0};
    POINT m_ptCurrent{0, 0};
    // The clip region in device coordinates; none means the whole surface.
    std::optional<std::vector<RECT>> m_clip;
};

class CGdiDC : public CGdiObject
{
public:
    CGdiDC() : CGdiObject(ObjKind::DC) {}
    DCKind m_dcKind = DCKind::Memory;
    HWND m_hWnd = nullptr;
    bool m_bClientOnly = true;
    DCState m_state;
    std::vector<DCState> m_saved;
};

// ---- Handle table ----------------------------------------------------------------------------------

HGDIOBJ InsertObject(std::shared_ptr<CGdiObject> obj);
std::shared_ptr<CGdiObject> LookupObject(HGDIOBJ h);
bool RemoveObject(HGDIOBJ h);
template <class T> std::shared_ptr<T> Lookup(HGDIOBJ h)
{
    return std::dynamic_pointer_cast<T>(LookupObject(h));
}
inline std::shared_ptr<CGdiDC> LookupDC(HDC hdc)
{
    return Lookup<CGdiDC>(hdc);
}

// Stock objects and the 1 x 1 monochrome bitmap every new memory DC starts with.
HGDIOBJ StockObject(int index);
HGDIOBJ DefaultBitmap();

// A new bitmap object of the given size and depth (32, 24, 8 or 1), zero-filled.
std::shared_ptr<CGdiBitmap> NewBitmap(int width, int height, int bpp, bool topDown, int rowAlign);

inline COLORREF ToColorRef(uint32_t px)
{
    return ((px >> 16) & 0xFF) | (px & 0xFF00) | ((px & 0xFF) << 16);
}
inline uint32_t FromColorRef(COLORREF cr)
{
    return ((cr >> 16) & 0xFF) | (cr & 0xFF00) | ((cr & 0xFF) << 16);
}

} // namespace jxgdi
