// What the controls paint: list-row image bands, the fixed caption colour, the order of an image
// button's pictures, and one window holding every control, compared with its reference picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ButtonTestWindow.h"
#include "draw/MemDC.h"
#include "draw/Skin.h"
#include "jxtest/harness.h"

namespace {

using jxtest::CHarness;
using jxtest::ScreenImage;

// Every test of the program sees the skin libraries of the device template, as on the handset.
class CSkinsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(CHarness::InstallDeviceTemplate()); }
};

const ::testing::Environment* const g_pSkins = ::testing::AddGlobalTestEnvironment(new CSkinsEnvironment);

// A w x h picture of one colour (0x00RRGGBB) with a darker one-pixel frame, saved as
// $JXKIVO_DEVICE/<name>.png; returns its device path.
std::u16string MakePicture(const char* pszName, int w, int h, uint32_t rgb)
{
    ScreenImage image;
    image.nWidth = w;
    image.nHeight = h;
    image.pixels.assign(static_cast<size_t>(w) * h, rgb);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                image.pixels[static_cast<size_t>(y) * w + x] = (rgb >> 1) & 0x7F7F7F;
        }
    }
    const char* pszRoot = std::getenv("JXKIVO_DEVICE");
    std::filesystem::path root = pszRoot != nullptr ? pszRoot : ".";
    std::filesystem::create_directories(root);
    EXPECT_TRUE(jxtest::SavePng(image, (root / (std::string(pszName) + ".png")).string()));
    std::u16string strPath = u"\\";
    for (const char* p = pszName; *p != '\0'; ++p)
        strPath += static_cast<char16_t>(*p);
    return strPath + u".png";
}

bool LoadPicture(CImage* pImage, const char* pszName, int w, int h, uint32_t rgb)
{
    return pImage->LoadFromFile(MakePicture(pszName, w, h, rgb).c_str(), TRUE, TRUE, FALSE) != FALSE;
}

// COLORREF of a pixel of a 0x00RRGGBB picture.
COLORREF PixelAt(HDC hdc, int x, int y)
{
    return GetPixel(hdc, x, y);
}

bool AnyPixelIs(HDC hdc, const RECT& rc, COLORREF cr)
{
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            if (GetPixel(hdc, x, y) == cr)
                return true;
        }
    }
    return false;
}

class PaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_dc.Create(480, 100, nullptr), nullptr);
        Clear();
    }
    void Clear()
    {
        RECT rc{0, 0, 480, 100};
        FillRect(m_dc.GetDC(), &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    CMemDC m_dc;
};

TEST_F(PaintTest, RowImageWiderThanRowShrinksIntoRowWidthMinus16AndKeepsTheBand)
{
    CImage wide;
    ASSERT_TRUE(LoadPicture(&wide, "wide", 300, 60, 0x20C040));
    UiItemButton row;
    row.SetPos(0, 0, 200, 80, 0);
    row.SetType(0);
    row.SetLeftImage(&wide);
    row.ShowLeftImage(TRUE);
    RECT rc{0, 0, 200, 80};
    row.OnPaint(m_dc.GetDC(), &rc, &rc);
    EXPECT_EQ(row.GetLeftImageWidth(), 184);
    // 184 x 36 (the aspect kept), centred in the band from x = 15 over the row's height.
    EXPECT_EQ(PixelAt(m_dc.GetDC(), 100, 40), RGB(0x20, 0xC0, 0x40));
    EXPECT_EQ(PixelAt(m_dc.GetDC(), 100, 15), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(m_dc.GetDC(), 10, 40), RGB(0, 0, 0));
    // The stored band is used as it is at the next paint.
    Clear();
    row.OnPaint(m_dc.GetDC(), &rc, &rc);
    EXPECT_EQ(row.GetLeftImageWidth(), 184);
    EXPECT_EQ(PixelAt(m_dc.GetDC(), 100, 40), RGB(0x20, 0xC0, 0x40));
}

// The rows in which some pixel of the colour appears, as [first, last].
std::pair<int, int> RowsWith(HDC hdc, const RECT& rc, COLORREF cr)
{
    std::pair<int, int> rows{-1, -1};
    for (int y = rc.top; y < rc.bottom; ++y) {
        if (!AnyPixelIs(hdc, RECT{rc.left, y, rc.right, y + 1}, cr))
            continue;
        if (rows.first < 0)
            rows.first = y;
        rows.second = y;
    }
    return rows;
}

class CColouredRow : public UiItemButton
{
public:
    void SetSubTextColor(COLORREF cr) { m_crSubText = cr; }
};

TEST_F(PaintTest, RowWithSecondLineCentresCaptionGapAndLineAsOneBlock)
{
    CColouredRow row;
    row.SetPos(0, 0, 400, 80, 0);
    row.SetType(0);
    row.SetText(u"标题标题");
    row.SetSubText(u"说明说明");
    row.SetTextColor(RGB(255, 0, 0));
    row.SetSubTextColor(RGB(0, 255, 0));
    RECT rc{0, 0, 400, 80};
    row.OnPaint(m_dc.GetDC(), &rc, &rc);
    // Block 27 + 8 + 21 = 56 high: the caption in rows 12 to 38, the second line in rows 47 to 67.
    std::pair<int, int> caption = RowsWith(m_dc.GetDC(), rc, RGB(255, 0, 0));
    std::pair<int, int> second = RowsWith(m_dc.GetDC(), rc, RGB(0, 255, 0));
    EXPECT_GE(caption.first, 12);
    EXPECT_LE(caption.second, 38);
    EXPECT_GT(caption.second - caption.first, 10);
    EXPECT_GE(second.first, 47);
    EXPECT_LE(second.second, 67);
    EXPECT_GT(second.second - second.first, 8);
    // Without a left image both bands start 10 pixels in.
    EXPECT_EQ(row.GetCaptionOffset(), 10);
}

TEST_F(PaintTest, ItemImageOfNothingDrawsNothing)
{
    RECT rc{0, 0, 200, 80};
    CImage empty;
    EXPECT_EQ(UiItemButton::DrawItemImage(m_dc.GetDC(), nullptr, &rc, 15, 0, FALSE), 0);
    EXPECT_EQ(UiItemButton::DrawItemImage(m_dc.GetDC(), &empty, &rc, 15, 0, FALSE), 0);
}

TEST_F(PaintTest, FixedCaptionTypeDrawsItsColourWhateverTheState)
{
    UiButton button;
    button.SetPos(0, 0, 200, 80, 0);
    button.SetType(528);
    button.SetFontSize(60);
    button.SetText(u"一一");
    RECT rc{0, 0, 200, 80};
    for (int nState : {0, 1}) {
        Clear();
        button.SetState(nState);
        button.OnPaint(m_dc.GetDC(), &rc, &rc);
        EXPECT_TRUE(AnyPixelIs(m_dc.GetDC(), rc, 0x6F5046)) << "state " << nState;
    }
    // Another type takes the pressed caption colour while pressed (type 0 draws no background).
    Clear();
    button.SetType(0);
    button.SetPressedTextColor(RGB(255, 0, 0));
    button.OnPaint(m_dc.GetDC(), &rc, &rc);
    EXPECT_TRUE(AnyPixelIs(m_dc.GetDC(), rc, RGB(255, 0, 0)));
    EXPECT_FALSE(AnyPixelIs(m_dc.GetDC(), rc, 0x6F5046));
}

TEST_F(PaintTest, ImageButtonDrawsNormalOverPressedOnlyWhenAskedTo)
{
    CImage normal, pressed;
    ASSERT_TRUE(LoadPicture(&normal, "normal", 20, 20, 0xE02020));
    ASSERT_TRUE(LoadPicture(&pressed, "pressed", 40, 40, 0x2020E0));
    UiImageButton button;
    button.SetPos(0, 0, 80, 80, 0);
    button.SetNormalImage(&normal);
    button.SetPressedImage(&pressed);
    button.SetAlwaysDrawNormal(TRUE);
    RECT rc{0, 0, 80, 80};
    struct
    {
        int nState;
        BOOL bNormalOnTop;
        COLORREF crCentre;
        COLORREF crRing;
    } cases[] = {
        {0, FALSE, RGB(0xE0, 0x20, 0x20), RGB(0, 0, 0)},
        {1, FALSE, RGB(0x20, 0x20, 0xE0), RGB(0x20, 0x20, 0xE0)},
        {1, TRUE, RGB(0xE0, 0x20, 0x20), RGB(0x20, 0x20, 0xE0)},
    };
    for (const auto& c : cases) {
        Clear();
        button.SetState(c.nState);
        button.SetNormalImageOnTop(c.bNormalOnTop);
        button.OnPaint(m_dc.GetDC(), &rc, &rc);
        EXPECT_EQ(PixelAt(m_dc.GetDC(), 40, 40), c.crCentre) << c.nState << " " << c.bNormalOnTop;
        EXPECT_EQ(PixelAt(m_dc.GetDC(), 40, 25), c.crRing) << c.nState << " " << c.bNormalOnTop;
    }
}

TEST(ImageStatic, LoadsItsOwnPictureFromAModuleAndRefusesAMissingOne)
{
    UiImageStatic label;
    EXPECT_FALSE(label.LoadImage(nullptr, MAKEINTRESOURCEW(10), 101, TRUE));
    EXPECT_FALSE(label.GetImage()->IsDCReady());
    ASSERT_TRUE(label.LoadImage(GetResV2Module(), MAKEINTRESOURCEW(10), 127, TRUE));
    EXPECT_TRUE(label.GetImage()->IsDCReady());
    EXPECT_GT(label.GetImage()->GetWidth(), 0);
    EXPECT_FALSE(label.LoadImage(GetResV2Module(), MAKEINTRESOURCEW(10), 59999, TRUE));
    EXPECT_FALSE(label.GetImage()->IsDCReady());
}

// Every control in one window: buttons released, pressed, checked and inactive, list rows with a value,
// a second line and an image, statics, the segment bar, the select box and the toolbar with text
// buttons and three icons, the middle one selected, and a toolbar with a title and its image.
TEST(ControlsWindow, MatchesReference)
{
    CEventLog log;
    CHarness harness;
    harness.UseManualClock();
    ASSERT_TRUE(harness.Start([&] {
        CButtonsApp app;
        CButtonsTree tree(&log);
        CImage icons[3], iconsPressed[3], rowImage, picture;
        UiStatic label;
        UiPictureStatic pictureLabel;
        UiButton pressed;
        UiToolbar titleBar;
        CImage titleImage;
        app.m_onInit = [&] {
            const uint32_t colours[3] = {0x3080E0, 0x30C060, 0xE0A030};
            for (int k = 0; k < 3; ++k) {
                std::string strName = "icon" + std::to_string(k);
                LoadPicture(&icons[k], strName.c_str(), 36, 36, colours[k]);
                LoadPicture(&iconsPressed[k], (strName + "p").c_str(), 44, 44, 0xFFFFFF);
                tree.toolbar.SetIconButton(TOOLBAR_PART_ICON1 + k, TRUE, k != 2, &icons[k], &iconsPressed[k],
                                           &icons[k]);
            }
            tree.toolbar.SetSelectedIcon(TOOLBAR_PART_ICON1 + 1);
            LoadPicture(&rowImage, "row", 48, 48, 0xC04080);
            tree.row2.SetLeftImage(&rowImage);
            tree.row2.ShowLeftImage(TRUE);
            LoadPicture(&picture, "picture", 120, 24, 0x607080);
            label.SetPos(20, 165, 200, 30, 0);
            label.SetText(u"标签文字");
            label.SetTextColor(RGB(0x20, 0x40, 0x80));
            pictureLabel.SetPos(260, 165, 200, 30, 0);
            pictureLabel.SetImage(&picture);
            pictureLabel.SetText(u"图片");
            LoadPicture(&titleImage, "title", 32, 32, 0x40A0A0);
            titleBar.SetPos(0, 420, 480, 70, 0);
            titleBar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
            titleBar.SetTitle(TRUE, TRUE, u"聊天记录", &titleImage, nullptr, nullptr);
            pressed.SetPos(20, 500, 130, 60, 0);
            pressed.SetText(u"按下");
            // A switch shows its state by its picture alone.
            tree.toggle.SetText(u"");
            if (!tree.Create())
                return FALSE;
            tree.wnd.AddControl(&label);
            tree.wnd.AddControl(&pictureLabel);
            tree.wnd.AddControl(&pressed);
            tree.wnd.AddControl(&titleBar);
            tree.toggle.SetState(1);
            pressed.SetState(1);
            tree.segment.SetSel(2);
            tree.wnd.InvalidateRect(nullptr, FALSE);
            return TRUE;
        };
        return WinMain(nullptr, nullptr, const_cast<LPWSTR>(u""), SW_SHOW);
    }));
    ASSERT_TRUE(harness.WaitIdle());
    EXPECT_TRUE(harness.ScreenMatches("framework_buttons", "controls_window"));
    EXPECT_TRUE(harness.Stop());
}

} // namespace
