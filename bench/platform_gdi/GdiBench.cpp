// Full-screen blits and blends against plain memory copies and pixman, and a line of Chinese text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <pixman.h>
#include <windows.h>

namespace {

// One screen at four bytes per pixel is 480 * 720 * 4 = 1,382,400 bytes, the amount that the copy
// benchmarks count per iteration.
constexpr int kW = 480, kH = 720;

// A memory DC with a 32-bit bitmap selected into it, so that GDI calls on m_hdc and direct access
// through m_pBits reach the same pixels. The bitmap owns that memory, and m_pBits is valid only as
// long as the bitmap is.
struct CDib
{
    HDC m_hdc = nullptr;
    HBITMAP m_hbm = nullptr;
    uint32_t* m_pBits = nullptr;

    CDib(int w, int h)
    {
        BITMAPINFO bmi{};
        // The negative height puts the top row first, so pixel (x, y) is m_pBits[y * w + x].
        bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_hdc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_hbm = CreateDIBSection(m_hdc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_pBits = static_cast<uint32_t*>(bits);
        SelectObject(m_hdc, m_hbm);
    }
    ~CDib()
    {
        // The DC goes first because a bitmap cannot be deleted while it is selected into a DC.
        DeleteDC(m_hdc);
        DeleteObject(m_hbm);
    }
};

// A picture like the framework's: opaque areas, transparent 0x00FFFFFF areas and soft edges.
void FillPicture(uint32_t* px, bool premultiply)
{
    // The fixed seed, and draws that do not depend on premultiply, give both blend benchmarks the
    // same picture.
    std::mt19937 rng(5);
    for (int i = 0; i < kW * kH; ++i) {
        int x = i % kW, y = i / kW;
        // Tiles of 40 pixels cycle through three kinds: (0, 0) is transparent, (40, 0) opaque, and
        // (80, 0) has a random alpha for each pixel.
        uint32_t a =
            ((x / 40 + y / 40) % 3 == 0) ? 0 : ((x / 40 + y / 40) % 3 == 1 ? 255 : uint32_t(rng() & 0xFF));
        uint32_t rgb = a == 0 ? 0xFFFFFF : (rng() & 0xFFFFFF);
        if (premultiply && a != 255) {
            // Scales a channel by alpha, rounded to nearest: c = 200 and a = 128 give (25600 +
            // 127) / 255 = 100. With a = 0 the white becomes 0.
            auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
            rgb = m(rgb >> 16) << 16 | m((rgb >> 8) & 0xFF) << 8 | m(rgb & 0xFF);
        }
        px[i] = a << 24 | rgb;
    }
}

void BM_BitBltFullScreen(benchmark::State& state)
{
    CDib src(kW, kH), dst(kW, kH);
    std::memset(src.m_pBits, 0x5A, size_t(kW) * kH * 4);
    for (auto _ : state) {
        BitBlt(dst.m_hdc, 0, 0, kW, kH, src.m_hdc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(dst.m_pBits[kW * kH - 1]);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}
BENCHMARK(BM_BitBltFullScreen);

void BM_MemcpyFullScreen(benchmark::State& state)
{
    std::vector<uint32_t> src(size_t(kW) * kH, 0x5A5A5A5A), dst(size_t(kW) * kH);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size() * 4);
        benchmark::DoNotOptimize(dst.back());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}
BENCHMARK(BM_MemcpyFullScreen);

// AlphaBlend with per-pixel straight alpha against pixman's OVER of the same picture premultiplied.
void BM_AlphaBlendFullScreen(benchmark::State& state)
{
    CDib src(kW, kH), dst(kW, kH);
    FillPicture(src.m_pBits, false);
    // A constant alpha of 255 adds no fading, so the per-pixel alpha alone decides the blend.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    std::fill_n(dst.m_pBits, kW * kH, 0x00336699u);
    // The destination is blended over again each time rather than refilled: both sides of the pair
    // measure the blend alone, and its cost does not depend on the destination's values.
    for (auto _ : state) {
        AlphaBlend(dst.m_hdc, 0, 0, kW, kH, src.m_hdc, 0, 0, kW, kH, bf);
        benchmark::DoNotOptimize(dst.m_pBits[kW * kH - 1]);
    }
}
BENCHMARK(BM_AlphaBlendFullScreen);

void BM_PixmanOverFullScreen(benchmark::State& state)
{
    std::vector<uint32_t> src(size_t(kW) * kH), dst(size_t(kW) * kH);
    // Pixman's OVER expects colours already multiplied by alpha.
    FillPicture(src.data(), true);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
    // The pixman images wrap the vectors' memory without copying, so this fill reaches pd, and
    // both vectors must outlive the images.
    std::fill(dst.begin(), dst.end(), 0x00336699u);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::DoNotOptimize(dst.back());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
}
BENCHMARK(BM_PixmanOverFullScreen);

void BM_DrawChineseLineWarmCache(benchmark::State& state)
{
    CDib canvas(kW, 60);
    LOGFONTW lf{};
    // A negative height asks for a character height of 24 pixels rather than a cell height.
    lf.lfHeight = -24;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = ANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(canvas.m_hdc, font);
    SetBkMode(canvas.m_hdc, TRANSPARENT);
    const char16_t* text = u"今天晚上我们一起去看电影好吗请回复消息吧";
    // The text is 20 characters of one UTF-16 unit each; at 24 pixels apiece they would span the
    // 480-pixel canvas.
    const UINT n = 20;
    ExtTextOutW(canvas.m_hdc, 0, 10, 0, nullptr, text, n, nullptr); // warms the glyph cache
    for (auto _ : state) {
        ExtTextOutW(canvas.m_hdc, 0, 10, 0, nullptr, text, n, nullptr);
        benchmark::DoNotOptimize(canvas.m_pBits[kW * 30]);
    }
    DeleteObject(font);
}
BENCHMARK(BM_DrawChineseLineWarmCache);

} // namespace

BENCHMARK_MAIN();
