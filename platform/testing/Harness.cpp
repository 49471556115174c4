/*
 * Runs a program's entry on a thread of its own and drives it from the test with pointer, key,
 * text and composition input. Each input call injects its events and then waits until the program
 * is quiet, so the test's next line sees the result. Quiet is judged by polling the program's
 * thread, its peers and the network; a wait that times out becomes a test failure with a
 * screenshot. What both threads need sits in a shared block with its own lock. Time passes either
 * for real or in manual steps.
 */
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "jxplat/clock.h"
#include "jxplat/devicetemplate.h"
#include "jxplat/input.h"
#include "jxplat/netwatch.h"
#include "jxplat/thread.h"
#include "jxtest/harness.h"
#include "windows.h"

namespace jxtest {

namespace {

using jxplat::PointerAction;

// The characters that keys type by themselves, as the display's window types them.
WCHAR ControlCharFor(UINT virtualKey)
{
    // These key codes equal the control characters they type, as VK_RETURN is 0x0D, carriage
    // return; 0 stands for no character.
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return static_cast<WCHAR>(virtualKey);
    default:
        return 0;
    }
}

// Where a test got stuck, for the failure message: the screen as it was.
std::string SaveStuckScreen()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "unknown";
    // Names of parameterised tests contain slashes, which would otherwise become folders:
    // Sizes/Draw.Fits/0 is saved as Sizes_Draw.Fits_0.png.
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    const char* build = std::getenv("JXKIVO_BUILD");
    std::string path = std::string(build != nullptr && build[0] != '\0' ? build : ".") +
                       "/screenshots/stuck/" + name + ".png";
    return SavePng(CaptureScreen(), path) ? path : "(not saved)";
}

// Where a test got stuck, for the log: every thread's stack of this process on stderr, by gdb when it is
// installed. JXKIVO_STUCK_STACKS=0 leaves it out (tests of the harness that get stuck on purpose).
void PrintThreadStacks()
{
    const char* setting = std::getenv("JXKIVO_STUCK_STACKS");
    if (setting != nullptr && std::strcmp(setting, "0") == 0)
        return;
    std::fflush(stdout);
    std::string pid = std::to_string(getpid());
    const char* argv[] = {"gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // Where the kernel lets a process be traced only by its ancestors, the debugger may still attach.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    pid_t child = 0;
    // Spawned, not forked: a child of a many-threaded process must not allocate before it runs gdb.
    int err = posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::fprintf(stderr, "no thread stacks: gdb could not be run (%s)\n", std::strerror(err));
        return;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again; the stacks are complete on
    // stderr only once gdb has ended.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string ReportStuck()
{
    std::string path = SaveStuckScreen();
    PrintThreadStacks();
    return path + "; every thread's stack: on stderr, above";
}

} // namespace

// Shared with the program's thread, which may outlive a harness whose program never ended.
struct CHarness::CProgram
{
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    DWORD dwThreadId = 0;
    bool bEnded = false;
    int nExitCode = 0;
};

CHarness::CHarness()
{
    setenv("JXKIVO_HEADLESS", "1", 0);
}

// A std::thread that is still joinable ends the process when destroyed, so it is joined here, or
// detached if the program does not end after WM_QUIT. A detached thread keeps the shared block
// alive through its own reference.
CHarness::~CHarness()
{
    if (IsRunning() && !Stop()) {
        ADD_FAILURE() << "the program did not end after WM_QUIT; its thread is left running";
        m_pProgram->thread.detach();
    } else if (m_pProgram != nullptr && m_pProgram->thread.joinable()) {
        m_pProgram->thread.join();
    }
    if (m_bManualClock)
        jxplat::TickSetReal();
}

void CHarness::UseManualClock(DWORD start)
{
    jxplat::TickSetManual(start);
    m_bManualClock = true;
}

void CHarness::UseRealClock()
{
    jxplat::TickSetReal();
    m_bManualClock = false;
}

void CHarness::AdvanceClock(DWORD ms)
{
    if (!jxplat::TickIsManual()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        WaitIdle();
        return;
    }
    // Small steps let the program handle what falls due in each before time goes on: with a step
    // of 10, 25 ms pass as 10, 10 and 5. The step must be above 0, or the loop would never end.
    while (ms > 0) {
        DWORD step = ms < m_dwClockStep ? ms : m_dwClockStep;
        jxplat::TickAdvance(step);
        ms -= step;
        WaitIdle();
    }
}

bool CHarness::InstallDeviceTemplate()
{
    return jxplat::InstallDeviceTemplate();
}

// Returns false while an earlier program still runs; one that has ended is joined first and then
// replaced.
bool CHarness::Start(std::function<int()> entry)
{
    if (IsRunning())
        return false;
    if (m_pProgram != nullptr && m_pProgram->thread.joinable())
        m_pProgram->thread.join();
    auto program = std::make_shared<CProgram>();
    // Taken before the thread starts, so the thread's first act blocks until the wait below lets
    // go of the lock, and its notification cannot be missed.
    std::unique_lock<std::mutex> lock(program->lock);
    program->thread = std::thread([program, entry = std::move(entry)] {
        {
            std::lock_guard<std::mutex> guard(program->lock);
            program->dwThreadId = jxplat::CurrentThreadId();
            program->changed.notify_all();
        }
        int code = -1;
        try {
            code = entry();
        } catch (...) {
            ADD_FAILURE() << "the program's entry threw an exception";
        }
        std::lock_guard<std::mutex> guard(program->lock);
        program->nExitCode = code;
        program->bEnded = true;
        program->changed.notify_all();
    });
    program->changed.wait(lock, [&] { return program->dwThreadId != 0; });
    // Set only after the thread's id is known, which is why ProgramThreadId can read the id
    // without the lock.
    m_pProgram = program;
    return true;
}

bool CHarness::StartWinMain(WinMainProc winMain, std::u16string cmdLine)
{
    // The lambda owns the command line, and mutable gives winMain a writable buffer that lives
    // until it returns.
    return Start([winMain, cmdLine = std::move(cmdLine)]() mutable {
        return winMain(GetModuleHandleW(nullptr), nullptr, cmdLine.data(), SW_SHOW);
    });
}

bool CHarness::IsRunning() const
{
    if (m_pProgram == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_pProgram->lock);
    return !m_pProgram->bEnded;
}

DWORD CHarness::ProgramThreadId() const
{
    return m_pProgram == nullptr ? 0 : m_pProgram->dwThreadId;
}

// False when nothing was started or the time ran out, in which case the program goes on. Once it
// has ended, further calls return the same exit code.
bool CHarness::WaitExit(int* exitCode, DWORD timeoutMs)
{
    if (m_pProgram == nullptr)
        return false;
    std::unique_lock<std::mutex> lock(m_pProgram->lock);
    if (!m_pProgram->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return m_pProgram->bEnded; }))
        return false;
    if (exitCode != nullptr)
        *exitCode = m_pProgram->nExitCode;
    lock.unlock();
    if (m_pProgram->thread.joinable())
        m_pProgram->thread.join();
    return true;
}

bool CHarness::Stop(int* exitCode, DWORD timeoutMs)
{
    if (IsRunning())
        PostThreadMessageW(m_pProgram->dwThreadId, WM_QUIT, 0, 0);
    return WaitExit(exitCode, timeoutMs);
}

bool CHarness::WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs)
{
    // Steady time is used, so the limit holds under a manual clock too. The predicate is tried at
    // least once, even with a limit of 0.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool CHarness::RunOnWindow(HWND hWnd, const std::function<void()>& fn, DWORD timeoutMs)
{
    if (jxplat::CallOnWindowThread(hWnd, fn, timeoutMs))
        return true;
    ADD_FAILURE() << "the window's thread did not take the test's call within " << timeoutMs
                  << " ms (a message box holds it, or it is stuck), or the window is gone; the screen: "
                  << ReportStuck();
    return false;
}

// A thread that has ended counts as idle. Running out of time only returns false here, without a
// test failure.
bool CHarness::WaitThreadIdle(DWORD threadId, DWORD timeoutMs)
{
    return WaitUntil(
        [threadId] { return jxplat::IsThreadIdle(threadId) || !jxplat::IsThreadAlive(threadId); }, timeoutMs);
}

bool CHarness::WaitIdle(DWORD timeoutMs)
{
    if (!IsRunning())
        return true;
    // After one timeout, later waits are cut to at most 1000 ms and report without thread stacks,
    // so a stuck program does not use up the full limit at each input. The next wait that finds it
    // quiet restores both.
    bool bWasStuck = m_bStuck;
    if (bWasStuck)
        timeoutMs = std::min<DWORD>(timeoutMs, 1000);
    bool idle = WaitUntil([this] { return !IsRunning() || IsQuietNow(); }, timeoutMs);
    m_bStuck = !idle;
    if (!idle)
        ADD_FAILURE() << "the program did not become quiet within " << timeoutMs << " ms (" << WhatIsBusy()
                      << "); the screen: " << (bWasStuck ? SaveStuckScreen() : ReportStuck());
    return idle;
}

// The part of the program that is busy, or null when all of it is quiet.
const char* CHarness::BusyPart() const
{
    // The quiet check, when set, replaces the look at the program's thread; peers and network are
    // still looked at after it. Without one, m_pProgram must not be null, which WaitIdle ensures
    // through IsRunning.
    if (!(m_quietCheck ? m_quietCheck() : jxplat::IsThreadIdle(m_pProgram->dwThreadId)))
        return m_quietCheck ? "its quiet check fails"
                            : "its thread runs, or waits on something other than its messages";
    for (const QuietPeer& peer : m_vecPeers)
        if (!peer.isQuiet())
            return "a peer has work in hand";
    if (!jxplat::IsNetQuiet())
        return "a socket holds bytes nobody has read, or a reader has not come back to wait on it";
    return nullptr;
}

std::string CHarness::WhatIsBusy() const
{
    const char* pszBusy = BusyPart();
    return pszBusy != nullptr ? pszBusy : "it kept moving";
}

uint64_t CHarness::Activity() const
{
    uint64_t nActivity = jxplat::NetActivity();
    for (const QuietPeer& peer : m_vecPeers)
        nActivity += peer.activity();
    return nActivity;
}

// One look can miss bytes that a thread seen busy sent to a thread already looked at; the second look
// finds them unless they were read meanwhile, which the activity shows.
bool CHarness::IsQuietNow() const
{
    // Must be read before either look, or activity during the first one would go unseen.
    const uint64_t nBefore = Activity();
    return BusyPart() == nullptr && BusyPart() == nullptr && Activity() == nBefore;
}

void CHarness::Down(int x, int y)
{
    m_nLastX = x;
    m_nLastY = y;
    jxplat::InjectPointer(PointerAction::Down, x, y);
    WaitIdle();
}

void CHarness::Move(int x, int y)
{
    m_nLastX = x;
    m_nLastY = y;
    jxplat::InjectPointer(PointerAction::Move, x, y);
    WaitIdle();
}

void CHarness::Up()
{
    // An up event needs a place too, so it goes out where the last Down or Move was.
    jxplat::InjectPointer(PointerAction::Up, m_nLastX, m_nLastY);
    WaitIdle();
}

void CHarness::Tap(int x, int y)
{
    Down(x, y);
    Up();
}

void CHarness::LongPress(int x, int y, DWORD ms)
{
    Down(x, y);
    AdvanceClock(ms);
    Up();
}

void CHarness::Drag(const std::vector<DragPoint>& points)
{
    if (points.empty())
        return;
    Down(points.front().x, points.front().y);
    DWORD now = points.front().dwAt;
    for (size_t i = 1; i < points.size(); ++i) {
        // Only the gaps between times count: points at 100, 150, 140 and 170 wait 50, 0 and 20 ms,
        // as a step back in time neither waits nor moves now back.
        if (points[i].dwAt > now)
            AdvanceClock(points[i].dwAt - now);
        now = points[i].dwAt > now ? points[i].dwAt : now;
        Move(points[i].x, points[i].y);
    }
    Up();
}

void CHarness::RunScript(const std::vector<GestureStep>& steps)
{
    for (const GestureStep& step : steps) {
        switch (step.kind) {
        case GestureStep::Down:
            Down(step.x, step.y);
            break;
        case GestureStep::Move:
            Move(step.x, step.y);
            break;
        case GestureStep::Up:
            Up();
            break;
        case GestureStep::Wait:
            AdvanceClock(step.dwMs);
            break;
        }
    }
}

void CHarness::KeyDown(UINT virtualKey)
{
    jxplat::InjectKey(virtualKey, true);
    WCHAR ch = ControlCharFor(virtualKey);
    if (ch != 0)
        jxplat::InjectChar(ch);
    WaitIdle();
}

void CHarness::KeyUp(UINT virtualKey)
{
    jxplat::InjectKey(virtualKey, false);
    WaitIdle();
}

void CHarness::Key(UINT virtualKey)
{
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void CHarness::Text(std::u16string_view text)
{
    // Characters go in without key events, one UTF-16 unit at a time, and the wait comes once,
    // after the last.
    for (char16_t ch : text)
        jxplat::InjectChar(ch);
    WaitIdle();
}

void CHarness::Compose(std::u16string_view text)
{
    // The copy supplies the terminating zero that a view need not have.
    jxplat::InjectImeComposition(std::u16string(text).c_str(), false);
    WaitIdle();
}

void CHarness::ComposeResult(std::u16string_view text)
{
    jxplat::InjectImeComposition(std::u16string(text).c_str(), true);
    WaitIdle();
}

void CHarness::CancelComposition()
{
    jxplat::InjectImeCancel();
    WaitIdle();
}

::testing::AssertionResult CHarness::ScreenMatches(const std::string& area, const std::string& name,
                                                   const RECT* rc, CompareOptions options)
{
    // Waiting first keeps a half-drawn screen out of the comparison; if the wait fails, the
    // picture is compared all the same.
    WaitIdle();
    return MatchesReference(CaptureScreen(rc), area, name, options);
}

} // namespace jxtest
