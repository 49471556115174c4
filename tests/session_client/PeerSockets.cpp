// The peers' sockets: plain POSIX, kept apart from the platform's Winsock names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <algorithm>

#include "Commands.h"
#include "SessionTestSupport.h"

namespace sctest {

// The thread starts in the body, after the descriptor and the index are set, because ReadLoop uses
// both.
CPeerLink::CPeerLink(CLoopbackPeer* pPeer, int fd, int nIndex) : m_pPeer(pPeer), m_fd(fd), m_nIndex(nIndex)
{
    m_thread = std::thread([this] { ReadLoop(); });
}

// The descriptor is closed exactly once: by ReadLoop after a reset, otherwise here. The shutdown
// wakes the blocked recv, so the join can end.
CPeerLink::~CPeerLink()
{
    if (!m_bReset) {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
}

// Scripts send from the link's thread and cases from their own, so the lock keeps frames whole. A
// partial send counts as failure, and MSG_NOSIGNAL turns a lost connection into an error instead
// of a SIGPIPE.
bool CPeerLink::Send(const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// May be called once and not from a script: scripts run on the link's own thread, which is joined
// here. The flag is set before the shutdown, so the woken loop already sees it.
void CPeerLink::Reset()
{
    linger lg{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
    // The read loop closes the descriptor; with a zero linger that sends RST.
    m_bReset = true;
    ::shutdown(m_fd, SHUT_RD);
    m_thread.join();
}

// Leaves the descriptor open. ReadLoop ends on the shutdown, and the destructor does the closing.
void CPeerLink::Close()
{
    ::shutdown(m_fd, SHUT_RDWR);
}

// Collects bytes until a whole frame is there, then cuts out its numbers, deciphers the body and
// delivers it. One recv may hold part of a frame or several, so the inner loop runs until the rest
// is incomplete.
void CPeerLink::ReadLoop()
{
    Bytes buffer;
    uint8_t abChunk[4096];
    for (;;) {
        ssize_t cb = ::recv(m_fd, abChunk, sizeof(abChunk), 0);
        if (cb <= 0) {
            if (m_bReset)
                ::close(m_fd);
            return;
        }
        buffer.insert(buffer.end(), abChunk, abChunk + cb);
        while (buffer.size() >= 3) {
            // The length is high byte first and counts the whole frame, so 0x01 0x10 means 272
            // bytes.
            size_t cbFrame = (size_t(buffer[1]) << 8) | buffer[2];
            // A zero length would take nothing off the buffer and loop forever, and other short
            // ones would turn the body's range around. The frame's end is unknown, so everything
            // collected is dropped.
            if (cbFrame < FRAME_OVERHEAD) {
                buffer.clear();
                break;
            }
            if (buffer.size() < cbFrame)
                break;
            PeerRequest request;
            request.m_nCommand = uint16_t((buffer[5] << 8) | buffer[6]);
            request.m_nSequence = uint16_t((buffer[7] << 8) | buffer[8]);
            request.m_nLink = m_nIndex;
            Bytes body(buffer.begin() + FRAME_OFFSET_BODY, buffer.begin() + long(cbFrame) - 1);
            // Prelogin bodies are kept as received. Others are deciphered, and one that fails
            // becomes the bytes BA D0, so a case can recognise it.
            if (request.m_nCommand != CMD_PRELOGIN && !body.empty()) {
                Bytes plain(body.size());
                size_t cbPlain = plain.size();
                if (TeaDecrypt(body.data(), body.size(), plain.data(), &cbPlain, PEER_KEY))
                    plain.resize(cbPlain);
                else
                    plain = {0xBA, 0xD0};
                body = plain;
            }
            request.m_body = body;
            buffer.erase(buffer.begin(), buffer.begin() + long(cbFrame));
            m_pPeer->Deliver(*this, request, cbFrame);
        }
    }
}

// Binding to port 0 lets the system choose, and getsockname reads the choice back. The socket
// listens before the constructor returns, so a client may connect at once.
CLoopbackPeer::CLoopbackPeer()
{
    m_fdListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(m_fdListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(m_fdListen, 16);
    socklen_t cb = sizeof(addr);
    ::getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&addr), &cb);
    m_nPort = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

// Accepting ends first, so no link can be added. The links are then moved out and destroyed
// without the lock, because their destructors join threads that may be waiting for it in Deliver.
CLoopbackPeer::~CLoopbackPeer()
{
    ::shutdown(m_fdListen, SHUT_RDWR);
    m_acceptThread.join();
    ::close(m_fdListen);
    std::vector<std::unique_ptr<CPeerLink>> vecLinks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        vecLinks.swap(m_vecLinks);
    }
    vecLinks.clear();
}

void CLoopbackPeer::AcceptLoop()
{
    for (;;) {
        int fd = ::accept(m_fdListen, nullptr, nullptr);
        if (fd < 0)
            return;
        // Held while the link is built and stored. Its thread starts immediately, but Deliver
        // waits for this lock, so a request is not recorded before Link() can find its connection.
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecLinks.push_back(std::make_unique<CPeerLink>(this, fd, static_cast<int>(m_vecLinks.size())));
        m_cv.notify_all();
    }
}

void CLoopbackPeer::SetScript(Script script)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_script = std::move(script);
}

// Runs on the link's thread. The script is copied under the lock and called without it, so it may
// use the peer's own methods. Waiters are woken before the script runs, so a case may see a
// request before its reply is sent.
void CLoopbackPeer::Deliver(CPeerLink& link, const PeerRequest& request, size_t cbFrame)
{
    Script script;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecRequests.push_back(request);
        // Adds whole delivered frames; incomplete or dropped bytes are left out.
        m_cbReceived += cbFrame;
        script = m_script;
    }
    m_cv.notify_all();
    if (script)
        script(link, request);
}

std::vector<PeerRequest> CLoopbackPeer::Requests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecRequests;
}

size_t CLoopbackPeer::Count(uint16_t nCommand)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<size_t>(std::count_if(m_vecRequests.begin(), m_vecRequests.end(),
                                             [&](const PeerRequest& r) { return r.m_nCommand == nCommand; }));
}

// Counts over the peer's whole life, so it returns at once when enough requests came earlier.
// False means the time ran out.
bool CLoopbackPeer::WaitForCount(uint16_t nCommand, size_t nCount, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(std::count_if(m_vecRequests.begin(), m_vecRequests.end(), [&](const PeerRequest& r) {
                   return r.m_nCommand == nCommand;
               })) >= nCount;
    });
}

int CLoopbackPeer::Accepted()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_vecLinks.size());
}

bool CLoopbackPeer::WaitForAccepted(int nCount, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, timeout, [&] { return static_cast<int>(m_vecLinks.size()) >= nCount; });
}

// Null when the index is out of range. The pointer survives new connections, since the vector
// holds unique_ptrs and gives them up only in the destructor.
CPeerLink* CLoopbackPeer::Link(int nIndex)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return nIndex >= 0 && nIndex < static_cast<int>(m_vecLinks.size()) ? m_vecLinks[size_t(nIndex)].get() : nullptr;
}

uint64_t CLoopbackPeer::BytesReceived()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cbReceived;
}

// The port is bound to learn a free number and closed without listening, so a connection to it is
// refused as long as no one else takes it.
uint16_t RefusingPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t cb = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &cb);
    ::close(fd);
    return ntohs(addr.sin_port);
}


CScriptedGateway::CScriptedGateway(std::vector<std::vector<std::string>> vecReplies, uint16_t nRelayTo)
    : m_vecReplies(std::move(vecReplies)), m_nRelayTo(nRelayTo)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(m_fd, 8);
    socklen_t cb = sizeof(addr);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &cb);
    m_nPort = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

// The serving thread is joined first, because it alone adds to the relay lists, which have no
// lock. The shutdowns then wake the relays, and the descriptors are closed after the relays have
// ended.
CScriptedGateway::~CScriptedGateway()
{
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
    for (int fd : m_vecRelayFds)
        ::shutdown(fd, SHUT_RDWR);
    for (std::thread& relay : m_vecRelays)
        relay.join();
    for (int fd : m_vecRelayFds)
        ::close(fd);
}

std::vector<std::string> CScriptedGateway::Requests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecRequests;
}

void CScriptedGateway::Serve()
{
    for (size_t n = 0;; ++n) {
        int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string strRequest;
        char abChunk[512];
        // Reads up to the blank line that ends the request head. If the client leaves earlier,
        // what has come is still recorded.
        while (strRequest.find("\r\n\r\n") == std::string::npos) {
            ssize_t cb = ::recv(fd, abChunk, sizeof(abChunk), 0);
            if (cb <= 0)
                break;
            strRequest.append(abChunk, size_t(cb));
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_vecRequests.push_back(strRequest);
        }
        // The nth connection gets the nth reply and later ones repeat the last: with two replies,
        // connections 0, 1 and 2 get 0, 1 and 1. The list must not be empty, or size() - 1 wraps.
        const std::vector<std::string>& vecParts = m_vecReplies[std::min(n, m_vecReplies.size() - 1)];
        for (const std::string& strPart : vecParts) {
            ::send(fd, strPart.data(), strPart.size(), MSG_NOSIGNAL);
            // The pause makes it likely that the client reads the parts separately.
            std::this_thread::sleep_for(20ms);
        }
        // A 200 in the first part hands the descriptor to the relay, provided a port was given;
        // otherwise it is closed here.
        if (m_nRelayTo && !vecParts.empty() && vecParts[0].find(" 200") != std::string::npos)
            Relay(fd);
        else
            ::close(fd);
    }
}

void CScriptedGateway::Relay(int fdClient)
{
    int fdServer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_nRelayTo);
    if (::connect(fdServer, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fdServer);
        ::close(fdClient);
        return;
    }
    // When one direction ends, its target is shut down. The other pump reads from that socket, so
    // it ends too. Closing is left to the destructor.
    auto pump = [](int fdFrom, int fdTo) {
        char abChunk[4096];
        for (;;) {
            ssize_t cb = ::recv(fdFrom, abChunk, sizeof(abChunk), 0);
            if (cb <= 0 || ::send(fdTo, abChunk, size_t(cb), MSG_NOSIGNAL) != cb)
                break;
        }
        ::shutdown(fdTo, SHUT_RDWR);
    };
    m_vecRelayFds.push_back(fdClient);
    m_vecRelayFds.push_back(fdServer);
    m_vecRelays.emplace_back(pump, fdClient, fdServer);
    m_vecRelays.emplace_back(pump, fdServer, fdClient);
}

namespace {

int ListenLoopback(uint16_t* pnPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(fd, 16);
    socklen_t cb = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &cb);
    *pnPort = ntohs(addr.sin_port);
    return fd;
}

int ConnectLoopback(uint16_t nPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(nPort);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAllBytes(int fd, const uint8_t* p, size_t cb)
{
    return ::send(fd, p, cb, MSG_NOSIGNAL) == static_cast<ssize_t>(cb);
}

} // namespace

CEchoPair::CEchoPair()
{
    uint16_t nPort = 0;
    m_fdListen = ListenLoopback(&nPort);
    // The system completes the connection from the listen queue, so connecting and then accepting
    // works on one thread.
    m_fdClient = ConnectLoopback(nPort);
    m_fdServer = ::accept(m_fdListen, nullptr, nullptr);
    // Turns off the joining of small writes, so short round trips are not held back.
    int on = 1;
    ::setsockopt(m_fdClient, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    ::setsockopt(m_fdServer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    m_thread = std::thread([this] {
        uint8_t abChunk[4096];
        for (;;) {
            ssize_t cb = ::recv(m_fdServer, abChunk, sizeof(abChunk), 0);
            if (cb <= 0 || !SendAllBytes(m_fdServer, abChunk, size_t(cb)))
                return;
        }
    });
}

CEchoPair::~CEchoPair()
{
    ::shutdown(m_fdClient, SHUT_RDWR);
    ::shutdown(m_fdServer, SHUT_RDWR);
    m_thread.join();
    ::close(m_fdClient);
    ::close(m_fdServer);
    ::close(m_fdListen);
}

// Writes everything before reading, so cb must fit into the socket buffers. The echo may come back
// in pieces, and its length is checked but not its content.
bool CEchoPair::RoundTrip(size_t cb)
{
    std::vector<uint8_t> out(cb, 0x5A), in(cb);
    if (!SendAllBytes(m_fdClient, out.data(), cb))
        return false;
    for (size_t nGot = 0; nGot < cb;) {
        ssize_t n = ::recv(m_fdClient, in.data() + nGot, cb - nGot, 0);
        if (n <= 0)
            return false;
        nGot += size_t(n);
    }
    return true;
}

} // namespace sctest
