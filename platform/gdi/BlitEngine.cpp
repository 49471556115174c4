// The blit engine: source mapping, stretching (nearest, or bilinear through pixman), clipping and the
// per-span operations.
#include "BlitEngine.h"

#include <algorithm>
#include <cstring>

#include <pixman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace jxgdi {

namespace {

// Evaluates any ternary raster operation bitwise. The code is a truth table: the bit numbered 4p +
// 2s + d holds the result for that combination. 0xCC has bits 2, 3, 6 and 7 set, exactly the rows
// where s is 1, so it returns s.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    if (code & 0x01)
        r |= ~p & ~s & ~d;
    if (code & 0x02)
        r |= ~p & ~s & d;
    if (code & 0x04)
        r |= ~p & s & ~d;
    if (code & 0x08)
        r |= ~p & s & d;
    if (code & 0x10)
        r |= p & ~s & ~d;
    if (code & 0x20)
        r |= p & ~s & d;
    if (code & 0x40)
        r |= p & s & ~d;
    if (code & 0x80)
        r |= p & s & d;
    return r;
}

// Argument order matters for the lambdas below: the source pixel comes first, the destination
// second.
template <class F> inline void ForEach(uint32_t* d, const uint32_t* s, int n, F f)
{
    for (int i = 0; i < n; ++i)
        d[i] = f(s[i], d[i]);
}

// Applies one raster operation to a row. The cases are shortcuts and must give the same bits as
// Rop3 for their code. s may be null for codes that do not use the source; none of the shortcuts
// for such codes reads it, and the general loop puts 0 in its place.
void RopSpan(uint8_t code, uint32_t p, const uint32_t* s, uint32_t* d, int n)
{
    switch (code) {
    case 0xCC:
        std::memmove(d, s, size_t(n) * 4);
        return;
    case 0xAA:
        return;
    case 0x00:
        std::fill_n(d, n, 0u);
        return;
    case 0xFF:
        std::fill_n(d, n, 0xFFFFFFFFu);
        return;
    case 0xF0:
        std::fill_n(d, n, p);
        return;
    case 0x0F:
        std::fill_n(d, n, ~p);
        return;
    case 0x55:
        for (int i = 0; i < n; ++i)
            d[i] = ~d[i];
        return;
    case 0x5A:
        for (int i = 0; i < n; ++i)
            d[i] ^= p;
        return;
    case 0xEE:
        ForEach(d, s, n, [](uint32_t a, uint32_t b) { return a | b; });
        return;
    case 0x88:
        ForEach(d, s, n, [](uint32_t a, uint32_t b) { return a & b; });
        return;
    case 0x66:
        ForEach(d, s, n, [](uint32_t a, uint32_t b) { return a ^ b; });
        return;
    case 0x44:
        ForEach(d, s, n, [](uint32_t a, uint32_t b) { return a & ~b; });
        return;
    case 0x33:
        ForEach(d, s, n, [](uint32_t a, uint32_t) { return ~a; });
        return;
    case 0x11:
        ForEach(d, s, n, [](uint32_t a, uint32_t b) { return ~(a | b); });
        return;
    case 0xBB:
        ForEach(d, s, n, [](uint32_t a, uint32_t b) { return ~a | b; });
        return;
    case 0xC0:
        ForEach(d, s, n, [p](uint32_t a, uint32_t) { return a & p; });
        return;
    default:
        break;
    }
    for (int i = 0; i < n; ++i)
        d[i] = Rop3(code, p, s ? s[i] : 0, d[i]);
}

#if defined(__x86_64__)
// s over d with the alpha of raw, on 16-bit channels: ((s a + d (255 - a) + 128) * 257) >> 16.
__attribute__((target("avx2"))) inline __m256i BlendChannels16(__m256i s16, __m256i d16, __m256i raw16)
{
    // The weights add up to 255, so the largest sum is 255 * 255 + 128 = 65153, which still fits
    // an unsigned 16-bit lane. For s 200, d 100 and alpha 128 the sum is 38428, and times 257,
    // shifted right by 16, it gives 150.
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257);
    // Copies the fourth word of each pixel, its alpha, over all four of its channels, so that
    // every channel is weighted alike.
    __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(raw16, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _MM_SHUFFLE(3, 3, 3, 3));
    __m256i x = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s16, al), _mm256_mullo_epi16(d16, _mm256_sub_epi16(full, al))),
        half);
    return _mm256_mulhi_epu16(x, k257);
}

// Per-pixel alpha, eight pixels at a time where the processor has AVX2, with the same rounding as
// BlendPixel; returns how many pixels it did (a multiple of eight).
__attribute__((target("avx2"))) int PixelAlphaSpanAvx2(const uint32_t* s, uint32_t* d, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i a = _mm256_and_si256(sv, alphaBits);
        // Eight opaque pixels are stored without reading the destination, and eight fully
        // transparent ones leave it untouched. Only mixed groups pay for the blend.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaBits)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1)
            continue;
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // The source alpha is forced to 255 in the colour operand, while the weights still come
        // from the untouched sv. The alpha channel is thus blended towards opaque like any other
        // channel.
        __m256i so = _mm256_or_si256(sv, alphaBits);
        // Unpacking and packing both work within each 128-bit lane, so the pixels keep their order.
        __m256i lo = BlendChannels16(_mm256_unpacklo_epi8(so, zero), _mm256_unpacklo_epi8(dv, zero),
                                     _mm256_unpacklo_epi8(sv, zero));
        __m256i hi = BlendChannels16(_mm256_unpackhi_epi8(so, zero), _mm256_unpackhi_epi8(dv, zero),
                                     _mm256_unpackhi_epi8(sv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Must be asked before any of the functions built for AVX2 is called, since a processor without it
// cannot run them. The answer is worked out once and kept.
bool HasAvx2()
{
    static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
    return s_bAvx2;
}
#endif

#if defined(__x86_64__)
// s over d with weight a, on 16-bit channels: ((s a + d (255 - a) + 128) * 257) >> 16.
__attribute__((target("avx2"))) inline __m256i WeighChannels16(__m256i s16, __m256i d16, __m256i a16)
{
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257);
    __m256i x = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s16, a16), _mm256_mullo_epi16(d16, _mm256_sub_epi16(full, a16))),
        half);
    return _mm256_mulhi_epu16(x, k257);
}

// fg over d with the weights of cov, eight pixels at a time; the last few pixels of a row are read and
// written through a lane mask.
__attribute__((target("avx2"))) void CoverageSpanAvx2(uint32_t fg, const uint8_t* cov, uint32_t* d, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fg16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(fg)), zero); // lo and hi halves agree
    // Coverage byte k of the eight goes to the four bytes of pixel k (pixels 0-3 low lane, 4-7 high).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                            5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < n; i += 8) {
        // The last round may hold fewer than eight pixels. With n = 11 the second round has k = 3,
        // and the mask enables lanes 0 to 2 only.
        const int k = std::min(8, n - i);
        uint64_t eight = 0;
        if (k == 8)
            std::memcpy(&eight, cov + i, sizeof(eight));
        else
            for (int j = 0; j < k; ++j)
                eight |= uint64_t(cov[i + j]) << (8 * j);
        auto* p = reinterpret_cast<__m256i*>(d + i);
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(k), lanes);
        __m256i dv =
            k == 8 ? _mm256_loadu_si256(p) : _mm256_maskload_epi32(reinterpret_cast<int*>(d + i), mask);
        // The byte shuffle cannot cross 128-bit lanes, so all eight coverage bytes are put in both
        // lanes first; the high lane then takes bytes 4 to 7 from its own copy.
        __m256i a = _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(eight)), spread);
        __m256i lo = WeighChannels16(fg16, _mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(a, zero));
        __m256i hi = WeighChannels16(fg16, _mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(a, zero));
        __m256i out = _mm256_packus_epi16(lo, hi);
        if (k == 8)
            _mm256_storeu_si256(p, out);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), mask, out);
    }
}
#endif

// Blends a row in one of three ways: one constant weight when the source has no alpha, the pixel's
// own alpha when the constant is 255, or the product of both. Vector loops take as many pixels as
// they can, and the scalar loops finish from the same i.
void AlphaSpan(const BLENDFUNCTION& bf, const uint32_t* s, uint32_t* d, int n)
{
    uint32_t sca = bf.SourceConstantAlpha;
    if (!(bf.AlphaFormat & AC_SRC_ALPHA)) {
        // A constant of 255 is a plain copy and 0 leaves the row as it is, so the loops below see
        // only weights from 1 to 254.
        if (sca == 255) {
            std::memmove(d, s, size_t(n) * 4);
            return;
        }
        if (sca == 0)
            return;
        int i = 0;
#if defined(__SSE2__)
        // One weight for every channel of every pixel (cross-fades), four pixels at a time.
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
        const __m128i wa = _mm_set1_epi16(short(sca)), wd = _mm_set1_epi16(short(255 - sca));
        for (; i + 4 <= n; i += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            auto blend = [&](__m128i s16, __m128i d16) {
                __m128i x =
                    _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, wa), _mm_mullo_epi16(d16, wd)), half);
                return _mm_mulhi_epu16(x, k257);
            };
            __m128i lo = blend(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
            __m128i hi = blend(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; i < n; ++i)
            d[i] = BlendPixel(s[i], d[i], sca);
        return;
    }
    if (sca == 255) {
        int i = 0;
#if defined(__x86_64__)
        // This leaves i at a multiple of eight. The four-pixel loop and then the scalar loop
        // continue from there, so at most seven pixels remain for them.
        if (HasAvx2())
            i = PixelAlphaSpanAvx2(s, d, n);
#endif
#if defined(__SSE2__)
        // Four pixels at a time, with the same rounding as BlendPixel.
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
        const __m128i k257 = _mm_set1_epi16(257);
        const __m128i alphaBits = _mm_set1_epi32(int(0xFF000000u));
        for (; i + 4 <= n; i += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i a = _mm_and_si128(sv, alphaBits);
            int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaBits));
            if (opaque == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
                continue;
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF)
                continue;
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i so = _mm_or_si128(sv, alphaBits);
            auto blend = [&](__m128i s16, __m128i d16, __m128i raw16) {
                __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(raw16, _MM_SHUFFLE(3, 3, 3, 3)),
                                                 _MM_SHUFFLE(3, 3, 3, 3));
                __m128i x = _mm_add_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(s16, al), _mm_mullo_epi16(d16, _mm_sub_epi16(full, al))),
                    half);
                return _mm_mulhi_epu16(x, k257); // (x + (x >> 8)) >> 8, exactly
            };
            __m128i lo =
                blend(_mm_unpacklo_epi8(so, zero), _mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
            __m128i hi =
                blend(_mm_unpackhi_epi8(so, zero), _mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; i < n; ++i) {
            uint32_t px = s[i];
            uint32_t a = px >> 24;
            if (a == 0)
                continue;
            // Weight a is applied to the source with its alpha set to 255, as in the vector loops,
            // so pixels at the end of a row come out like those before them.
            d[i] = a == 255 ? px : BlendPixel(px | 0xFF000000u, d[i], a);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        uint32_t px = s[i];
        // Scales the pixel's alpha by the constant with rounding: 128 and 128 give (16384 + 127) /
        // 255 = 64. A product that rounds to 0 leaves the destination pixel untouched.
        uint32_t a = ((px >> 24) * sca + 127) / 255;
        if (a != 0)
            d[i] = BlendPixel(px | 0xFF000000u, d[i], a);
    }
}

} // namespace

// Paints one colour through a row of 8-bit coverage values: 0 keeps the destination, 255 stores fg
// itself, and values between mix the two. The vector version reaches the same ends through its
// arithmetic, without separate cases.
void CoverageSpan(uint32_t fg, const uint8_t* cov, uint32_t* d, int n)
{
#if defined(__x86_64__)
    if (HasAvx2()) {
        CoverageSpanAvx2(fg, cov, d, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        uint32_t c = cov[i];
        if (c)
            d[i] = c == 255 ? fg : BlendPixel(fg, d[i], c);
    }
}

namespace {

inline int MaskBit(const CSurface& m, int x, int y)
{
    // Points outside the mask count as unset bits, so RunBlit applies the background operation
    // there.
    if (x < 0 || y < 0 || x >= m.m_nWidth || y >= m.m_nHeight)
        return 0;
    // In 1-bit rows the leftmost pixel is the highest bit. Pixel 10 is in byte 1, shifted right by
    // 7 - 2 = 5.
    if (m.m_nBpp == 1)
        return (m.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    return (ReadSurfacePixel(m, x, y) & 0xFFFFFF) != 0;
}

// A tight 32-bit copy of part of a surface.
struct COwnedSurface
{
    // m_surf points into m_pixels, so the two belong together: a copy of this struct would still
    // refer to the pixels of the original, and resizing the vector elsewhere would leave the
    // pointer stale. Pass it by pointer, as SmoothStretch does.
    CSurface m_surf;
    std::vector<uint32_t> m_pixels;

    void Allocate(int w, int h)
    {
        m_pixels.assign(size_t(w) * size_t(h), 0);
        m_surf.m_pRow0 = reinterpret_cast<uint8_t*>(m_pixels.data());
        m_surf.m_nStride = ptrdiff_t(w) * 4;
        m_surf.m_nWidth = w;
        m_surf.m_nHeight = h;
        m_surf.m_nBpp = 32;
    }
};

// One dimension of a blit after its signs are resolved: both lengths are zero or more, and m_bFlip
// says that the source runs backwards along the destination.
struct CAxis
{
    int m_nDst, m_nLen; // destination start and length (surface coordinates)
    int m_nSrc, m_nSrcLen;
    bool m_bFlip;
};

CAxis NormalizeAxis(int d, int len, int s, int slen)
{
    // A negative length runs leftwards (upwards) from the given pixel, which stays included.
    CAxis a{d, len, s, slen, false};
    // A destination start of 10 with length -4 becomes start 7, length 4, covering 7 to 10. Each
    // negative length toggles the flip, so two of them cancel out.
    if (a.m_nLen < 0) {
        a.m_nDst += a.m_nLen + 1;
        a.m_nLen = -a.m_nLen;
        a.m_bFlip = !a.m_bFlip;
    }
    if (a.m_nSrcLen < 0) {
        a.m_nSrc += a.m_nSrcLen + 1;
        a.m_nSrcLen = -a.m_nSrcLen;
        a.m_bFlip = !a.m_bFlip;
    }
    return a;
}

// Source coordinate for each destination pixel from..to of the axis, nearest sample, clamped to size.
std::vector<int> MapAxis(const CAxis& a, int from, int to, int size)
{
    std::vector<int> map(size_t(std::max(0, to - from)));
    for (int p = from; p < to; ++p) {
        long long i = p - a.m_nDst;
        // Samples at pixel centres in whole numbers. Stretching 2 source pixels over 4 gives (2i +
        // 1) * 2 / 8, which is 0, 0, 1, 1 for i from 0 to 3. The destination length must not be 0;
        // RunBlit leaves early for empty blits.
        long long j = (2 * i + 1) * a.m_nSrcLen / (2LL * a.m_nLen);
        if (a.m_bFlip)
            j = a.m_nSrcLen - 1 - j;
        // Clamping makes positions outside the source repeat its edge pixel. size must be at least
        // 1 for the range to be valid.
        map[size_t(p - from)] = std::clamp(int(a.m_nSrc + j), 0, size - 1);
    }
    return map;
}

// Bilinear stretch of the source rectangle into a surface covering the destination box.
bool SmoothStretch(const CSurface& src, const CAxis& ax, const CAxis& ay, const RECT& box, COwnedSurface* out)
{
    int sx0 = std::clamp(ax.m_nSrc, 0, src.m_nWidth),
        sx1 = std::clamp(ax.m_nSrc + ax.m_nSrcLen, 0, src.m_nWidth);
    int sy0 = std::clamp(ay.m_nSrc, 0, src.m_nHeight),
        sy1 = std::clamp(ay.m_nSrc + ay.m_nSrcLen, 0, src.m_nHeight);
    if (sx1 <= sx0 || sy1 <= sy0)
        return false;
    // Working from a private 32-bit copy gives pixman one format for every source depth, and lets
    // source and destination be the same surface.
    COwnedSurface part;
    part.Allocate(sx1 - sx0, sy1 - sy0);
    for (int y = sy0; y < sy1; ++y)
        ReadSurfaceSpan(src, sx0, y, sx1 - sx0, part.m_pixels.data() + size_t(y - sy0) * size_t(sx1 - sx0));
    int bw = box.right - box.left, bh = box.bottom - box.top;
    out->Allocate(bw, bh);
    // pixman uses these buffers in place and does not own them. part and out must outlive the
    // images, and dropping the images does not free the pixels.
    pixman_image_t* ps =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, part.m_surf.m_nWidth, part.m_surf.m_nHeight,
                                 part.m_pixels.data(), int(part.m_surf.m_nStride));
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, bw, bh, out->m_pixels.data(), bw * 4);
    if (!ps || !pd) {
        if (ps)
            pixman_image_unref(ps);
        if (pd)
            pixman_image_unref(pd);
        return false;
    }
    // Destination pixel centre (box.left + i + 0.5) maps to source ax.m_nSrc + (offset + 0.5) * sx.
    double scx = double(ax.m_nSrcLen) / ax.m_nLen, scy = double(ay.m_nSrcLen) / ay.m_nLen;
    // The transform goes from destination to source. Its origin is moved back by sx0 and sy0
    // because part starts there, not at the surface origin, while the scale still comes from the
    // unclamped lengths.
    double ox = (box.left - ax.m_nDst) * scx + (ax.m_nSrc - sx0);
    double oy = (box.top - ay.m_nDst) * scy + (ay.m_nSrc - sy0);
    // A mirrored axis starts at the far end and steps backwards. With 2 source pixels over 4, ox
    // is 2 and the step -0.5, so the first pixel centre, 0.5, samples position 1.75.
    if (ax.m_bFlip) {
        ox = (ax.m_nSrc - sx0) + ax.m_nSrcLen - (box.left - ax.m_nDst) * scx;
        scx = -scx;
    }
    if (ay.m_bFlip) {
        oy = (ay.m_nSrc - sy0) + ay.m_nSrcLen - (box.top - ay.m_nDst) * scy;
        scy = -scy;
    }
    pixman_transform_t tr;
    pixman_transform_init_identity(&tr);
    tr.matrix[0][0] = pixman_double_to_fixed(scx);
    tr.matrix[0][2] = pixman_double_to_fixed(ox);
    tr.matrix[1][1] = pixman_double_to_fixed(scy);
    tr.matrix[1][2] = pixman_double_to_fixed(oy);
    pixman_image_set_transform(ps, &tr);
    pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Bilinear samples near the border reach beyond part; PAD repeats the edge pixel there, where
    // the default would mix in transparent black.
    pixman_image_set_repeat(ps, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, bw, bh);
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    return true;
}

// A copy of whole rows between surfaces whose rows follow each other in memory is one block move.
bool CopyWholeRows(const CSurface& src, const CSurface& dst, const RECT& c, int dxs, int dys)
{
    const ptrdiff_t rowBytes = ptrdiff_t(dst.m_nWidth) * 4;
    // Only full-width spans of surfaces with equal widths and no horizontal shift qualify. A
    // stride must equal the row size exactly, so padded rows and bottom-up surfaces, whose stride
    // is negative, are turned away.
    if (c.left != 0 || c.right != dst.m_nWidth || dxs != 0 || src.m_nWidth != dst.m_nWidth ||
        dst.m_nStride != rowBytes || src.m_nStride != rowBytes)
        return false;
    std::memmove(dst.Row32(c.top), src.Row32(c.top + dys), size_t(c.bottom - c.top) * size_t(rowBytes));
    return true;
}

// Moves rect by (-dxs, -dys) within one 32-bit surface: the pixels of rect + (dxs, dys) land on rect.
void MoveWithinSurface(const CSurface& surf, const RECT& rect, int dxs, int dys)
{
    const size_t rowBytes = size_t(rect.right - rect.left) * 4;
    if (CopyWholeRows(surf, surf, rect, dxs, dys))
        return;
    // With dys above 0 the source lies further down, so going downwards reads each row before it
    // is overwritten: row 0 takes row 1, then row 1 takes row 2. Otherwise the rows go upwards. A
    // purely sideways move is covered by memmove within the row.
    if (dys > 0) {
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memmove(surf.Row32(y) + rect.left, surf.Row32(y + dys) + rect.left + dxs, rowBytes);
        return;
    }
    for (int y = rect.bottom - 1; y >= rect.top; --y)
        std::memmove(surf.Row32(y) + rect.left, surf.Row32(y + dys) + rect.left + dxs, rowBytes);
}

} // namespace

// Runs every blit in one sequence: settle the axes, clip, pick a way to fetch source pixels, then
// combine row by row. False means an unknown DC, a coordinate out of range or a missing source.
// True includes the cases where there is nothing to draw, such as zero size or full clipping.
bool RunBlit(HDC dest, int x, int y, int w, int h, const CBlitSource* src, const CBlitParams& params)
{
    auto dc = LookupDC(dest);
    if (!dc)
        return false;
    if (w == 0 || h == 0)
        return true;
    if (!CoordOk(x) || !CoordOk(y) || !CoordOk(w) || !CoordOk(h) ||
        (src && (!CoordOk(src->m_nX) || !CoordOk(src->m_nY) || !CoordOk(src->m_nW) || !CoordOk(src->m_nH))))
        return false;
    CTarget t;
    if (!MakeTarget(*dc, &t))
        return true;
    const bool needSource = params.m_op != BlitOp::Rop || RopUsesSource(params.m_nRop) ||
                            (params.m_op == BlitOp::Mask && RopUsesSource(params.m_nBackRop));
    if (needSource && (!src || !src->m_pSurf))
        return false;

    CAxis ax = NormalizeAxis(x + t.m_ptOffset.x, w, 0, w);
    CAxis ay = NormalizeAxis(y + t.m_ptOffset.y, h, 0, h);
    if (needSource) {
        ax = NormalizeAxis(x + t.m_ptOffset.x, w, src->m_nX, src->m_nW);
        ay = NormalizeAxis(y + t.m_ptOffset.y, h, src->m_nY, src->m_nH);
        // An empty source draws nothing and counts as success; past this point both source lengths
        // are positive.
        if (ax.m_nSrcLen == 0 || ay.m_nSrcLen == 0)
            return true;
    }
    RECT dst{ax.m_nDst, ay.m_nDst, ax.m_nDst + ax.m_nLen, ay.m_nDst + ay.m_nLen};
    // Mirroring counts as stretching even at equal sizes, because pixels can then no longer be
    // fetched as one run.
    const bool stretched =
        needSource && (ax.m_nLen != ax.m_nSrcLen || ay.m_nLen != ay.m_nSrcLen || ax.m_bFlip || ay.m_bFlip);
    if (needSource && !stretched) {
        // A plain copy touches only the pixels whose source lies inside the source surface.
        RECT inside = Offset(RECT{0, 0, src->m_pSurf->m_nWidth, src->m_pSurf->m_nHeight},
                             ax.m_nDst - ax.m_nSrc, ay.m_nDst - ay.m_nSrc);
        // The source surface is moved into destination coordinates and intersected. Copying 30
        // pixels from source x -10 to x 50 leaves 60 to 80: the first ten have no source and keep
        // their old content.
        dst = Intersect(dst, inside);
    }
    CRectList visible = t.m_clip;
    visible.ClipTo(dst);
    if (visible.empty())
        return true;
    // The staging copies, the maps and the row buffers are sized by this box, so their indices
    // below count from box.left and box.top.
    RECT box = BoundsOf(visible);

    // Taken before any pixel is read and held to the end, and needed when either side is the
    // screen, since a blit may only read from it.
    CScreenGuard guard(t.m_bScreen || (src && src->m_bScreen && needSource));
    const CSurface* s = needSource ? src->m_pSurf : nullptr;
    COwnedSurface staged;
    std::vector<int> xmap, ymap;
    bool identity = needSource && !stretched;
    int dxs = 0, dys = 0; // source = destination + (dxs, dys) when identity
    if (needSource && params.m_bSmooth && stretched) {
        if (!SmoothStretch(*s, ax, ay, box, &staged))
            return true;
        s = &staged.m_surf;
        identity = true;
        // The stretched pixels start at the corner of the box, so the shift takes a destination
        // position straight to its place in staged. The rest of the function then treats them as
        // an unstretched source.
        dxs = -box.left;
        dys = -box.top;
    } else if (identity) {
        dxs = ax.m_nSrc - ax.m_nDst;
        dys = ay.m_nSrc - ay.m_nDst;
        const bool plainCopy = params.m_op == BlitOp::Rop && params.m_nRop == 0xCC && t.m_pSurf->Is32() &&
                               s->Is32() && !s->m_bMonoDdb && !t.m_pSurf->m_bMonoDdb;
        // Equal first-row pointers are the test for one and the same surface. With several visible
        // rectangles the direct move is not used, because moving one could overwrite the source of
        // the next; the staging copy below handles that.
        if (s->m_pRow0 == t.m_pSurf->m_pRow0 && plainCopy && visible.size() == 1) {
            // One rectangle moved within its own surface (a scroll): rows in the order that never
            // overwrites a row still to be read, each as a memmove.
            MoveWithinSurface(*t.m_pSurf, visible[0], dxs, dys);
            guard.Damage(visible[0]);
            return true;
        }
        if (s->m_pRow0 == t.m_pSurf->m_pRow0) {
            // Same pixels on both sides: read everything first, so overlapping copies act as memmove.
            staged.Allocate(box.right - box.left, box.bottom - box.top);
            for (int yy = box.top; yy < box.bottom; ++yy)
                ReadSurfaceSpan(*s, box.left + dxs, yy + dys, box.right - box.left,
                                staged.m_pixels.data() + size_t(yy - box.top) * size_t(box.right - box.left));
            s = &staged.m_surf;
            dxs = -box.left;
            dys = -box.top;
        }
    } else if (needSource) {
        xmap = MapAxis(ax, box.left, box.right, s->m_nWidth);
        ymap = MapAxis(ay, box.top, box.bottom, s->m_nHeight);
        if (s->m_pRow0 == t.m_pSurf->m_pRow0) {
            // The maps can point anywhere in the source, so the whole surface is copied, not just
            // the box. Coordinates stay the same and the maps remain valid.
            staged.Allocate(s->m_nWidth, s->m_nHeight);
            for (int yy = 0; yy < s->m_nHeight; ++yy)
                ReadSurfaceSpan(*s, 0, yy, s->m_nWidth,
                                staged.m_pixels.data() + size_t(yy) * size_t(s->m_nWidth));
            s = &staged.m_surf;
        }
    }

    const bool dstMono = t.m_pSurf->m_bMonoDdb;
    const bool srcMono = s && s->m_bMonoDdb;
    const uint32_t fg = FromColorRef(dc->m_state.m_crText), bg = FromColorRef(dc->m_state.m_crBk);
    const bool direct32 = t.m_pSurf->Is32();
    // As wide as the box, so a row of any visible rectangle fits.
    std::vector<uint32_t> sbuf(size_t(box.right - box.left)), dbuf(size_t(box.right - box.left));

    for (const RECT& c : visible) {
        int n = c.right - c.left;
        if (params.m_op == BlitOp::Rop && params.m_nRop == 0xCC && identity && direct32 && s->Is32() &&
            !srcMono && !dstMono && CopyWholeRows(*s, *t.m_pSurf, c, dxs, dys)) {
            guard.Damage(c);
            continue;
        }
        for (int yy = c.top; yy < c.bottom; ++yy) {
            const uint32_t* sp = nullptr;
            if (s) {
                // 32-bit source rows are used in place, without a copy. sp then points into the
                // source surface and must not be written through.
                if (identity && s->Is32() && !srcMono) {
                    sp = s->Row32(yy + dys) + c.left + dxs;
                } else if (identity) {
                    ReadSurfaceSpan(*s, c.left + dxs, yy + dys, n, sbuf.data());
                    sp = sbuf.data();
                } else {
                    int sy = ymap[size_t(yy - box.top)];
                    const int* xm = xmap.data() + (c.left - box.left);
                    if (s->Is32()) {
                        const uint32_t* row = s->Row32(sy);
                        for (int i = 0; i < n; ++i)
                            sbuf[size_t(i)] = row[xm[i]];
                    } else {
                        for (int i = 0; i < n; ++i)
                            sbuf[size_t(i)] = ReadSurfacePixel(*s, xm[i], sy);
                    }
                    sp = sbuf.data();
                }
                // Exactly one side is monochrome, so colours are translated: a monochrome source
                // gives the background colour for set pixels and the text colour for zero ones,
                // while a colour source gives white where it matches the source background and
                // black elsewhere.
                if (srcMono != dstMono) {
                    // The translation writes in place, so pixels still lying in the source surface
                    // are moved to the row buffer first.
                    if (sp != sbuf.data()) {
                        std::memcpy(sbuf.data(), sp, size_t(n) * 4);
                        sp = sbuf.data();
                    }
                    for (int i = 0; i < n; ++i) {
                        uint32_t px = sbuf[size_t(i)] & 0xFFFFFF;
                        sbuf[size_t(i)] =
                            srcMono ? (px ? bg : fg) : (px == (src->m_nBkPixel & 0xFFFFFF) ? 0xFFFFFF : 0);
                    }
                }
            }
            // 32-bit destinations are changed directly in memory. Others are read into dbuf,
            // combined there and written back, since most operations need the old pixels.
            uint32_t* dp = direct32 ? t.m_pSurf->Row32(yy) + c.left : dbuf.data();
            if (!direct32)
                t.ReadSpan(c.left, yy, n, dp);
            switch (params.m_op) {
            case BlitOp::Rop:
                RopSpan(params.m_nRop, params.m_nPattern, sp, dp, n);
                break;
            case BlitOp::Alpha:
                AlphaSpan(params.m_blend, sp, dp, n);
                break;
            case BlitOp::ColorKey:
                // Pixels that match the key leave the destination alone. The top byte is ignored
                // in the comparison but copied along with the rest.
                for (int i = 0; i < n; ++i)
                    if ((sp[i] & 0xFFFFFF) != params.m_nKey)
                        dp[i] = sp[i];
                break;
            case BlitOp::Mask: {
                // Mask positions are measured from the corner of the unclipped destination, so
                // clipping does not shift the mask. With m_nMaskX 2 and a clip that starts 5
                // pixels into the rectangle, the row begins at mask column 7.
                int my = params.m_nMaskY + (yy - ay.m_nDst);
                int mx0 = params.m_nMaskX + (c.left - ax.m_nDst);
                for (int i = 0; i < n; ++i) {
                    uint8_t code = params.m_pMask && MaskBit(*params.m_pMask, mx0 + i, my)
                                       ? params.m_nRop
                                       : params.m_nBackRop;
                    dp[i] = Rop3(code, params.m_nPattern, sp ? sp[i] : 0, dp[i]);
                }
                break;
            }
            }
            if (!direct32)
                t.WriteSpan(c.left, yy, n, dp);
        }
        // Reported once for each visible rectangle, after all its rows are written.
        guard.Damage(c);
    }
    return true;
}

} // namespace jxgdi
