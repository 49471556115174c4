// The imaging stand-in: COM creation, PNG of every colour type, locking, drawing and bad input.
#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

#include <imaging.h>
#include <objbase.h>
#include <windows.h>

#include "GdiTestUtil.h"
#include "PngTestUtil.h"

namespace {

// Drives the imaging interfaces from creation to release and checks the pixels and error codes
// they return. MakeSpec describes a small picture together with the colours it must decode to,
// EncodePng turns it into a file in memory, and the factory made here decodes that file. The
// pixels are then read through a locked bitmap and through drawing on a canvas. SmallRgba supplies
// one valid file that other tests damage, lock or store on disk.
IImagingFactory* Factory()
{
    IImagingFactory* f = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    return f;
}

TEST(Imaging, ComCountsPerThreadAndKnowsOnlyTheImagingClass)
{
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // S_FALSE says the thread was already initialised, yet the call still counts and needs its own
    // CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    // S_OK rather than S_FALSE shows that the two calls above undid both initialisations.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "counted back to zero";
    CoUninitialize();
    // Starts non-null, so the null check after the failure proves that the call cleared it.
    void* out = reinterpret_cast<void*>(1);
    // An interface id stands in for a class id here, which no class is registered under.
    EXPECT_EQ(CoCreateInstance(IID_IImage, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    // Any non-null outer object asks for aggregation, so the factory itself serves as one.
    IUnknown* outer = reinterpret_cast<IUnknown*>(Factory());
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, outer, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImage, &out),
              E_NOINTERFACE);
}

// One kind of picture. With a palette, trns gives some entries their own alpha; with grey or RGB,
// it makes one colour transparent.
struct PngCase
{
    const char* name;
    int colorType, bitDepth;
    bool interlace, trns;
};

// Builds a picture of the given kind and the 0xAARRGGBB pixels a decoder must give for it.
CPngSpec MakeSpec(const PngCase& c, std::vector<uint32_t>* expect, bool* alpha)
{
    CPngSpec s;
    s.width = 7;
    s.height = 5;
    s.colorType = c.colorType;
    s.bitDepth = c.bitDepth;
    s.interlace = c.interlace;
    // The largest sample or index at depths up to 8: 4 bits give 15. Depth 16 is held to 255,
    // because colours are chosen in 8 bits and widened afterwards.
    const int n = s.width * s.height, maxv = (1 << std::min(c.bitDepth, 8)) - 1;
    // Multiplying by 257 repeats the byte, 0xAB becoming 0xABAB, so the 16-bit sample reduces to
    // exactly the 8-bit value expected.
    auto scale = [&](int v8) { return uint16_t(c.bitDepth == 16 ? v8 * 257 : v8); };
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        // A palette can't have more entries than the depth can index: 2, 4 and 16 entries for 1, 2
        // and 4 bits, and 40 for 8 bits.
        int entries = std::min(maxv + 1, 40);
        for (int k = 0; k < entries; ++k)
            s.palette.push_back(png_color{png_byte(k * 41), png_byte(k * 83 + 7), png_byte(255 - k * 5)});
        // Only the first half gets an alpha; PNG treats entries beyond the list as opaque. With 4
        // entries the alphas are 0 and 70, then 255 twice.
        if (c.trns)
            for (int k = 0; k < entries / 2; ++k)
                s.trnsAlpha.push_back(png_byte(k * 70));
    }
    // Palette transparency travels in trnsAlpha instead, so the colour key is kept for the other
    // types.
    s.trnsColor = c.trns && c.colorType != PNG_COLOR_TYPE_PALETTE;
    *alpha = (c.colorType & PNG_COLOR_MASK_ALPHA) || c.trns;
    for (int i = 0; i < n; ++i) {
        uint32_t a = 255, r = 0, g = 0, b = 0;
        std::vector<uint16_t> px;
        switch (c.colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            int v = c.bitDepth == 16 ? (i * 37 + 11) % 256 : (i * 7 + 3) % (maxv + 1);
            // Low depths are stretched to the full range: 3 at 4 bits becomes 3 * 255 / 15 = 51,
            // and 1 at 1 bit becomes 255.
            r = g = b = c.bitDepth == 16 ? uint32_t(v) : uint32_t(v * 255 / maxv);
            // The file gets the unstretched sample, as the decoder has to do the stretching.
            px.push_back(c.bitDepth == 16 ? scale(v) : uint16_t(v));
            if (c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                a = uint32_t((i * 53 + 20) % 256);
                px.push_back(scale(int(a)));
            }
            break;
        }
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            r = uint32_t(i * 29 + 5) % 256;
            g = uint32_t(i * 61 + 7) % 256;
            b = uint32_t(i * 97 + 1) % 256;
            px = {scale(int(r)), scale(int(g)), scale(int(b))};
            if (c.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
                a = uint32_t((i * 53 + 20) % 256);
                px.push_back(scale(int(a)));
            }
            break;
        default: {
            // Walks through the palette in turn, so with 35 pixels each entry of the smaller
            // palettes is used several times.
            int k = i % int(s.palette.size());
            r = s.palette[size_t(k)].red;
            g = s.palette[size_t(k)].green;
            b = s.palette[size_t(k)].blue;
            a = size_t(k) < s.trnsAlpha.size() ? s.trnsAlpha[size_t(k)] : 255;
            px.push_back(uint16_t(k));
        }
        }
        s.samples.push_back(px);
        expect->push_back(a << 24 | r << 16 | g << 8 | b);
    }
    // The key is the colour of pixel 0, and every pixel with the same samples turns transparent
    // while keeping its colour. In the 8-bit grey case pixel 0 is 3, so 0xFF030303 becomes
    // 0x00030303.
    if (s.trnsColor)
        for (int i = 0; i < n; ++i)
            if (s.samples[size_t(i)] == s.samples[0])
                (*expect)[size_t(i)] &= 0x00FFFFFF;
    return s;
}

// Adds nothing of its own; it ties the PngCase parameter to the test below.
class ImagingPng : public ::testing::TestWithParam<PngCase>
{
};

TEST_P(ImagingPng, DecodesEveryColourTypeToStraightArgb)
{
    std::vector<uint32_t> expect;
    bool alpha = false;
    std::vector<uint8_t> file = EncodePng(MakeSpec(GetParam(), &expect, &alpha));
    ASSERT_FALSE(file.empty());
    IImagingFactory* f = Factory();
    IImage* img = nullptr;
    // With no disposal flag the buffer stays the test's own, and file outlives img.
    ASSERT_EQ(f->CreateImageFromBuffer(file.data(), UINT(file.size()), BufferDisposalFlagNone, &img), S_OK);
    ImageInfo info{};
    ASSERT_EQ(img->GetImageInfo(&info), S_OK);
    EXPECT_EQ(info.Width, 7u);
    EXPECT_EQ(info.Height, 5u);
    EXPECT_EQ(info.PixelFormat, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB);
    IBitmapImage* bmp = nullptr;
    // Zero for width and height keeps the picture's own size, which the stride and the 35 pixels
    // below rely on.
    ASSERT_EQ(f->CreateBitmapFromImage(img, 0, 0, PixelFormatDontCare, InterpolationHintDefault, &bmp), S_OK);
    BitmapData data{};
    ASSERT_EQ(bmp->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK);
    // A stride of exactly seven pixels means there is no padding, so the loop below can read the
    // rows as one flat array.
    EXPECT_EQ(data.Stride, 7 * 4);
    for (int i = 0; i < 35; ++i) {
        uint32_t got = static_cast<uint32_t*>(data.Scan0)[i];
        uint32_t want = alpha ? expect[size_t(i)] : (expect[size_t(i)] | 0xFF000000u);
        ASSERT_EQ(got, want) << "pixel " << i;
    }
    EXPECT_EQ(bmp->UnlockBits(&data), S_OK);
    bmp->Release();

    // Drawn over white: opaque pixels land as they are, transparent ones leave the white.
    CTestCanvas c(7, 5);
    c.fill(0x00FFFFFF);
    RECT rc{0, 0, 7, 5};
    ASSERT_EQ(img->Draw(c.dc(), &rc, nullptr), S_OK);
    // Partly transparent pixels are left unchecked here, since their result depends on how the
    // blend rounds.
    for (int i = 0; i < 35; ++i) {
        uint32_t a = expect[size_t(i)] >> 24;
        if (a == 255)
            EXPECT_EQ(c.at(i % 7, i / 7) & 0xFFFFFF, expect[size_t(i)] & 0xFFFFFF) << i;
        if (a == 0)
            EXPECT_EQ(c.at(i % 7, i / 7) & 0xFFFFFF, 0xFFFFFFu) << i;
    }
    img->Release();
}

// Each case uses a depth that PNG allows for its colour type. The name becomes part of the test's
// name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ImagingPng,
    ::testing::Values(PngCase{"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
                      PngCase{"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
                      PngCase{"grey4", PNG_COLOR_TYPE_GRAY, 4, true, false},
                      PngCase{"grey8trns", PNG_COLOR_TYPE_GRAY, 8, false, true},
                      PngCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
                      PngCase{"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
                      PngCase{"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
                      PngCase{"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
                      PngCase{"rgb8trns", PNG_COLOR_TYPE_RGB, 8, false, true},
                      PngCase{"rgb16interlaced", PNG_COLOR_TYPE_RGB, 16, true, false},
                      PngCase{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
                      PngCase{"rgba8interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
                      PngCase{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
                      PngCase{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
                      PngCase{"palette2trns", PNG_COLOR_TYPE_PALETTE, 2, false, true},
                      PngCase{"palette4", PNG_COLOR_TYPE_PALETTE, 4, true, false},
                      PngCase{"palette8trns", PNG_COLOR_TYPE_PALETTE, 8, false, true}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

// A valid 7 by 5 file for tests that don't need the expected pixels, which are thrown away.
std::vector<uint8_t> SmallRgba()
{
    std::vector<uint32_t> expect;
    bool alpha;
    return EncodePng(MakeSpec(PngCase{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, &expect, &alpha));
}

// PNG stores its integers with the high byte first. The four bytes are overwritten in place, so at
// + 4 must not exceed the size.
void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = uint8_t(x >> 24);
    v[at + 1] = uint8_t(x >> 16);
    v[at + 2] = uint8_t(x >> 8);
    v[at + 3] = uint8_t(x);
}

TEST(Imaging, MalformedPicturesAreRefusedWithAnError)
{
    IImagingFactory* f = Factory();
    // Offsets used below: the signature takes bytes 0 to 7, the IHDR length 8 to 11, its type 12
    // to 15, width 16 to 19, height 20 to 23, and the checksum 29 to 32.
    std::vector<uint8_t> good = SmallRgba();
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'});
    // The signature alone, with no chunk after it.
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 8));
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(good.size() / 2)));
    std::vector<uint8_t> crc = good;
    crc[29] ^= 0xFF; // inside the IHDR checksum
    bad.push_back(crc);
    std::vector<uint8_t> huge = good;
    PutBE32(huge, 16, 60000); // width and height of 60000 with a matching checksum
    PutBE32(huge, 20, 60000);
    // A chunk's checksum covers its type and data, here 4 + 13 = 17 bytes from offset 12.
    // Recomputing it means the size itself has to be refused, not a wrong checksum.
    PutBE32(huge, 29, png_uint_32(crc32(crc32(0, nullptr, 0), huge.data() + 12, 17)));
    bad.push_back(huge);
    std::vector<uint8_t> zero = good;
    PutBE32(zero, 16, 0);
    PutBE32(zero, 29, png_uint_32(crc32(crc32(0, nullptr, 0), zero.data() + 12, 17)));
    bad.push_back(zero);
    std::mt19937 rng(3);
    for (int k = 0; k < 200; ++k) {
        std::vector<uint8_t> v = good;
        // Changes up to four bytes but leaves the signature whole, so the damage reaches the
        // chunks instead of being turned away at the first check.
        for (int j = 0; j < 4; ++j)
            v[8 + rng() % (v.size() - 8)] = uint8_t(rng());
        IImage* img = nullptr;
        HRESULT hr = f->CreateImageFromBuffer(v.data(), UINT(v.size()), BufferDisposalFlagNone, &img);
        if (SUCCEEDED(hr))
            img->Release(); // a lucky mutation may still be a valid picture; it must simply not crash
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        // A non-null start shows that each failure also clears the output. The empty case is
        // passed as a null pointer with size 0.
        IImage* img = reinterpret_cast<IImage*>(1);
        HRESULT hr = f->CreateImageFromBuffer(bad[i].empty() ? nullptr : bad[i].data(), UINT(bad[i].size()),
                                              BufferDisposalFlagNone, &img);
        EXPECT_TRUE(FAILED(hr)) << "case " << i;
        EXPECT_EQ(img, nullptr) << "case " << i;
    }
}

TEST(Imaging, LockedPixelsWrittenBackAndNewBitmaps)
{
    IImagingFactory* f = Factory();
    std::vector<uint8_t> file = SmallRgba();
    IImage* img = nullptr;
    ASSERT_EQ(f->CreateImageFromBuffer(file.data(), UINT(file.size()), BufferDisposalFlagNone, &img), S_OK);
    IBitmapImage* bmp = nullptr;
    ASSERT_EQ(f->CreateBitmapFromImage(img, 0, 0, PixelFormatDontCare, 0, &bmp), S_OK);
    PixelFormat format = 0;
    bmp->GetPixelFormatID(&format);
    EXPECT_EQ(format, PixelFormat32bppARGB);
    BitmapData data{};
    ASSERT_EQ(bmp->LockBits(nullptr, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data),
              S_OK);
    BitmapData again{};
    EXPECT_EQ(bmp->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &again), E_FAIL)
        << "one lock at a time";
    // The fourth pixel of the first row becomes white with alpha 0. Reading it back unchanged
    // shows that colour survives full transparency, which premultiplied storage would lose.
    static_cast<uint32_t*>(data.Scan0)[3] = 0x00FFFFFF;
    ASSERT_EQ(bmp->UnlockBits(&data), S_OK);
    // Right and bottom are exclusive, so this is the single pixel at (3, 0), and Scan0 points at
    // it rather than at the start of the row.
    RECT one{3, 0, 4, 1};
    ASSERT_EQ(bmp->LockBits(&one, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(data.Scan0), 0x00FFFFFFu);
    bmp->UnlockBits(&data);
    ASSERT_EQ(bmp->LockBits(&one, ImageLockModeRead, PixelFormat24bppRGB, &data), S_OK);
    // The 24-bit view drops the alpha and must still give the stored white, not black.
    EXPECT_EQ(static_cast<uint8_t*>(data.Scan0)[0], 0xFF);
    bmp->UnlockBits(&data);
    // The picture is 7 wide, so a right edge of 8 reaches one pixel too far.
    RECT outside{0, 0, 8, 1};
    EXPECT_EQ(bmp->LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), E_INVALIDARG);
    // Zero means the last reference is gone; img is a separate object and stays usable below.
    EXPECT_EQ(bmp->Release(), 0u);
    SIZE dim{};
    EXPECT_EQ(img->GetPhysicalDimension(&dim), S_OK);
    // 7 * 2540 / 96 = 185.2, cut to 185.
    EXPECT_EQ(dim.cx, 185); // 7 pixels at 96 dots per inch, in 0.01 mm
    img->Release();

    IBitmapImage* blank = nullptr;
    ASSERT_EQ(f->CreateNewBitmap(3, 2, PixelFormat32bppARGB, &blank), S_OK);
    SIZE sz{};
    blank->GetSize(&sz);
    EXPECT_EQ(sz.cx, 3);
    EXPECT_EQ(sz.cy, 2);
    blank->Release();
    EXPECT_EQ(f->CreateNewBitmap(0, 2, PixelFormat32bppARGB, &blank), E_INVALIDARG);
}

TEST(Imaging, PicturesLoadFromDeviceFiles)
{
    std::vector<uint8_t> file = SmallRgba();
    // The result is ignored because the directory may already exist; the file creation below is
    // what must succeed.
    CreateDirectoryW(u"\\Temp", nullptr);
    HANDLE h = CreateFileW(u"\\Temp\\face.png", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr));
    // The file was opened without sharing, so it has to be closed before the factory can open it.
    CloseHandle(h);
    IImage* img = nullptr;
    ASSERT_EQ(Factory()->CreateImageFromFile(u"\\Temp\\face.png", &img), S_OK);
    ImageInfo info{};
    img->GetImageInfo(&info);
    EXPECT_EQ(info.Width, 7u);
    img->Release();
    EXPECT_TRUE(FAILED(Factory()->CreateImageFromFile(u"\\Temp\\missing.png", &img)));
    // img still held the released pointer before the failed call, so null here proves that the
    // call overwrote it.
    EXPECT_EQ(img, nullptr);
}

} // namespace
