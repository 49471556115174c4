// The Winsock calls: argument checks, the start-up count, the per-thread error, and the Winsock
// structures turned into the host side's plain values.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "NetCore.h"
#include "jxplat/netwatch.h"

namespace {

// Checks and converts the arguments of the socket calls and passes the work to jxplat::net, whose
// error codes become a failure result plus a per-thread last error here. Calls that reach a socket
// go through CheckStarted first, so they need a WSAStartup not yet matched by a WSACleanup.
// Addresses cross between the two sides through ReadAddress and WriteAddress, and select's sets
// through SetToVector and VectorToSet. send and recv may also run a test's observer before they
// return. Text and host records returned by pointer live in thread-local storage.
std::atomic<int> g_nStartups{0};
// Kept apart from the Win32 last error, so a later SetLastError on this thread does not change
// what WSAGetLastError returns.
thread_local int t_nLastError = 0;

int Fail(int nError)
{
    WSASetLastError(nError);
    return SOCKET_ERROR;
}

// 0 when the call may go on, else the error already recorded.
int CheckStarted()
{
    if (g_nStartups.load() > 0)
        return 0;
    WSASetLastError(WSANOTINITIALISED);
    return WSANOTINITIALISED;
}

// A test's hook on the sending or the receiving side; the flag spares every call the lock while no
// test has set one.
class CObserver
{
public:
    // An empty fn gives a null pFn, which clears the flag and the pointer together, so later Run
    // calls stop at the flag.
    void Set(std::function<void()> fn)
    {
        auto pFn = fn ? std::make_shared<const std::function<void()>>(std::move(fn)) : nullptr;
        std::lock_guard<std::mutex> guard(m_lock);
        m_bSet = pFn != nullptr;
        m_pFn = std::move(pFn);
    }
    void Run()
    {
        if (!m_bSet.load(std::memory_order_acquire))
            return;
        // The copy keeps the function alive if Set replaces it meanwhile. Calling it after the
        // lock is released lets the function itself call Set without a deadlock.
        std::shared_ptr<const std::function<void()>> pFn;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            pFn = m_pFn;
        }
        // Set may have cleared the hook between the flag test and the lock, so the pointer needs
        // its own test.
        if (pFn)
            (*pFn)();
    }

private:
    std::atomic<bool> m_bSet{false};
    std::mutex m_lock;
    std::shared_ptr<const std::function<void()>> m_pFn; // guarded by m_lock
};

CObserver& SendObserver()
{
    // Allocated and never deleted, so a send made while static objects are being destroyed still
    // finds a live observer.
    static CObserver* s_pObserver = new CObserver;
    return *s_pObserver;
}

CObserver& ReceiveObserver()
{
    static CObserver* s_pObserver = new CObserver;
    return *s_pObserver;
}

// Success leaves the last error as it was; only a failure records a code.
int Result(int nError)
{
    if (nError == 0)
        return 0;
    return Fail(nError);
}

// Both fields stay in network order. A null pointer, a length below sizeof(sockaddr_in) and a
// family other than AF_INET all give false, which the callers report as WSAEFAULT.
bool ReadAddress(const sockaddr* pName, int cbName, jxplat::net::Address* pAddr)
{
    if (pName == nullptr || cbName < static_cast<int>(sizeof(sockaddr_in)))
        return false;
    sockaddr_in sin;
    memcpy(&sin, pName, sizeof(sin));
    if (sin.sin_family != AF_INET)
        return false;
    pAddr->nAddrNet = sin.sin_addr.s_addr;
    pAddr->nPortNet = sin.sin_port;
    return true;
}

// *pcbName comes in as the room at pName and goes out as the size written; on WSAEFAULT nothing is
// written. The code is returned but not recorded, so the caller must hand it to Fail or Result.
int WriteAddress(const jxplat::net::Address& addr, sockaddr* pName, int* pcbName)
{
    if (pName == nullptr || pcbName == nullptr || *pcbName < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = addr.nPortNet;
    sin.sin_addr.s_addr = addr.nAddrNet;
    memcpy(pName, &sin, sizeof(sin));
    *pcbName = sizeof(sin);
    return 0;
}

bool ParseDotted(const char* psz, u_long* pnAddrNet)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char chExtra = 0;
    if (psz == nullptr || sscanf(psz, "%u.%u.%u.%u%c", &a, &b, &c, &d, &chExtra) != 4)
        return false;
    if (a > 255 || b > 255 || c > 255 || d > 255)
        return false;
    *pnAddrNet = htonl((a << 24) | (b << 16) | (c << 8) | d);
    return true;
}

void SetToVector(const fd_set* pSet, std::vector<SOCKET>* pVec)
{
    // select reuses its vectors, so the last call's sockets must go even when pSet is null.
    pVec->clear();
    if (pSet == nullptr)
        return;
    // The count comes from the caller; the cap keeps the copy inside fd_array.
    u_int nCount = pSet->fd_count < FD_SETSIZE ? pSet->fd_count : FD_SETSIZE;
    pVec->assign(pSet->fd_array, pSet->fd_array + nCount);
}

// Has no check for room, so vec must hold at most FD_SETSIZE sockets. select meets this because
// SetToVector caps what goes in and the host's Select only keeps the ready ones among them.
void VectorToSet(const std::vector<SOCKET>& vec, fd_set* pSet)
{
    if (pSet == nullptr)
        return;
    pSet->fd_count = 0;
    for (SOCKET s : vec)
        pSet->fd_array[pSet->fd_count++] = s;
}

// The storage behind a returned hostent. host holds raw pointers into the other members, so
// whenever those are refilled its pointers must be set again.
struct CHostStorage
{
    hostent host{};
    std::string strName;
    std::vector<u_long> vecAddrs;
    std::vector<char*> vecAddrList;
    char* apAliases[1] = {nullptr};
};

} // namespace

// Errors are returned directly and the last error stays untouched. The low byte is the major
// version: 1.0 is refused, 1.1 is granted as asked, and 3.0 is answered with 2.2. Only a
// successful call raises the count.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    if (lpWSAData == nullptr)
        return WSAEFAULT;
    if (LOBYTE(wVersionRequested) < 1 || (LOBYTE(wVersionRequested) == 1 && HIBYTE(wVersionRequested) < 1))
        return WSAVERNOTSUPPORTED;
    memset(lpWSAData, 0, sizeof(*lpWSAData));
    lpWSAData->wVersion = LOBYTE(wVersionRequested) > 2 ? MAKEWORD(2, 2) : wVersionRequested;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    strcpy(lpWSAData->szDescription, "Sockets over the host");
    strcpy(lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxSockets = 1024;
    lpWSAData->iMaxUdpDg = 65467;
    ++g_nStartups;
    return 0;
}

int WSACleanup()
{
    int nCount = g_nStartups.load();
    // A failed exchange reloads nCount, so the count cannot fall below zero when threads clean up
    // together. From a count of 1, one thread takes it to 0 and the other gets WSANOTINITIALISED.
    while (nCount > 0 && !g_nStartups.compare_exchange_weak(nCount, nCount - 1)) {
    }
    if (nCount <= 0)
        return Fail(WSANOTINITIALISED);
    return 0;
}

int WSAGetLastError()
{
    return t_nLastError;
}

void WSASetLastError(int iError)
{
    t_nLastError = iError;
    // Code that asks GetLastError after a socket call sees the same number.
    SetLastError(static_cast<DWORD>(iError));
}

SOCKET socket(int af, int type, int protocol)
{
    if (CheckStarted() != 0)
        return INVALID_SOCKET;
    jxplat::net::Handle h = 0;
    int nError = jxplat::net::Open(af, type, protocol, &h);
    // Failure is INVALID_SOCKET here, not SOCKET_ERROR, so the code is recorded without Fail.
    if (nError != 0) {
        WSASetLastError(nError);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(h);
}

int closesocket(SOCKET s)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    return Result(jxplat::net::Close(s));
}

int bind(SOCKET s, const sockaddr* name, int namelen)
{
    jxplat::net::Address addr;
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    if (!ReadAddress(name, namelen, &addr))
        return Fail(WSAEFAULT);
    return Result(jxplat::net::Bind(s, addr));
}

int connect(SOCKET s, const sockaddr* name, int namelen)
{
    jxplat::net::Address addr;
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    if (!ReadAddress(name, namelen, &addr))
        return Fail(WSAEFAULT);
    return Result(jxplat::net::Connect(s, addr));
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    int cbSent = 0;
    int nError = jxplat::net::Send(s, buf, len, flags, nullptr, &cbSent);
    if (nError != 0)
        return Fail(nError);
    // Only a send that took the whole buffer runs the observer: 40 bytes sent of 100 returns 40
    // without it. sendto never runs it.
    if (cbSent == len)
        SendObserver().Run();
    return cbSent;
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    int cbRead = 0;
    int nError = jxplat::net::Recv(s, buf, len, flags, nullptr, &cbRead);
    if (nError != 0)
        return Fail(nError);
    // A read of 0 bytes, as when the peer has closed its side, does not count as received data.
    if (cbRead > 0)
        ReceiveObserver().Run();
    return cbRead;
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen)
{
    jxplat::net::Address addr;
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    if (!ReadAddress(to, tolen, &addr))
        return Fail(WSAEFAULT);
    int cbSent = 0;
    int nError = jxplat::net::Send(s, buf, len, flags, &addr, &cbSent);
    return nError == 0 ? cbSent : Fail(nError);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    jxplat::net::Address addr;
    int cbRead = 0;
    int nError = jxplat::net::Recv(s, buf, len, flags, &addr, &cbRead);
    if (nError != 0)
        return Fail(nError);
    // A null from means the caller does not want the sender's address, and fromlen is then not
    // looked at.
    if (from != nullptr && WriteAddress(addr, from, fromlen) != 0)
        return Fail(WSAEFAULT);
    return cbRead;
}

int shutdown(SOCKET s, int how)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    if (how < SD_RECEIVE || how > SD_BOTH)
        return Fail(WSAEINVAL);
    return Result(jxplat::net::Shutdown(s, how));
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    return Result(jxplat::net::SetOption(s, level, optname, optval, optlen));
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    return Result(jxplat::net::GetOption(s, level, optname, optval, optlen));
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    if (argp == nullptr)
        return Fail(WSAEFAULT);
    // cmd is signed, so the cast lets it compare with the command codes as an unsigned value. Any
    // nonzero *argp turns non-blocking mode on.
    if (static_cast<u_long>(cmd) == FIONBIO)
        return Result(jxplat::net::SetNonBlocking(s, *argp != 0));
    if (static_cast<u_long>(cmd) == FIONREAD)
        return Result(jxplat::net::PendingBytes(s, argp));
    return Fail(WSAEINVAL);
}

// The first argument is ignored, as in Winsock. Success overwrites the caller's sets with the
// ready sockets, so they must be filled again before the next call; a failure leaves them as they
// were.
int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    // A receive loop selects again and again: the sets keep their room between calls.
    thread_local std::vector<SOCKET> vecRead, vecWrite, vecExcept;
    SetToVector(readfds, &vecRead);
    SetToVector(writefds, &vecWrite);
    SetToVector(exceptfds, &vecExcept);
    // Without a timeval the -1 stays and the host waits without end, while a zero timeval gives 0.
    // 2 s and 500000 us give 2000 + 500 = 2500 ms. The cast comes before the multiplication so
    // that a large tv_sec cannot overflow.
    int64_t nTimeoutMs = -1;
    if (timeout != nullptr) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return Fail(WSAEINVAL);
        nTimeoutMs = static_cast<int64_t>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
    }
    int nReady = 0;
    int nError = jxplat::net::Select(&vecRead, &vecWrite, &vecExcept, nTimeoutMs, &nReady);
    if (nError != 0)
        return Fail(nError);
    VectorToSet(vecRead, readfds);
    VectorToSet(vecWrite, writefds);
    VectorToSet(vecExcept, exceptfds);
    return nReady;
}

// Backs the FD_ISSET macro; after select, finding a socket in the set means it is ready.
int __WSAFDIsSet(SOCKET s, fd_set* set)
{
    if (set == nullptr)
        return 0;
    for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; ++i)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    jxplat::net::Address addr;
    int nError = jxplat::net::LocalAddress(s, &addr);
    // WriteAddress runs only once the host side has given an address, and Result records whichever
    // step failed.
    return Result(nError != 0 ? nError : WriteAddress(addr, name, namelen));
}

int getpeername(SOCKET s, sockaddr* name, int* namelen)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    jxplat::net::Address addr;
    int nError = jxplat::net::PeerAddress(s, &addr);
    return Result(nError != 0 ? nError : WriteAddress(addr, name, namelen));
}

u_long inet_addr(const char* cp)
{
    u_long nAddr = INADDR_NONE;
    return ParseDotted(cp, &nAddr) ? nAddr : INADDR_NONE;
}

char* inet_ntoa(in_addr in)
{
    thread_local char t_szText[16];
    snprintf(t_szText, sizeof(t_szText), "%u.%u.%u.%u", in.S_un.S_un_b.s_b1, in.S_un.S_un_b.s_b2,
             in.S_un.S_un_b.s_b3, in.S_un.S_un_b.s_b4);
    return t_szText;
}

// The result stays valid until this thread's next successful lookup. A failed one returns null
// before it touches the storage.
hostent* gethostbyname(const char* name)
{
    thread_local CHostStorage t_storage;
    if (CheckStarted() != 0)
        return nullptr;
    std::vector<uint32_t> vecAddrs;
    std::string strCanonical;
    int nError = jxplat::net::ResolveIPv4(name, &strCanonical, &vecAddrs);
    if (nError != 0) {
        WSASetLastError(nError);
        return nullptr;
    }
    CHostStorage& st = t_storage;
    st.strName = strCanonical;
    st.vecAddrs.assign(vecAddrs.begin(), vecAddrs.end());
    st.vecAddrList.clear();
    // Pointers are taken only once vecAddrs is complete, since growing it could move its elements.
    // The null entry ends the list, so two addresses make three entries.
    for (u_long& nAddr : st.vecAddrs)
        st.vecAddrList.push_back(reinterpret_cast<char*>(&nAddr));
    st.vecAddrList.push_back(nullptr);
    st.host.h_name = st.strName.data();
    st.host.h_aliases = st.apAliases;
    st.host.h_addrtype = AF_INET;
    st.host.h_length = 4;
    st.host.h_addr_list = st.vecAddrList.data();
    return &st.host;
}

int gethostname(char* name, int namelen)
{
    if (CheckStarted() != 0)
        return SOCKET_ERROR;
    std::string strName;
    int nError = jxplat::net::HostName(&strName);
    if (nError != 0)
        return Fail(nError);
    // The NUL needs room too: a name of five characters needs a namelen of at least 6.
    if (name == nullptr || namelen <= static_cast<int>(strName.size()))
        return Fail(WSAEFAULT);
    memcpy(name, strName.c_str(), strName.size() + 1);
    return 0;
}

u_short htons(u_short hostshort)
{
    // The shift works on an int, and the cast drops what lies above 16 bits: 0x1234 gives
    // 0x123412, then 0x3412.
    return static_cast<u_short>((hostshort << 8) | (hostshort >> 8));
}

u_short ntohs(u_short netshort)
{
    // Swapping the bytes again restores the value, so one function serves both directions.
    return htons(netshort);
}

// Reverses the bytes without asking the host's byte order, so the result is network order on a
// little-endian host: 0x12345678 becomes 0x78563412.
u_long htonl(u_long hostlong)
{
    return ((hostlong & 0xFF) << 24) | ((hostlong & 0xFF00) << 8) | ((hostlong >> 8) & 0xFF00) | (hostlong >> 24);
}

u_long ntohl(u_long netlong)
{
    return htonl(netlong);
}

// One function serves all threads. It runs on the thread that called send, before send returns,
// and an empty fn removes it.
void jxplat::SetSendObserver(std::function<void()> fn)
{
    SendObserver().Set(std::move(fn));
}

void jxplat::SetReceiveObserver(std::function<void()> fn)
{
    ReceiveObserver().Set(std::move(fn));
}

bool jxplat::IsNetQuiet()
{
    return jxplat::net::IsQuiet();
}

uint64_t jxplat::NetActivity()
{
    return jxplat::net::Activity();
}
