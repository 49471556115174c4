// The test side of the phone-daemon program: starts it as a separate process, talks to it over
// its control queues and ends it (politely or by killing it).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "PhoneDaemon.h"

namespace phoned {

// Where the build put the phone-daemon program.
std::string DaemonProgramPath();

class CDaemonProcess
{
public:
    CDaemonProcess() = default;
    ~CDaemonProcess();
    CDaemonProcess(const CDaemonProcess&) = delete;
    CDaemonProcess& operator=(const CDaemonProcess&) = delete;

    // Starts the program with extra arguments and waits until it answers on its control queue.
    bool Spawn(const std::vector<std::string>& args = {});
    // One command; its reply lines (empty when the daemon does not answer in time).
    std::vector<std::string> Command(const std::string& line, DWORD timeoutMs = 5000);
    // The received messages, as the daemon logged them.
    std::vector<LogEntry> Log();
    bool Quit();
    void Kill();
    pid_t Pid() const { return m_pid; }

private:
    bool HasExited();
    void CloseQueues();
    pid_t m_pid = -1;
    HANDLE m_hControl = nullptr;
    HANDLE m_hReply = nullptr;
};

// Runs the program once in its injecting form: writes the bytes to the named queue. True when it
// reports that the message was written.
bool InjectFromOtherProcess(const std::u16string& queueName, const Bytes& message);

} // namespace phoned
