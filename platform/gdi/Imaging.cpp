// The imaging component: a factory that decodes PNG pictures, images that draw themselves and bitmap
// images whose pixels can be locked in the formats callers ask for.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include <imaging.h>
#include <windows.h>

#include "BlitEngine.h"
#include "ImagingFactory.h"
#include "PngDecoder.h"

namespace jxgdi {

namespace {

// Turns PNG bytes from a file or a buffer into reference-counted images, and copies those into
// bitmaps callers can read and write. CImagingFactory sends both sources through MakeImage, which
// decodes them into a constant CDecodedImage held by a CImage; Draw wraps those pixels in a
// CSurface for RunBlit. A CBitmapImage keeps its own 32-bit pixels and lends out converted copies:
// LockBits fills a buffer, and UnlockBits writes it back if asked and ends the lock, so the two
// calls must be paired.
constexpr double kDefaultDpi = 96.0;
constexpr DWORD kMaxFileBytes = 64u * 1024u * 1024u;

// The count starts at 1, so whoever creates an object already owns a reference. The last Release
// deletes the object, which therefore has to come from new.
template <class Iface> class CRefCounted : public Iface
{
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the member is gone once the object is deleted.
        ULONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    virtual ~CRefCounted() = default;
    std::atomic<ULONG> m_nRefs{1};
};

// NotPng and Malformed both end in the default branch, so callers see one error for a foreign
// format and a damaged picture.
HRESULT FromDecode(DecodeResult r)
{
    switch (r) {
    case DecodeResult::Ok:
        return S_OK;
    case DecodeResult::TooLarge:
        return IMAGE_E_TOO_LARGE;
    default:
        return IMAGE_E_DECODE;
    }
}

// The surface borrows the pixels and must not outlive img. The const_cast only satisfies the
// pointer's type: a surface made here may serve as a source, not as a target. A picture 100 pixels
// wide gets a stride of 400 bytes.
CSurface SurfaceOf(const CDecodedImage& img)
{
    CSurface s;
    s.m_pRow0 = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(img.m_pixels.data()));
    s.m_nStride = ptrdiff_t(img.m_nWidth) * 4;
    s.m_nWidth = img.m_nWidth;
    s.m_nHeight = img.m_nHeight;
    s.m_nBpp = 32;
    return s;
}

class CImage final : public CRefCounted<IImage>
{
public:
    explicit CImage(std::shared_ptr<const CDecodedImage> img) : m_img(std::move(img)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IImage) {
            AddRef();
            *out = static_cast<IImage*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetPhysicalDimension(SIZE* size) override
    {
        if (!size)
            return E_POINTER;
        // An inch is 2540 units of 0.01 mm, and adding 0.5 rounds. 100 pixels give 2645.83, stored
        // as 2646, which Draw turns back into 100.
        size->cx = LONG(m_img->m_nWidth * 2540.0 / kDefaultDpi + 0.5);
        size->cy = LONG(m_img->m_nHeight * 2540.0 / kDefaultDpi + 0.5);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) override
    {
        if (!info)
            return E_POINTER;
        std::memset(info, 0, sizeof(*info));
        info->RawDataFormat = ImageFormatPNG;
        // Opaque pictures are reported as 24-bit although their pixels are also held in 32-bit
        // words.
        info->PixelFormat = m_img->m_bAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
        info->Width = UINT(m_img->m_nWidth);
        info->Height = UINT(m_img->m_nHeight);
        info->TileWidth = info->Width;
        info->TileHeight = 1;
        info->Xdpi = info->Ydpi = kDefaultDpi;
        info->Flags =
            ImageFlagsColorSpaceRGB | ImageFlagsHasRealPixelSize | (m_img->m_bAlpha ? ImageFlagsHasAlpha : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetImageFlags(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Draw(HDC hdc, const RECT* dst, const RECT* src) override
    {
        if (!dst)
            return E_INVALIDARG;
        CSurface surf = SurfaceOf(*m_img);
        CBlitSource s;
        s.m_pSurf = &surf;
        s.m_nW = m_img->m_nWidth;
        s.m_nH = m_img->m_nHeight;
        if (src) {
            // Source rectangles come in 0.01 mm.
            auto px = [](LONG v) { return int(v * kDefaultDpi / 2540.0 + 0.5); };
            // Edges are converted, not sizes, so neighbouring source rectangles meet without a
            // gap. Left 1323 and right 2646 become 50 and 100, a width of 50 pixels.
            s.m_nX = px(src->left);
            s.m_nY = px(src->top);
            s.m_nW = px(src->right) - s.m_nX;
            s.m_nH = px(src->bottom) - s.m_nY;
        }
        CBlitParams p;
        p.m_bSmooth = true;
        if (m_img->m_bAlpha) {
            p.m_op = BlitOp::Alpha;
            p.m_blend = BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        }
        if (!RunBlit(hdc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top, &s, p))
            return E_INVALIDARG;
        return S_OK;
    }

    std::shared_ptr<const CDecodedImage> m_img;
};

class CBitmapImage final : public CRefCounted<IBitmapImage>
{
public:
    // CreateNewBitmap has already checked that both sides are positive and their product is within
    // the limit. Pixels start as 0, fully transparent.
    CBitmapImage(int w, int h, PixelFormat format) : m_nWidth(w), m_nHeight(h), m_format(format)
    {
        m_pixels.assign(size_t(w) * size_t(h), 0);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IBitmapImage) {
            AddRef();
            *out = static_cast<IBitmapImage*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override
    {
        if (!size)
            return E_POINTER;
        *size = SIZE{m_nWidth, m_nHeight};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormatID(PixelFormat* format) override
    {
        if (!format)
            return E_POINTER;
        *format = m_format;
        return S_OK;
    }
    // Copies the rectangle into m_lockBuf in the requested format. The copy is made whatever the
    // flags say, so a caller that locks for writing and changes a few pixels writes the others
    // back from their current values. One lock can be held at a time; a second call gets E_FAIL
    // until UnlockBits.
    HRESULT STDMETHODCALLTYPE LockBits(const RECT* rect, UINT flags, PixelFormat format,
                                       BitmapData* data) override
    {
        if (!data)
            return E_POINTER;
        if (flags & ImageLockModeUserInputBuf)
            return E_NOTIMPL; // pixels are always handed out in a buffer of the image's own
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bLocked)
            return E_FAIL;
        RECT r = rect ? *rect : RECT{0, 0, m_nWidth, m_nHeight};
        // Right and bottom are exclusive and may equal the image's size. Refusing empty rectangles
        // keeps w and h at least 1 below.
        if (r.left < 0 || r.top < 0 || r.right > m_nWidth || r.bottom > m_nHeight || r.right <= r.left ||
            r.bottom <= r.top)
            return E_INVALIDARG;
        if (format == PixelFormatDontCare)
            format = m_format;
        if (format != PixelFormat32bppARGB && format != PixelFormat32bppRGB &&
            format != PixelFormat32bppPARGB && format != PixelFormat24bppRGB)
            return E_INVALIDARG;
        int w = r.right - r.left, h = r.bottom - r.top;
        int bpp = format == PixelFormat24bppRGB ? 3 : 4;
        // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and get a
        // stride of 16.
        LONG stride = LONG((w * bpp + 3) & ~3);
        m_lockBuf.assign(size_t(stride) * size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            const uint32_t* src = m_pixels.data() + size_t(r.top + y) * size_t(m_nWidth) + size_t(r.left);
            uint8_t* dst = m_lockBuf.data() + size_t(y) * size_t(stride);
            for (int x = 0; x < w; ++x)
                Store(format, src[x], dst + size_t(x) * size_t(bpp));
        }
        m_lockRect = r;
        m_lockFormat = format;
        m_nLockFlags = flags;
        m_bLocked = true;
        data->Width = UINT(w);
        data->Height = UINT(h);
        data->Stride = stride;
        data->PixelFormat = format;
        data->Scan0 = m_lockBuf.data();
        data->Reserved = 0;
        return S_OK;
    }
    // Scan0 ties data to the current lock and must be the pointer LockBits gave out. The rectangle
    // and format come from the saved state, but the stride is read from data, so the caller has to
    // leave it as it was filled in.
    HRESULT STDMETHODCALLTYPE UnlockBits(const BitmapData* data) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bLocked || !data || data->Scan0 != m_lockBuf.data())
            return E_INVALIDARG;
        // Without the write flag the caller's changes are dropped. Writing through a format
        // without alpha makes the whole rectangle opaque, even pixels the caller did not touch,
        // because Load sets their alpha to 255.
        if (m_nLockFlags & ImageLockModeWrite) {
            int w = m_lockRect.right - m_lockRect.left, h = m_lockRect.bottom - m_lockRect.top;
            int bpp = m_lockFormat == PixelFormat24bppRGB ? 3 : 4;
            for (int y = 0; y < h; ++y) {
                uint32_t* dst =
                    m_pixels.data() + size_t(m_lockRect.top + y) * size_t(m_nWidth) + size_t(m_lockRect.left);
                const uint8_t* src = m_lockBuf.data() + size_t(y) * size_t(data->Stride);
                for (int x = 0; x < w; ++x)
                    dst[x] = Load(m_lockFormat, src + size_t(x) * size_t(bpp));
            }
        }
        m_bLocked = false;
        m_lockBuf.clear();
        return S_OK;
    }

    int m_nWidth, m_nHeight;
    // Only reported to callers and used when LockBits gets PixelFormatDontCare; it does not change
    // how m_pixels is stored.
    PixelFormat m_format;
    std::vector<uint32_t> m_pixels; // straight-alpha 0xAARRGGBB

private:
    // Writes one pixel in the lock format. At 24 bits 0xFF102030 becomes the bytes 30 20 10: blue,
    // green, red, the order a little-endian 32-bit word also has.
    static void Store(PixelFormat f, uint32_t px, uint8_t* out)
    {
        if (f == PixelFormat24bppRGB) {
            out[0] = uint8_t(px);
            out[1] = uint8_t(px >> 8);
            out[2] = uint8_t(px >> 16);
            return;
        }
        if (f == PixelFormat32bppRGB)
            px |= 0xFF000000u;
        else if (f == PixelFormat32bppPARGB)
            px = Premultiply(px);
        std::memcpy(out, &px, 4);
    }
    static uint32_t Load(PixelFormat f, const uint8_t* in)
    {
        if (f == PixelFormat24bppRGB)
            return 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        uint32_t px;
        std::memcpy(&px, in, 4);
        if (f == PixelFormat32bppRGB)
            return px | 0xFF000000u;
        if (f == PixelFormat32bppPARGB)
            return Unpremultiply(px);
        return px;
    }
    static uint32_t Premultiply(uint32_t px)
    {
        uint32_t a = px >> 24;
        return (px & 0xFF000000u) | (BlendPixel(px, 0, a) & 0xFFFFFF);
    }
    // Reverses Premultiply up to rounding: with alpha 128 a channel of 64 gives (16320 + 64) / 128
    // = 128. A channel above its alpha is capped at 255 so that it cannot spill into its
    // neighbour. Alpha 0 returns 0, which avoids the division and loses the colour.
    static uint32_t Unpremultiply(uint32_t px)
    {
        uint32_t a = px >> 24;
        if (a == 0)
            return 0;
        auto ch = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
        return (px & 0xFF000000u) | ch((px >> 16) & 0xFF) << 16 | ch((px >> 8) & 0xFF) << 8 | ch(px & 0xFF);
    }

    // Held only during each call. Between LockBits and UnlockBits it is m_bLocked that keeps other
    // callers out.
    std::mutex m_lock;
    bool m_bLocked = false;
    RECT m_lockRect{};
    PixelFormat m_lockFormat = 0;
    UINT m_nLockFlags = 0;
    std::vector<uint8_t> m_lockBuf;
};

// Writes *image only on success, so callers set it to null first. The new object's first reference
// passes to the caller.
HRESULT MakeImage(const uint8_t* data, size_t size, IImage** image)
{
    auto img = std::make_shared<CDecodedImage>();
    HRESULT hr = FromDecode(DecodePng(data, size, img.get()));
    if (FAILED(hr))
        return hr;
    *image = new CImage(std::move(img));
    return S_OK;
}

class CImagingFactory final : public IImagingFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IImagingFactory) {
            *out = static_cast<IImagingFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the process, alive until it ends.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The fixed 1 tells callers the object still exists after their release; QueryInterface skips
    // AddRef because there is no real count.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateImageFromFile(LPCWSTR fileName, IImage** image) override
    {
        if (!image)
            return E_POINTER;
        *image = nullptr;
        if (!fileName)
            return E_INVALIDARG;
        HANDLE h = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return E_FAIL;
        DWORD high = 0, size = GetFileSize(h, &high);
        if (size == 0xFFFFFFFFu || high != 0 || size > kMaxFileBytes) {
            CloseHandle(h);
            return size > kMaxFileBytes || high ? IMAGE_E_TOO_LARGE : E_FAIL;
        }
        std::vector<uint8_t> bytes(size);
        DWORD got = 0;
        // An empty file skips the read and is refused by the decoder, which wants at least 8
        // bytes.
        BOOL ok = size == 0 || ReadFile(h, bytes.data(), size, &got, nullptr);
        CloseHandle(h);
        if (!ok || got != size)
            return E_FAIL;
        return MakeImage(bytes.data(), bytes.size(), image);
    }
    // Decoding finishes before the return and keeps no pointer into buffer, so the caller may free
    // it at once.
    HRESULT STDMETHODCALLTYPE CreateImageFromBuffer(const void* buffer, UINT size,
                                                    BufferDisposalFlag disposal, IImage** image) override
    {
        if (!image)
            return E_POINTER;
        *image = nullptr;
        if (!buffer || size == 0 || disposal != BufferDisposalFlagNone)
            return E_INVALIDARG;
        return MakeImage(static_cast<const uint8_t*>(buffer), size, image);
    }
    HRESULT STDMETHODCALLTYPE CreateNewBitmap(UINT width, UINT height, PixelFormat format,
                                              IBitmapImage** bitmap) override
    {
        if (!bitmap)
            return E_POINTER;
        *bitmap = nullptr;
        // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The limit
        // also keeps each side within int for the casts below.
        if (width == 0 || height == 0 || uint64_t(width) * height > kMaxImagePixels)
            return E_INVALIDARG;
        if (format != PixelFormat32bppARGB && format != PixelFormat32bppRGB &&
            format != PixelFormat32bppPARGB && format != PixelFormat24bppRGB)
            return E_INVALIDARG;
        *bitmap = new CBitmapImage(int(width), int(height), format);
        return S_OK;
    }
    // Scales by picking one source pixel for each target pixel; hints is ignored. A zero width or
    // height is replaced by the source's own, each separately, so giving just one does not keep
    // the proportions.
    HRESULT STDMETHODCALLTYPE CreateBitmapFromImage(IImage* image, UINT width, UINT height,
                                                    PixelFormat format, UINT hints,
                                                    IBitmapImage** bitmap) override
    {
        if (!bitmap)
            return E_POINTER;
        *bitmap = nullptr;
        // Only this factory's images can be read back.
        CImage* img = dynamic_cast<CImage*>(image);
        if (!img)
            return E_INVALIDARG;
        const CDecodedImage& src = *img->m_img;
        if (format == PixelFormatDontCare)
            format = src.m_bAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
        UINT w = width ? width : UINT(src.m_nWidth), h = height ? height : UINT(src.m_nHeight);
        HRESULT hr = CreateNewBitmap(w, h, format, bitmap);
        if (FAILED(hr))
            return hr;
        auto* bmp = static_cast<CBitmapImage*>(*bitmap);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                // Multiplying before dividing keeps the fraction. Shrinking 100 columns to 50 maps
                // 49 to 98, and enlarging to 200 maps 199 to 99; as x is below w, sx stays below
                // the source's width.
                size_t sx = size_t(x) * size_t(src.m_nWidth) / w, sy = size_t(y) * size_t(src.m_nHeight) / h;
                uint32_t px = src.m_pixels[sy * size_t(src.m_nWidth) + sx];
                bmp->m_pixels[size_t(y) * w + x] = src.m_bAlpha ? px : (px | 0xFF000000u);
            }
        return S_OK;
    }
};

} // namespace

IImagingFactory* ImagingFactory()
{
    // A local static is initialised once even if threads race for the first call. The object is
    // never deleted, so it outlasts the destruction of other statics at exit.
    static CImagingFactory* factory = new CImagingFactory;
    return factory;
}

} // namespace jxgdi
