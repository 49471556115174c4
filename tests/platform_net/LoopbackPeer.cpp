/*
 * Runs a one-connection TCP server on a thread of its own. The constructor listens before it
 * starts the thread, so a client can connect at once. The destructor writes a byte to a pipe that
 * the thread polls beside its socket, then joins the thread before closing the descriptors it
 * uses.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int ListenOnLoopback(uint16_t* pnPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one and getsockname reads it back.
    bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    listen(fd, 4);
    socklen_t cb = sizeof(sin);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &cb);
    *pnPort = ntohs(sin.sin_port);
    return fd;
}

} // namespace

CLoopbackPeer::CLoopbackPeer(Mode mode, std::string strGreeting) : m_mode(mode), m_strGreeting(std::move(strGreeting))
{
    m_fdListen = ListenOnLoopback(&m_nPort);
    pipe(m_fdStop);
    m_thread = std::thread(&CLoopbackPeer::Serve, this);
}

CLoopbackPeer::~CLoopbackPeer()
{
    char ch = 0;
    write(m_fdStop[1], &ch, 1);
    m_thread.join();
    close(m_fdListen);
    close(m_fdStop[0]);
    close(m_fdStop[1]);
}

void CLoopbackPeer::Serve()
{
    pollfd fds[2] = {{m_fdListen, POLLIN, 0}, {m_fdStop[0], POLLIN, 0}};
    if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
        return;
    int fd = accept(m_fdListen, nullptr, nullptr);
    if (m_mode == MODE_GREET_AND_CLOSE) {
        send(fd, m_strGreeting.data(), m_strGreeting.size(), MSG_NOSIGNAL);
        close(fd);
        return;
    }
    fds[0] = {fd, POLLIN, 0};
    char buf[4096];
    // The pipe byte is never read, so a stop request stays visible to any later poll.
    while (poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        if (m_mode == MODE_ECHO)
            send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
    }
    close(fd);
}

uint16_t UnusedLoopbackPort()
{
    uint16_t nPort = 0;
    int fd = ListenOnLoopback(&nPort);
    close(fd);
    return nPort;
}
