/*
 * Checks how SDL input is turned into Windows key codes and UTF-16 text, and how the screen picks
 * its size and gathers damage. The conversions and the size parser are run over tables of inputs
 * and expected results. The damage test works on the one shared CScreen, so it has to empty what
 * is pending before it adds its own rectangles.
 */
#include <gtest/gtest.h>

#include <string>

#include "Screen.h"
#include "SdlInput.h"
#include "winuser.h"

namespace {

using jxplat::SdlKeyToVirtualKey;

// Several keys may share one code, as both Enter keys do, and a key without a counterpart gives 0.
// Letters map to the upper-case character: SDLK_a becomes 'A'.
TEST(SdlInput, KeysBecomeTheHandsetsVirtualKeys)
{
    struct
    {
        SDL_Keycode key;
        UINT virtualKey;
    } const cases[] = {
        {SDLK_LEFT, VK_LEFT},
        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_HOME, VK_HOME},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_LCTRL, VK_CONTROL},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_F1, VK_F1},
        {SDLK_F12, VK_F12},
        {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_KP_9, VK_NUMPAD0 + 9},
        {SDLK_CAPSLOCK, 0},
        {SDLK_F13, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlKeyToVirtualKey(c.key), c.virtualKey) << SDL_GetKeyName(c.key);
    EXPECT_EQ(jxplat::ControlCharForVirtualKey(VK_RETURN), u'\r');
    EXPECT_EQ(jxplat::ControlCharForVirtualKey(VK_BACK), u'\b');
    EXPECT_EQ(jxplat::ControlCharForVirtualKey('A'), 0);
}

// A malformed sequence gives a single U+FFFD for all its bytes, and decoding goes on with the next
// character, so the z and x below survive. U+1F600 does not fit in one UTF-16 unit and comes out
// as a surrogate pair.
TEST(SdlInput, Utf8TextBecomesUtf16AndMalformedBytesBecomeReplacements)
{
    struct
    {
        std::string in;
        std::u16string out;
    } const cases[] = {
        {"abc", u"abc"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", u"\u4F60\u597D"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC3", u"\uFFFD"},             // truncated lead at the end
        {"\xE4\xBDz", u"\uFFFDz"},       // continuation missing
        {"\xC0\xAF", u"\uFFFD"},         // overlong
        {"\xED\xA0\x80", u"\uFFFD"},     // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
        {"\x80x", u"\uFFFDx"},           // stray continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(jxplat::Utf8ToUtf16(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST(Screen, SizeFromEnvironmentAcceptsOnlyWholeSidesInRange)
{
    struct
    {
        const char* text;
        bool ok;
        int w;
        int h;
    } const cases[] = {
        {"480x720", true, 480, 720}, {"320X240", true, 320, 240},
        {"1x4096", true, 1, 4096},   {"0x720", false, 0, 0},
        {"480x", false, 0, 0},       {"x720", false, 0, 0},
        {"480x720x", false, 0, 0},   {"4097x10", false, 0, 0},
        {"-1x10", false, 0, 0},      {"99999999999999x1", false, 0, 0},
        {"", false, 0, 0},
    };
    // The sides are compared only on success; their values after a refusal are left open.
    for (const auto& c : cases) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(jxplat::ParseScreenSize(c.text, &w, &h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
    EXPECT_FALSE(jxplat::ParseScreenSize(nullptr, nullptr, nullptr));
}

TEST(Screen, DefaultsTo480By720AndReportsDamageOnlyOnceUntilTaken)
{
    jxplat::ScreenSurface& screen = jxplat::Screen();
    EXPECT_EQ(screen.width, 480);
    EXPECT_EQ(screen.height, 720);
    EXPECT_EQ(screen.stride, 480);
    jxplat::CScreen& s = jxplat::CScreen::Get();
    RECT rc;
    // Damage left by earlier use of the shared screen would otherwise be merged into the
    // rectangles below.
    while (s.TakeDamage(&rc)) {
    }
    EXPECT_FALSE(s.AddDamage(RECT{500, 0, 600, 10})); // wholly outside
    EXPECT_TRUE(s.AddDamage(RECT{-5, 10, 20, 30}));
    // False here although part of it is on the screen: damage was already pending, and only the
    // first addition reports true.
    EXPECT_FALSE(s.AddDamage(RECT{100, 700, 900, 800}));
    ASSERT_TRUE(s.TakeDamage(&rc));
    // Clipping gives 0,10,20,30 and 100,700,480,720; the box around both is 0,10,480,720.
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right, 480);
    EXPECT_EQ(rc.bottom, 720);
    EXPECT_FALSE(s.TakeDamage(&rc));
}

} // namespace
