// Device contexts, object selection, bitmaps, brushes, pens, regions and clipping.
#include <algorithm>
#include <climits>
#include <cstring>

#include <jxplat/screen.h>

#include "DrawTarget.h"
#include "GdiObjects.h"

using namespace jxgdi;

namespace {

// Screens of this handset are about 192 dots per inch.
constexpr int kLogPixels = 192;
// Half the side of the rectangle that stands for "no clip". Its full width, 2^29, still fits a
// LONG.
constexpr LONG kHuge = 1 << 28;

// Builds a DC whose state starts with the stock brush, pen and font. The state holds each
// selection twice, as the handle that SelectObject gives back and as a shared pointer to the
// object, and the two must change together.
HDC NewDC(DCKind kind, HWND hwnd, bool clientOnly)
{
    auto dc = std::make_shared<CGdiDC>();
    dc->m_dcKind = kind;
    dc->m_hWnd = hwnd;
    dc->m_bClientOnly = clientOnly;
    DCState& st = dc->m_state;
    st.m_hBrush = StockObject(WHITE_BRUSH);
    st.m_brush = Lookup<CGdiBrush>(st.m_hBrush);
    st.m_hPen = StockObject(BLACK_PEN);
    st.m_pen = Lookup<CGdiPen>(st.m_hPen);
    st.m_hFont = StockObject(SYSTEM_FONT);
    st.m_font = Lookup<CGdiFont>(st.m_hFont);
    // A memory DC starts with the default bitmap selected, so SelectObject has an old handle to
    // return the first time a program selects its own.
    if (kind == DCKind::Memory) {
        st.m_hBitmap = DefaultBitmap();
        st.m_bitmap = Lookup<CGdiBitmap>(st.m_hBitmap);
    }
    return static_cast<HDC>(InsertObject(dc));
}

// Turns a rectangle list into a region code. Empty rectangles do not count, but touching ones are
// not merged: two halves of one square still give COMPLEXREGION.
int Complexity(std::span<const RECT> rects)
{
    size_t n = 0;
    for (const RECT& r : rects)
        n += RectEmpty(r) ? 0 : 1;
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A DC without a clip reports SIMPLEREGION, while one whose clip is an empty list reports
// NULLREGION. The first is unrestricted and the second lets nothing through, so the two states
// must not be mixed up.
int ClipComplexity(const CGdiDC& dc)
{
    return dc.m_state.m_clip ? Complexity(*dc.m_state.m_clip) : SIMPLEREGION;
}

// Gives the clip functions a list to cut from even when no clip is set, by using one rectangle of
// 2^28 in each direction around the origin.
std::vector<RECT> CurrentClipOrAll(const CGdiDC& dc)
{
    if (dc.m_state.m_clip)
        return *dc.m_state.m_clip;
    return {RECT{-kHuge, -kHuge, kHuge, kHuge}};
}

// True for a memory DC whose selected bitmap carries the monochrome flag. CreateCompatibleBitmap
// uses it to choose the depth; an unknown handle gives false.
bool IsMonoDC(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc && dc->m_dcKind == DCKind::Memory && dc->m_state.m_bitmap &&
           dc->m_state.m_bitmap->m_surface.m_bMonoDdb;
}

// Passes a failed allocation on as a null handle, so callers need not test the pointer before
// inserting it.
HBITMAP InsertBitmap(std::shared_ptr<CGdiBitmap> bmp)
{
    return bmp ? static_cast<HBITMAP>(InsertObject(std::move(bmp))) : nullptr;
}

} // namespace

// ---- Device contexts -------------------------------------------------------------------------------

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    // A null handle is accepted and leads to the same kind of DC; a handle that is not null must
    // name an existing DC.
    if (hdc && !LookupDC(hdc))
        return nullptr;
    return NewDC(DCKind::Memory, nullptr, true);
}

// Opens a DC for the whole screen. The name comes from the driver argument, or from the device
// argument if the driver is null, and must be DISPLAY in any mix of ASCII case.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData)
{
    static const char16_t kDisplay[] = u"DISPLAY";
    LPCWSTR name = driver ? driver : device;
    if (!name)
        return nullptr;
    for (int i = 0;; ++i) {
        char16_t c = name[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        // The terminator is compared as well, so a shorter name such as DISP and a longer one such
        // as DISPLAY1 both fail here, and the loop never reads beyond the end of either string.
        if (c != kDisplay[i])
            return nullptr;
        if (c == 0)
            break;
    }
    return NewDC(DCKind::Window, nullptr, false);
}

namespace jxplat {
HDC CreateWindowSurfaceDC(HWND hwnd, bool clientOnly)
{
    return NewDC(DCKind::Window, hwnd, clientOnly);
}
} // namespace jxplat

BOOL WINAPI DeleteDC(HDC hdc)
{
    // The lookup comes first so that a handle of another kind, such as a brush, is refused instead
    // of being removed.
    if (!LookupDC(hdc))
        return FALSE;
    return RemoveObject(hdc) ? TRUE : FALSE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    if (!LookupDC(hdc))
        return 0;
    const jxplat::ScreenSurface& scr = jxplat::Screen();
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return scr.width;
    case VERTRES:
        return scr.height;
    case HORZSIZE:
        // Millimetres from pixels at 25.4 mm per inch, in integers: 480 pixels give 480 * 254 /
        // 1920 = 63, rounded down from 63.5.
        return int(scr.width * 254 / (kLogPixels * 10));
    case VERTSIZE:
        return int(scr.height * 254 / (kLogPixels * 10));
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // GDI's answer for devices with more than 8 bits per pixel, which have no colour table to
        // count.
        return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kLogPixels;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB;
    default:
        return 0;
    }
}

// Pushes a copy of the whole state, including the shared pointers, so objects selected at this
// moment stay alive while the copy exists. The result is the new depth, which RestoreDC takes as a
// level; 0 means failure.
int WINAPI SaveDC(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    dc->m_saved.push_back(dc->m_state);
    return int(dc->m_saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int savedDC)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    int depth = int(dc->m_saved.size());
    // A negative level counts back from the newest. With three saved states, -1 gives 3 + 1 - 1 =
    // 3 and -3 gives 1, while 0 and anything beyond the depth fail the check below.
    int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth)
        return FALSE;
    dc->m_state = dc->m_saved[size_t(level - 1)];
    // Drops the restored level and those above it. Restoring level 1 of 3 empties the stack, so a
    // state can be restored once.
    dc->m_saved.resize(size_t(level - 1));
    return TRUE;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT oldOrg)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!CoordOk(x) || !CoordOk(y))
        return FALSE;
    // Written after the range check, so a refused call leaves both the caller's point and the DC
    // unchanged.
    if (oldOrg)
        *oldOrg = dc->m_state.m_ptViewport;
    dc->m_state.m_ptViewport = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT org)
{
    auto dc = LookupDC(hdc);
    if (!dc || !org)
        return FALSE;
    *org = dc->m_state.m_ptViewport;
    return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT oldOrg)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The sums are made in 64 bits so that an offset that would overflow an int is seen by CoordOk
    // at its true value and refused, instead of wrapping to a coordinate that looks valid.
    int64_t nx = int64_t(dc->m_state.m_ptViewport.x) + dx, ny = int64_t(dc->m_state.m_ptViewport.y) + dy;
    if (!CoordOk(nx) || !CoordOk(ny))
        return FALSE;
    if (oldOrg)
        *oldOrg = dc->m_state.m_ptViewport;
    dc->m_state.m_ptViewport = POINT{LONG(nx), LONG(ny)};
    return TRUE;
}

// ---- Objects ---------------------------------------------------------------------------------------

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj)
{
    // Replaces one selection and returns the handle it displaced, which callers keep to put back
    // later. The DC's shared pointer keeps the new object alive even if its handle is deleted
    // while it is still selected. The static casts below rely on Kind() naming the real class.
    auto dc = LookupDC(hdc);
    auto o = LookupObject(obj);
    if (!dc || !o)
        return nullptr;
    DCState& st = dc->m_state;
    HGDIOBJ old = nullptr;
    switch (o->Kind()) {
    case ObjKind::Brush:
        old = st.m_hBrush;
        st.m_hBrush = obj;
        st.m_brush = std::static_pointer_cast<CGdiBrush>(o);
        return old;
    case ObjKind::Pen:
        old = st.m_hPen;
        st.m_hPen = obj;
        st.m_pen = std::static_pointer_cast<CGdiPen>(o);
        return old;
    case ObjKind::Font:
        old = st.m_hFont;
        st.m_hFont = obj;
        st.m_font = std::static_pointer_cast<CGdiFont>(o);
        return old;
    case ObjKind::Bitmap:
        // Bitmaps can be selected into memory DCs alone; on a window DC the call fails and changes
        // nothing.
        if (dc->m_dcKind != DCKind::Memory)
            return nullptr;
        old = st.m_hBitmap;
        st.m_hBitmap = obj;
        st.m_bitmap = std::static_pointer_cast<CGdiBitmap>(o);
        return old;
    case ObjKind::Region:
        // A region is not kept as a selected object. Its rectangles become the clip, and the
        // result is the complexity code from SelectClipRgn in the form of a handle, so it must not
        // be selected again.
        return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(obj))));
    default:
        return nullptr;
    }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    // Regions have no case here because the state keeps the clip as rectangles, without a handle
    // to return.
    switch (type) {
    case OBJ_PEN:
        return dc->m_state.m_hPen;
    case OBJ_BRUSH:
        return dc->m_state.m_hBrush;
    case OBJ_FONT:
        return dc->m_state.m_hFont;
    case OBJ_BITMAP:
        return dc->m_state.m_hBitmap;
    default:
        return nullptr;
    }
}

HGDIOBJ WINAPI GetStockObject(int index)
{
    return StockObject(index);
}

BOOL WINAPI DeleteObject(HGDIOBJ obj)
{
    auto o = LookupObject(obj);
    // DCs are refused here and have to go through DeleteDC.
    if (!o || o->Kind() == ObjKind::DC)
        return FALSE;
    // Stock objects are shared by all DCs, so deleting one reports success but leaves it in place.
    if (o->m_bStock)
        return TRUE;
    return RemoveObject(obj) ? TRUE : FALSE;
}

DWORD WINAPI GetObjectType(HGDIOBJ obj)
{
    auto o = LookupObject(obj);
    if (!o)
        return 0;
    switch (o->Kind()) {
    case ObjKind::Bitmap:
        return OBJ_BITMAP;
    case ObjKind::Brush:
        return OBJ_BRUSH;
    case ObjKind::Pen:
        return OBJ_PEN;
    case ObjKind::Font:
        return OBJ_FONT;
    case ObjKind::Region:
        return OBJ_REGION;
    case ObjKind::DC:
        // Memory DCs have their own type code; the others share OBJ_DC, whether they belong to a
        // window or to the screen.
        return std::static_pointer_cast<CGdiDC>(o)->m_dcKind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

namespace {

// The copying rule of GetObjectW: a null buffer asks for the full size, and otherwise at most size
// bytes are copied and counted. A zero or negative size copies nothing and returns 0.
template <class T> int CopyOut(const T& value, int size, LPVOID out)
{
    if (!out)
        return int(sizeof(T));
    int n = std::min(size, int(sizeof(T)));
    if (n <= 0)
        return 0;
    std::memcpy(out, &value, size_t(n));
    return n;
}

// Fills a BITMAP, or the larger DIBSECTION when the bitmap is a DIB and the caller's buffer has
// room for all of it. A DIB queried with a smaller buffer gets just the BITMAP part.
int GetBitmapObject(const CGdiBitmap& b, int size, LPVOID out)
{
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b.m_surface.m_nWidth;
    bm.bmHeight = b.m_surface.m_nHeight;
    bm.bmWidthBytes = b.m_nRowBytes;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(b.m_surface.m_nBpp);
    // Only DIB sections show their pixels. The pointer goes straight into m_storage, so it lasts
    // no longer than the bitmap does.
    bm.bmBits = b.m_bDib ? const_cast<uint8_t*>(b.m_storage.data()) : nullptr;
    // A size query with a null buffer answers sizeof(BITMAP) for DIBs too, so a caller who wants a
    // DIBSECTION has to ask for it by size.
    if (!b.m_bDib || size < int(sizeof(DIBSECTION)) || !out)
        return out ? CopyOut(bm, std::min(size, int(sizeof(BITMAP))), out) : int(sizeof(BITMAP));
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = bm.bmWidth;
    // The sign carries the row order, as in the header given to CreateDIBSection: negative means
    // the top row comes first.
    ds.dsBmih.biHeight = b.m_bTopDown ? -bm.bmHeight : bm.bmHeight;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = bm.bmBitsPixel;
    ds.dsBmih.biCompression = BI_RGB;
    ds.dsBmih.biSizeImage = DWORD(b.m_storage.size());
    ds.dsBmih.biClrUsed = DWORD(b.m_surface.m_palette.size());
    return CopyOut(ds, size, out);
}

} // namespace

int WINAPI GetObjectW(HGDIOBJ obj, int size, LPVOID out)
{
    auto o = LookupObject(obj);
    if (!o)
        return 0;
    switch (o->Kind()) {
    case ObjKind::Bitmap:
        return GetBitmapObject(*std::static_pointer_cast<CGdiBitmap>(o), size, out);
    case ObjKind::Brush: {
        auto b = std::static_pointer_cast<CGdiBrush>(o);
        return CopyOut(LOGBRUSH{b->m_nStyle, b->m_cr, 0}, size, out);
    }
    case ObjKind::Pen: {
        auto p = std::static_pointer_cast<CGdiPen>(o);
        // LOGPEN keeps the width in the x of a POINT; y is unused and set to 0.
        return CopyOut(LOGPEN{UINT(p->m_nStyle), POINT{p->m_nWidth, 0}, p->m_cr}, size, out);
    }
    case ObjKind::Font:
        return CopyOut(std::static_pointer_cast<CGdiFont>(o)->m_lf, size, out);
    default:
        return 0;
    }
}

// ---- Attributes ------------------------------------------------------------------------------------

#define JX_DC_ATTRIBUTE(Set, Get, Type, member, failure)                                                     \
    Type WINAPI Set(HDC hdc, Type value)                                                                     \
    {                                                                                                        \
        auto dc = LookupDC(hdc);                                                                             \
        if (!dc)                                                                                             \
            return failure;                                                                                  \
        Type old = dc->m_state.member;                                                                       \
        dc->m_state.member = value;                                                                          \
        return old;                                                                                          \
    }                                                                                                        \
    Type WINAPI Get(HDC hdc)                                                                                 \
    {                                                                                                        \
        auto dc = LookupDC(hdc);                                                                             \
        return dc ? dc->m_state.member : failure;                                                            \
    }

// Each use defines a setter that stores the value unchecked and returns the previous one, and a
// getter for the same field. The last argument is what both return for an unknown DC.
JX_DC_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, m_crText, CLR_INVALID)
JX_DC_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, m_crBk, CLR_INVALID)
JX_DC_ATTRIBUTE(SetTextAlign, GetTextAlign, UINT, m_nTextAlign, GDI_ERROR)

int WINAPI SetBkMode(HDC hdc, int mode)
{
    auto dc = LookupDC(hdc);
    // 0 is neither of the two modes, so callers can tell a refused call from a previous mode.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->m_state.m_nBkMode;
    dc->m_state.m_nBkMode = mode;
    return old;
}

int WINAPI GetBkMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->m_state.m_nBkMode : 0;
}

int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
    auto dc = LookupDC(hdc);
    // Modes are accepted as one continuous range from BLACKONWHITE to BILINEAR; outside it the
    // stored mode stays and 0 is returned.
    if (!dc || mode < BLACKONWHITE || mode > BILINEAR)
        return 0;
    int old = dc->m_state.m_nStretchMode;
    dc->m_state.m_nStretchMode = mode;
    return old;
}

int WINAPI GetStretchBltMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->m_state.m_nStretchMode : 0;
}

// ---- Bitmaps ---------------------------------------------------------------------------------------

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    if (!LookupDC(hdc))
        return nullptr;
    // A zero side gives a 1 by 1 monochrome bitmap instead of a failure, and this is decided
    // before the DC's own format is looked at.
    if (width == 0 || height == 0) {
        auto bmp = NewBitmap(1, 1, 1, true, 2);
        bmp->m_surface.m_bMonoDdb = true;
        return InsertBitmap(bmp);
    }
    // As on the handset, a DC that holds a monochrome bitmap gives monochrome bitmaps.
    bool mono = IsMonoDC(hdc);
    auto bmp = NewBitmap(width, height, mono ? 1 : 32, true, 2);
    if (bmp && mono)
        bmp->m_surface.m_bMonoDdb = true;
    return InsertBitmap(bmp);
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // One plane, and 1, 8, 24 or 32 bits per pixel, are accepted; other formats, 16 bits among
    // them, give a null handle.
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return nullptr;
    auto bmp = NewBitmap(width, height, int(bitsPerPixel), true, 2);
    if (!bmp)
        return nullptr;
    if (bitsPerPixel == 1)
        bmp->m_surface.m_bMonoDdb = true;
    // An 8-bit bitmap made without a colour table gets a grey ramp: index 0x80 becomes 0x808080.
    if (bitsPerPixel == 8)
        for (int i = 0; i < 256; ++i)
            bmp->m_surface.m_palette[size_t(i)] = uint32_t(i) * 0x010101u;
    // Copies as many bytes as the storage holds, so the caller's buffer must have the full height
    // in rows of the same length as the bitmap's own.
    if (bits)
        std::memcpy(bmp->m_storage.data(), bits, bmp->m_storage.size());
    return InsertBitmap(bmp);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset)
{
    // Cleared before the checks, so the caller sees a null pointer after any failure.
    if (bits)
        *bits = nullptr;
    if (!info || section || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because the height is negated below for top-down bitmaps and that value
    // has no positive counterpart.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return nullptr;
    int bpp = h.biBitCount;
    // With BI_BITFIELDS the depth must be 32; for the rest, only uncompressed BI_RGB passes.
    if (h.biCompression == BI_BITFIELDS ? bpp != 32 : h.biCompression != BI_RGB)
        return nullptr;
    // The sign of the height gives the row order: -240 means 240 rows with the top one first.
    bool topDown = h.biHeight < 0;
    auto bmp = NewBitmap(h.biWidth, topDown ? -h.biHeight : h.biHeight, bpp, topDown, 4);
    if (!bmp)
        return nullptr;
    bmp->m_bDib = true;
    if (bpp <= 8) {
        // The colour table starts right after the header, at the size the header states, so longer
        // header versions are handled as well.
        const RGBQUAD* colors =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        // A count of 0 means a full table, which is 256 entries at 8 bits. Larger counts are cut
        // to that size, so the loop stays within the palette.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
        auto& pal = bmp->m_surface.m_palette;
        // Entries that the caller's table does not cover stay black.
        pal.assign(size_t(1) << bpp, 0);
        for (size_t i = 0; i < n; ++i)
            pal[i] = uint32_t(colors[i].rgbRed) << 16 | uint32_t(colors[i].rgbGreen) << 8 | colors[i].rgbBlue;
    }
    // The program draws through this pointer directly, so m_storage must not be resized or
    // replaced while the bitmap exists.
    if (bits)
        *bits = bmp->m_storage.data();
    return InsertBitmap(bmp);
}

namespace {

// Finds the bitmap whose colour table a DC gives access to: a DIB section of at most 8 bits per
// pixel selected into a memory DC. Anything else gives null, and both colour table functions then
// return 0.
std::shared_ptr<CGdiBitmap> PalettedBitmapOf(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc || dc->m_dcKind != DCKind::Memory || !dc->m_state.m_bitmap || !dc->m_state.m_bitmap->m_bDib)
        return nullptr;
    auto& bmp = dc->m_state.m_bitmap;
    return bmp->m_surface.m_nBpp <= 8 ? bmp : nullptr;
}

} // namespace

UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors)
{
    auto bmp = PalettedBitmapOf(hdc);
    if (!bmp || !colors)
        return 0;
    auto& pal = bmp->m_surface.m_palette;
    UINT n = 0;
    // Stops at the end of the palette and returns the number done: start 250 with count 10 on 256
    // entries handles 6.
    for (; n < count && start + n < pal.size(); ++n) {
        const RGBQUAD& c = colors[n];
        pal[start + n] = uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
    }
    // Comes after the last entry is written, so the bitmap reacts to the finished table.
    bmp->PaletteChanged();
    return n;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors)
{
    auto bmp = PalettedBitmapOf(hdc);
    if (!bmp || !colors)
        return 0;
    const auto& pal = bmp->m_surface.m_palette;
    UINT n = 0;
    for (; n < count && start + n < pal.size(); ++n) {
        uint32_t p = pal[start + n];
        // RGBQUAD starts with blue, so the low byte of the 0x00RRGGBB entry goes first.
        colors[n] = RGBQUAD{BYTE(p), BYTE(p >> 8), BYTE(p >> 16), 0};
    }
    return n;
}

// ---- Brushes and pens ------------------------------------------------------------------------------

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    auto b = std::make_shared<CGdiBrush>();
    b->m_cr = color & 0xFFFFFF;
    return static_cast<HBRUSH>(InsertObject(b));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color)
{
    // Styles other than solid, dashed and null are drawn as solid instead of failing.
    if (style != PS_SOLID && style != PS_DASH && style != PS_NULL)
        style = PS_SOLID;
    auto p = std::make_shared<CGdiPen>();
    p->m_nStyle = style;
    // Width 0, GDI's thinnest pen, and negative widths become 1.
    p->m_nWidth = std::max(1, width);
    p->m_cr = color & 0xFFFFFF;
    return static_cast<HPEN>(InsertObject(p));
}

// ---- Regions ---------------------------------------------------------------------------------------

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom)
{
    auto r = std::make_shared<CGdiRegion>();
    // Corners may come in any order. An empty rectangle still gives a valid region, one whose list
    // is empty.
    RECT rc = Normalized(RECT{left, top, right, bottom});
    if (!RectEmpty(rc))
        r->m_rects.push_back(rc);
    return static_cast<HRGN>(InsertObject(r));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    auto d = Lookup<CGdiRegion>(dest);
    auto a = Lookup<CGdiRegion>(src1);
    // RGN_COPY ignores the second source; pointing b at a lets the shared null check pass.
    auto b = mode == RGN_COPY ? a : Lookup<CGdiRegion>(src2);
    if (!d || !a || !b)
        return ERROR;
    // The result is built apart and moved into d at the end, because the destination may also be
    // one of the sources.
    std::vector<RECT> out;
    // Cuts the rectangles of y out of x one after another, working on its own copy of x.
    auto minus = [](std::vector<RECT> x, const std::vector<RECT>& y) {
        for (const RECT& r : y)
            x = SubtractRect(x, r);
        return x;
    };
    switch (mode) {
    case RGN_AND:
        out = IntersectLists(a->m_rects, b->m_rects);
        break;
    case RGN_OR:
        // Only the parts of b outside a are added, so the list has no overlaps if its sources have
        // none. With a spanning 0 to 10 and b spanning 5 to 15, the result is 0 to 10 and 10 to
        // 15.
        out = a->m_rects;
        for (const RECT& r : minus(b->m_rects, a->m_rects))
            out.push_back(r);
        break;
    case RGN_XOR:
        // The two differences have no area in common, so they can simply be joined.
        out = minus(a->m_rects, b->m_rects);
        for (const RECT& r : minus(b->m_rects, a->m_rects))
            out.push_back(r);
        break;
    case RGN_DIFF:
        out = minus(a->m_rects, b->m_rects);
        break;
    case RGN_COPY:
        out = a->m_rects;
        break;
    default:
        return ERROR;
    }
    d->m_rects = std::move(out);
    return Complexity(d->m_rects);
}

int WINAPI GetRgnBox(HRGN rgn, LPRECT rc)
{
    auto r = Lookup<CGdiRegion>(rgn);
    if (!r || !rc)
        return ERROR;
    *rc = BoundsOf(r->m_rects);
    return Complexity(r->m_rects);
}

int WINAPI OffsetRgn(HRGN rgn, int dx, int dy)
{
    auto r = Lookup<CGdiRegion>(rgn);
    if (!r)
        return ERROR;
    for (RECT& rc : r->m_rects)
        rc = Offset(rc, dx, dy);
    return Complexity(r->m_rects);
}

BOOL WINAPI PtInRegion(HRGN rgn, int x, int y)
{
    auto r = Lookup<CGdiRegion>(rgn);
    if (!r)
        return FALSE;
    // Right and bottom edges lie outside: a region from 0 to 10 contains 9 but not 10.
    for (const RECT& rc : r->m_rects)
        if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom)
            return TRUE;
    return FALSE;
}

// ---- Clipping --------------------------------------------------------------------------------------

int WINAPI SelectClipRgn(HDC hdc, HRGN rgn)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // Removes the clip altogether, which is not the same as selecting an empty region, where
    // nothing would be drawn.
    if (!rgn) {
        dc->m_state.m_clip.reset();
        return SIMPLEREGION;
    }
    auto r = Lookup<CGdiRegion>(rgn);
    if (!r)
        return ERROR;
    dc->m_state.m_clip = r->m_rects; // a copy: later changes of the region do not reach the DC
    return ClipComplexity(*dc);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // The clip is stored with the viewport origin already added: with the origin at x = 10, a
    // rectangle from 0 to 5 clips 10 to 15. Moving the origin later therefore does not move the
    // clip. SelectClipRgn adds no origin, as its regions are taken in device coordinates.
    POINT vp = dc->m_state.m_ptViewport;
    RECT rc = Offset(Normalized(RECT{left, top, right, bottom}), vp.x, vp.y);
    dc->m_state.m_clip = ClipList(CurrentClipOrAll(*dc), rc);
    return ClipComplexity(*dc);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    POINT vp = dc->m_state.m_ptViewport;
    RECT rc = Offset(Normalized(RECT{left, top, right, bottom}), vp.x, vp.y);
    // On a DC without a clip this cuts the hole out of the huge rectangle, so the DC has an
    // explicit clip from then on.
    dc->m_state.m_clip = SubtractRect(CurrentClipOrAll(*dc), rc);
    return ClipComplexity(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT rc)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rc)
        return ERROR;
    // Uses the clip that drawing would use, as MakeTarget works it out, and not just the one
    // stored in the DC.
    CTarget t;
    // Without a target there is nothing to draw on, which is reported as an empty clip and not as
    // ERROR.
    if (!MakeTarget(*dc, &t)) {
        *rc = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *rc = BoundsOf(t.m_clip);
    // Takes the target offset off again to return logical coordinates. An empty box is left alone,
    // since shifting it would only give it a meaningless position.
    if (!RectEmpty(*rc))
        *rc = Offset(*rc, -t.m_ptOffset.x, -t.m_ptOffset.y);
    return Complexity(t.m_clip);
}
