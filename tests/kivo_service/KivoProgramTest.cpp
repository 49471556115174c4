// The kivo-service program: started with a fixture, it serves it and prints every request.
#include "RawKivoClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Starts the built kivo-service as a child process and judges it from outside, by its printed
// output, a raw client's login and its exit status. CProgram holds the child's process id and the
// read end of a pipe on its stdout. Start comes first, WaitForOutput then gathers text, and Stop
// or WaitExit collects the ended child. environ is handed to the child so that it inherits this
// process's environment.
extern char** environ;

namespace {

// Binds to port 0, for which the system picks an unused port, and reads the choice back with
// getsockname.
uint16_t FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The program with its stdout on a pipe; ended by the test that started it.
class CProgram
{
public:
    // args must not be empty: its first string is the path to run, and posix_spawn does not search
    // PATH for it.
    bool Start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its write end, or read would never report the end of the output
        // after the child exits.
        close(fds[1]);
        m_fd = fds[0];
        return rc == 0;
    }

    // Reads stdout until the text shows up or the time is over.
    bool WaitForOutput(const std::string& strText, int nTimeoutMs = kRawPatienceMs)
    {
        // The search covers all output so far, so text split over two reads is found and text that
        // came earlier matches at once. Each pass counts as 20 ms, even when data came sooner.
        for (int nWaited = 0; m_strOut.find(strText) == std::string::npos; nWaited += 20) {
            if (nWaited > nTimeoutMs)
                return false;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[1024];
            ssize_t n = read(m_fd, buf, sizeof(buf));
            if (n <= 0)
                return false;
            m_strOut.append(buf, static_cast<size_t>(n));
        }
        return true;
    }

    // Ends the child with SIGTERM, waits for it and returns the raw wait status. Both members go
    // back to -1, so a second call, such as the destructor's, does nothing and returns -1.
    int Stop()
    {
        int status = -1;
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        return status;
    }

    // The exit status once the program ended by itself, or -1 when it still runs after the time.
    int WaitExit(int nTimeoutMs)
    {
        for (int nWaited = 0; nWaited <= nTimeoutMs; nWaited += 20) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The child is collected now, so Stop must not signal an id the system may reuse.
                m_pid = -1;
                return status;
            }
            usleep(20000);
        }
        return -1;
    }

    ~CProgram() { Stop(); }

    std::string m_strOut;

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

TEST(KivoProgramTest, ServesTheDefaultFixtureAndPrintsEveryRequest)
{
    const char* pszSource = std::getenv("JXKIVO_SOURCE");
    const char* pszBuild = std::getenv("JXKIVO_BUILD");
    ASSERT_TRUE(pszSource && pszBuild);
    uint16_t nPort = FreePort();
    CProgram program;
    ASSERT_TRUE(program.Start({std::string(pszBuild) + "/tools/kivo-service/kivo-service", "--fixture",
                               std::string(pszSource) + "/tools/kivo-service/fixtures/default.txt",
                               "--listen", "127.0.0.1:" + std::to_string(nPort), "--no-gateway"}));
    // Start returns before the program has its port open, so the client waits for this line.
    ASSERT_TRUE(program.WaitForOutput("listening on 127.0.0.1:" + std::to_string(nPort))) << program.m_strOut;

    CRawKivoClient client;
    ASSERT_TRUE(client.Connect(nPort));
    EXPECT_EQ(0, client.Login(10001, "kivo10001"));
    EXPECT_TRUE(program.WaitForOutput("CMD_LOGIN visible digest")) << program.m_strOut;
    EXPECT_TRUE(program.WaitForOutput("-> logged in")) << program.m_strOut;
    int status = program.Stop();
    // Death by the signal itself would make WIFEXITED false, so the program has to handle SIGTERM
    // and exit with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(KivoProgramTest, RefusesABadCommandLineOrFixture)
{
    const char* pszBuild = std::getenv("JXKIVO_BUILD");
    ASSERT_TRUE(pszBuild);
    const std::string strProgram = std::string(pszBuild) + "/tools/kivo-service/kivo-service";
    const std::vector<std::vector<std::string>> cases = {
        {strProgram},
        {strProgram, "--fixture", "/nonexistent/fixture.txt", "--no-gateway"},
        {strProgram, "--fixture", "x", "--listen", "192.0.2.1:13001"}};
    for (const auto& args : cases) {
        CProgram program;
        ASSERT_TRUE(program.Start(args));
        int status = program.WaitExit(3000);
        // The -1 of a program that still runs does not count as WIFEXITED, so it fails here and
        // the destructor then ends the program.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << args.size();
    }
}

} // namespace
