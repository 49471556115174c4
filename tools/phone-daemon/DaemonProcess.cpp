/*
 * Starts the daemon as a child process and drives it over two message queues, one for command
 * lines and one for replies. Spawn launches the program, opens both queues once the child has made
 * them and checks with a ping; Log and Quit go through Command as well. m_pid is the shared state:
 * above zero it names a child not yet waited for, and the code that reaps the child sets it back
 * to -1.
 */
#include "DaemonProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "jxplat/device.h"
#include "msgqueue.h"
#include "windows.h"

extern char** environ;

namespace phoned {
namespace {

// CreateMsgQueue makes a queue when the name is not there yet, so GetLastError right after it
// tells the cases apart. Without ERROR_ALREADY_EXISTS the queue is new and not the daemon's; it is
// closed again and Spawn keeps polling.
HANDLE OpenExisting(const char16_t* name, bool reader)
{
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    o.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    o.cbMaxMessage = kMaxMessage;
    o.bReadAccess = reader ? TRUE : FALSE;
    HANDLE h = CreateMsgQueue(name, &o);
    if (h && GetLastError() != ERROR_ALREADY_EXISTS) {
        CloseMsgQueue(h);
        return nullptr;
    }
    return h;
}

// The daemon's queues must be found where this process looks for them: the child is given the device
// root this process's platform chose, which may have been fixed (by a library loaded with it) before
// $JXKIVO_DEVICE changed.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "JXKIVO_DEVICE=", 14) != 0)
            env.emplace_back(*e);
    env.push_back("JXKIVO_DEVICE=" + jxplat::DeviceRoot());
    return env;
}

pid_t SpawnProgram(const std::vector<std::string>& args)
{
    std::string program = DaemonProgramPath();
    std::vector<char*> argv;
    argv.push_back(program.data());
    // argv needs writable strings, so the arguments are copied; the copy must not grow once
    // pointers into it are taken.
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR starts it again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string DaemonProgramPath()
{
    if (const char* env = std::getenv("JXKIVO_PHONE_DAEMON"))
        return env;
    return PHONE_DAEMON_PROGRAM;
}

CDaemonProcess::~CDaemonProcess()
{
    if (m_pid > 0 && !Quit())
        Kill();
    CloseQueues();
}

bool CDaemonProcess::Spawn(const std::vector<std::string>& args)
{
    m_pid = SpawnProgram(args);
    if (m_pid <= 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The daemon makes its reply queue before its control queue, so the handles are opened in
        // that order, and a failed try is repeated after 5 ms.
        if (!m_hReply)
            m_hReply = OpenExisting(kControlReplyQueue, true);
        if (m_hReply && !m_hControl)
            m_hControl = OpenExisting(kControlQueue, false);
        if (m_hControl && m_hReply) {
            std::vector<std::string> reply = Command("ping", 2000);
            return !reply.empty() && reply[0] == "pong";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A daemon that has ended answers nothing: callers learn it at once instead of at every time-out.
bool CDaemonProcess::HasExited()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_pid = -1;
    return true;
}

// Reads reply lines until the "end" line, which is not returned. The time-out applies to the write
// and to each read, not to the whole; if a read fails, the lines gathered so far are dropped.
std::vector<std::string> CDaemonProcess::Command(const std::string& line, DWORD timeoutMs)
{
    std::vector<std::string> lines;
    if (!m_hControl || !m_hReply || HasExited())
        return lines;
    std::string text = line;
    if (!WriteMsgQueue(m_hControl, text.data(), DWORD(text.size()), timeoutMs, 0))
        return lines;
    std::string buffer(kMaxMessage, '\0');
    for (;;) {
        DWORD n = 0, flags = 0;
        if (!ReadMsgQueue(m_hReply, buffer.data(), DWORD(buffer.size()), &n, timeoutMs, &flags))
            return {};
        std::string reply = buffer.substr(0, n);
        if (reply == "end")
            return lines;
        lines.push_back(reply);
    }
}

std::vector<LogEntry> CDaemonProcess::Log()
{
    std::vector<LogEntry> log;
    for (const std::string& line : Command("log")) {
        size_t space = line.find(' ');
        LogEntry e;
        // "ok 0a1b" gives the verdict "ok" and the two bytes 0x0A and 0x1B.
        e.verdict = line.substr(0, space);
        if (space != std::string::npos)
            FromHex(line.substr(space + 1), &e.message);
        log.push_back(e);
    }
    return log;
}

bool CDaemonProcess::Quit()
{
    if (m_pid <= 0)
        return true;
    // If the child has already ended, Command reaps it and returns nothing, so Quit reports false
    // and a Kill after it finds no process to end.
    std::vector<std::string> reply = Command("quit", 2000);
    if (reply.empty() || reply[0] != "bye")
        return false;
    WaitExit(m_pid);
    m_pid = -1;
    CloseQueues();
    return true;
}

void CDaemonProcess::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    // The killed child must still be waited for, or it would stay behind as a zombie.
    WaitExit(m_pid);
    m_pid = -1;
}

void CDaemonProcess::CloseQueues()
{
    if (m_hControl)
        CloseMsgQueue(m_hControl);
    if (m_hReply)
        CloseMsgQueue(m_hReply);
    m_hControl = m_hReply = nullptr;
}

bool InjectFromOtherProcess(const std::u16string& queueName, const Bytes& message)
{
    pid_t pid = SpawnProgram({"--inject", Narrow(queueName), ToHex(message)});
    return pid > 0 && WaitExit(pid) == 0;
}

} // namespace phoned
