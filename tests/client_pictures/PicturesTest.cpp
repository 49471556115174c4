// Every picture the screens name is in the program's own module, at the size its layout expects, and
// the faces and emoticons can be told apart.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <set>
#include <vector>

#include "draw/ImageCache.h"

namespace {

struct PictureCase
{
    UINT nFirst;
    UINT nLast;
    int nWidth;
    int nHeight;
    BOOL bAlpha;
};

// Sizes follow the layouts that draw them: 60 x 60 faces (the grey copy is made at that size), 40 x 40
// emoticons, the 480-wide logo and copy popup, the toolbar's icon bands.
const PictureCase kPictures[] = {
    {102, 102, 24, 24, TRUE}, {103, 103, 22, 22, TRUE}, {104, 104, 24, 24, TRUE},    {105, 105, 22, 22, TRUE},
    {106, 106, 24, 24, TRUE}, {110, 111, 24, 24, TRUE}, {112, 112, 480, 231, FALSE}, {113, 118, 80, 64, TRUE},
    {121, 121, 64, 64, TRUE}, {122, 122, 60, 60, TRUE}, {123, 123, 36, 28, TRUE},    {124, 261, 60, 60, TRUE},
    {262, 366, 40, 40, TRUE}, {367, 367, 68, 62, TRUE}, {374, 374, 40, 40, TRUE},    {375, 377, 32, 32, TRUE},
    {378, 378, 44, 44, TRUE}, {379, 379, 60, 60, TRUE}, {380, 380, 480, 140, TRUE},  {381, 382, 60, 64, TRUE},
    {383, 386, 40, 40, TRUE}, {387, 387, 60, 60, TRUE},
};

HMODULE Program()
{
    return GetModuleHandleW(nullptr);
}

// The picture drawn at its natural size over a plain background, as 0x00RRGGBB pixels.
std::vector<uint32_t> Rendered(UINT nId, COLORREF crBack)
{
    CImage* pImage = GetImage(Program(), nId, TRUE);
    if (pImage == nullptr)
        return {};
    int w = pImage->GetWidth();
    int h = pImage->GetHeight();
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    RECT rc = {0, 0, w, h};
    HBRUSH hBrush = CreateSolidBrush(crBack);
    FillRect(hdc, &rc, hBrush);
    DeleteObject(hBrush);
    pImage->Draw(hdc, &rc, FALSE, FALSE);
    const uint32_t* p = static_cast<const uint32_t*>(pBits);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.push_back(p[i] & 0xFFFFFF);
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    return pixels;
}

TEST(ProgramPictures, EveryNamedPictureLoadsAtItsSizeAndFormat)
{
    for (const PictureCase& c : kPictures) {
        for (UINT id = c.nFirst; id <= c.nLast; ++id) {
            CImage* pImage = GetImage(Program(), id, TRUE);
            ASSERT_NE(nullptr, pImage) << id;
            EXPECT_EQ(c.nWidth, pImage->GetWidth()) << id;
            EXPECT_EQ(c.nHeight, pImage->GetHeight()) << id;
            EXPECT_EQ(c.bAlpha, pImage->HasAlpha()) << id;
        }
    }
}

TEST(ProgramPictures, RoundedFaceCornersShowWhatIsUnderThem)
{
    const COLORREF kRed = RGB(255, 0, 0);
    std::vector<uint32_t> face = Rendered(126, kRed);
    ASSERT_EQ(60u * 60u, face.size());
    EXPECT_EQ(0xFF0000u, face[0]);
    EXPECT_EQ(0xFF0000u, face[60 * 60 - 1]);
    EXPECT_NE(0xFF0000u, face[30 * 60 + 30]);
}

TEST(ProgramPictures, FacesAndEmoticonsAreDistinct)
{
    struct Range
    {
        UINT nFirst;
        UINT nLast;
    };
    for (Range r : {Range{124, 261}, Range{262, 366}}) {
        std::set<std::vector<uint32_t>> seen;
        for (UINT id = r.nFirst; id <= r.nLast; ++id) {
            std::vector<uint32_t> pixels = Rendered(id, RGB(255, 255, 255));
            ASSERT_FALSE(pixels.empty()) << id;
            EXPECT_TRUE(seen.insert(pixels).second) << "picture " << id << " repeats an earlier one";
        }
    }
}

} // namespace
