// A loopback TCP peer for the Winsock tests, on the host's own sockets (kept apart from the
// Winsock names). It accepts one connection and follows a small script.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

class CLoopbackPeer
{
public:
    enum Mode
    {
        MODE_ECHO,     // sends back what it receives until the client closes
        MODE_SILENT,   // accepts and reads, never answers, until stopped
        MODE_GREET_AND_CLOSE // sends the greeting, then closes
    };

    CLoopbackPeer(Mode mode, std::string strGreeting = std::string());
    ~CLoopbackPeer();

    uint16_t Port() const { return m_nPort; }

private:
    void Serve();

    Mode m_mode;
    std::string m_strGreeting;
    int m_fdListen = -1;
    int m_fdStop[2] = {-1, -1};
    uint16_t m_nPort = 0;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t UnusedLoopbackPort();
