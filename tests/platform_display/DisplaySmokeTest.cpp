// Runs under Xvfb (see CMakeLists.txt): the screen opens in an SDL window, shows what was drawn,
// turns SDL's mouse, key and text events into touches, keys, characters and input-method strings,
// quits the program when closed, and plays a sound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jxplat/clipboard.h"
#include "jxplat/device.h"
#include "jxplat/display.h"
#include "jxplat/screen.h"
#include "jxplat/sound.h"
#include "jxtest/harness.h"
#include "ddraw.h"
#include "imm.h"
#include "mmsystem.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

using jxplat::PointerAction;

// One shape for both routes under test, the display's sink and the window's messages, so that
// whole sequences compare with the defaulted ==. Fields an event doesn't use must be 0 or empty,
// or an equal event would compare as different.
struct InputEvent
{
    char kind; // 'P' pointer, 'K' key, 'C' character, 'S' composition start, 'M' composition, 'R' result, 'E'
               // end
    int a;     // action / virtual key / character
    int x;     // x / down
    int y;
    std::u16string text = {}; // of a composition or result

    bool operator==(const InputEvent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const InputEvent& e)
{
    os << e.kind << "(" << e.a << "," << e.x << "," << e.y;
    for (char16_t ch : e.text)
        os << "," << static_cast<int>(ch);
    return os << ")";
}

// Collects events under a lock, because they can arrive on other threads than the test that waits
// for them. It serves both as the display's sink and as the store behind CSmokeProgram's window
// procedure.
class CRecordingSink : public jxplat::CDisplayInputSink
{
public:
    void OnPointer(PointerAction action, int x, int y) override
    {
        Add({'P', static_cast<int>(action), x, y});
    }
    void OnKey(UINT virtualKey, bool down) override
    {
        Add({'K', static_cast<int>(virtualKey), down ? 1 : 0, 0});
    }
    void OnChar(WCHAR ch) override { Add({'C', static_cast<int>(ch), 0, 0}); }
    void OnImeText(const std::u16string& text, bool bResult) override
    {
        Add({bResult ? 'R' : 'M', 0, 0, 0, text});
    }
    void Add(const InputEvent& e)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(e);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.clear();
    }

    // Waits (real time) until n events arrived, and returns them; the guard only catches a stuck display.
    std::vector<InputEvent> Wait(size_t n)
    {
        // Past the deadline Wait returns what has come, so the caller's comparison fails and
        // prints it instead of hanging. Surplus events are returned too, so one that has already
        // arrived spoils an exact match.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(jxtest::kPatienceMs);
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_events.size() >= n || std::chrono::steady_clock::now() > deadline)
                    return m_events;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    std::mutex m_lock;
    std::vector<InputEvent> m_events;
};

void Fill(uint32_t background, int x, int y, uint32_t dot)
{
    {
        std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
        jxplat::ScreenSurface& screen = jxplat::Screen();
        for (int i = 0; i < screen.height; ++i)
            std::fill_n(screen.pixels + static_cast<size_t>(i) * screen.stride, screen.width, background);
        screen.pixels[static_cast<size_t>(y) * screen.stride + x] = dot;
    }
    jxplat::ScreenDamaged(RECT{0, 0, jxplat::Screen().width, jxplat::Screen().height});
}

// Puts an event straight into SDL's queue, as if the window had got it; no real pointer moves.
// Motion and buttons use different members of the SDL_Event union, so the type decides which is
// filled.
void PushMouse(Uint32 type, int x, int y)
{
    SDL_Event ev = {};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.x = x;
        ev.motion.y = y;
        // Each motion claims a held left button, even the hover in the sink test, so that test
        // also shows that this bit alone starts no touch.
        ev.motion.state = SDL_BUTTON_LMASK;
    } else {
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = x;
        ev.button.y = y;
    }
    // SDL_PushEvent returns 1 only when the event was queued. A fatal assertion leaves just this
    // helper, and the test goes on.
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushKey(Uint32 type, SDL_Keycode key)
{
    SDL_Event ev = {};
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// The program under the window: its first paint opens the display on its thread, then one
// full-screen window records the pointer messages it gets.
class CSmokeProgram
{
public:
    static int Run()
    {
        Fill(0x00336699u, 10, 20, 0x00FF8000u);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &CSmokeProgram::WndProc;
        wc.lpszClassName = u"JxSmokeWindow";
        RegisterClassW(&wc);
        HWND hwnd =
            CreateWindowExW(0, u"JxSmokeWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, jxplat::Screen().width,
                            jxplat::Screen().height, nullptr, nullptr, nullptr, nullptr);
        if (hwnd == nullptr)
            return -1;
        MSG msg;
        // There's no TranslateMessage here, so recorded WM_CHAR messages aren't made by this loop
        // from key messages. WM_QUIT makes GetMessageW return 0, an error -1, and both end the
        // loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(hwnd);
        // The offset tells a regular end from the -1 of a failed window: a quit with code 0
        // returns 100, which the closing test expects.
        return 100 + static_cast<int>(msg.wParam);
    }

    static std::vector<InputEvent> Wait(size_t n) { return s_messages.Wait(n); }
    static void Clear() { s_messages.Clear(); }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
            s_messages.OnPointer(msg == WM_LBUTTONDOWN ? PointerAction::Down : PointerAction::Up,
                                 GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        else if (msg == WM_KEYDOWN || msg == WM_KEYUP)
            s_messages.OnKey(static_cast<UINT>(wParam), msg == WM_KEYDOWN);
        else if (msg == WM_CHAR)
            s_messages.OnChar(static_cast<WCHAR>(wParam));
        else if (msg == WM_IME_STARTCOMPOSITION)
            s_messages.Add({'S', 0, 0, 0});
        else if (msg == WM_IME_ENDCOMPOSITION)
            s_messages.Add({'E', 0, 0, 0});
        else if (msg == WM_IME_COMPOSITION)
            s_messages.Add(
                {(lParam & GCS_RESULTSTR) != 0 ? 'R' : 'M', 0, 0, 0,
                 ReadComposition(hwnd, (lParam & GCS_RESULTSTR) != 0 ? GCS_RESULTSTR : GCS_COMPSTR)});
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    static std::u16string ReadComposition(HWND hwnd, DWORD dwIndex)
    {
        HIMC hImc = ImmGetContext(hwnd);
        // Asked with no buffer, the call returns the size in bytes, not characters: 4 for two
        // Chinese characters, hence the halving. An empty string or an error code, which is
        // negative, leaves text empty and skips the second call.
        LONG cb = ImmGetCompositionStringW(hImc, dwIndex, nullptr, 0);
        std::u16string text(cb > 0 ? static_cast<size_t>(cb) / 2 : 0, u'\0');
        if (cb > 0)
            ImmGetCompositionStringW(hImc, dwIndex, text.data(), static_cast<DWORD>(cb));
        ImmReleaseContext(hwnd, hImc);
        return text;
    }

    // Static because the window procedure is, and so shared by the tests: the list goes on growing
    // until Clear.
    static inline CRecordingSink s_messages;
};

// The tests share one program and one window, so their order matters: the click test relies on an
// empty message list, and the closing test ends the program for good.
class DisplaySmoke : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (cmake/run-under-xvfb.sh)";
        s_pHarness = new jxtest::CHarness;
        ASSERT_TRUE(s_pHarness->Start(&CSmokeProgram::Run));
        ASSERT_TRUE(s_pHarness->WaitIdle());
    }
    static void TearDownTestSuite()
    {
        delete s_pHarness;
        s_pHarness = nullptr;
    }

    static inline jxtest::CHarness* s_pHarness = nullptr;
};

TEST_F(DisplaySmoke, FirstDamageOpensAWindowOfTheScreensSizeShowingThePixels)
{
    ASSERT_TRUE(jxplat::DisplayIsInteractive());
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    // SDL numbers windows from 1, so this is the first one opened in the process.
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, jxplat::Screen().width);
    EXPECT_EQ(h, jxplat::Screen().height);

    uint32_t pixel = 0;
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(10, 20, &pixel, jxtest::kPatienceMs));
    EXPECT_EQ(pixel, 0x00FF8000u);
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(200, 300, &pixel, jxtest::kPatienceMs));
    EXPECT_EQ(pixel, 0x00336699u);

    // Later drawing reaches the window too.
    Fill(0x00102030u, 5, 6, 0x00ABCDEFu);
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(5, 6, &pixel, jxtest::kPatienceMs));
    EXPECT_EQ(pixel, 0x00ABCDEFu);
    // The old dot must be gone, which shows that the new picture reached the window beyond its own
    // dot.
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(10, 20, &pixel, jxtest::kPatienceMs));
    EXPECT_EQ(pixel, 0x00102030u);
}

TEST_F(DisplaySmoke, AClickAndTypingReachTheWindowUnderIt)
{
    ASSERT_TRUE(jxplat::DisplayIsInteractive());
    PushMouse(SDL_MOUSEBUTTONDOWN, 40, 50);
    PushMouse(SDL_MOUSEBUTTONUP, 41, 52);
    // SDL's code for the letter is lowercase 'a', the expected virtual key is 'A'; the text event
    // pushed between press and release must keep its place as WM_CHAR.
    PushKey(SDL_KEYDOWN, SDLK_a);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    PushKey(SDL_KEYUP, SDLK_a);
    std::vector<InputEvent> expected = {{'P', static_cast<int>(PointerAction::Down), 40, 50},
                                        {'P', static_cast<int>(PointerAction::Up), 41, 52},
                                        {'K', 'A', 1, 0},
                                        {'C', u'a', 0, 0},
                                        {'K', 'A', 0, 0}};
    EXPECT_EQ(CSmokeProgram::Wait(expected.size()), expected);
}

TEST_F(DisplaySmoke, MouseBecomesTouchesAndKeyboardBecomesKeysAndCharacters)
{
    ASSERT_TRUE(jxplat::DisplayIsInteractive());
    CRecordingSink sink;
    // The sink lives on this test's stack, so it must be taken out at the end, before it is
    // destroyed.
    jxplat::SetDisplayInputSink(&sink);
    PushMouse(SDL_MOUSEMOTION, 1, 1); // hover: no touch
    PushMouse(SDL_MOUSEBUTTONDOWN, 40, 50);
    PushMouse(SDL_MOUSEMOTION, 60, 70);
    PushMouse(SDL_MOUSEMOTION, 60, 70);   // no movement: no message
    PushMouse(SDL_MOUSEMOTION, 5000, -3); // beyond the screen: held at its edge
    PushMouse(SDL_MOUSEBUTTONUP, 5000, -3);
    PushKey(SDL_KEYDOWN, SDLK_RETURN);
    PushKey(SDL_KEYUP, SDLK_RETURN);
    PushKey(SDL_KEYDOWN, SDLK_CAPSLOCK); // no such key on the handset
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    // The literal is split because a hex escape takes all hex digits that follow: unsplit, the a
    // would become part of \xA0.
    std::strcpy(text.text.text, "\xE4\xBD\xA0"
                                "a");
    ASSERT_EQ(SDL_PushEvent(&text), 1);

    // The pointer at (5000, -3) is held at column width - 1 and row 0, for the move as well as the
    // release.
    int right = jxplat::Screen().width - 1;
    // Return gives its '\r' without a text event, between press and release; Caps Lock gives
    // nothing; a text with a non-ASCII character comes whole as one result, its plain a included.
    std::vector<InputEvent> expected = {
        {'P', static_cast<int>(PointerAction::Down), 40, 50},
        {'P', static_cast<int>(PointerAction::Move), 60, 70},
        {'P', static_cast<int>(PointerAction::Move), right, 0},
        {'P', static_cast<int>(PointerAction::Up), right, 0},
        {'K', VK_RETURN, 1, 0},
        {'C', u'\r', 0, 0},
        {'K', VK_RETURN, 0, 0},
        {'R', 0, 0, 0, u"\u4F60a"},
    };
    EXPECT_EQ(sink.Wait(expected.size()), expected);
    jxplat::SetDisplayInputSink(nullptr);
}

// Composition and result texts use different members of the event union. The text is copied into a
// fixed array there, so it must fit with its terminator.
void PushText(Uint32 type, const char* pszUtf8)
{
    SDL_Event ev = {};
    ev.type = type;
    if (type == SDL_TEXTEDITING)
        std::strcpy(ev.edit.text, pszUtf8);
    else
        std::strcpy(ev.text.text, pszUtf8);
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// The desktop's input method types Chinese: its composition and its result reach the focused window
// through the input context, and a dropped composition ends it.
TEST_F(DisplaySmoke, DesktopInputMethodTypesChineseAsCompositionAndResult)
{
    ASSERT_TRUE(jxplat::DisplayIsInteractive());
    CSmokeProgram::Wait(0);
    CSmokeProgram::Clear();
    PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30);
    PushMouse(SDL_MOUSEBUTTONUP, 30, 30);
    PushText(SDL_TEXTEDITING, "ni");
    PushText(SDL_TEXTEDITING, "\xE4\xBD\xA0");
    PushText(SDL_TEXTINPUT, "\xE4\xBD\xA0\xE5\xA5\xBD");
    // A result without a composition before it still gets its own start and end around it.
    PushText(SDL_TEXTINPUT, "\xE5\x90\x97");
    PushText(SDL_TEXTEDITING, "x");
    // The first empty text drops the composition: an empty M, then E. The second finds none open
    // and adds nothing.
    PushText(SDL_TEXTEDITING, "");
    PushText(SDL_TEXTEDITING, "");
    // Plain ASCII with no composition open arrives as a character message instead of a result.
    PushText(SDL_TEXTINPUT, "b");
    std::vector<InputEvent> expected = {
        {'P', static_cast<int>(PointerAction::Down), 30, 30},
        {'P', static_cast<int>(PointerAction::Up), 30, 30},
        {'S', 0, 0, 0},
        {'M', 0, 0, 0, u"ni"},
        {'M', 0, 0, 0, u"\u4F60"},
        {'R', 0, 0, 0, u"\u4F60\u597D"},
        {'E', 0, 0, 0},
        {'S', 0, 0, 0},
        {'R', 0, 0, 0, u"\u5417"},
        {'E', 0, 0, 0},
        {'S', 0, 0, 0},
        {'M', 0, 0, 0, u"x"},
        {'M', 0, 0, 0, u""},
        {'E', 0, 0, 0},
        {'C', u'b', 0, 0},
    };
    EXPECT_EQ(CSmokeProgram::Wait(expected.size()), expected);
}

// The window shows the DirectDraw overlay over the screen, keyed pixels letting the screen through,
// while the screen itself (and so every picture of it) never holds the overlay.
TEST_F(DisplaySmoke, WindowShowsTheOverlayOverTheScreen)
{
    ASSERT_TRUE(jxplat::DisplayIsInteractive());
    // The dot has the background's colour, so the whole screen is uniform and other colours in the
    // window must come from the overlay.
    Fill(0x00102030u, 0, 0, 0x00102030u);
    IDirectDraw* pDD = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &pDD, nullptr), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* pPrimary = nullptr;
    ASSERT_EQ(pDD->CreateSurface(&desc, &pPrimary, nullptr), DD_OK);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY;
    desc.dwWidth = 20;
    desc.dwHeight = 20;
    IDirectDrawSurface* pOverlay = nullptr;
    ASSERT_EQ(pDD->CreateSurface(&desc, &pOverlay, nullptr), DD_OK);
    HDC hdc = nullptr;
    ASSERT_EQ(pOverlay->GetDC(&hdc), DD_OK);
    RECT rcAll = {0, 0, 20, 20};
    HBRUSH hRed = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &rcAll, hRed);
    DeleteObject(hRed);
    RECT rcHole = {0, 0, 10, 20};
    HBRUSH hKey = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(hdc, &rcHole, hKey);
    DeleteObject(hKey);
    pOverlay->ReleaseDC(hdc);
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwAlphaConst = 15;
    fx.dckDestColorkey.dwColorSpaceLowValue = 0x00FF00;
    // 20 by 20 like the surface, so nothing is scaled: (115, 130) shows surface pixel (15, 10),
    // which is red, and (105, 130) shows (5, 10), which has the key colour.
    RECT rcDest = {100, 120, 120, 140};
    ASSERT_EQ(pOverlay->UpdateOverlay(nullptr, pPrimary, &rcDest, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx),
              DD_OK);
    uint32_t pixel = 0;
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(115, 130, &pixel, jxtest::kPatienceMs));
    // Red is 0x000000FF as a COLORREF but 0x00FF0000 in the screen's pixel layout.
    EXPECT_EQ(pixel, 0x00FF0000u);
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(105, 130, &pixel, jxtest::kPatienceMs));
    EXPECT_EQ(pixel, 0x00102030u);
    EXPECT_EQ(jxtest::CaptureScreen().At(115, 130), 0x00102030u);
    pOverlay->Release();
    ASSERT_TRUE(jxplat::DisplayReadPresentedPixel(115, 130, &pixel, jxtest::kPatienceMs));
    EXPECT_EQ(pixel, 0x00102030u);
    pPrimary->Release();
    pDD->Release();
}

void PushQuit()
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
}

TEST_F(DisplaySmoke, TheClipboardIsTheDesktopsWhileTheWindowIsOpen)
{
    ASSERT_TRUE(jxplat::DisplayIsInteractive());
    const std::u16string here = u"从这里复制";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The size counts the terminating zero: five characters take 12 bytes. Once SetClipboardData
    // succeeds the clipboard owns the block, so it isn't freed here.
    HLOCAL mem = LocalAlloc(LMEM_MOVEABLE, (here.size() + 1) * sizeof(char16_t));
    std::memcpy(LocalLock(mem), here.c_str(), (here.size() + 1) * sizeof(char16_t));
    LocalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    std::u16string desktop;
    ASSERT_TRUE(jxplat::DesktopClipboardRead(&desktop));
    EXPECT_EQ(desktop, here) << "closing the clipboard hands the text to the desktop";

    jxplat::DesktopClipboardWrite(u"外面的字");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(LocalLock(data))), u"外面的字")
        << "a text copied outside is what the program pastes";
    LocalUnlock(data);
    CloseClipboard();
}

TEST_F(DisplaySmoke, ClosingTheWindowQuitsTheThreadThatOpenedItUnlessAHandlerTakesIt)
{
    std::atomic<int> closed{0};
    jxplat::SetDisplayCloseHandler([&] { ++closed; });
    PushQuit();
    EXPECT_TRUE(jxtest::CHarness::WaitUntil([&] { return closed == 1; }));
    // The handler refers to the local counter, so it's removed before that goes away, and the next
    // quit takes the default way.
    jxplat::SetDisplayCloseHandler(nullptr);
    EXPECT_TRUE(s_pHarness->IsRunning());

    // With no handler the quit ends the message loop and Run returns 100 + 0. The window is gone
    // afterwards, so tests that need it must come earlier.
    PushQuit();
    int code = 0;
    ASSERT_TRUE(s_pHarness->WaitExit(&code));
    EXPECT_EQ(code, 100);
}

TEST_F(DisplaySmoke, SoundsPlayThroughTheAudioDeviceSynchronouslyAndInALoopUntilStopped)
{
    // 60 ms of a 16-bit mono tone at 8 kHz, written into the device root.
    std::vector<uint8_t> wav = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                                't',  ' ',  16,  0,   0, 0, 1,  0, 1,   0,   0x40, 0x1F, 0,   0,
                                0x80, 0x3E, 0,   0,   2, 0, 16, 0, 'd', 'a', 't',  'a'};
    const uint32_t dataBytes = 960;
    // Low byte first: 960 is 0x3C0 and goes out as C0 03 00 00. The count is 480 samples of two
    // bytes, 60 ms at 8000 per second.
    for (int i = 0; i < 4; ++i)
        wav.push_back(static_cast<uint8_t>(dataBytes >> (8 * i)));
    for (uint32_t i = 0; i < dataBytes / 2; ++i) {
        // Changes sign every 8 samples, a 500 Hz square wave.
        int16_t s = (i / 8) % 2 ? 8000 : -8000;
        wav.push_back(static_cast<uint8_t>(s));
        wav.push_back(static_cast<uint8_t>(s >> 8));
    }
    // The field at offset 4 counts what follows it, so the first 8 bytes are left out: 1004 - 8 =
    // 996.
    uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    std::filesystem::create_directories(jxplat::DeviceRoot() + "/Windows");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is played.
    std::ofstream(jxplat::DeviceRoot() + "/Windows/tone.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));

    jxplat::ClearPlayedSounds();
    EXPECT_TRUE(PlaySoundW(u"\\Windows\\tone.wav", nullptr, SND_SYNC | SND_FILENAME));
    EXPECT_TRUE(PlaySoundW(u"\\Windows\\tone.wav", nullptr, SND_ASYNC | SND_LOOP));
    // A null name stops the looping sound. This call is recorded too, with an empty name, which
    // makes three records.
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    std::vector<jxplat::PlayedSoundRecord> played = jxplat::LastPlayedSounds();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_TRUE(played[0].bPlayable);
    EXPECT_TRUE(played[2].strName.empty());
}

} // namespace
