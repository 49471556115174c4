// Images, the image cache and the skin libraries as the build installs them into the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "DrawingTestUtil.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "draw/Theme.h"
#include "jxplat/device.h"
#include "jxplat/devicetemplate.h"

namespace {

// Exercises skin loading, the image cache and pixel output against a device tree installed once
// for the suite. Library handles come from lazy getters that keep their result, and pictures are
// fetched by module, number and alpha flag, so library state and cached pictures outlive a single
// test. A test that swaps a library therefore frees it first, and the theme folder test must come
// before anything has loaded one. The drawing tests paint onto a canvas of known colour and
// compare single pixels or whole areas.
class SkinTest : public ::testing::Test
{
protected:
    // The tree is installed once, not per test, so a file that a test moves must be put back
    // before it ends.
    static void SetUpTestSuite() { ASSERT_TRUE(jxplat::InstallDeviceTemplate()); }
};

// Runs first, before any library is loaded: a theme folder that holds one library wins for that one;
// the other comes from the default path.
TEST_F(SkinTest, ThemeFolderIsTriedBeforeTheDefaultPath)
{
    std::string root = jxplat::DeviceRoot();
    std::filesystem::create_directories(root + "/Windows/Themes/Blue");
    // The theme's "jxres.dll" is a copy of the second library, so its pictures show where it came from.
    std::filesystem::copy_file(root + "/Windows/JxResV2.dll", root + "/Windows/Themes/Blue/jxres.dll",
                               std::filesystem::copy_options::overwrite_existing);
    // The theme name has to be stored before the first getter call, because the library found then
    // is kept.
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\Theme", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &hKey, &dwDisposition));
    const WCHAR kBlue[] = u"Blue";
    // The size is in bytes and includes the terminator: five characters of two bytes, 10 in all.
    RegSetValueExW(hKey, u"ThemeName", 0, REG_SZ, reinterpret_cast<const BYTE*>(kBlue), sizeof(kBlue));

    HMODULE hFirst = GetResModule();
    HMODULE hSecond = GetResV2Module();
    ASSERT_NE(nullptr, hFirst);
    ASSERT_NE(nullptr, hSecond);
    // A second call hands back the handle already held.
    EXPECT_EQ(hFirst, GetResModule());
    EXPECT_NE(nullptr,
              FindResourceW(hFirst, MAKEINTRESOURCEW(101), RT_RCDATA)); // only the second library has 101
    EXPECT_NE(nullptr, FindResourceW(hSecond, MAKEINTRESOURCEW(101), RT_RCDATA));

    // Back to the libraries of "\Windows\".
    ClearImageCache();
    // Pictures are requested by module handle, so the cache is emptied before the handles are
    // given up.
    FreeResModule();
    FreeResV2Module();
    // The name must be gone before the next getter call, or the theme folder would win again, here
    // and in later tests.
    RegDeleteValueW(hKey, u"ThemeName");
    RegCloseKey(hKey);
    hFirst = GetResModule();
    ASSERT_NE(nullptr, hFirst);
    // Picture 101 missing and 163 present together identify the real first library; the theme's
    // copy did have 101.
    EXPECT_EQ(nullptr, FindResourceW(hFirst, MAKEINTRESOURCEW(101), RT_RCDATA));
    EXPECT_NE(nullptr, FindResourceW(hFirst, MAKEINTRESOURCEW(163), RT_RCDATA));
}

// A missing skin is not looked for again on every picture; freeing the library makes the next call look.
TEST_F(SkinTest, MissingLibraryIsRememberedUntilFreed)
{
    const std::string path = jxplat::DeviceRoot() + "/Windows/JxResV2.dll";
    // The library must be let go before the file is moved; a handle still held would be returned
    // without a look at the disk.
    ClearImageCache();
    FreeResV2Module();
    std::filesystem::rename(path, path + ".away");
    EXPECT_EQ(nullptr, GetResV2Module());
    // With the file back in place, a null result can only come from the remembered failure. The
    // move also leaves the tree whole for the tests that follow.
    std::filesystem::rename(path + ".away", path);
    EXPECT_EQ(nullptr, GetResV2Module()) << "the failed load was tried again";
    FreeResV2Module();
    EXPECT_NE(nullptr, GetResV2Module());
}

TEST_F(SkinTest, ImageCacheFindsNothingWithoutAModuleAndRetriesMisses)
{
    EXPECT_EQ(nullptr, GetImage(nullptr, 152, TRUE));
    EXPECT_FALSE(DrawResImage(nullptr, nullptr, nullptr, 152));
    HMODULE hV2 = GetResV2Module();
    // The same missing number is asked for twice, so the second call also covers whatever state
    // the first miss left behind.
    EXPECT_EQ(nullptr, GetImage(hV2, 9999, TRUE));
    EXPECT_EQ(nullptr, GetImage(hV2, 9999, TRUE));
    // The alpha flag is part of what identifies a cached picture: number 152 with and without
    // alpha gives two objects, while repeating the same request gives the same pointer. The test
    // does not delete them, as the cache keeps handing them out.
    CImage* pAlpha = GetImage(hV2, 152, TRUE);
    CImage* pOpaque = GetImage(hV2, 152, FALSE);
    ASSERT_NE(nullptr, pAlpha);
    ASSERT_NE(nullptr, pOpaque);
    EXPECT_NE(pAlpha, pOpaque);
    EXPECT_EQ(pAlpha, GetImage(hV2, 152, TRUE));
    EXPECT_TRUE(pAlpha->HasAlpha());
    EXPECT_FALSE(pOpaque->HasAlpha());
    EXPECT_TRUE(pAlpha->IsDCReady());
    // A picture without an alpha channel asked for with alpha is drawn opaque.
    CImage* pSolid = GetImage(hV2, 177, TRUE);
    ASSERT_NE(nullptr, pSolid);
    EXPECT_FALSE(pSolid->HasAlpha());
}

TEST_F(SkinTest, TransparentPixelsLetTheBackgroundThroughAndOpaqueOnesDoNot)
{
    CImage* pCheck = GetImage(GetResV2Module(), 111, TRUE); // a checked box inside a transparent margin
    ASSERT_NE(nullptr, pCheck);
    // Red occurs in neither expected picture colour, so a red pixel means that the background was
    // left alone.
    CCanvas canvas(40, 40, RGB(255, 0, 0));
    RECT rc = {0, 0, 40, 40};
    pCheck->Draw(canvas.Dc(), &rc, FALSE, FALSE);
    EXPECT_EQ(0xFF0000u, canvas.Rgb(1, 1));  // the margin shows the red background
    EXPECT_EQ(0x0685CDu, canvas.Rgb(8, 30)); // the box is the accent blue
    CImage* pSolid = GetImage(GetResV2Module(), 177, TRUE);
    pSolid->Draw(canvas.Dc(), &rc, TRUE, FALSE);
    EXPECT_EQ(0x2C2C2Cu, canvas.Rgb(1, 1));
}

// A 100 x 50 picture: left half green, right half blue, a 1-pixel red column at x = 0.
std::vector<uint8_t> HalvesPng()
{
    // The three colours make position visible: red marks the left edge, and the change from green
    // to blue marks the middle, which shows whether a drawing was cut, squeezed or shifted.
    jxtest::ScreenImage image;
    image.nWidth = 100;
    image.nHeight = 50;
    image.pixels.resize(100 * 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            image.pixels[y * 100 + x] = x == 0 ? 0xFF0000 : x < 50 ? 0x00FF00 : 0x0000FF;
    std::string path = jxplat::DeviceRoot() + "/halves.png";
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a vector.
    EXPECT_TRUE(jxtest::SavePng(image, path));
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST_F(SkinTest, DrawCutsTheSourceToTheAspectOrCentresAtNaturalSize)
{
    std::vector<uint8_t> png = HalvesPng();
    CImage image;
    // A null buffer with a size and a real buffer with size 0 are both refused, and the same
    // object can still load a picture afterwards.
    EXPECT_FALSE(image.LoadFromBuffer(nullptr, 10, TRUE, TRUE, TRUE));
    EXPECT_FALSE(image.LoadFromBuffer(png.data(), 0, TRUE, TRUE, TRUE));
    ASSERT_TRUE(image.LoadFromBuffer(png.data(), static_cast<UINT>(png.size()), TRUE, TRUE, TRUE));
    EXPECT_EQ(100, image.GetWidth());
    EXPECT_FALSE(image.HasAlpha());

    CCanvas square(50, 50, RGB(0, 0, 0));
    RECT rc = {0, 0, 50, 50};
    // The target is square and the picture 2:1, so a 50 x 50 part of the source is used. Squeezing
    // all 100 columns into 50 would turn the target blue from x = 25.
    image.Draw(square.Dc(), &rc, TRUE, TRUE);
    EXPECT_TRUE(square.AllOf({1, 0, 50, 50}, 0x00FF00)); // only the left 50 x 50, not squeezed
    EXPECT_EQ(0xFF0000u, square.Rgb(0, 25));

    CCanvas big(200, 200, RGB(0, 0, 0));
    rc = {0, 0, 200, 200};
    // At natural size the offsets are (200 - 100) / 2 = 50 and (200 - 50) / 2 = 75, so the picture
    // covers x 50 to 149 and y 75 to 124. The first two checks hit opposite corners; the last two
    // lie one pixel outside the right and top edges.
    image.Draw(big.Dc(), &rc, FALSE, FALSE);
    EXPECT_EQ(0xFF0000u, big.Rgb(50, 75));
    EXPECT_EQ(0x0000FFu, big.Rgb(149, 124));
    EXPECT_EQ(0u, big.Rgb(150, 100));
    EXPECT_EQ(0u, big.Rgb(100, 74));

    CCanvas empty(20, 20, RGB(9, 9, 9));
    // Left equals right, so the width is 0. This rectangle and a null one must both leave the
    // canvas as it was.
    RECT rcEmpty = {5, 5, 5, 15};
    image.Draw(empty.Dc(), &rcEmpty, TRUE, TRUE);
    image.Draw(empty.Dc(), nullptr, TRUE, TRUE);
    EXPECT_TRUE(empty.AllOf({0, 0, 20, 20}, 0x090909));
}

TEST_F(SkinTest, SelectionAppliesOnlyInStateOneAndUnknownTypesDrawNothing)
{
    const RECT rc = {0, 0, 60, 40};
    // Both greys have three equal bytes, so they read the same in COLORREF order and in the
    // canvas's 0x00RRGGBB order.
    const uint32_t kDark = 0xC8C8C8; // SYSCLR_LIST_GRIDLINE_DARK as 0x00RRGGBB
    const uint32_t kLight = 0xFAFAFA;
    CCanvas pressed(60, 40, RGB(0, 0, 0));
    EXPECT_TRUE(DrawBackground(pressed.Dc(), &rc, 261, 1, FALSE));
    EXPECT_EQ(kDark, pressed.Rgb(10, 0));
    EXPECT_EQ(0x0685CDu, pressed.Rgb(10, 1)) << "the selection starts with its first colour";
    CCanvas other(60, 40, RGB(0, 0, 0));
    // In state 2 only the two lines at the top are drawn; row 20 keeps the canvas's black.
    EXPECT_TRUE(DrawBackground(other.Dc(), &rc, 261, 2, FALSE));
    EXPECT_EQ(kDark, other.Rgb(10, 0));
    EXPECT_EQ(kLight, other.Rgb(10, 1));
    EXPECT_EQ(0u, other.Rgb(10, 20));
    CCanvas noPressed(60, 40, RGB(0, 0, 0));
    // State 1 would select, but TRUE as the last argument suppresses it, so row 20 stays black.
    EXPECT_TRUE(DrawBackground(noPressed.Dc(), &rc, 261, 1, TRUE));
    EXPECT_EQ(0u, noPressed.Rgb(10, 20));
    CCanvas untouched(60, 40, RGB(0, 0, 0));
    // The result is TRUE for unknown types too, so only the untouched pixels show that nothing was
    // drawn.
    for (UINT nType : {3u, 4u, 13u, 525u, 548u, 550u, 9999u})
        EXPECT_TRUE(DrawBackground(untouched.Dc(), &rc, nType, 1, FALSE));
    EXPECT_TRUE(untouched.AllOf(rc, 0));
}

TEST_F(SkinTest, ShortThumbIsDrawnNinePixelsLongAroundItsMiddle)
{
    CCanvas canvas(20, 40, RGB(255, 255, 255));
    // The rectangle is 4 high with its middle at y = 20. Nine rows around that run from 20 - 4 =
    // 16 to 20 + 4 = 24.
    RECT rc = {0, 18, 20, 22};
    DrawVScrollThumb(canvas.Dc(), &rc);
    // The scan keeps the first and last row that is not white; -1 remains if nothing was drawn,
    // which fails both checks.
    int nTop = -1;
    int nBottom = -1;
    for (int y = 0; y < 40; ++y)
        if (canvas.Rgb(10, y) != 0xFFFFFF) {
            if (nTop < 0)
                nTop = y;
            nBottom = y;
        }
    EXPECT_EQ(16, nTop);
    EXPECT_EQ(24, nBottom);
}

TEST_F(SkinTest, CopyBitmapRectWithoutRectangleGivesTheSameBitmap)
{
    HBITMAP hbm = CreateBitmap(10, 10, 1, 32, nullptr);
    // Without a rectangle no copy is made, so one DeleteObject at the end covers both names of the
    // handle.
    EXPECT_EQ(hbm, CopyBitmapRect(hbm, nullptr));
    // The copy measures 6 - 2 = 4 by 8 - 2 = 6 and is a separate bitmap that the caller must
    // delete.
    RECT rc = {2, 2, 6, 8};
    HBITMAP hCopy = CopyBitmapRect(hbm, &rc);
    ASSERT_NE(nullptr, hCopy);
    BITMAP bm = {};
    GetObjectW(hCopy, sizeof(bm), &bm);
    EXPECT_EQ(4, bm.bmWidth);
    EXPECT_EQ(6, bm.bmHeight);
    DeleteObject(hCopy);
    DeleteObject(hbm);
    EXPECT_EQ(0, DrawTextString(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(0, DrawTextString(nullptr, u"", nullptr, 0));
}

TEST_F(SkinTest, EveryPictureOfBothLibrariesLoads)
{
    for (const char* pszName : {"jxres", "JxResV2"}) {
        HMODULE hModule = std::string(pszName) == "jxres" ? GetResModule() : GetResV2Module();
        // The expected numbers come from the manifests in the source tree, so the installed
        // libraries are checked against an independent list.
        std::ifstream f(std::string(std::getenv("JXKIVO_SOURCE")) + "/resources/skins/" + pszName +
                        ".manifest");
        std::string line;
        int nCount = 0;
        while (std::getline(f, line)) {
            std::istringstream words(line);
            std::string type;
            UINT id = 0;
            // Lines that do not start with RCDATA and a number are passed over.
            if (!(words >> type >> id) || type != "RCDATA")
                continue;
            ++nCount;
            CImage* pImage = GetImage(hModule, id, TRUE);
            ASSERT_NE(nullptr, pImage) << pszName << " " << id;
            EXPECT_GT(pImage->GetWidth(), 0);
        }
        // Guards against an empty pass: if the manifest could not be opened, the loop would check
        // nothing and still succeed.
        EXPECT_GT(nCount, 40) << pszName;
    }
}

} // namespace
