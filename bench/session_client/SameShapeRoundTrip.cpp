/*
 * Times a message's path over loopback TCP with two clients joined by a relay thread, each client
 * having a receive thread and a window thread. A frame sent by RoundTrip on A's socket passes the
 * relay, B's receive thread and B's queue; B's window thread sends the same bytes back, and the
 * return trip ends in the reply count that RoundTrip waits for. Each client's lock guards its
 * queue and stop flag, and m_doneLock guards the count. Sockets and record files are finished
 * before the first thread starts, and descriptors are closed only after the last one has been
 * joined.
 */
#include "SameShapeRoundTrip.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

constexpr size_t FRAME_BYTES = 39;
// Five characters plus the terminating null, so sizeof gives 6 while AppendRecord compares and
// overwrites 5 bytes.
constexpr char RECORD_CLOSE[] = "</R>\n";

int ConnectTo(uint16_t nPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        return -1;
    // Without TCP_NODELAY, Nagle's algorithm may hold a small frame back until earlier data is
    // acknowledged, which would distort the timing.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

int AcceptOne(int fdListen)
{
    int fd = ::accept4(fdListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    int on = 1;
    if (fd >= 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

// A send may take only part of the data, so the pointer and the remaining count move on by what
// was accepted. An empty buffer succeeds without a call.
bool SendAll(int fd, const uint8_t* p, size_t cb)
{
    while (cb > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // process.
        ssize_t n = ::send(fd, p, cb, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        cb -= size_t(n);
    }
    return true;
}

} // namespace

CSameShapeRoundTrip::CSameShapeRoundTrip(const Options& options)
{
    m_fdListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one at bind; getsockname then reads it back for
    // the two connects.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (m_fdListen < 0 || ::bind(m_fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_fdListen, 4) != 0 ||
        ::getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    uint16_t nPort = ntohs(addr.sin_port);
    // The kernel completes a connection from the listen backlog, so one thread can connect first
    // and accept afterwards. Accepting after each connect ties m_fdRelayA to A and m_fdRelayB to
    // B.
    m_a.m_fd = ConnectTo(nPort);
    m_fdRelayA = AcceptOne(m_fdListen);
    m_b.m_fd = ConnectTo(nPort);
    m_fdRelayB = AcceptOne(m_fdListen);
    if (m_a.m_fd < 0 || m_b.m_fd < 0 || m_fdRelayA < 0 || m_fdRelayB < 0)
        return;
    if (!options.strRecordFolder.empty()) {
        m_a.m_strRecord = options.strRecordFolder + "/same-shape-a";
        m_b.m_strRecord = options.strRecordFolder + "/same-shape-b";
        m_a.m_bAppendAfterHandOff = m_b.m_bAppendAfterHandOff = options.bAppendAfterHandOff;
        for (const std::string& strPath : {m_a.m_strRecord, m_b.m_strRecord}) {
            int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            // The seed already ends with the closing tag that AppendRecord looks for; sizeof - 1
            // keeps the null out of the file.
            const char szStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n</R>\n";
            bool bOk = fd >= 0 && ::write(fd, szStart, sizeof(szStart) - 1) == ssize_t(sizeof(szStart) - 1);
            if (fd >= 0)
                ::close(fd);
            if (!bOk)
                return;
        }
    }
    // Every earlier return leaves m_bReady false and no thread running, which is why the
    // destructor tests joinable and descriptor values.
    m_relay = std::thread([this] { Relay(); });
    for (CClient* pClient : {&m_a, &m_b}) {
        // pClient is captured by value because the loop variable changes while the thread runs on.
        pClient->m_receive = std::thread([this, pClient] { Receive(*pClient); });
        pClient->m_window = std::thread([this, pClient] { Window(*pClient, pClient == &m_b); });
    }
    m_bReady = true;
}

CSameShapeRoundTrip::~CSameShapeRoundTrip()
{
    // The byte makes the relay's poll report fds[0], which ends its loop.
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    for (CClient* pClient : {&m_a, &m_b}) {
        // Shutdown wakes the receive thread with an end of stream, yet keeps the descriptor number
        // reserved until the joins are done.
        if (pClient->m_fd >= 0)
            ::shutdown(pClient->m_fd, SHUT_RDWR);
        {
            // Setting the flag under the lock keeps the window thread from testing it, missing the
            // notify and then sleeping for good.
            std::lock_guard<std::mutex> lock(pClient->m_lock);
            pClient->m_bStop = true;
        }
        pClient->m_cv.notify_all();
    }
    for (std::thread* pThread : {&m_relay, &m_a.m_receive, &m_a.m_window, &m_b.m_receive, &m_b.m_window})
        if (pThread->joinable())
            pThread->join();
    for (int fd : {m_a.m_fd, m_b.m_fd, m_fdRelayA, m_fdRelayB, m_fdListen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
    for (const std::string& strPath : {m_a.m_strRecord, m_b.m_strRecord})
        if (!strPath.empty())
            ::unlink(strPath.c_str());
}

// Expects one caller at a time, since two at once could compute the same target and both be
// satisfied by a single reply.
bool CSameShapeRoundTrip::RoundTrip()
{
    std::vector<uint8_t> frame(FRAME_BYTES, 0x5A);
    uint64_t nWanted = 0;
    {
        // The target is fixed before sending, because the reply may arrive before the wait begins.
        // With 4 replies so far it is 5, and the predicate is already true if the fifth has come.
        std::lock_guard<std::mutex> lock(m_doneLock);
        nWanted = m_nReplies + 1;
    }
    if (!SendAll(m_a.m_fd, frame.data(), frame.size()))
        return false;
    std::unique_lock<std::mutex> lock(m_doneLock);
    return m_doneCv.wait_for(lock, std::chrono::seconds(10), [&] { return m_nReplies >= nWanted; });
}

// The stand-in's shape: one thread, a poll loop over both connections, what one sends goes to the other.
void CSameShapeRoundTrip::Relay()
{
    uint8_t abChunk[4096];
    for (;;) {
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_fdRelayA, POLLIN, 0}, {m_fdRelayB, POLLIN, 0}};
        // A timeout returns 0 with no events set, so the loop simply polls again; an error or the
        // wake pipe ends the relay.
        if (::poll(fds, 3, 50) < 0 || fds[0].revents)
            return;
        for (int i = 1; i < 3; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t cb = ::recv(fds[i].fd, abChunk, sizeof(abChunk), MSG_DONTWAIT);
            if (cb == 0)
                return;
            // Index 1 is A's connection, so its bytes go out on B's, and the other way round.
            // Chunks pass as they come, without regard to frame boundaries.
            if (cb > 0 && !SendAll(i == 1 ? m_fdRelayB : m_fdRelayA, abChunk, size_t(cb)))
                return;
        }
    }
}

// The receive thread's shape: a poll with a 10 ms slice, a read of up to 2048 bytes, whole frames
// handed on.
void CSameShapeRoundTrip::Receive(CClient& client)
{
    // TCP keeps no frame boundaries, so leftover bytes wait here: with 100 bytes carried, two
    // frames of 39 are taken and 22 stay.
    std::vector<uint8_t> carry;
    uint8_t abBuffer[2048];
    for (;;) {
        pollfd fd{client.m_fd, POLLIN, 0};
        int nReady = ::poll(&fd, 1, 10);
        if (nReady < 0)
            return;
        if (nReady == 0)
            continue;
        ssize_t cb = ::recv(client.m_fd, abBuffer, sizeof(abBuffer), MSG_DONTWAIT);
        // Zero means the stream has ended, also through the destructor's shutdown; EAGAIN only
        // means there is nothing to read yet.
        if (cb == 0 || (cb < 0 && errno != EAGAIN))
            return;
        if (cb < 0)
            continue;
        carry.insert(carry.end(), abBuffer, abBuffer + cb);
        while (carry.size() >= FRAME_BYTES) {
            std::vector<uint8_t> frame(carry.begin(), carry.begin() + FRAME_BYTES);
            carry.erase(carry.begin(), carry.begin() + FRAME_BYTES);
            const bool bRecord = !client.m_strRecord.empty();
            if (bRecord && !client.m_bAppendAfterHandOff)
                AppendRecord(client.m_strRecord, frame);
            // The copy has to be taken before the frame is moved into the queue, since the later
            // append still needs the contents.
            std::vector<uint8_t> copy =
                bRecord && client.m_bAppendAfterHandOff ? frame : std::vector<uint8_t>();
            {
                std::lock_guard<std::mutex> lock(client.m_lock);
                client.m_queue.push_back(std::move(frame));
            }
            client.m_cv.notify_one();
            if (bRecord && client.m_bAppendAfterHandOff)
                AppendRecord(client.m_strRecord, copy);
        }
    }
}

// The window thread's shape: frames arrive through a condition variable; B answers each, A counts them.
void CSameShapeRoundTrip::Window(CClient& client, bool bAnswers)
{
    for (;;) {
        std::vector<uint8_t> frame;
        {
            std::unique_lock<std::mutex> lock(client.m_lock);
            // The predicate is tested before sleeping, so a frame queued before this thread got
            // here is not missed.
            client.m_cv.wait(lock, [&] { return client.m_bStop || !client.m_queue.empty(); });
            // Stop takes precedence: frames still queued are dropped.
            if (client.m_bStop)
                return;
            // The frame is moved out so that sending happens without the lock and the receive
            // thread can go on queueing.
            frame = std::move(client.m_queue.front());
            client.m_queue.pop_front();
        }
        if (bAnswers) {
            if (!SendAll(client.m_fd, frame.data(), frame.size()))
                return;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_doneLock);
            ++m_nReplies;
        }
        m_doneCv.notify_all();
    }
}

// As the session appends a received message: open, over the closing tag write the entry and the tag
// again, close.
void CSameShapeRoundTrip::AppendRecord(const std::string& strPath, const std::vector<uint8_t>& frame)
{
    // Without O_CREAT a missing file is left missing, and O_NOFOLLOW refuses a symbolic link as
    // the last path component.
    int fd = ::open(strPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    off_t nEnd = ::lseek(fd, 0, SEEK_END);
    char szTail[sizeof(RECORD_CLOSE)] = {};
    // Only a file ending in the closing tag is changed. The seed is 48 bytes long, so the first
    // entry is written at offset 43, over the tag, and brings its own tag along.
    if (nEnd >= 5 && ::pread(fd, szTail, 5, nEnd - 5) == 5 && std::memcmp(szTail, RECORD_CLOSE, 5) == 0) {
        // A 39-byte frame gives 39 % 5 = 4 letters, so the text reads "ppppping".
        std::string strEntry = "<m>\n<i>f</i>\n<s>" + std::string(frame.size() % 5, 'p') +
                               "ping</s>\n<t>12-19 6:00:00</t>\n</m>\n";
        strEntry += RECORD_CLOSE;
        (void)!::pwrite(fd, strEntry.data(), strEntry.size(), nEnd - 5);
    }
    ::close(fd);
}
