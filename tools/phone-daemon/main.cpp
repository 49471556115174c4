// The phone-daemon stand-in program.
//   phone-daemon [--script FILE] [--pipe-echo RFD WFD] [--queue-limit N]
//                                                        serve until "quit" on the control queue
//   phone-daemon --inject QUEUE HEX                       write one message to an existing queue
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

#include "PhoneDaemon.h"
#include "msgqueue.h"
#include "windows.h"

namespace {

int Inject(const std::string& name, const std::string& hex)
{
    phoned::Bytes message;
    if (!phoned::FromHex(hex, &message))
        return 2;
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    o.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    o.cbMaxMessage = phoned::kMaxMessage;
    o.bReadAccess = FALSE;
    HANDLE h = CreateMsgQueue(phoned::Widen(name).c_str(), &o);
    if (!h || GetLastError() != ERROR_ALREADY_EXISTS)
        return 3;
    BOOL ok = WriteMsgQueue(h, message.data(), DWORD(message.size()), 1000, 0);
    CloseMsgQueue(h);
    return ok ? 0 : 4;
}

bool ReadAll(int fd, void* p, size_t n)
{
    auto* b = static_cast<char*>(p);
    while (n) {
        ssize_t r = read(fd, b, n);
        if (r <= 0)
            return false;
        b += r;
        n -= size_t(r);
    }
    return true;
}

// Answers each framed message (length word, bytes) on the pipe with a 20-byte reply: the plain
// pipe round trip the queue round trip is measured against.
void PipeEcho(int rfd, int wfd)
{
    char buffer[phoned::kMaxMessage];
    for (;;) {
        uint32_t n = 0;
        if (!ReadAll(rfd, &n, 4) || n > sizeof(buffer) || !ReadAll(rfd, buffer, n))
            return;
        char reply[20] = {20};
        if (write(wfd, reply, sizeof(reply)) != sizeof(reply))
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A stand-in never outlives the test that started it, however that test ended.
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 1;
    std::string script;
    int pipeRead = -1, pipeWrite = -1;
    DWORD queueLimit = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--inject" && i + 2 < argc)
            return Inject(argv[i + 1], argv[i + 2]);
        if (a == "--script" && i + 1 < argc)
            script = argv[++i];
        else if (a == "--queue-limit" && i + 1 < argc)
            queueLimit = DWORD(std::atoi(argv[++i]));
        else if (a == "--pipe-echo" && i + 2 < argc) {
            pipeRead = std::atoi(argv[++i]);
            pipeWrite = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "phone-daemon: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    phoned::CPhoneDaemon daemon;
    std::string error;
    if (!daemon.Start(&error, queueLimit)) {
        std::fprintf(stderr, "phone-daemon: %s\n", error.c_str());
        return 1;
    }
    if (!script.empty()) {
        std::ifstream in(script);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                daemon.Command(line);
    }
    std::thread echo;
    if (pipeRead >= 0)
        echo = std::thread(PipeEcho, pipeRead, pipeWrite);
    if (!daemon.StartControl(&error)) {
        std::fprintf(stderr, "phone-daemon: %s\n", error.c_str());
        return 1;
    }
    daemon.WaitForQuit();
    daemon.Stop();
    if (echo.joinable())
        echo.detach();
    return 0;
}
