// A second process for the queue tests.
//   msgqueue-peer write NAME HEX...   writes each message to the existing queue, then exits
//   msgqueue-peer read NAME N         reads N messages (5 s each) and prints them in hex, one a line
//   msgqueue-peer hold NAME           opens NAME as its reader, prints "ready" and waits to be killed
//   msgqueue-peer die-writing NAME HEX  ends inside the write of HEX, with the queue's lock held
//   msgqueue-peer die-reading NAME      ends inside the read of one message, with the queue's lock held
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "jxplat/queuedeath.h"
#include "msgqueue.h"
#include "windows.h"

namespace {

std::u16string Wide(const char* s)
{
    std::u16string w;
    for (; *s; ++s)
        w += char16_t(*s);
    return w;
}

HANDLE Open(const char* name, bool reader)
{
    MSGQUEUEOPTIONS o = {};
    o.dwSize = sizeof(o);
    o.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    o.cbMaxMessage = MSGQUEUE_MAX_MESSAGE_SIZE;
    o.bReadAccess = reader ? TRUE : FALSE;
    return CreateMsgQueue(Wide(name).c_str(), &o);
}

std::vector<unsigned char> FromHex(const char* s)
{
    std::vector<unsigned char> out;
    for (; s[0] && s[1]; s += 2)
        out.push_back((unsigned char)std::strtoul(std::string(s, 2).c_str(), nullptr, 16));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    if (mode == "write") {
        HANDLE h = Open(argv[2], false);
        if (!h || GetLastError() != ERROR_ALREADY_EXISTS)
            return 3;
        for (int i = 3; i < argc; ++i) {
            std::vector<unsigned char> m = FromHex(argv[i]);
            if (!WriteMsgQueue(h, m.data(), DWORD(m.size()), 5000, 0))
                return 4;
        }
        CloseMsgQueue(h);
        return 0;
    }
    if (mode == "read" && argc > 3) {
        HANDLE h = Open(argv[2], true);
        if (!h)
            return 3;
        std::printf("ready\n");
        std::fflush(stdout);
        std::vector<unsigned char> buffer(MSGQUEUE_MAX_MESSAGE_SIZE);
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            DWORD n = 0, flags = 0;
            if (!ReadMsgQueue(h, buffer.data(), DWORD(buffer.size()), &n, 5000, &flags))
                return 4;
            for (DWORD k = 0; k < n; ++k)
                std::printf("%02x", buffer[k]);
            std::printf("\n");
        }
        std::fflush(stdout);
        CloseMsgQueue(h);
        return 0;
    }
    if (mode == "die-writing" && argc > 3) {
        HANDLE h = Open(argv[2], false);
        std::vector<unsigned char> m = FromHex(argv[3]);
        jxplat::SetQueueDeathPoint(jxplat::QueueDeathPoint::WriterAfterTail);
        WriteMsgQueue(h, m.data(), DWORD(m.size()), 5000, 0);
        return 5; // not reached
    }
    if (mode == "die-reading") {
        HANDLE h = Open(argv[2], true);
        std::vector<unsigned char> buffer(MSGQUEUE_MAX_MESSAGE_SIZE);
        DWORD n = 0, flags = 0;
        jxplat::SetQueueDeathPoint(jxplat::QueueDeathPoint::ReaderAfterHead);
        ReadMsgQueue(h, buffer.data(), DWORD(buffer.size()), &n, 5000, &flags);
        return 5; // not reached
    }
    if (mode == "hold") {
        HANDLE h = Open(argv[2], true);
        if (!h)
            return 3;
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    return 2;
}
