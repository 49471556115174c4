// JxKivo started twice on one device root: the second start shows the first window and exits with -1.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

// Starts the real program twice as child processes and watches its login window from the test
// process. The first child is kept running by a guard that ends it on any return from the test,
// while the second is expected to exit by itself and is reaped by WaitForExit.
extern char** environ;

namespace {

pid_t StartProgram(const std::string& path)
{
    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    // 1000 lies outside the range of a signed char, so a crash or a failed wait cannot look like
    // an exit code.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 1000;
    // An exit status keeps 8 bits: -1 arrives as 255, and the cast turns it back.
    return static_cast<signed char>(WEXITSTATUS(status));
}

HWND WaitForLoginWindow()
{
    for (int i = 0; i < 2000; ++i) {
        if (HWND hWnd = FindWindowW(u"JxKivoLoginWindow", nullptr))
            return hWnd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// Ends a started program when the test leaves, whichever way it leaves.
struct CRunningProgram
{
    pid_t pid;
    ~CRunningProgram()
    {
        // The guard matters because kill with -1 would signal every process it may reach.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(SingleInstance, SecondStartShowsTheFirstWindowAndExitsWithMinusOne)
{
    const char* pszBuild = std::getenv("JXKIVO_BUILD");
    ASSERT_NE(pszBuild, nullptr);
    std::string path = std::string(pszBuild) + "/client/JxKivo";
    setenv("JXKIVO_HEADLESS", "1", 1);

    CRunningProgram first{StartProgram(path)};
    ASSERT_GT(first.pid, 0);
    HWND hWnd = WaitForLoginWindow();
    ASSERT_NE(hWnd, nullptr) << "the first instance never showed its window";
    // Hidden first, so that being visible later can only follow from the second start.
    ShowWindow(hWnd, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hWnd));

    pid_t second = StartProgram(path);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second), -1);
    EXPECT_TRUE(IsWindowVisible(hWnd)) << "the second start shows the running window";
    EXPECT_EQ(FindWindowW(u"JxKivoLoginWindow", nullptr), hWnd) << "and makes no window of its own";
}

} // namespace
