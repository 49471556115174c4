// The service thread: listening, accepting, reading, writing on time, closing, and the gateway.
#include "KivoServiceImpl.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kivo {

namespace {

// The longest a single poll waits; a nearer due time shortens it, while held output leaves it as
// it is.
constexpr int POLL_SLICE_MS = 50;
// The two length bytes could express up to 65535. ParseInput closes the connection on anything
// above this limit.
constexpr size_t MAX_FRAME = 32767;
// Checked after a read has been appended and only while the blank line is still absent, so a
// complete request may be somewhat longer than this.
constexpr size_t MAX_CONNECT_REQUEST = 4096;
// With no delay and a split at 5, the first 5 bytes are due now and the rest 20 ms later.
constexpr auto SPLIT_GAP = std::chrono::milliseconds(20);
constexpr auto CLOSE_DRAIN = std::chrono::milliseconds(2000);

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Without this, Nagle's algorithm could keep back the second part of a split frame until the peer
// acknowledges the first.
void SetNoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// Takes -1 as "nothing open". Callers that keep the descriptor in a longer-lived object pass
// std::exchange(fd, -1), so the same number cannot be closed twice after the kernel has reused it.
void CloseFd(int fd, bool bReset)
{
    if (fd < 0)
        return;
    if (bReset) {
        // Lingering switched on with a timeout of zero makes close drop unsent data and send a RST
        // instead of a FIN.
        linger lingerOption{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof(lingerOption));
    }
    close(fd);
}

bool IsLoopback(uint32_t nIp)
{
    return (nIp >> 24) == 127;
}

// Returns the listening socket, or -1 with *pstrError filled. *pnPort goes both ways: 0 lets the
// kernel choose a port, and the number really bound is written back, so a later call with the same
// variable binds the same port again.
int Listen(const std::string& strAddress, uint16_t* pnPort, std::string* pstrError)
{
    uint32_t nIp = KivoParseIp(strAddress);
    if (!IsLoopback(nIp)) {
        *pstrError = strAddress + " is no loopback address";
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *pstrError = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int one = 1;
    // Lets the port be bound again while connections from an earlier listener are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(nIp);
    addr.sin_port = htons(*pnPort);
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        *pstrError = strAddress + ":" + std::to_string(*pnPort) + ": " + std::strerror(errno);
        // Closed only after the message is built, because close may overwrite errno.
        close(fd);
        return -1;
    }
    // The accept loops run until accept4 fails; on a blocking listener they would stall the
    // service thread while it holds m_lock.
    SetNonBlocking(fd);
    *pnPort = ntohs(addr.sin_port);
    return fd;
}

} // namespace

uint32_t KivoParseIp(const std::string& strDotted)
{
    in_addr addr{};
    if (inet_pton(AF_INET, strDotted.c_str(), &addr) != 1)
        return 0;
    return ntohl(addr.s_addr);
}

std::string KivoFormatIp(uint32_t nIp)
{
    return std::to_string(nIp >> 24) + "." + std::to_string((nIp >> 16) & 0xFF) + "." +
           std::to_string((nIp >> 8) & 0xFF) + "." + std::to_string(nIp & 0xFF);
}

CKivoServiceImpl::CKivoServiceImpl()
    : m_start(KivoClock::now()), m_random(std::random_device{}()), m_bTrace(std::getenv("KIVO_SERVICE_TRACE"))
{
}

CKivoServiceImpl::~CKivoServiceImpl()
{
    Stop();
}

// Opens all sockets first and starts the thread last, so a failure only has descriptors to undo. A
// call while the service runs changes nothing and returns true.
bool CKivoServiceImpl::Start(std::string* pstrError)
{
    std::string strError;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bRunning)
        return true;
    if (m_vecEndpoints.empty())
        m_vecEndpoints.push_back(Endpoint{"127.0.0.1"});
    // The read end must not block because Run drains it until read fails; the write end must not
    // block because Wake is called with m_lock held.
    bool bOk = pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) == 0;
    if (!bOk)
        strError = std::string("pipe: ") + std::strerror(errno);
    // Once bOk is false the remaining listeners are skipped, so strError keeps the message of the
    // first failure.
    for (auto& endpoint : m_vecEndpoints)
        if (bOk && (endpoint.m_fd = Listen(endpoint.m_strAddress, &endpoint.m_nPort, &strError)) < 0)
            bOk = false;
    if (bOk && m_bGateway &&
        (m_gateway.m_fd = Listen(m_gateway.m_strAddress, &m_gateway.m_nPort, &strError)) < 0)
        bOk = false;
    // An endpoint that starts Shut is opened first and closed again here: that way it already has
    // a port number, and can later be opened on it.
    for (auto& endpoint : m_vecEndpoints)
        if (bOk && endpoint.m_mode == KivoEndpointMode::Shut)
            ApplyEndpointMode(endpoint);
    if (!bOk) {
        // Every descriptor goes back to -1, including those that were never opened, so Start can
        // be called again.
        for (auto& endpoint : m_vecEndpoints)
            CloseFd(std::exchange(endpoint.m_fd, -1), false);
        CloseFd(std::exchange(m_gateway.m_fd, -1), false);
        CloseFd(std::exchange(m_wakeFds[0], -1), false);
        CloseFd(std::exchange(m_wakeFds[1], -1), false);
        if (pstrError)
            *pstrError = strError;
        return false;
    }
    m_start = KivoClock::now();
    m_nBytesReceived = m_nBytesSent = 0;
    m_bStopping = false;
    m_bRunning = true;
    // Run begins by taking m_lock, so the new thread does nothing until this function has returned
    // and released it.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Must not be called on the service thread, since a thread cannot join itself. Without a running
// service it returns at once, which lets the destructor call it unconditionally.
void CKivoServiceImpl::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_bRunning)
            return;
        m_bStopping = true;
        Wake();
    }
    // The lock has to be free here: Run takes it again after poll before it can see m_bStopping,
    // so joining with it held would deadlock.
    m_thread.join();
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& entry : m_conns)
        CloseFd(entry.second->m_fd, false);
    m_conns.clear();
    for (auto& entry : m_tunnels) {
        CloseFd(entry.second->m_clientFd, false);
        CloseFd(entry.second->m_targetFd, false);
    }
    m_tunnels.clear();
    // Only the descriptors are reset. The port numbers stay, so the next Start listens on the same
    // ports.
    for (auto& endpoint : m_vecEndpoints)
        CloseFd(std::exchange(endpoint.m_fd, -1), false);
    CloseFd(std::exchange(m_gateway.m_fd, -1), false);
    CloseFd(std::exchange(m_wakeFds[0], -1), false);
    CloseFd(std::exchange(m_wakeFds[1], -1), false);
    m_bRunning = false;
    m_changed.notify_all();
}

// Brings the listener in line with m_mode and returns whether that worked. Only Shut closes it; in
// the other modes it stays open and AcceptOn decides what happens to a new connection.
bool CKivoServiceImpl::ApplyEndpointMode(Endpoint& endpoint)
{
    if (endpoint.m_mode == KivoEndpointMode::Shut) {
        // The service thread's poll holds the socket until it returns; shutting it down first stops the
        // listening at once.
        if (endpoint.m_fd >= 0)
            shutdown(endpoint.m_fd, SHUT_RDWR);
        CloseFd(std::exchange(endpoint.m_fd, -1), false);
        Wake();
        return true;
    }
    std::string strError;
    // m_nPort still holds the number from the earlier listen, so the endpoint comes back where
    // clients expect it. This can fail if the port has been taken meanwhile.
    if (endpoint.m_fd < 0)
        endpoint.m_fd = Listen(endpoint.m_strAddress, &endpoint.m_nPort, &strError);
    Wake();
    return endpoint.m_fd >= 0;
}

void CKivoServiceImpl::Wake()
{
    // The service thread writes what is due before it waits again; only other threads need to wake it.
    if (m_wakeFds[1] >= 0 && std::this_thread::get_id() != m_thread.get_id()) {
        char c = 1;
        // The result can be ignored: if the pipe is full, the bytes already in it wake the poll
        // anyway.
        ssize_t n = write(m_wakeFds[1], &c, 1);
        (void)n;
    }
}

uint64_t CKivoServiceImpl::NowMs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(KivoClock::now() - m_start).count());
}

// The account number falls back to m_nVerifyUin as long as m_nUin is 0. A key is passed only when
// enciphering is asked for and the connection has one; otherwise the key pointer is null.
Bytes CKivoServiceImpl::Frame(Connection& conn, uint16_t nCommand, uint16_t nSequence, uint8_t nStatus,
                              const Bytes& body, bool bEncipher) const
{
    KivoFrameHeader header;
    header.m_nVersion = conn.m_nVersion;
    header.m_nCommand = nCommand;
    header.m_nSequence = nSequence;
    header.m_nUin = conn.m_nUin ? conn.m_nUin : conn.m_nVerifyUin;
    header.m_nStatus = nStatus;
    return BuildKivoFrame(header, body, bEncipher && conn.m_bHasKey ? conn.m_abKey : nullptr);
}

// Only collects the frame in the context and sends nothing itself. It repeats the request's
// sequence number so that the client can match the answer.
void CKivoServiceImpl::Reply(RequestContext& ctx, uint16_t nCommand, uint8_t nStatus, const Bytes& body,
                             bool bEncipher)
{
    ctx.m_replies.push_back(
        Frame(*ctx.m_pConn, nCommand, ctx.m_header.m_nSequence, nStatus, body, bEncipher));
}

// Unlike Reply, it numbers the frame from the connection's own push counter and queues it straight
// away.
void CKivoServiceImpl::Push(Connection& conn, uint16_t nCommand, uint8_t nStatus, const Bytes& body,
                            bool bEncipher)
{
    Enqueue(conn, Frame(conn, nCommand, conn.m_nPushSequence++, nStatus, body, bEncipher));
}

// Data for a dead or closing connection is dropped silently, so callers need not check first.
void CKivoServiceImpl::EnqueueChunk(Connection& conn, Bytes data, KivoTime due, AfterWrite after)
{
    if (conn.m_bDead || conn.m_bClosing)
        return;
    // The queue is one byte stream, so a chunk may not be due before the one ahead of it: if the
    // last is due in 500 ms and the new one in 100, both wait 500. Behind a held chunk everything
    // waits until ReleaseHeld. It also makes the front chunk the earliest, which is why Run looks
    // at no other.
    if (!conn.m_out.empty())
        due = std::max(due, conn.m_out.back().m_due);
    OutChunk chunk;
    chunk.m_data = std::move(data);
    chunk.m_due = due;
    chunk.m_after = after;
    conn.m_out.push_back(std::move(chunk));
    Wake();
}

void CKivoServiceImpl::Enqueue(Connection& conn, Bytes frame, uint32_t nDelayMs, uint32_t nSplitAt, Hold hold)
{
    // While frames are being coalesced, delay, split and hold are ignored. With a count of 3, the
    // first two frames are only appended and the third sends all of them as one chunk.
    if (conn.m_nCoalesceLeft > 0) {
        conn.m_coalesced.insert(conn.m_coalesced.end(), frame.begin(), frame.end());
        if (--conn.m_nCoalesceLeft == 0) {
            Bytes all = std::move(conn.m_coalesced);
            // A moved-from vector has no guaranteed content, so it is emptied explicitly before it
            // is used again.
            conn.m_coalesced.clear();
            EnqueueChunk(conn, std::move(all), KivoClock::now());
        }
        return;
    }
    // KivoTime::max() stands for "held": such a chunk does not come due until ReleaseHeld gives it
    // a real time.
    KivoTime due =
        hold == Hold::Whole ? KivoTime::max() : KivoClock::now() + std::chrono::milliseconds(nDelayMs);
    // A split point of 0, or one at or beyond the end, leaves the frame whole. A 50-byte frame
    // split at 10 becomes chunks of 10 and 40 bytes.
    if (nSplitAt > 0 && nSplitAt < frame.size()) {
        Bytes rest(frame.begin() + nSplitAt, frame.end());
        frame.resize(nSplitAt);
        EnqueueChunk(conn, std::move(frame), due);
        // Any hold keeps the rest back; only Hold::Whole keeps back the first part as well.
        EnqueueChunk(conn, std::move(rest), hold != Hold::Nothing ? KivoTime::max() : due + SPLIT_GAP);
        return;
    }
    EnqueueChunk(conn, std::move(frame), due);
}

// Also frees chunks that were pushed to max merely by queueing behind a held one; their own delay
// is lost, and they go out together with it.
void CKivoServiceImpl::ReleaseHeld()
{
    const KivoTime now = KivoClock::now();
    for (auto& [id, pConn] : m_conns)
        for (OutChunk& chunk : pConn->m_out)
            if (chunk.m_due == KivoTime::max())
                chunk.m_due = now;
    for (auto& [id, pTunnel] : m_tunnels)
        if (pTunnel->m_heldDue == KivoTime::max())
            pTunnel->m_heldDue = now;
    Wake();
}

// Lets queued output go first and then closes or resets, by marking the last chunk. A chunk queued
// after the marked one is not sent, because WriteTo stops there.
void CKivoServiceImpl::CloseAfterQueued(Connection& conn, AfterWrite how)
{
    // Frames still waiting for company are sent now, as the missing ones will not come. If none
    // had been collected, the chunk is empty and WriteTo goes straight to its m_after.
    if (conn.m_nCoalesceLeft > 0) {
        conn.m_nCoalesceLeft = 0;
        EnqueueChunk(conn, std::move(conn.m_coalesced), KivoClock::now());
        conn.m_coalesced.clear();
    }
    if (conn.m_out.empty()) {
        if (how == AfterWrite::Reset)
            Kill(conn, true);
        else
            StartClosing(conn);
        return;
    }
    conn.m_out.back().m_after = how;
}

// Only marks the connection. Callers still hold references to it or are iterating over m_conns, so
// closing the socket and erasing the entry is left to Reap.
void CKivoServiceImpl::Kill(Connection& conn, bool bReset)
{
    conn.m_bDead = true;
    conn.m_bReset = bReset;
    conn.m_out.clear();
}

// Sends a FIN, then keeps the socket open until the peer closes or CLOSE_DRAIN has passed. Unsent
// chunks are dropped. A second call returns early and so does not extend the deadline.
void CKivoServiceImpl::StartClosing(Connection& conn)
{
    if (conn.m_bDead || conn.m_bClosing)
        return;
    conn.m_out.clear();
    conn.m_bClosing = true;
    conn.m_closeDeadline = KivoClock::now() + CLOSE_DRAIN;
    // Shutting the write side first and reading the rest makes the close a clean FIN even when the
    // peer has sent bytes that nobody will read.
    shutdown(conn.m_fd, SHUT_WR);
    LogOut(conn, true);
}

void CKivoServiceImpl::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    enum Kind
    {
        WAKE,
        ENDPOINT,
        GATEWAY,
        CONN,
        TUNNEL_CLIENT,
        TUNNEL_TARGET
    };
    // Parallel vectors: owners[i] tells whose descriptor fds[i] is. Owners are kept as ids, not
    // pointers, because other threads can take the lock during poll.
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, uint32_t>> owners;
    while (!m_bStopping) {
        KivoTime now = KivoClock::now();
        KivoTime next = now + std::chrono::milliseconds(POLL_SLICE_MS);
        fds.clear();
        owners.clear();
        auto add = [&](int fd, short events, Kind kind, uint32_t id) {
            fds.push_back(pollfd{fd, events, 0});
            owners.push_back({kind, id});
        };
        add(m_wakeFds[0], POLLIN, WAKE, 0);
        for (size_t i = 0; i < m_vecEndpoints.size(); ++i)
            if (m_vecEndpoints[i].m_fd >= 0)
                add(m_vecEndpoints[i].m_fd, POLLIN, ENDPOINT, static_cast<uint32_t>(i));
        if (m_gateway.m_fd >= 0)
            add(m_gateway.m_fd, POLLIN, GATEWAY, 0);
        for (auto& [id, pConn] : m_conns) {
            short events = POLLIN;
            // POLLOUT is requested only when the front chunk is due. A socket is nearly always
            // writable, so asking earlier would make poll return at once, over and over.
            if (!pConn->m_out.empty()) {
                if (pConn->m_out.front().m_due <= now)
                    events |= POLLOUT;
                else
                    next = std::min(next, pConn->m_out.front().m_due);
            }
            if (pConn->m_nCoalesceLeft > 0)
                next = std::min(next, pConn->m_coalesceDeadline);
            add(pConn->m_fd, events, CONN, id);
        }
        for (auto& [id, pTunnel] : m_tunnels) {
            short clientEvents = POLLIN;
            if (!pTunnel->m_toClient.empty())
                clientEvents |= POLLOUT;
            // A status held at KivoTime::max() does not shorten the wait; one that ReleaseHeld has
            // made due cuts it to 0.
            if (!pTunnel->m_heldStatus.empty())
                next = std::min(next, pTunnel->m_heldDue);
            add(pTunnel->m_clientFd, clientEvents, TUNNEL_CLIENT, id);
            if (pTunnel->m_targetFd >= 0)
                add(pTunnel->m_targetFd, POLLIN | (pTunnel->m_toTarget.empty() ? 0 : POLLOUT), TUNNEL_TARGET,
                    id);
        }
        // A due time already past gives a negative difference, and a negative timeout would make
        // poll wait without limit, hence the floor of 0.
        int nTimeout = static_cast<int>(
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
        // The only stretch of the loop without the lock. poll works on the local fds, so other
        // threads may change connections and endpoints meanwhile; what they changed is looked up
        // again afterwards.
        lock.unlock();
        int nReady = poll(fds.data(), fds.size(), std::min(nTimeout, POLL_SLICE_MS));
        lock.lock();
        if (m_bStopping)
            break;
        now = KivoClock::now();
        // On a timeout or a failed poll no event is handled, but timers and reaping below still
        // run.
        for (size_t i = 0; nReady > 0 && i < fds.size(); ++i) {
            short revents = fds[i].revents;
            if (!revents)
                continue;
            auto [kind, id] = owners[i];
            if (kind == WAKE) {
                char buf[64];
                while (read(m_wakeFds[0], buf, sizeof(buf)) > 0) {
                }
            } else if (kind == ENDPOINT) {
                // If the endpoint was shut during the poll, its descriptor is -1 by now, and
                // accept4 simply fails.
                AcceptOn(m_vecEndpoints[id]);
            } else if (kind == GATEWAY) {
                AcceptGateway();
            } else if (kind == CONN) {
                auto it = m_conns.find(id);
                if (it == m_conns.end() || it->second->m_bDead)
                    continue;
                // Hang-ups and errors go through the read as well, because recv is what tells an
                // orderly end from a failure.
                if (revents & (POLLIN | POLLHUP | POLLERR))
                    ReadFrom(*it->second);
                // Checked again, since the read may just have killed the connection.
                if (!it->second->m_bDead && (revents & POLLOUT))
                    WriteTo(*it->second, now);
            } else {
                auto it = m_tunnels.find(id);
                if (it == m_tunnels.end() || it->second->m_bDead)
                    continue;
                if (kind == TUNNEL_CLIENT && (revents & (POLLIN | POLLHUP | POLLERR)))
                    ReadTunnelClient(*it->second);
                if (kind == TUNNEL_TARGET && (revents & (POLLIN | POLLHUP | POLLERR)))
                    ReadTunnelTarget(*it->second);
                if (!it->second->m_bDead && (revents & POLLOUT))
                    WriteTunnel(*it->second, now);
            }
        }
        // What the reads just queued is due by now: it goes out in this turn, not after another poll.
        ServiceTimers(KivoClock::now());
        // Comes last because it erases entries; until here handlers only mark them dead, so
        // references and iterators stay valid.
        Reap();
    }
}

namespace {

// Counts unread bytes, so a peer that has merely closed does not register, whereas IsReadable
// would report it.
bool HasUnread(int fd)
{
    int n = 0;
    return fd >= 0 && ioctl(fd, FIONREAD, &n) == 0 && n > 0;
}

// Meant for listeners and the wake pipe: a waiting connection is not a byte count, so poll is
// asked, with a timeout of 0 so as not to block.
bool IsReadable(int fd)
{
    pollfd pfd{fd, POLLIN, 0};
    return fd >= 0 && poll(&pfd, 1, 0) > 0;
}

} // namespace

// The service's thread handles everything under m_lock, so with the lock held it is waiting in poll
// (or about to): what it would wake for is still in the sockets, and what it would write is queued.
bool CKivoServiceImpl::IsQuietLocked() const
{
    if (IsReadable(m_wakeFds[0]) || IsReadable(m_gateway.m_fd))
        return false;
    for (const Endpoint& endpoint : m_vecEndpoints)
        if (IsReadable(endpoint.m_fd))
            return false;
    const KivoTime now = KivoClock::now();
    for (const auto& [id, pConn] : m_conns) {
        if (pConn->m_bDead)
            continue;
        // Delayed or held chunks do not count as work; only a front chunk that is due now does. A
        // connection with held output can therefore be quiet.
        if (HasUnread(pConn->m_fd) || (!pConn->m_out.empty() && pConn->m_out.front().m_due <= now))
            return false;
    }
    for (const auto& [id, pTunnel] : m_tunnels) {
        if (pTunnel->m_bDead)
            continue;
        if (HasUnread(pTunnel->m_clientFd) || HasUnread(pTunnel->m_targetFd) ||
            !pTunnel->m_toClient.empty() || !pTunnel->m_toTarget.empty())
            return false;
    }
    return true;
}

void CKivoServiceImpl::AcceptOn(Endpoint& endpoint)
{
    // At most 16 connections per turn, so a burst cannot starve the others. What is left makes the
    // next poll report the listener again.
    for (int i = 0; i < 16; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof(peer);
        int fd =
            accept4(endpoint.m_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // The handshake is complete before accept4 returns, so the client sees its connect succeed
        // and then a close, or a RST with ResetAtOnce.
        if (endpoint.m_mode != KivoEndpointMode::Serve) {
            CloseFd(fd, endpoint.m_mode == KivoEndpointMode::ResetAtOnce);
            continue;
        }
        SetNoDelay(fd);
        auto pConn = std::make_unique<Connection>();
        // Connections and tunnels draw from the same counter, so an id belongs to only one of
        // them.
        pConn->m_nId = m_nNextId++;
        pConn->m_fd = fd;
        pConn->m_nPort = endpoint.m_nPort;
        pConn->m_nPeerIp = ntohl(peer.sin_addr.s_addr);
        pConn->m_nPeerPort = ntohs(peer.sin_port);
        m_conns[pConn->m_nId] = std::move(pConn);
        m_changed.notify_all();
    }
}

void CKivoServiceImpl::ReadFrom(Connection& conn)
{
    uint8_t buf[4096];
    // Caps one turn at 16 reads of 4096 bytes, 64 KiB in all, so a busy peer cannot hold the
    // thread.
    for (int i = 0; i < 16; ++i) {
        ssize_t n = recv(conn.m_fd, buf, sizeof(buf), 0);
        if (n > 0) {
            m_nBytesReceived += static_cast<uint64_t>(n);
            // Bytes arriving during the close are counted but not parsed; they are read only to
            // empty the socket.
            if (conn.m_bClosing)
                continue;
            conn.m_in.insert(conn.m_in.end(), buf, buf + n);
            ParseInput(conn);
            if (conn.m_bDead || conn.m_bClosing)
                return;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // Closed or broken: the user is gone.
        LogOut(conn, true);
        Kill(conn, false);
        return;
    }
}

void CKivoServiceImpl::ParseInput(Connection& conn)
{
    size_t nPos = 0;
    // Three bytes are needed to know a frame's size: the first one, then the length with its high
    // byte first. 0x01 0x2C gives 300, which covers the whole frame including header and end byte.
    while (!conn.m_bDead && !conn.m_bClosing && conn.m_in.size() - nPos >= 3) {
        const uint8_t* p = conn.m_in.data() + nPos;
        size_t nLength = (static_cast<size_t>(p[1]) << 8) | p[2];
        if (nLength < KIVO_FRAME_OVERHEAD || nLength > MAX_FRAME) {
            // Without a trustworthy length there is no next frame to find.
            LogBad(conn, nullptr, "frame length " + std::to_string(nLength) + ": connection closed");
            StartClosing(conn);
            break;
        }
        // An incomplete frame stays in m_in and is parsed again from its start when more bytes
        // arrive.
        if (conn.m_in.size() - nPos < nLength)
            break;
        KivoFrameHeader header;
        ReadFrameHeader(p, nLength, &header);
        // Moved on before the checks below, so every "frame skipped" path continues with the next
        // frame. p stays valid because m_in is not changed until the loop is over.
        nPos += nLength;
        if (p[nLength - 1] != KIVO_FRAME_END) {
            LogBad(conn, &header, "bad end byte: frame skipped");
            continue;
        }
        Bytes body(p + KIVO_HEADER_SIZE, p + nLength - 1);
        // A prelogin body is taken as it stands, since no key is needed for it. An empty body has
        // nothing to decipher and passes even without a key.
        if (header.m_nCommand != KIVO_CMD_PRELOGIN && !body.empty()) {
            Bytes plain;
            if (!conn.m_bHasKey) {
                LogBad(conn, &header, "no session key yet: frame skipped");
                continue;
            }
            if (!DecipherBody(body.data(), body.size(), conn.m_abKey, &plain)) {
                LogBad(conn, &header, "body does not decipher: frame skipped");
                continue;
            }
            body = std::move(plain);
        }
        HandleFrame(conn, header, body);
    }
    // Consumed frames are removed in one go, which saves moving the remaining bytes once per
    // frame.
    conn.m_in.erase(conn.m_in.begin(), conn.m_in.begin() + std::min(nPos, conn.m_in.size()));
}

void CKivoServiceImpl::WriteTo(Connection& conn, KivoTime now)
{
    while (!conn.m_out.empty() && conn.m_out.front().m_due <= now) {
        OutChunk& chunk = conn.m_out.front();
        // send may take only part of a chunk. m_nSent remembers how far it got, so the next call
        // resumes there.
        while (chunk.m_nSent < chunk.m_data.size()) {
            ssize_t n = send(conn.m_fd, chunk.m_data.data() + chunk.m_nSent,
                             chunk.m_data.size() - chunk.m_nSent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            if (n <= 0) {
                LogOut(conn, true);
                Kill(conn, false);
                return;
            }
            chunk.m_nSent += static_cast<size_t>(n);
            m_nBytesSent += static_cast<uint64_t>(n);
        }
        // Copied out first, because pop_front destroys the chunk that the reference points to.
        AfterWrite after = chunk.m_after;
        conn.m_out.pop_front();
        if (after == AfterWrite::Reset) {
            LogOut(conn, true);
            Kill(conn, true);
            return;
        }
        if (after == AfterWrite::Close) {
            StartClosing(conn);
            return;
        }
    }
}

void CKivoServiceImpl::ServiceTimers(KivoTime now)
{
    for (auto& [id, pConn] : m_conns) {
        Connection& conn = *pConn;
        // The expected number of frames did not arrive in time, so those collected so far go out
        // as one chunk.
        if (conn.m_nCoalesceLeft > 0 && now >= conn.m_coalesceDeadline) {
            conn.m_nCoalesceLeft = 0;
            EnqueueChunk(conn, std::move(conn.m_coalesced), now);
            conn.m_coalesced.clear();
        }
        // Writes without waiting for POLLOUT; if the socket is full, WriteTo returns and the chunk
        // stays queued.
        if (!conn.m_bDead && !conn.m_out.empty() && conn.m_out.front().m_due <= now)
            WriteTo(conn, now);
        if (conn.m_bClosing && now >= conn.m_closeDeadline)
            Kill(conn, false);
    }
    for (auto& [id, pTunnel] : m_tunnels)
        if (!pTunnel->m_bDead && !pTunnel->m_heldStatus.empty() && now >= pTunnel->m_heldDue) {
            pTunnel->m_toClient.insert(pTunnel->m_toClient.end(), pTunnel->m_heldStatus.begin(),
                                       pTunnel->m_heldStatus.end());
            pTunnel->m_heldStatus.clear();
            WriteTunnel(*pTunnel, now);
        }
}

void CKivoServiceImpl::Reap()
{
    for (auto it = m_conns.begin(); it != m_conns.end();) {
        Connection& conn = *it->second;
        if (conn.m_bClosing && !conn.m_bDead) {
            // Read and forget until the peer closes.
            uint8_t buf[1024];
            ssize_t n;
            while ((n = recv(conn.m_fd, buf, sizeof(buf), 0)) > 0) {
            }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                conn.m_bDead = true;
        }
        if (!conn.m_bDead) {
            ++it;
            continue;
        }
        // Covers connections that were killed without a logout on the way, such as a reset from
        // CloseAfterQueued with an empty queue.
        LogOut(conn, true);
        CloseFd(conn.m_fd, conn.m_bReset);
        it = m_conns.erase(it);
        m_changed.notify_all();
    }
    for (auto it = m_tunnels.begin(); it != m_tunnels.end();) {
        Tunnel& tunnel = *it->second;
        if (!tunnel.m_bDead) {
            ++it;
            continue;
        }
        CloseFd(tunnel.m_clientFd, tunnel.m_bReset);
        CloseFd(tunnel.m_targetFd, false);
        it = m_tunnels.erase(it);
    }
}

// The gateway.

void CKivoServiceImpl::AcceptGateway()
{
    for (int i = 0; i < 16; ++i) {
        int fd = accept4(m_gateway.m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        SetNoDelay(fd);
        auto pTunnel = std::make_unique<Tunnel>();
        pTunnel->m_nId = m_nNextId++;
        pTunnel->m_clientFd = fd;
        m_tunnels[pTunnel->m_nId] = std::move(pTunnel);
    }
}

void CKivoServiceImpl::ReadTunnelClient(Tunnel& tunnel)
{
    uint8_t buf[4096];
    for (int i = 0; i < 16; ++i) {
        ssize_t n = recv(tunnel.m_clientFd, buf, sizeof(buf), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            tunnel.m_bDead = true;
            tunnel.m_bReset = false;
            return;
        }
        m_nTunnelBytes += static_cast<uint64_t>(n);
        // Bytes are only queued here. A non-empty m_toTarget makes Run ask for POLLOUT, and
        // WriteTunnel then sends them. In the Silent state they are counted and dropped.
        if (tunnel.m_state == TunnelState::Open) {
            tunnel.m_toTarget.insert(tunnel.m_toTarget.end(), buf, buf + n);
        } else if (tunnel.m_state == TunnelState::Reading) {
            tunnel.m_strRequest.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            // Searches the whole request, so an end marker split between two reads is still found.
            if (tunnel.m_strRequest.find("\r\n\r\n") != std::string::npos) {
                AnswerConnect(tunnel);
            } else if (tunnel.m_strRequest.size() > MAX_CONNECT_REQUEST) {
                m_gatewayLog.push_back(
                    {NowMs(), tunnel.m_strRequest.substr(0, 80), "", "request too long: closed"});
                tunnel.m_bDead = true;
            }
        }
    }
}

void CKivoServiceImpl::AnswerConnect(Tunnel& tunnel)
{
    size_t nEnd = tunnel.m_strRequest.find("\r\n\r\n");
    // Whatever follows the blank line is already meant for the target and must be the first thing
    // it receives.
    std::string strRest = tunnel.m_strRequest.substr(nEnd + 4);
    std::string strLine = tunnel.m_strRequest.substr(0, tunnel.m_strRequest.find("\r\n"));
    KivoGatewayLogEntry entry{NowMs(), strLine, "", ""};
    // "CONNECT", blanks, "a.b.c.d:port", blanks, "HTTP/1.x".
    std::string strTarget;
    uint32_t nIp = 0;
    unsigned long nPort = 0;
    if (strLine.rfind("CONNECT ", 0) == 0) {
        size_t b = strLine.find_first_not_of(' ', 7);
        size_t e = b == std::string::npos ? b : strLine.find(' ', b);
        if (e != std::string::npos && strLine.find("HTTP/1.", e) != std::string::npos) {
            strTarget = strLine.substr(b, e - b);
            size_t nColon = strTarget.rfind(':');
            if (nColon != std::string::npos && nColon + 1 < strTarget.size() &&
                strTarget.find_first_not_of("0123456789", nColon + 1) == std::string::npos) {
                nIp = KivoParseIp(strTarget.substr(0, nColon));
                // Only digits reach strtoul, which would otherwise accept blanks and signs. A
                // number too large for it comes back as its maximum and fails the 65535 check.
                nPort = std::strtoul(strTarget.c_str() + nColon + 1, nullptr, 10);
            }
        }
    }
    entry.m_strTarget = strTarget;
    auto answer = [&](const std::string& strStatus, bool bClose, const std::string& strOutcome) {
        tunnel.m_toClient.insert(tunnel.m_toClient.end(), strStatus.begin(), strStatus.end());
        tunnel.m_bCloseAfterFlush = bClose;
        entry.m_strOutcome = strOutcome;
    };
    // The scripted modes are decided before the target is looked at, so they apply to malformed
    // requests as well.
    if (m_gatewayMode == KivoGatewayMode::Silent) {
        tunnel.m_state = TunnelState::Silent;
        entry.m_strOutcome = "silent";
    } else if (m_gatewayMode == KivoGatewayMode::Close) {
        tunnel.m_bDead = true;
        entry.m_strOutcome = "closed";
    } else if (m_gatewayMode == KivoGatewayMode::Forbidden) {
        answer("HTTP/1.1 403 Forbidden\r\n\r\n", true, "403 by script");
    } else if (nIp == 0 || nPort == 0 || nPort > 65535) {
        answer("HTTP/1.1 400 Bad Request\r\n\r\n", true, "400: request line not understood");
    } else if (!IsLoopback(nIp)) {
        answer("HTTP/1.1 403 Forbidden\r\n\r\n", true, "403: only loopback targets");
    } else {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(nIp);
        addr.sin_port = htons(static_cast<uint16_t>(nPort));
        // A loopback connect completes or fails at once, so the thread may wait for it.
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            CloseFd(fd, false);
            answer("HTTP/1.1 502 Bad Gateway\r\n\r\n", true, "502: target refused");
        } else {
            SetNonBlocking(fd);
            SetNoDelay(fd);
            tunnel.m_targetFd = fd;
            tunnel.m_state = TunnelState::Open;
            tunnel.m_toTarget.assign(strRest.begin(), strRest.end());
            std::string strStatus = "HTTP/1.1 200 Connection established\r\n\r\n";
            if (m_gatewayMode == KivoGatewayMode::SplitStatus) {
                // The first 10 characters are "HTTP/1.1 2"; the held part begins with "00
                // Connection", so the client at first sees an incomplete status code.
                answer(strStatus.substr(0, 10), false, "200, status line split");
                tunnel.m_heldStatus.assign(strStatus.begin() + 10, strStatus.end());
                tunnel.m_heldDue = KivoTime::max(); // until ReleaseHeld
            } else {
                answer(strStatus, false, "200");
            }
        }
    }
    m_gatewayLog.push_back(entry);
    m_changed.notify_all();
    if (!tunnel.m_bDead)
        WriteTunnel(tunnel, KivoClock::now());
}

void CKivoServiceImpl::ReadTunnelTarget(Tunnel& tunnel)
{
    uint8_t buf[4096];
    for (int i = 0; i < 16; ++i) {
        ssize_t n = recv(tunnel.m_targetFd, buf, sizeof(buf), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            // The service end went away: pass a reset on as a reset, a close as a close.
            bool bReset = n < 0 && errno == ECONNRESET;
            // A last attempt to hand over what the target sent before it went away; whatever the
            // client's socket does not take now is dropped with the tunnel.
            WriteTunnel(tunnel, KivoClock::now());
            tunnel.m_bDead = true;
            tunnel.m_bReset = bReset;
            return;
        }
        m_nTunnelBytes += static_cast<uint64_t>(n);
        tunnel.m_toClient.insert(tunnel.m_toClient.end(), buf, buf + n);
    }
}

void CKivoServiceImpl::WriteTunnel(Tunnel& tunnel, KivoTime)
{
    // Returns false only when the connection is broken. A full socket counts as success, with the
    // remainder left in pending for the next POLLOUT.
    auto flush = [&](int fd, Bytes& pending) {
        while (!pending.empty()) {
            ssize_t n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return true;
            if (n <= 0)
                return false;
            m_nTunnelBytes += static_cast<uint64_t>(n);
            pending.erase(pending.begin(), pending.begin() + n);
        }
        return true;
    };
    if (!flush(tunnel.m_clientFd, tunnel.m_toClient) ||
        (tunnel.m_targetFd >= 0 && !flush(tunnel.m_targetFd, tunnel.m_toTarget))) {
        tunnel.m_bDead = true;
        return;
    }
    // An error answer must have left completely before the tunnel dies, or the client would see a
    // close without its status line.
    if (tunnel.m_bCloseAfterFlush && tunnel.m_toClient.empty())
        tunnel.m_bDead = true;
}

} // namespace kivo
