// BSD sockets behind the Winsock calls. Handles index a table of shared entries: closing a handle
// removes it and shuts the socket down (waking any thread blocked on it), and the descriptor itself
// is closed only when the last call using it has returned, so it is never reused under a caller.
#include "NetCore.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "jxplat/clock.h"
#include "jxplat/input.h"
#include "jxplat/thread.h"

namespace jxplat::net {

namespace {

// Winsock's values, repeated here because the Winsock header stays out of this file.
enum : int
{
    kEINTR = 10004,
    kEBADF = 10009,
    kEACCES = 10013,
    kEFAULT = 10014,
    kEINVAL = 10022,
    kEMFILE = 10024,
    kEWOULDBLOCK = 10035,
    kEINPROGRESS = 10036,
    kEALREADY = 10037,
    kENOTSOCK = 10038,
    kEMSGSIZE = 10040,
    kENOPROTOOPT = 10042,
    kEPROTONOSUPPORT = 10043,
    kEOPNOTSUPP = 10045,
    kEAFNOSUPPORT = 10047,
    kEADDRINUSE = 10048,
    kEADDRNOTAVAIL = 10049,
    kENETDOWN = 10050,
    kENETUNREACH = 10051,
    kENETRESET = 10052,
    kECONNABORTED = 10053,
    kECONNRESET = 10054,
    kENOBUFS = 10055,
    kEISCONN = 10056,
    kENOTCONN = 10057,
    kESHUTDOWN = 10058,
    kETIMEDOUT = 10060,
    kECONNREFUSED = 10061,
    kEHOSTUNREACH = 10065,
    // ResolveIPv4 returns these three for name lookups; MapErrno produces none of them.
    kHOST_NOT_FOUND = 11001,
    kTRY_AGAIN = 11002,
    kNO_RECOVERY = 11003,
};
// Callers pass these numbers, and NativeOption turns them into the system's own, which may differ:
// SOL_SOCKET is 0xffff here but 1 on most Linux targets.
const int kSolSocket = 0xffff;
const int kSoReuseAddr = 0x0004;
const int kSoKeepAlive = 0x0008;
const int kSoLinger = 0x0080;
const int kSoSndBuf = 0x1001;
const int kSoRcvBuf = 0x1002;
const int kSoSndTimeo = 0x1005;
const int kSoRcvTimeo = 0x1006;
const int kSoError = 0x1007;
const int kIpprotoTcp = 6;
const int kTcpNoDelay = 0x0001;
const int kMsgOob = 0x1;
const int kMsgPeek = 0x2;
// How often a wait on the manual clock looks at the time again.
const int kManualSliceMs = 2;

// Several errno values can fold into one Winsock code, so the mapping cannot be reversed. An errno
// without a case comes out as kEINVAL, and so does 0, which is why callers test for success first.
int MapErrno(int e)
{
    switch (e) {
    case EINTR: return kEINTR;
    case EBADF: return kENOTSOCK;
    case EACCES:
    case EPERM: return kEACCES;
    case EFAULT: return kEFAULT;
    case EINVAL: return kEINVAL;
    case EMFILE:
    case ENFILE: return kEMFILE;
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so this one case covers both.
    case EAGAIN: return kEWOULDBLOCK;
    case EINPROGRESS: return kEINPROGRESS;
    case EALREADY: return kEALREADY;
    case ENOTSOCK: return kENOTSOCK;
    case EMSGSIZE: return kEMSGSIZE;
    case ENOPROTOOPT: return kENOPROTOOPT;
    case EPROTONOSUPPORT: return kEPROTONOSUPPORT;
    case EOPNOTSUPP: return kEOPNOTSUPP;
    case EAFNOSUPPORT: return kEAFNOSUPPORT;
    case EADDRINUSE: return kEADDRINUSE;
    case EADDRNOTAVAIL: return kEADDRNOTAVAIL;
    case ENETDOWN: return kENETDOWN;
    case ENETUNREACH: return kENETUNREACH;
    case ENETRESET: return kENETRESET;
    case ECONNABORTED: return kECONNABORTED;
    case ECONNRESET:
    // Sends carry MSG_NOSIGNAL, so writing to a broken connection arrives here as EPIPE instead of
    // killing the process.
    case EPIPE: return kECONNRESET;
    case ENOBUFS:
    case ENOMEM: return kENOBUFS;
    case EISCONN: return kEISCONN;
    case ENOTCONN: return kENOTCONN;
    case ESHUTDOWN: return kESHUTDOWN;
    case ETIMEDOUT: return kETIMEDOUT;
    case ECONNREFUSED: return kECONNREFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN: return kEHOSTUNREACH;
    default: return kEINVAL;
    }
}

// Owned jointly by the table and by each call in progress through shared_ptr. The destructor
// closes the descriptor, so it runs when the last of these owners lets go.
struct CSocketEntry
{
    explicit CSocketEntry(int fdSocket) : fd(fdSocket) {}
    ~CSocketEntry() { ::close(fd); }

    const int fd;
    // Set once by Close and never cleared. Waits and receives look at it to tell a closed handle
    // from a ready socket or an ended stream.
    std::atomic<bool> bClosed{false};
    // The descriptor itself is not switched. Send and Recv pass MSG_DONTWAIT in either mode and
    // consult this flag only when the system reports that the call would block.
    std::atomic<bool> bNonBlocking{false};
    // Milliseconds; 0 means wait without limit, which WaitReady turns into -1 for PollOnClock.
    std::atomic<uint32_t> nRecvTimeoutMs{0};
    std::atomic<uint32_t> nSendTimeoutMs{0};
    // A reader took bytes and has not come back to wait on the socket (IsQuiet).
    std::atomic<bool> bHandling{false};
    std::atomic<DWORD> dwReader{0}; // the thread that set bHandling
    // Once reading is shut down nobody will fetch what is still buffered, so IsQuiet stops
    // counting those bytes.
    std::atomic<bool> bReadShut{false};
};

// Grows by one for each send or receive that moved at least one byte, peeks included; it counts
// calls, not bytes.
std::atomic<uint64_t> g_nActivity{0};

// The socket this thread last read bytes from: a reader that ends never comes back to wait on it.
struct CLastRead
{
    // Weak, so that a thread's memory of its last socket does not keep the descriptor open after
    // Close.
    std::weak_ptr<CSocketEntry> pEntry;
    const CSocketEntry* pRaw = nullptr; // spares a reader of one socket the weak pointer's counts
    // Runs at thread exit. Without it the flag set by the thread's last read would stay up and
    // IsQuiet would go on asking about a thread that has ended.
    ~CLastRead()
    {
        if (auto pLocked = pEntry.lock())
            pLocked->bHandling = false;
    }
};
thread_local CLastRead t_lastRead;

struct CSocketTable
{
    std::shared_mutex lock; // shared by the lookups of every call, exclusive to open and close
    std::unordered_map<Handle, std::shared_ptr<CSocketEntry>> entries;
    // Counts up and closed numbers are not put back, so a stale handle finds nothing instead of
    // reaching a newer socket.
    Handle nNext = 0x100;
};

// Allocated once and never freed, so threads still using sockets while the process runs its static
// destructors find a live table.
CSocketTable& Table()
{
    static CSocketTable* s_pTable = new CSocketTable;
    return *s_pTable;
}

// Gives null for an unknown or closed handle. The returned copy is taken under the lock and keeps
// the descriptor open after the lock is released, so callers may block on it without holding up
// Open or Close.
std::shared_ptr<CSocketEntry> Find(Handle h)
{
    CSocketTable& table = Table();
    std::shared_lock<std::shared_mutex> guard(table.lock);
    auto it = table.entries.find(h);
    return it != table.entries.end() ? it->second : nullptr;
}

// Address and port are already in network byte order and are copied without swapping; FromSockaddr
// does the same the other way.
sockaddr_in ToSockaddr(const Address& addr)
{
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = addr.nPortNet;
    sin.sin_addr.s_addr = addr.nAddrNet;
    return sin;
}

Address FromSockaddr(const sockaddr_in& sin)
{
    Address addr;
    addr.nAddrNet = sin.sin_addr.s_addr;
    addr.nPortNet = sin.sin_port;
    return addr;
}

// Waits until one of the descriptors is ready or the time-out (on the system clock) runs out.
// Returns poll's result; 0 on time-out.
int PollOnClock(std::vector<pollfd>* pFds, int64_t timeoutMs, const std::vector<CSocketEntry*>& entries)
{
    // The tick count may wrap, so the time left is taken as a signed difference. With a start of
    // 0xFFFFFF00 and a time-out of 512 the deadline is 0x100; at 0xFFFFFF80 the difference is
    // 0x180, 384 ms left. This holds for waits shorter than 2^31 ms.
    DWORD nDeadline = jxplat::TickNow() + static_cast<DWORD>(std::max<int64_t>(timeoutMs, 0));
    for (;;) {
        int nWait = -1;
        if (timeoutMs >= 0) {
            int32_t nLeft = static_cast<int32_t>(nDeadline - jxplat::TickNow());
            if (nLeft < 0)
                nLeft = 0;
            // poll runs on real time and cannot follow a manual clock, so there it sleeps at most
            // 2 ms before the clock is read again. With 500 ms left on a manual clock it polls 2
            // ms at a time until the clock has been moved far enough.
            nWait = jxplat::TickIsManual() ? std::min<int32_t>(nLeft, kManualSliceMs) : nLeft;
        } else if (jxplat::TickIsManual()) {
            // An unlimited wait is sliced too; it has no deadline to meet, but bClosed gets looked
            // at between slices.
            nWait = kManualSliceMs;
        }
        int n = ::poll(pFds->data(), pFds->size(), nWait);
        // The time left is worked out afresh from the deadline on each turn, so signals do not
        // lengthen the wait.
        if (n < 0 && errno == EINTR)
            continue;
        // Covers failures as well as ready sockets; errno is left as poll set it for the caller to
        // map.
        if (n != 0)
            return n;
        for (CSocketEntry* pEntry : entries)
            if (pEntry->bClosed)
                return 0;
        if (timeoutMs >= 0 && static_cast<int32_t>(nDeadline - jxplat::TickNow()) <= 0)
            return 0;
        // On the running clock poll has just slept for all the time that was left, so a result of
        // 0 is final even if the tick count reads slightly short of the deadline.
        if (timeoutMs >= 0 && !jxplat::TickIsManual())
            return 0;
    }
}

// Waits for one socket to be ready for events; 0 ready, or a Winsock error (time-out, closed).
int WaitReady(CSocketEntry& entry, short events, uint32_t nTimeoutMs)
{
    std::vector<pollfd> fds{{entry.fd, events, 0}};
    int n = PollOnClock(&fds, nTimeoutMs == 0 ? -1 : static_cast<int64_t>(nTimeoutMs), {&entry});
    // Tested before poll's result, because the shutdown in Close makes the socket look ready.
    if (entry.bClosed)
        return kENOTSOCK;
    if (n < 0)
        return MapErrno(errno);
    return n == 0 ? kETIMEDOUT : 0;
}

// Translates the two flags known here and drops all other bits. MSG_NOSIGNAL is added so that a
// broken connection gives an error instead of SIGPIPE.
int NativeFlags(int flags)
{
    int nNative = MSG_NOSIGNAL;
    if (flags & kMsgOob)
        nNative |= MSG_OOB;
    if (flags & kMsgPeek)
        nNative |= MSG_PEEK;
    return nNative;
}

// These two options never reach the system: their values stay in the entry, because blocking waits
// are timed by PollOnClock, which may follow a manual clock.
bool IsTimeoutOption(int level, int name)
{
    return level == kSolSocket && (name == kSoRcvTimeo || name == kSoSndTimeo);
}

// Returns false for an option without a translation; the outputs are then not to be used, since
// *pLevel may be set while *pName is not.
bool NativeOption(int level, int name, int* pLevel, int* pName)
{
    if (level == kSolSocket) {
        *pLevel = SOL_SOCKET;
        switch (name) {
        case kSoReuseAddr: *pName = SO_REUSEADDR; return true;
        case kSoKeepAlive: *pName = SO_KEEPALIVE; return true;
        case kSoLinger: *pName = SO_LINGER; return true;
        case kSoSndBuf: *pName = SO_SNDBUF; return true;
        case kSoRcvBuf: *pName = SO_RCVBUF; return true;
        case kSoError: *pName = SO_ERROR; return true;
        default: return false;
        }
    }
    if (level == kIpprotoTcp && name == kTcpNoDelay) {
        *pLevel = IPPROTO_TCP;
        *pName = TCP_NODELAY;
        return true;
    }
    return false;
}

} // namespace

int Open(int af, int type, int protocol, Handle* ph)
{
    if (af != AF_INET)
        return kEAFNOSUPPORT;
    if (type != SOCK_STREAM && type != SOCK_DGRAM)
        return kEPROTONOSUPPORT;
    // Close-on-exec keeps programs started by this process from inheriting the socket, which would
    // hold the connection open after Close here.
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return MapErrno(errno);
    // From here the entry owns the descriptor and closes it on every way out, a throwing insert
    // included.
    auto entry = std::make_shared<CSocketEntry>(fd);
    CSocketTable& table = Table();
    std::lock_guard<std::shared_mutex> guard(table.lock);
    *ph = table.nNext++;
    table.entries.emplace(*ph, std::move(entry));
    return 0;
}

int Close(Handle h)
{
    // Declared outside the locked block, so that if this is the last reference the descriptor is
    // closed after the table lock has been released.
    std::shared_ptr<CSocketEntry> entry;
    {
        CSocketTable& table = Table();
        std::lock_guard<std::shared_mutex> guard(table.lock);
        auto it = table.entries.find(h);
        // A second Close of the same handle ends here, as does a race between two threads: only
        // one of them finds the entry.
        if (it == table.entries.end())
            return kENOTSOCK;
        entry = std::move(it->second);
        table.entries.erase(it);
    }
    // The flag must be up before the shutdown, or a thread woken by it could take the socket for
    // ready or the stream for ended.
    entry->bClosed = true;
    ::shutdown(entry->fd, SHUT_RDWR);
    // The result of shutdown is not reported: it fails on a socket that was never connected, and
    // the handle is gone either way.
    return 0;
}

int Bind(Handle h, const Address& addr)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    sockaddr_in sin = ToSockaddr(addr);
    return ::bind(entry->fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0 ? 0 : MapErrno(errno);
}

int Connect(Handle h, const Address& addr)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    sockaddr_in sin = ToSockaddr(addr);
    if (::connect(entry->fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0)
        return 0;
    if (errno != EINTR && errno != EINPROGRESS)
        return MapErrno(errno);
    if (entry->bNonBlocking)
        return kEWOULDBLOCK;
    // An interrupted blocking connect goes on in the background: wait for its outcome.
    int nWait = WaitReady(*entry, POLLOUT, 0);
    if (nWait != 0)
        return nWait;
    // Being writable only says that the attempt is over. SO_ERROR holds how it ended, 0 for
    // connected or an errno such as ECONNREFUSED, returned as 10061.
    int nError = 0;
    socklen_t cb = sizeof(nError);
    ::getsockopt(entry->fd, SOL_SOCKET, SO_ERROR, &nError, &cb);
    return nError == 0 ? 0 : MapErrno(nError);
}

int Send(Handle h, const char* p, int len, int flags, const Address* pTo, int* pcbSent)
{
    *pcbSent = 0;
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    // A null buffer is accepted with length 0, which allows an empty datagram.
    if (len < 0 || (p == nullptr && len > 0))
        return kEFAULT;
    sockaddr_in sin{};
    if (pTo != nullptr)
        sin = ToSockaddr(*pTo);
    int nSent = 0;
    // Keeps going until the system has taken all the bytes. The second half of the condition lets
    // a zero-length send through once; the break below ends it, as nSent would stay 0.
    while (nSent < len || (len == 0 && nSent == 0)) {
        ssize_t n = pTo != nullptr ? ::sendto(entry->fd, p + nSent, static_cast<size_t>(len - nSent),
                                              NativeFlags(flags) | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sin),
                                              sizeof(sin))
                                   : ::send(entry->fd, p + nSent, static_cast<size_t>(len - nSent),
                                            NativeFlags(flags) | MSG_DONTWAIT);
        if (n >= 0) {
            if (n > 0)
                g_nActivity.fetch_add(1);
            nSent += static_cast<int>(n);
            if (len == 0)
                break;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || entry->bNonBlocking) {
            *pcbSent = nSent;
            // Bytes already accepted count as success with a short count; the error is reported
            // only if nothing went out.
            return nSent > 0 ? 0 : MapErrno(errno);
        }
        // The time-out applies to each wait, not to the whole send. If 6000 of 10000 bytes were
        // taken and the next wait times out, the call returns 0 with *pcbSent at 6000.
        int nWait = WaitReady(*entry, POLLOUT, entry->nSendTimeoutMs);
        if (nWait != 0) {
            *pcbSent = nSent;
            return nSent > 0 ? 0 : nWait;
        }
    }
    *pcbSent = nSent;
    return 0;
}

int Recv(Handle h, char* p, int len, int flags, Address* pFrom, int* pcbRead)
{
    *pcbRead = 0;
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    if (len < 0 || (p == nullptr && len > 0))
        return kEFAULT;
    for (;;) {
        // Zeroed on each turn, so that where the system supplies no sender, as on a connected
        // stream, *pFrom gets a zero address and not leftover stack contents.
        sockaddr_in sin{};
        socklen_t cbSin = sizeof(sin);
        // Busy before the bytes leave the socket, so that a look in between sees one or the other.
        entry->dwReader = jxplat::CurrentThreadId();
        entry->bHandling = true;
        ssize_t n = ::recvfrom(entry->fd, p, static_cast<size_t>(len), NativeFlags(flags) | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sin), &cbSin);
        // Nothing was taken from the socket, or a peek left it there, so this thread has nothing
        // to handle. It also lowers the flag before the wait further down.
        if (n <= 0 || (flags & kMsgPeek))
            entry->bHandling = false;
        if (n > 0) {
            g_nActivity.fetch_add(1);
            // The thread's record is rewritten only when it moves to another socket; the raw
            // pointer is compared and never dereferenced.
            if (t_lastRead.pRaw != entry.get() || t_lastRead.pEntry.expired()) {
                t_lastRead.pEntry = entry;
                t_lastRead.pRaw = entry.get();
            }
        }
        if (n >= 0) {
            // After Close a receive returns 0 bytes, which would otherwise pass for the peer
            // ending the stream; an open socket reports that end as success with *pcbRead at 0.
            if (entry->bClosed)
                return kENOTSOCK;
            if (pFrom != nullptr)
                *pFrom = FromSockaddr(sin);
            *pcbRead = static_cast<int>(n);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || entry->bNonBlocking)
            return MapErrno(errno);
        int nWait = WaitReady(*entry, POLLIN, entry->nRecvTimeoutMs);
        if (nWait != 0)
            return nWait;
    }
}

int Shutdown(Handle h, int how)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    // 0 stops receiving and 1 stops sending; any other value stops both.
    int nHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    if (nHow != SHUT_WR) {
        entry->bReadShut = true;
        // Nobody will come back to wait for more on this socket, so the reader's flag is lowered
        // here.
        entry->bHandling = false;
    }
    return ::shutdown(entry->fd, nHow) == 0 ? 0 : MapErrno(errno);
}

int SetOption(Handle h, int level, int name, const void* pValue, int cbValue)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    if (pValue == nullptr || cbValue < 0)
        return kEFAULT;
    if (IsTimeoutOption(level, name)) {
        if (cbValue < static_cast<int>(sizeof(uint32_t)))
            return kEFAULT;
        uint32_t nMs = 0;
        // Copied bytewise because the caller's buffer need not be aligned for a 32-bit value.
        memcpy(&nMs, pValue, sizeof(nMs));
        (name == kSoRcvTimeo ? entry->nRecvTimeoutMs : entry->nSendTimeoutMs) = nMs;
        return 0;
    }
    int nLevel = 0;
    int nName = 0;
    // An option with no translation is refused, not passed on under a number that could mean
    // something else to the system.
    if (!NativeOption(level, name, &nLevel, &nName))
        return kENOPROTOOPT;
    return ::setsockopt(entry->fd, nLevel, nName, pValue, static_cast<socklen_t>(cbValue)) == 0 ? 0
                                                                                               : MapErrno(errno);
}

int GetOption(Handle h, int level, int name, void* pValue, int* pcbValue)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    if (pValue == nullptr || pcbValue == nullptr || *pcbValue < 0)
        return kEFAULT;
    if (IsTimeoutOption(level, name)) {
        if (*pcbValue < static_cast<int>(sizeof(uint32_t)))
            return kEFAULT;
        uint32_t nMs = name == kSoRcvTimeo ? entry->nRecvTimeoutMs.load() : entry->nSendTimeoutMs.load();
        memcpy(pValue, &nMs, sizeof(nMs));
        *pcbValue = sizeof(nMs);
        return 0;
    }
    int nLevel = 0;
    int nName = 0;
    if (!NativeOption(level, name, &nLevel, &nName))
        return kENOPROTOOPT;
    socklen_t cb = static_cast<socklen_t>(*pcbValue);
    if (::getsockopt(entry->fd, nLevel, nName, pValue, &cb) != 0)
        return MapErrno(errno);
    // The pending error is a system errno and must be translated for the caller: ECONNREFUSED
    // becomes 10061. Zero is kept apart because MapErrno(0) would report kEINVAL for a healthy
    // socket.
    if (nLevel == SOL_SOCKET && nName == SO_ERROR && cb == sizeof(int)) {
        int nError = 0;
        memcpy(&nError, pValue, sizeof(nError));
        nError = nError == 0 ? 0 : MapErrno(nError);
        memcpy(pValue, &nError, sizeof(nError));
    }
    *pcbValue = static_cast<int>(cb);
    return 0;
}

// Takes effect the next time a call would block; a thread already inside WaitReady goes on
// waiting.
int SetNonBlocking(Handle h, bool bNonBlocking)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    entry->bNonBlocking = bNonBlocking;
    return 0;
}

int PendingBytes(Handle h, uint32_t* pcb)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    int n = 0;
    if (::ioctl(entry->fd, FIONREAD, &n) != 0)
        return MapErrno(errno);
    *pcb = static_cast<uint32_t>(n);
    return 0;
}

int LocalAddress(Handle h, Address* pAddr)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    sockaddr_in sin{};
    socklen_t cb = sizeof(sin);
    if (::getsockname(entry->fd, reinterpret_cast<sockaddr*>(&sin), &cb) != 0)
        return MapErrno(errno);
    *pAddr = FromSockaddr(sin);
    return 0;
}

int PeerAddress(Handle h, Address* pAddr)
{
    auto entry = Find(h);
    if (!entry)
        return kENOTSOCK;
    sockaddr_in sin{};
    socklen_t cb = sizeof(sin);
    if (::getpeername(entry->fd, reinterpret_cast<sockaddr*>(&sin), &cb) != 0)
        return MapErrno(errno);
    *pAddr = FromSockaddr(sin);
    return 0;
}

int Select(std::vector<Handle>* pRead, std::vector<Handle>* pWrite, std::vector<Handle>* pExcept, int64_t timeoutMs,
           int* pnReady)
{
    *pnReady = 0;
    // Kept between calls (a receive loop selects again and again), emptied before returning so that
    // no entry outlives its handle here.
    thread_local std::vector<std::shared_ptr<CSocketEntry>> holders;
    // Runs in step with holders and fds: one index stands for one handle in one set. The raw
    // pointers are valid only as long as holders keeps the entries alive.
    thread_local std::vector<CSocketEntry*> entries;
    thread_local std::vector<pollfd> fds;
    // Its destructor empties the three vectors on every return, the early error ones included;
    // clear keeps their capacity for the next call.
    struct CRelease
    {
        ~CRelease()
        {
            holders.clear();
            entries.clear();
            fds.clear();
        }
    } release;
    // Same order as kEvents. All three pointers are dereferenced, so a caller without a set passes
    // an empty vector.
    std::vector<Handle>* const sets[] = {pRead, pWrite, pExcept};
    const short kEvents[] = {POLLIN, POLLOUT, POLLPRI};
    for (size_t nSet = 0; nSet < 3; ++nSet) {
        for (Handle h : *sets[nSet]) {
            auto entry = Find(h);
            // One unknown handle fails the whole call, with all three sets still as the caller
            // passed them.
            if (!entry)
                return kENOTSOCK;
            if (nSet == 0)
                entry->bHandling = false; // its reader is back, waiting for more
            fds.push_back({entry->fd, kEvents[nSet], 0});
            entries.push_back(entry.get());
            holders.push_back(std::move(entry));
        }
    }
    if (fds.empty())
        return kEINVAL;
    // A time-out of 0 results is not an error: the loop below then finds no events and empties the
    // sets, apart from closed handles in the read set.
    int n = PollOnClock(&fds, timeoutMs, entries);
    if (n < 0)
        return MapErrno(errno);
    // Walks the sets in the order in which fds was filled, so the two loops must stay alike.
    size_t nIndex = 0;
    for (size_t nSet = 0; nSet < 3; ++nSet) {
        std::vector<Handle>& set = *sets[nSet];
        size_t nKept = 0;
        for (Handle h : set) {
            const pollfd& fd = fds[nIndex++];
            // poll reports hang-up and error even when not asked for them. They count as readable,
            // so that a caller goes on to Recv and learns of the end or the error there.
            short nHit = nSet == 0 ? (POLLIN | POLLHUP | POLLERR) : nSet == 1 ? (POLLOUT | POLLERR) : POLLPRI;
            bool bClosed = entries[nIndex - 1]->bClosed;
            // A handle closed during the wait stays in the read set; the caller's next Recv on it
            // returns kENOTSOCK.
            if ((fd.revents & nHit) != 0 || (nSet == 0 && bClosed))
                set[nKept++] = h;
        }
        // Ready handles were moved to the front in place: from 0x100, 0x101, 0x102 with the last
        // two ready, the set becomes 0x101, 0x102. A socket ready in two sets counts twice in
        // *pnReady.
        set.resize(nKept);
        *pnReady += static_cast<int>(nKept);
    }
    return 0;
}

// True when no open socket holds unread bytes and each reader still marked as handling data is
// waiting for an answer. With no such readers the final test is true of the empty list.
bool IsQuiet()
{
    // Collected first and asked about after the table lock is released, so that Open and Close are
    // not held up by those questions.
    std::vector<DWORD> vecReaders;
    {
        CSocketTable& table = Table();
        std::shared_lock<std::shared_mutex> guard(table.lock);
        for (const auto& [h, entry] : table.entries) {
            if (entry->bHandling)
                vecReaders.push_back(entry->dwReader);
            int n = 0;
            // A socket whose byte count cannot be read is treated as having nothing pending.
            if (!entry->bReadShut && ::ioctl(entry->fd, FIONREAD, &n) == 0 && n > 0)
                return false;
        }
    }
    // A reader that handed what it read to a window and waits for its answer is held by that window, whose
    // own quiet the harness looks at (it may show a message box and wait for the user).
    return std::all_of(vecReaders.begin(), vecReaders.end(), jxplat::IsThreadAwaitingAnswer);
}

// Only a difference between two readings has meaning: it shows that bytes moved in between.
uint64_t Activity()
{
    return g_nActivity.load();
}

int ResolveIPv4(const char* pszName, std::string* pstrCanonical, std::vector<uint32_t>* pvecAddrNet)
{
    pvecAddrNet->clear();
    if (pszName == nullptr || pszName[0] == 0)
        return kHOST_NOT_FOUND;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo lists each address once per type; the search below drops
    // repeats that remain and keeps the resolver's order.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* pList = nullptr;
    int rc = ::getaddrinfo(pszName, nullptr, &hints, &pList);
    // On failure the address list is already empty and *pstrCanonical is left untouched.
    if (rc != 0)
        return rc == EAI_AGAIN ? kTRY_AGAIN : (rc == EAI_NONAME ? kHOST_NOT_FOUND : kNO_RECOVERY);
    *pstrCanonical = (pList != nullptr && pList->ai_canonname != nullptr) ? pList->ai_canonname : pszName;
    for (addrinfo* p = pList; p != nullptr; p = p->ai_next) {
        // The cast holds because the hints ask for AF_INET only.
        uint32_t nAddr = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
        if (std::find(pvecAddrNet->begin(), pvecAddrNet->end(), nAddr) == pvecAddrNet->end())
            pvecAddrNet->push_back(nAddr);
    }
    ::freeaddrinfo(pList);
    return pvecAddrNet->empty() ? kHOST_NOT_FOUND : 0;
}

int HostName(std::string* pstrName)
{
    // Zero-filled and passed one byte short, so the name stays terminated even if the system cuts
    // it off without a final zero.
    char szName[256] = {};
    if (::gethostname(szName, sizeof(szName) - 1) != 0)
        return MapErrno(errno);
    *pstrName = szName;
    return 0;
}

} // namespace jxplat::net
