// A second program on the same device root: FindWindow finds its top-level window, and showing,
// activating and closing it work across the processes; registered messages agree between them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PeerRecords.h"
#include "jxplat/device.h"
#include "windows.h"

extern char** environ;

namespace {

std::vector<std::pair<WPARAM, LPARAM>> g_reports;

LRESULT CALLBACK HostProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RegisterWindowMessageW(u"JxTestPeerReport")) {
        g_reports.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

// Pumps until a report with that code arrived; the guard (about a minute of real time) only catches a
// peer that is stuck.
bool WaitForReport(HWND host, WPARAM what, LPARAM* value = nullptr)
{
    SetTimer(host, 1, 50, nullptr);
    for (int ticks = 0; ticks < 1200;) {
        for (auto& [w, l] : g_reports)
            if (w == what) {
                if (value)
                    *value = l;
                KillTimer(host, 1);
                return true;
            }
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        if (msg.message == WM_TIMER)
            ++ticks;
        DispatchMessageW(&msg);
    }
    KillTimer(host, 1);
    return false;
}

// Connections to the socket of the window's owner that send nothing, as another program of the same
// user could make them.
std::vector<int> IdleConnections(HWND hWnd, int n)
{
    char name[16];
    snprintf(name, sizeof name, "/%08X", unsigned(reinterpret_cast<uintptr_t>(hWnd)));
    std::ifstream in(jxplat::ObjectsDir() + "/user-windows" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jxuser::CWindowRecord record;
    std::vector<int> fds;
    if (!jxuser::ParseWindowRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &record))
        return fds;
    EXPECT_EQ(record.m_strSocket.size(), 12u + 32u) << "a name of 128 random bits";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path + 1, record.m_strSocket.data(), record.m_strSocket.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + record.m_strSocket.size());
    for (int i = 0; i < n; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0)
            fds.push_back(fd);
        else
            close(fd);
    }
    return fds;
}

TEST(UserPeers, FindWindowAndShowAWindowOfASecondProgram)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = u"JxTestPeerHost";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND host = CreateWindowExW(0, u"JxTestPeerHost", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    pid_t pid = -1;
    char path[] = JX_USER_PEER;
    char* argv[] = {path, nullptr};
    ASSERT_EQ(posix_spawn(&pid, path, nullptr, nullptr, argv, environ), 0);
    LPARAM peerShared = 0;
    ASSERT_TRUE(WaitForReport(host, 0, &peerShared));
    EXPECT_EQ(UINT(peerShared), RegisterWindowMessageW(u"jxtestshared")) << "one number in both programs";

    HWND peer = FindWindowW(u"JxTestPeerWindow", nullptr);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(FindWindowW(u"JxTestPeerWindow", u"Peer title"), peer);
    EXPECT_EQ(FindWindowW(u"JxTestPeerWindow", u"Other title"), nullptr);
    EXPECT_TRUE(IsWindow(peer));
    DWORD peerPid = 0;
    GetWindowThreadProcessId(peer, &peerPid);
    EXPECT_EQ(peerPid, DWORD(pid));
    WCHAR text[32];
    EXPECT_EQ(GetWindowTextW(peer, text, 32), 10);
    EXPECT_FALSE(IsWindowVisible(peer));

    // Twenty silent connections hold none of the requests up.
    std::vector<int> idle = IdleConnections(peer, 20);
    EXPECT_EQ(idle.size(), 20u);
    // Done when it returns, even though the peer asks for our window meanwhile.
    ShowWindow(peer, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(peer));
    EXPECT_TRUE(IsWindowVisible(host)) << "the peer's request was served while we waited for ours";
    EXPECT_TRUE(WaitForReport(host, 1));
    g_reports.clear();
    EXPECT_TRUE(SetForegroundWindow(peer));
    EXPECT_TRUE(BringWindowToTop(peer));
    EXPECT_FALSE(PostMessageW(peer, WM_USER + 1, 0, 0)) << "messages that may carry pointers stay home";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    for (int fd : idle)
        close(fd);
    idle.clear();
    EXPECT_TRUE(PostMessageW(peer, WM_CLOSE, 0, 0));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(FindWindowW(u"JxTestPeerWindow", nullptr), nullptr);
    EXPECT_FALSE(IsWindow(peer));
    for (int fd : idle)
        close(fd);
    DestroyWindow(host);
}

} // namespace
