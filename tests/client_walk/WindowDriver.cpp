/*
 * Feeds taps and text into SDL's event queue and reads the resulting picture over a separate X
 * connection. Each pushed event is followed by Sync, which blocks until the presenter has handled
 * it, and then by the caller's wait for quiet. A capture syncs too, then polls the window until
 * its picture holds still. Unavailable has to return empty before a capture, because ReadWindow
 * hands the shared connection straight to Xlib.
 */
#include "WindowDriver.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "jxplat/display.h"

namespace walkwin {

namespace {

// The presenter reads a pixel only after handling every event queued before the read was asked; two
// reads in a row also see the frame of the first one presented.
bool Sync()
{
    uint32_t nPixel = 0;
    return jxplat::DisplayReadPresentedPixel(0, 0, &nPixel, jxtest::kPatienceMs) &&
           jxplat::DisplayReadPresentedPixel(0, 0, &nPixel, jxtest::kPatienceMs);
}

bool PushButton(Uint32 nType, int x, int y)
{
    SDL_Event ev = {};
    ev.type = nType;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = nType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
    return SDL_PushEvent(&ev) == 1;
}

// The length of the UTF-8 sequence that starts with byte b.
size_t SequenceLength(unsigned char b)
{
    // b has to be a lead byte: 0xE4 is below 0xF0 and gives 3, but a continuation byte such as
    // 0x90 would count as 2.
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Opened on the first call and kept for the whole process; a failed open is kept as null too, so
// it is not retried.
Display* XServer()
{
    // A connection of the test's own: SDL's belongs to the presenter thread.
    static Display* s_pDisplay = XOpenDisplay(nullptr);
    return s_pDisplay;
}

bool ReadWindow(Window window, int nWidth, int nHeight, jxtest::ScreenImage* pImage)
{
    XImage* pX = XGetImage(XServer(), window, 0, 0, static_cast<unsigned>(nWidth),
                           static_cast<unsigned>(nHeight), AllPlanes, ZPixmap);
    if (pX == nullptr)
        return false;
    pImage->nWidth = nWidth;
    pImage->nHeight = nHeight;
    pImage->pixels.resize(static_cast<size_t>(nWidth) * nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            unsigned long v = XGetPixel(pX, x, y);
            // The mask's trailing zeros give the shift: with a red mask of 0xFF0000 the shift is
            // 16, and 0x123456 yields 0x12. Repacking to 0x00RRGGBB relies on channels of 8 bits.
            uint32_t r = static_cast<uint32_t>((v & pX->red_mask) >> __builtin_ctzl(pX->red_mask));
            uint32_t g = static_cast<uint32_t>((v & pX->green_mask) >> __builtin_ctzl(pX->green_mask));
            uint32_t b = static_cast<uint32_t>((v & pX->blue_mask) >> __builtin_ctzl(pX->blue_mask));
            pImage->pixels[static_cast<size_t>(y) * nWidth + x] = (r << 16) | (g << 8) | b;
        }
    XDestroyImage(pX);
    return true;
}

} // namespace

std::string Unavailable()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "no X server (cmake/run-under-xvfb.sh starts one with Xvfb): the walk in the window is skipped";
    if (XServer() == nullptr)
        return "the X server named by DISPLAY cannot be reached: the walk in the window is skipped";
    return {};
}

bool Tap(int x, int y, const std::function<void()>& waitQuiet)
{
    // The press is handled and settled before the release is queued, so the program reacts to each
    // separately.
    if (!PushButton(SDL_MOUSEBUTTONDOWN, x, y) || !Sync())
        return false;
    waitQuiet();
    if (!PushButton(SDL_MOUSEBUTTONUP, x, y) || !Sync())
        return false;
    waitQuiet();
    return true;
}

bool Type(const std::string& strUtf8, const std::function<void()>& waitQuiet)
{
    // An event holds at most 31 bytes: whole characters are sent in pieces that fit.
    size_t nPos = 0;
    while (nPos < strUtf8.size()) {
        size_t nEnd = nPos;
        // The strict comparison keeps one byte for the terminating zero. With three-byte
        // characters a piece ends after 10 of them: 27 + 3 = 30 fits below 32, 30 + 3 = 33 does
        // not.
        while (nEnd < strUtf8.size() &&
               nEnd + SequenceLength(static_cast<unsigned char>(strUtf8[nEnd])) - nPos <
                   sizeof(SDL_TextInputEvent::text))
            nEnd += SequenceLength(static_cast<unsigned char>(strUtf8[nEnd]));
        SDL_Event ev = {};
        ev.type = SDL_TEXTINPUT;
        std::memcpy(ev.text.text, strUtf8.data() + nPos, nEnd - nPos);
        if (SDL_PushEvent(&ev) != 1 || !Sync())
            return false;
        nPos = nEnd;
    }
    waitQuiet();
    return true;
}

bool CaptureWindow(jxtest::ScreenImage* pImage)
{
    SDL_Window* pWindow = SDL_GetWindowFromID(1);
    if (pWindow == nullptr || !Sync())
        return false;
    SDL_SysWMinfo info;
    // SDL requires the caller's version in the struct before it fills in the rest.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    int nWidth = 0, nHeight = 0;
    SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
    jxtest::ScreenImage previous;
    if (!ReadWindow(info.info.x11.window, nWidth, nHeight, &previous))
        return false;
    // Up to 100 rereads, 20 ms apart, give a changing picture about two seconds to settle. Each
    // differing read becomes the next baseline.
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ReadWindow(info.info.x11.window, nWidth, nHeight, pImage))
            return false;
        if (pImage->pixels == previous.pixels)
            return true;
        previous = *pImage;
    }
    return false;
}

} // namespace walkwin
