// The display's start beside an X server that takes the connection and never answers: the window thread
// hears within the bound that there is no window, with a clear message, instead of waiting for good.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "jxplat/display.h"

namespace {

// Listens on the abstract socket of a free display number; returns the number, or -1.
int ListenAsSilentServer(int* pFd)
{
    for (int nDisplay = 700; nDisplay < 800; ++nDisplay) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        int nLen =
            std::snprintf(addr.sun_path + 1, sizeof(addr.sun_path) - 1, "/tmp/.X11-unix/X%d", nDisplay);
        socklen_t cbAddr = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nLen);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), cbAddr) == 0 && listen(fd, 4) == 0) {
            *pFd = fd;
            return nDisplay;
        }
        close(fd);
    }
    return -1;
}

TEST(DisplayStalled, StartGivesUpOnAServerThatNeverAnswersAndTheProgramGoesOnWithoutTheWindow)
{
    int fd = -1;
    int nDisplay = ListenAsSilentServer(&fd);
    ASSERT_GE(nDisplay, 0) << "no free display number";
    setenv("DISPLAY", (":" + std::to_string(nDisplay)).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("JXKIVO_HEADLESS", "0", 1);
    setenv("JXKIVO_DISPLAY_OPEN_MS", "300", 1);

    ::testing::internal::CaptureStderr();
    bool bOpened = jxplat::DisplayStart();
    std::string strError = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bOpened);
    EXPECT_NE(strError.find("the display's window did not open within 300 ms"), std::string::npos)
        << strError;
    EXPECT_FALSE(jxplat::DisplayIsInteractive());
    EXPECT_FALSE(jxplat::DisplayStart()) << "decided once";
    // The server stays silent: the presenter thread waits in its connect until the process ends, and
    // never touches the X libraries while they are torn down at exit.
}

} // namespace
