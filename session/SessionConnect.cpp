// The connection: server list, host names, the socket, the gateway tunnel, fail-over and the connect
// thread.
#include "ClientSession.h"

#include <tarnwell.h>

#include <cstdio>
#include <cstring>

#include "JxSettings.h"
#include "SessionMessages.h"
#include "TextConvert.h"

namespace {

const WCHAR kServerInfoPath[] = u"\\Disk\\JxKivo\\ServerInfo";

std::string DottedText(DWORD nIpHostOrder)
{
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%u.%u.%u.%u", (nIpHostOrder >> 24) & 0xFF, (nIpHostOrder >> 16) & 0xFF,
                  (nIpHostOrder >> 8) & 0xFF, nIpHostOrder & 0xFF);
    return szText;
}

bool SetReceiveTimeout(SOCKET hSocket, DWORD nMs)
{
    return setsockopt(hSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&nMs), sizeof(nMs)) == 0;
}

// Takes address and port in host order and swaps them here; that is why callers run a ResolveHost
// result through ntohl first.
int ConnectTo(SOCKET hSocket, DWORD nIpHostOrder, DWORD nPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(nPort));
    addr.sin_addr.s_addr = htonl(nIpHostOrder);
    return connect(hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 ? 0 : -1;
}

bool SendAll(SOCKET hSocket, const std::string& strText)
{
    return send(hSocket, strText.data(), static_cast<int>(strText.size()), 0) == static_cast<int>(strText.size());
}

// Reads the gateway's answer until its status line is complete (and, when more follows at once, its
// empty line), at most GATEWAY_REPLY_MAX bytes. Empty on silence, close or error.
std::string ReadGatewayReply(SOCKET hSocket)
{
    std::string strReply;
    char abChunk[GATEWAY_REPLY_MAX];
    while (strReply.size() < GATEWAY_REPLY_MAX) {
        int cb = recv(hSocket, abChunk, static_cast<int>(GATEWAY_REPLY_MAX - strReply.size()), 0);
        if (cb <= 0)
            break;
        strReply.append(abChunk, static_cast<size_t>(cb));
        if (strReply.find("\r\n\r\n") != std::string::npos)
            break;
        if (strReply.find('\n') == std::string::npos)
            continue;
        // The status line is in. Bytes that already wait are read too, so that they do not turn up
        // as the first data of the tunnel; with none waiting the loop ends at once instead of
        // sitting out the receive timeout.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(hSocket, &set);
        timeval zero{0, 0};
        if (select(0, &set, nullptr, nullptr, &zero) != 1)
            break;
    }
    return strReply;
}

// Only the three characters after the first blank of the status line count.
bool GatewayAccepted(const std::string& strReply)
{
    // For "HTTP/1.1 200 OK" the blank is at 8 and the code is compared from 9. A blank that first
    // appears behind the line end belongs to a header and does not count.
    size_t nLineEnd = strReply.find('\n');
    size_t nBlank = strReply.find(' ');
    if (nBlank == std::string::npos || (nLineEnd != std::string::npos && nBlank > nLineEnd))
        return false;
    return strReply.compare(nBlank + 1, 3, "200") == 0;
}

} // namespace

int CClientSession::InitWinsock()
{
    WSADATA data;
    m_bWinsockStarted = WSAStartup(WINSOCK_VERSION_WORD, &data) == 0;
    return m_bWinsockStarted ? 1 : 0;
}

// Returns the address in network order, or INADDR_NONE for an empty name or a failed lookup.
// Dotted addresses are converted directly; other names go to gethostbyname, which blocks until the
// lookup ends.
DWORD CClientSession::ResolveHost(const char* pszHost)
{
    if (!pszHost || !*pszHost)
        return INADDR_NONE;
    u_long nAddr = inet_addr(pszHost);
    if (nAddr != INADDR_NONE)
        return nAddr;
    hostent* pHost = gethostbyname(pszHost);
    if (!pHost || pHost->h_length != 4 || !pHost->h_addr_list || !pHost->h_addr_list[0])
        return INADDR_NONE;
    u_long nFound = 0;
    std::memcpy(&nFound, pHost->h_addr_list[0], sizeof(nFound));
    return nFound;
}

// Collects the configured servers first and those of the file behind them. ConnectWithFailover
// picks from the end, so the file's last entry is tried first. A host that cannot be resolved
// stays in the list as 0xFFFFFFFF, which differs from the 0 that means "none chosen".
void CClientSession::BuildServerList()
{
    m_serverSettings = LoadServerSettings();
    std::vector<ServerEntry> vecServers;
    for (const EndpointSetting& server : m_serverSettings.m_aServers)
        vecServers.push_back(ServerEntry{ntohl(ResolveHost(server.m_strHost.c_str())), server.m_nPort, 0});
    CKeyTextListFile fileServers;
    fileServers.Load(kServerInfoPath);
    for (int i = 0; i < fileServers.GetCount(); ++i) {
        KeyTextEntry* pEntry = fileServers.GetEntry(i);
        std::string strHost = WideToNarrow(pEntry->m_strText.GetBuffer(), GetDefaultCodePage());
        vecServers.push_back(ServerEntry{ntohl(ResolveHost(strHost.c_str())), pEntry->m_nId, 0});
    }
    // The lookups above can block for long, so only the swap happens under the lock.
    CSessionListLock lock(*this);
    m_vecServers.swap(vecServers);
}

SOCKET CClientSession::CreateSocket()
{
    SOCKET hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (hSocket == INVALID_SOCKET)
        return INVALID_SOCKET;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(hSocket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        closesocket(hSocket);
        return INVALID_SOCKET;
    }
    return hSocket;
}

// Connects directly or through the gateway; 0 on success, -1 otherwise. The socket stays the
// caller's in either case and is not closed here.
int CClientSession::ConnectServer(SOCKET hSocket, DWORD nIp, DWORD nPort)
{
    if (hSocket == INVALID_SOCKET)
        return -1;
    if (!m_bUseGateway) {
        SetReceiveTimeout(hSocket, DIRECT_RECEIVE_TIMEOUT_MS);
        return ConnectTo(hSocket, nIp, nPort);
    }
    const EndpointSetting& gateway = m_serverSettings.m_gateway;
    if (ConnectTo(hSocket, ntohl(ResolveHost(gateway.m_strHost.c_str())), gateway.m_nPort) != 0)
        return -1;
    char szRequest[160];
    std::snprintf(szRequest, sizeof(szRequest), "%s%s:%d%s", "CONNECT   ", DottedText(nIp).c_str(),
                  static_cast<int>(nPort), "   HTTP/1.1\r\nUser-Agent:JxKivo\r\n\r\n");
    if (!SendAll(hSocket, szRequest))
        return -1;
    SetReceiveTimeout(hSocket, GATEWAY_RECEIVE_TIMEOUT_MS);
    return GatewayAccepted(ReadGatewayReply(hSocket)) ? 0 : -1;
}

int CClientSession::IsReadable()
{
    // One read of m_hSocket serves both the check and the select, as Reconnect can swap it
    // meanwhile. A connection closed by the peer also counts as readable.
    SOCKET hSocket = m_hSocket;
    if (hSocket == INVALID_SOCKET)
        return 0;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(hSocket, &set);
    timeval zero{0, 0};
    return select(0, &set, nullptr, nullptr, &zero) == 1 ? 1 : 0;
}

int CClientSession::Reconnect()
{
    // The exchange hides the old socket before it is closed, so a thread that reads m_hSocket
    // afterwards does not get the closed handle. Without an old socket there is no pause.
    SOCKET hOld = m_hSocket.exchange(INVALID_SOCKET);
    if (hOld != INVALID_SOCKET) {
        closesocket(hOld);
        // A stop under way ends the pause at once (the check below then gives up the connect).
        WaitForSingleObject(m_hStopEvent, RECONNECT_PAUSE_MS);
    }
    SOCKET hSocket = CreateSocket();
    if (hSocket == INVALID_SOCKET)
        return -1;
    // Published while connecting, so that a stop request can cut a blocking connect short.
    m_hConnectingSocket = hSocket;
    // m_bStopping is read after the socket is published: a stop that came earlier is seen here,
    // and a later one finds the socket and can close it.
    int nResult = m_bStopping ? -1 : ConnectServer(hSocket, m_nServerIp, m_nServerPort);
    if (m_hConnectingSocket.exchange(INVALID_SOCKET) != hSocket)
        return -1; // closed by StopThreads
    if (nResult != 0) {
        closesocket(hSocket);
        if (m_bUseGateway)
            ++m_nProxyFailures;
        return -1;
    }
    m_hSocket = hSocket;
    WakeReceiveThread();
    return 0;
}

int CClientSession::ConnectWithFailover()
{
    for (;;) {
        if (m_bStopping)
            return CONNECT_FAILED;
        // A choice that is still set, for example from the last successful connect, is used again;
        // 0 asks for the next untried server.
        if (m_nChosenIp == 0) {
            CSessionListLock lock(*this);
            ServerEntry* pChosen = nullptr;
            for (auto it = m_vecServers.rbegin(); it != m_vecServers.rend() && !pChosen; ++it)
                if (!it->m_bTried)
                    pChosen = &*it;
            if (!pChosen) {
                // The marks are cleared for the next call, which then starts a new round from the
                // end of the list.
                for (ServerEntry& server : m_vecServers)
                    server.m_bTried = 0;
                return CONNECT_NO_SERVER_LEFT;
            }
            pChosen->m_bTried = 1;
            m_nChosenIp = pChosen->m_nIp;
            m_nChosenPort = pChosen->m_nPort;
        }
        m_nServerIp = m_nChosenIp.load();
        m_nServerPort = static_cast<WORD>(m_nChosenPort.load());
        if (Reconnect() == 0)
            break;
        // Without the gateway one call tries one server. Clearing the choice makes the next call
        // move on, as a server taken from the list is already marked as tried.
        if (!m_bUseGateway) {
            m_nChosenIp = 0;
            m_bReconnecting = 0;
            return CONNECT_FAILED;
        }
        // The test is for more than the limit, so failure number GATEWAY_RETRY_LIMIT + 1 gives up.
        // The choice stays, and the next call starts with the same endpoint.
        if (m_nProxyFailures > GATEWAY_RETRY_LIMIT) {
            m_nProxyFailures = 0;
            return CONNECT_FAILED;
        }
        // Through the gateway the same endpoint is tried again.
    }
    m_nProxyFailures = 0;
    if (m_bStopping)
        return CONNECT_FAILED;
    // Threads of an earlier connection that were told to end (redirect, logout) end before new ones start.
    JoinStaleThreads();
    StartSessionThreads();
    // The worker's queue exists from its creation, so this is never lost.
    PostToWorker(TM_PRELOGIN);
    return CONNECT_OK;
}

void CClientSession::StartSessionThreads()
{
    // A thread with an id is left running, so a reconnect keeps the threads it has. After a failed
    // CreateThread the id stays 0 and the next call tries again.
    CLockScope lock(m_csThreads);
    if (m_dwWorkerThreadId == 0) {
        DWORD dwId = 0;
        // Created suspended, so that handle, id and priority are set before the thread runs its
        // first line.
        HANDLE hThread = CreateThread(nullptr, 0, WorkerThreadProc, this, CREATE_SUSPENDED, &dwId);
        if (hThread) {
            m_hWorkerThread = hThread;
            m_dwWorkerThreadId = dwId;
            SetThreadPriority(hThread, SESSION_THREAD_PRIORITY);
            ResumeThread(hThread);
        }
    }
    if (m_dwReceiveThreadId == 0) {
        DWORD dwId = 0;
        HANDLE hThread = CreateThread(nullptr, 0, ReceiveThreadProc, this, CREATE_SUSPENDED, &dwId);
        if (hThread) {
            m_hReceiveThread = hThread;
            m_dwReceiveThreadId = dwId;
            SetThreadPriority(hThread, SESSION_THREAD_PRIORITY);
            ResumeThread(hThread);
        }
    }
}

DWORD WINAPI CClientSession::ConnectThreadProc(LPVOID pParam)
{
    CClientSession* pThis = static_cast<CClientSession*>(pParam);
    if (!pThis->m_bRadioNetwork)
        Dial_StopGprsConnect2(pThis->m_hLoginWnd);
    int nResult = pThis->ConnectWithFailover();
    DWORD dwSelf = GetCurrentThreadId();
    // Clears the id only while it is still this thread's own; a newer attempt may already have
    // stored its id there.
    pThis->m_dwConnectThreadId.compare_exchange_strong(dwSelf, 0);
    if (pThis->m_bStopping)
        return 1;
    if (nResult == CONNECT_FAILED) {
        pThis->m_bReconnecting = 0;
        SendTo(pThis->m_hLoginWnd, WM_SESSION_CONNECT_FAILED);
    } else if (nResult == CONNECT_NO_SERVER_LEFT) {
        SendTo(pThis->m_hLoginWnd, WM_SESSION_LOGIN_FAILED, LOGIN_FAILED_NO_SERVER, 0);
    }
    return 1;
}

int CClientSession::StartConnectThread()
{
    if (m_bStopping)
        return 0;
    DWORD dwId = 0;
    // Suspended until the id is stored; otherwise a quick attempt could finish first, its
    // compare-exchange would find nothing to clear, and the id of a finished thread would stay
    // behind.
    HANDLE hThread = CreateThread(nullptr, 0, ConnectThreadProc, this, CREATE_SUSPENDED, &dwId);
    if (!hThread)
        return 0;
    HANDLE hPrevious = nullptr;
    {
        CLockScope lock(m_csThreads);
        // The previous attempt has reported (that is why a new one starts) and only returns now.
        hPrevious = m_hConnectThread;
        m_hConnectThread = hThread;
        m_dwConnectThreadId = dwId;
    }
    if (hPrevious)
        CloseHandle(hPrevious);
    SetThreadPriority(hThread, SESSION_THREAD_PRIORITY);
    ResumeThread(hThread);
    return 1;
}

void CClientSession::WaitConnectThread()
{
    // The handle is taken out under the lock but waited for outside it: the connect thread needs
    // m_csThreads in StartSessionThreads, and waiting with the lock held would block both for
    // good.
    HANDLE hThread = nullptr;
    {
        CLockScope lock(m_csThreads);
        hThread = m_hConnectThread;
        m_hConnectThread = nullptr;
    }
    JoinThread(hThread, true);
}
