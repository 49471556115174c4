// The layer client's life: attaching to the daemon, the receive thread, detaching.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "TvnStub.h"
#include "TvnTrace.h"
#include "TvnWire.h"
#include "msgqueue.h"

namespace {

constexpr DWORD kAttachResponseTimeout = 10000;
// A daemon that stopped reading must not hold the stopping program for ever.
constexpr DWORD kDetachTimeout = 10000;
// Size of the attach body: 4 bytes of notification mask, then the queue name as a field of fixed
// width, two bytes a character, however short the name.
constexpr DWORD kAttachBody = 4 + TVN_QUEUE_NAME_CHARS * 2;

bool SameText(LPCWSTR a, LPCWSTR b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The second half of a dynamic queue name: the tick count, moved on when two clients of this
// process start within the same millisecond, so their names never meet.
DWORD NextNameStamp()
{
    static std::atomic<DWORD> s_dwLast{0};
    // Tells the initial 0 of s_dwLast from a real stamp: compared with that 0, a first tick count
    // of 0x80000000 or more would count as older and be replaced by 1.
    static std::atomic<bool> s_bUsed{false};
    DWORD stamp = GetTickCount();
    DWORD last = s_dwLast.load();
    for (;;) {
        DWORD next = stamp;
        // The signed difference orders stamps across the tick counter's wrap. With last 1000, a
        // tick count of 1000 gives 1001; with last 0xFFFFFFFF, a tick count of 5 is 6 ahead and is
        // kept.
        if (s_bUsed.load() && int32_t(next - last) <= 0)
            next = last + 1;
        if (s_dwLast.compare_exchange_weak(last, next)) {
            s_bUsed.store(true);
            return next;
        }
    }
}

} // namespace

CTvnProcessStub::CTvnProcessStub()
{
    std::memset(m_abBuffer, 0, sizeof(m_abBuffer));
    std::memset(m_szQueueName, 0, sizeof(m_szQueueName));
}

// StopWork leaves the queues open when the detach message cannot be written, so Shutdown follows
// in any case; after a successful stop it finds nothing left to do.
CTvnProcessStub::~CTvnProcessStub()
{
    if (!m_bStopped)
        StopWork();
    Shutdown();
}

// Returns 0 once the receive thread is started and -1 on failure. A client name selects one of the
// fixed clients, a null name a client with its own new queue. The callbacks are later called on
// the receive thread.
int CTvnProcessStub::StartWork(TvnResultCallback pfnResult, TvnNotifyCallback pfnNotify, LPVOID pUser,
                               DWORD dwNotifyMask, LPCWSTR pwszClientName)
{
    m_pfnResult = pfnResult;
    m_pfnNotify = pfnNotify;
    m_pUser = pUser;
    int result = pwszClientName ? InitializeFixClient(dwNotifyMask, pwszClientName)
                                : InitializeDynamicClient(dwNotifyMask);
    if (result < 0)
        return result;
    // The thread starts last, because it reads the callbacks and the client id without a lock, and
    // because a dynamic attach reads its answer from m_qRead itself: a running thread could take
    // that message, and Dispatch would drop it.
    m_thread.Bind(&m_qRead, this);
    return m_thread.Start() ? 0 : -1;
}

int CTvnProcessStub::StopWork()
{
    // Set before the write, so that the destructor does not send a second detach even when this
    // one fails.
    m_bStopped = true;
    CTvnBodyWriter body(Body(), TVN_MAX_MESSAGE_SIZE - TVN_MSG_HEADER_SIZE);
    body.Dword(m_dwClientId);
    if (WriteMessage(TVN_KIND_CONTROL, TVN_CTRL_DETACH, body.Size(), kDetachTimeout) <= 0)
        return -1;
    Shutdown();
    return 1;
}

void CTvnProcessStub::Shutdown()
{
    // ThreadProc leaves its loop only when Read fails, so the read queue is closed before the
    // join; in the other order Join could wait for ever. The write queue goes last, since a
    // callback still running may send a request.
    m_qRead.Close();
    m_thread.Join();
    m_qWrite.Close();
}

int CTvnProcessStub::SetPriority(int nPriority)
{
    return m_thread.SetPriority(nPriority) ? 0 : -1;
}

// Serves the two names with constant client ids. Both queues must exist already. The id is known
// before attaching, so the request carries it and no answer is awaited.
int CTvnProcessStub::InitializeFixClient(DWORD dwNotifyMask, LPCWSTR pwszName)
{
    m_bFixedClient = TRUE;
    // Leaves room for the terminator, which the copy into m_szQueueName below includes.
    if (TvnTextLength(pwszName) >= TVN_QUEUE_NAME_CHARS)
        return -1;
    if (SameText(pwszName, TVN_CALL_CLIENT_NAME))
        m_dwClientId = TVN_CALL_CLIENT_ID;
    else if (SameText(pwszName, TVN_SMS_CLIENT_NAME))
        m_dwClientId = TVN_SMS_CLIENT_ID;
    else
        return -1;
    std::memcpy(m_szQueueName, pwszName, (TvnTextLength(pwszName) + 1) * sizeof(WCHAR));
    if (!m_qWrite.Open(TVN_DAEMON_QUEUE_NAME, TVN_MAX_MESSAGE_SIZE, FALSE)) {
        TvnTrace("CTvnProcessStub::StartWork: Open daemon msgQ failed, error = 0x%08x\n",
                 unsigned(GetLastError()));
        return -1;
    }
    if (!m_qRead.Open(m_szQueueName, TVN_MAX_MESSAGE_SIZE, TRUE)) {
        TvnTrace("CTvnStub::InitializeFixClient: Open client msgQ [%s] failed, error = 0x%08x\n",
                 TvnNarrow(m_szQueueName).c_str(), unsigned(GetLastError()));
        m_qWrite.Close();
        return -1;
    }
    if (!AttachToDaemon(true, dwNotifyMask)) {
        m_qRead.Close();
        m_qWrite.Close();
        return -1;
    }
    return 1;
}

int CTvnProcessStub::InitializeDynamicClient(DWORD dwNotifyMask)
{
    m_bFixedClient = FALSE;
    char name[TVN_QUEUE_NAME_CHARS];
    // Process id and stamp as eight hex digits each: process 0x1A2B with stamp 0x12345 gives
    // 00001A2B00012345.
    std::snprintf(name, sizeof(name), "%08X%08X", unsigned(GetCurrentProcessId()), unsigned(NextNameStamp()));
    for (size_t i = 0; i < sizeof(name); ++i) {
        m_szQueueName[i] = WCHAR(static_cast<unsigned char>(name[i]));
        if (!name[i])
            break;
    }
    if (!m_qWrite.Open(TVN_DAEMON_QUEUE_NAME, TVN_MAX_MESSAGE_SIZE, FALSE)) {
        TvnTrace("CTvnProcessStub::StartWork: Open daemon msgQ failed, error = 0x%08x\n",
                 unsigned(GetLastError()));
        return -1;
    }
    // Created before attaching, because the daemon is told this name and its answer is read from
    // this queue.
    if (!m_qRead.Create(m_szQueueName, 0, TVN_MAX_MESSAGE_SIZE, TRUE,
                        MSGQUEUE_NOPRECOMMIT | MSGQUEUE_ALLOW_BROKEN)) {
        TvnTrace("CTvnProcessStub::InitializeDynamicClient: Create client msgQ [%s] failed, error = 0x%08x\n",
                 TvnNarrow(m_szQueueName).c_str(), unsigned(GetLastError()));
        m_qWrite.Close();
        return -1;
    }
    if (!AttachToDaemon(false, dwNotifyMask)) {
        m_qRead.Close();
        m_qWrite.Close();
        return -1;
    }
    return 1;
}

// Returns 1 when attached, or with bNoWait as soon as the request is written. m_dwClientId changes
// only after an answer whose cause is 0.
int CTvnProcessStub::AttachToDaemon(bool bNoWait, DWORD dwNotifyMask)
{
    if (!SendAttachRequest(dwNotifyMask)) {
        TvnTrace("CTvnStub::AttachToDaemon: SendAttachReques failed, error = 0x%08x\n",
                 unsigned(GetLastError()));
        return 0;
    }
    if (bNoWait)
        return 1;
    DWORD cause = 0, clientId = 0;
    if (!RecvAttachResponse(&cause, &clientId)) {
        TvnTrace("CTvnStub::AttachToDaemon: RecvAttachResponse failed, error = 0x%08x\n",
                 unsigned(GetLastError()));
        return 0;
    }
    if (cause != 0) {
        TvnTrace("CTvnStub::AttachToDaemon: RecvAttachResponse reject, cause = 0x%08x\n", unsigned(cause));
        return 0;
    }
    m_dwClientId = clientId;
    return 1;
}

bool CTvnProcessStub::SendAttachRequest(DWORD dwNotifyMask)
{
    CTvnBodyWriter body(Body(), TVN_MAX_MESSAGE_SIZE - TVN_MSG_HEADER_SIZE);
    body.Dword(dwNotifyMask);
    if (!body.Wide(m_szQueueName, TVN_QUEUE_NAME_CHARS))
        return false;
    return WriteMessage(TVN_KIND_CONTROL, TVN_CTRL_ATTACH, kAttachBody) > 0;
}

bool CTvnProcessStub::RecvAttachResponse(DWORD* pdwCause, DWORD* pdwClientId)
{
    auto* buffer = static_cast<BYTE*>(std::malloc(TVN_MAX_MESSAGE_SIZE));
    if (!buffer) {
        TvnTrace("CTvnStub::RecvAttachResponse: malloc error = 0x%x\n", unsigned(GetLastError()));
        return false;
    }
    DWORD cbRead = 0, flags = 0;
    bool ok = false;
    TvnMessageHeader header;
    // Only one message is read: unless it is the attach response, the attach fails and both
    // outputs stay untouched.
    if (!m_qRead.Read(buffer, TVN_MAX_MESSAGE_SIZE, &cbRead, kAttachResponseTimeout, &flags)) {
        TvnTrace("CTvnStub::RecvAttachResponse: get message error = 0x%x\n", unsigned(GetLastError()));
    } else if (TvnReadIncoming(buffer, cbRead, 0, &header) != TvnIncoming::Control ||
               header.dwCode != TVN_CTRL_ATTACH_RESPONSE || cbRead < TVN_MSG_HEADER_SIZE + 8) {
        TvnTrace("CTvnStub::RecvAttachResponse: get message not right\n");
    } else {
        *pdwCause = TvnGetDword(buffer + TVN_MSG_HEADER_SIZE);
        *pdwClientId = TvnGetDword(buffer + TVN_MSG_HEADER_SIZE + 4);
        ok = true;
    }
    std::free(buffer);
    return ok;
}

// Completes the header in front of a body already placed in m_abBuffer and sends both. Returns the
// message's sequence number, or 0 when the write fails. The buffer is shared by all requests, so
// one message must be written before the next is built.
int CTvnProcessStub::WriteMessage(DWORD dwKind, DWORD dwCode, DWORD cbBody, DWORD dwTimeout)
{
    // Keeps the number between 1 and 0x7FFFFFFF, so as an int it is never negative and never the
    // failure value 0: after 0x7FFFFFFF comes 1.
    if (m_dwSequence >= 0x7FFFFFFF)
        m_dwSequence = 0;
    ++m_dwSequence;
    DWORD length = TVN_MSG_HEADER_SIZE + cbBody;
    TvnPutDword(m_abBuffer, length);
    TvnPutDword(m_abBuffer + 4, m_dwClientId);
    TvnPutDword(m_abBuffer + 8, dwKind);
    TvnPutDword(m_abBuffer + 12, dwCode);
    TvnPutDword(m_abBuffer + 16, m_dwSequence);
    if (!m_qWrite.Write(m_abBuffer, length, dwTimeout, 0))
        return 0;
    return int(m_dwSequence);
}

int CTvnProcessStub::WriteWords(DWORD dwCode, std::initializer_list<DWORD> words)
{
    CTvnBodyWriter body(Body(), TVN_MAX_MESSAGE_SIZE - TVN_MSG_HEADER_SIZE);
    for (DWORD w : words)
        body.Dword(w);
    return WriteMessage(TVN_KIND_REQUEST, dwCode, body.Size());
}

DWORD CTvnClientThread::ThreadProc()
{
    auto* buffer = static_cast<BYTE*>(std::malloc(TVN_MAX_MESSAGE_SIZE));
    if (!buffer) {
        TvnTrace("CTvnClientThread::ThreadProc: E: malloc error = 0x%x\n", unsigned(GetLastError()));
        return ERROR_OUTOFMEMORY;
    }
    for (;;) {
        DWORD cbRead = 0, flags = 0;
        if (!m_pEndpoint->Read(buffer, TVN_MAX_MESSAGE_SIZE, &cbRead, INFINITE, &flags))
            break;
        // The next Read overwrites buffer, so callbacks must copy what they want to keep.
        m_pStub->Dispatch(buffer, cbRead);
    }
    // Fetched first, because tracing and freeing may change the last error.
    DWORD error = GetLastError();
    TvnTrace("CTvnClientThread::ThreadProc: E: get message error = 0x%x\n", unsigned(error));
    std::free(buffer);
    return error;
}

void CTvnProcessStub::Dispatch(const BYTE* pMessage, DWORD cbMessage)
{
    TvnMessageHeader header;
    const TvnIncoming incoming = TvnReadIncoming(pMessage, cbMessage, m_dwClientId, &header);
    if (incoming == TvnIncoming::Short) {
        TvnTrace("CTvnClientThread::ThreadProc: W: short message dropped, length = %u\n",
                 unsigned(cbMessage));
        return;
    }
    if (incoming == TvnIncoming::Foreign) {
        TvnTrace("CTvnClientThread::ThreadProc: W: message dropped, length = %u/%u, client id = 0x%08x, kind "
                 "= %u\n",
                 unsigned(header.dwLength), unsigned(cbMessage), unsigned(header.dwClientId),
                 unsigned(header.dwKind));
        return;
    }
    if (incoming == TvnIncoming::Control)
        return;
    const BYTE* body = pMessage + TVN_MSG_HEADER_SIZE;
    // cbMessage must cover the header here, or the subtraction would wrap to a huge length.
    DWORD cbBody = cbMessage - TVN_MSG_HEADER_SIZE;
    // A result is passed on with its sequence number, a notification without; with a null callback
    // the message is dropped.
    if (incoming == TvnIncoming::Result) {
        if (m_pfnResult)
            m_pfnResult(header.dwCode, header.dwSequence, body, cbBody, m_pUser);
    } else if (m_pfnNotify) {
        m_pfnNotify(header.dwCode, body, cbBody, m_pUser);
    }
}
