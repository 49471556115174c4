// The test harness: runs a program's entry on its own thread on the headless screen, drives the
// manual clock, injects taps, drags, long presses, keys and text, waits for quiet, and compares the
// screen with reference pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace jxtest {

// How long a wait for a state gives the program: far longer than any load makes a healthy program
// take (a test on one busy CPU beside fifteen others), so a wait that runs out means a program that is
// stuck, never a slow machine. Waits for something that must not happen pass their own short bound.
constexpr DWORD kPatienceMs = 60000;

// A picture of the screen or a part of it: 0x00RRGGBB pixels, row-major, no padding.
struct ScreenImage
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * nWidth + x]; }
};

// Paints the whole screen one colour (0x00RRGGBB), so a test starts from a known picture.
void ClearScreen(uint32_t rgb = 0);
// Copies the screen, or the part of rc inside it (all of it when rc is null).
ScreenImage CaptureScreen(const RECT* rc = nullptr);
// The screen as the display shows it: CaptureScreen with the DirectDraw overlay composed over it. The
// overlay itself is jxplat::GetOverlayLayer.
ScreenImage CaptureComposedScreen(const RECT* rc = nullptr);
// 8-bit RGB PNG; false when the file cannot be written.
bool SavePng(const ScreenImage& image, const std::string& path);
// Any PNG libpng reads, as RGB; false (with *image untouched) for a missing or malformed file.
bool LoadPng(const std::string& path, ScreenImage* image);

// While it lives, keeps a copy of the screen (or of rc) after every change drawn on it: the frames
// of a transition or an animation, in order (at most nMaxFrames; later ones are counted, not kept).
class CFrameRecorder
{
public:
    explicit CFrameRecorder(const RECT* rc = nullptr, size_t nMaxFrames = 64);
    ~CFrameRecorder();
    CFrameRecorder(const CFrameRecorder&) = delete;
    CFrameRecorder& operator=(const CFrameRecorder&) = delete;

    std::vector<ScreenImage> Frames() const;
    size_t Count() const;

private:
    struct CState;
    std::shared_ptr<CState> m_pState;
};

// While it lives, keeps every text the GDI draws (on the screen or into a window's back buffer),
// so a test asserts what a screen says without reading pixels. One log at a time.
class CTextLog
{
public:
    CTextLog();
    ~CTextLog();
    CTextLog(const CTextLog&) = delete;
    CTextLog& operator=(const CTextLog&) = delete;

    struct Entry
    {
        std::u16string strText;
        RECT rcSurface; // the line's box on the surface it was drawn on
        bool bScreen;   // drawn on the screen rather than into a bitmap
        COLORREF crText;
    };
    std::vector<Entry> Entries() const;
    // The texts alone, oldest first.
    std::vector<std::u16string> Texts() const;
    // A line drawn that equals text, or (Containing) holds it.
    bool Drew(std::u16string_view text) const;
    bool DrewContaining(std::u16string_view part) const;
    void Clear();
};

struct CompareOptions
{
    int nChannelTolerance = 2; // a pixel differs when a channel differs by more than this
    int nAllowedPixels = 0;    // how many differing pixels still pass
};

// Compares image with $JXKIVO_SOURCE/tests/<area>/refs/<name>.png. On failure writes
// <name>.actual.png and <name>.diff.png (differences red over a faded copy) to
// $JXKIVO_BUILD/screenshots/<area>/ and names them in the message. With JXKIVO_UPDATE_REFS=1 the
// reference is written instead and the comparison passes.
::testing::AssertionResult MatchesReference(const ScreenImage& image, const std::string& area,
                                            const std::string& name, CompareOptions options = {});

// One step of a gesture script; times in milliseconds of the manual clock.
struct GestureStep
{
    enum Kind
    {
        Down,
        Move,
        Up,
        Wait
    };
    Kind kind;
    int x = 0;
    int y = 0;
    DWORD dwMs = 0;
};
inline GestureStep StepDown(int x, int y)
{
    return {GestureStep::Down, x, y, 0};
}
inline GestureStep StepMove(int x, int y)
{
    return {GestureStep::Move, x, y, 0};
}
inline GestureStep StepUp()
{
    return {GestureStep::Up, 0, 0, 0};
}
inline GestureStep StepWait(DWORD ms)
{
    return {GestureStep::Wait, 0, 0, ms};
}

// A point of a drag, at dwAt milliseconds after the finger went down.
struct DragPoint
{
    int x;
    int y;
    DWORD dwAt;
};

// A peer running in the test's process (a stand-in service): while it has work in hand the program is
// not quiet, since an answer it is about to send must not find the clock moved past its time-outs.
struct QuietPeer
{
    std::function<bool()> isQuiet;      // nothing received and unhandled, nothing due to be sent
    std::function<uint64_t()> activity; // grows whenever it reads or writes bytes
};

class CHarness
{
public:
    // Keeps the screen headless (unless JXKIVO_HEADLESS is already set, e.g. to 0 to watch a test).
    CHarness();
    // Stops a program that still runs (a failure when it does not end) and restores the real clock.
    ~CHarness();
    CHarness(const CHarness&) = delete;
    CHarness& operator=(const CHarness&) = delete;

    // The clock: manual from start (a tick count), advanced by hand.
    void UseManualClock(DWORD start = 1000);
    void UseRealClock();
    // Advances the clock by ms in steps (10 ms by default), waiting for quiet after each step, so
    // timers fire as often as they would in real time. On the real clock it sleeps instead.
    void AdvanceClock(DWORD ms);
    void SetClockStep(DWORD ms) { m_dwClockStep = ms == 0 ? 1 : ms; }

    // Copies the built resource modules (the device template) into this test's device root.
    static bool InstallDeviceTemplate();

    // Runs entry (a WinMain wrapped in a lambda, or any function) on a thread of its own; returns
    // once the thread runs. False when a program runs already.
    bool Start(std::function<int()> entry);
    // Runs a WinMain as the program's entry does: the program's module, no previous instance, SW_SHOW.
    using WinMainProc = int (*)(HINSTANCE, HINSTANCE, LPWSTR, int);
    bool StartWinMain(WinMainProc winMain, std::u16string cmdLine = u"");
    bool IsRunning() const;
    DWORD ProgramThreadId() const;
    // Waits (real time) for the program to end; its exit code goes to *exitCode.
    bool WaitExit(int* exitCode = nullptr, DWORD timeoutMs = kPatienceMs);
    // Posts WM_QUIT to the program's thread and waits for it to end.
    bool Stop(int* exitCode = nullptr, DWORD timeoutMs = kPatienceMs);

    // Waits (real time at most timeoutMs) until the program's thread waits for messages with nothing
    // to do, or has ended. False on time-out; after a wait has run out, the next ones give up after
    // a second until one succeeds, so a stuck program fails its test once instead of at every input.
    bool WaitIdle(DWORD timeoutMs = kPatienceMs);
    // While set, WaitIdle (and every input and clock step) waits for quiet until the program has ended;
    // for programs whose thread blocks on another thread that owns the windows (popups on threads of
    // their own). An empty function restores the program thread's quiet.
    void SetQuietCheck(std::function<bool()> quiet) { m_quietCheck = std::move(quiet); }
    bool WaitThreadIdle(DWORD threadId, DWORD timeoutMs = kPatienceMs);
    // Quiet also waits for the peer (every wait does: the program's sockets are always watched). The
    // peer must outlive the harness's waits; Stop and the destructor do not ask it.
    void AddQuietPeer(QuietPeer peer) { m_vecPeers.push_back(std::move(peer)); }
    // Waits (real time) until pred holds, checking it every millisecond.
    static bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs = kPatienceMs);
    // Runs fn on the thread of hWnd (a window of the program) and waits for it to end. When the thread
    // does not take it within timeoutMs of real time (it waits for a message box on a thread of its
    // own, or is stuck) fn never runs, the test fails saying so, and the result is false.
    static bool RunOnWindow(HWND hWnd, const std::function<void()>& fn, DWORD timeoutMs = kPatienceMs);

    // Input; each waits for quiet after every event it injects.
    void Down(int x, int y);
    void Move(int x, int y);
    void Up();
    void Tap(int x, int y);
    void LongPress(int x, int y, DWORD ms);
    void Drag(const std::vector<DragPoint>& points);
    void RunScript(const std::vector<GestureStep>& steps);
    void Key(UINT virtualKey);
    void KeyDown(UINT virtualKey);
    void KeyUp(UINT virtualKey);
    void Text(std::u16string_view text);
    // The input method, for the focus window: the text being composed, the text it produced, or the
    // composition dropped (see jxplat::InjectImeComposition).
    void Compose(std::u16string_view text);
    void ComposeResult(std::u16string_view text);
    void CancelComposition();

    // Screenshots of the screen or of rc (see MatchesReference).
    ::testing::AssertionResult ScreenMatches(const std::string& area, const std::string& name,
                                             const RECT* rc = nullptr, CompareOptions options = {});

private:
    struct CProgram;

    // The program's thread (or the quiet check), its sockets and the peers, seen quiet twice over
    // with nothing moved meanwhile.
    bool IsQuietNow() const;
    const char* BusyPart() const;
    uint64_t Activity() const;
    std::string WhatIsBusy() const; // for the failure of a wait for quiet

    std::shared_ptr<CProgram> m_pProgram;
    DWORD m_dwClockStep = 10;
    bool m_bManualClock = false;
    std::function<bool()> m_quietCheck;
    std::vector<QuietPeer> m_vecPeers;
    bool m_bStuck = false; // a wait for quiet has run out
    int m_nLastX = 0;
    int m_nLastY = 0;
};

} // namespace jxtest
