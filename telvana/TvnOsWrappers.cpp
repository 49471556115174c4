/*
 * Ties mutexes, threads and message queues to object lifetimes: destroying an object releases the
 * mutex, joins the thread or closes the handle. A release marks its handle member as empty, NULL
 * for mutexes and threads and INVALID_HANDLE_VALUE for queues, so an explicit release followed by
 * destruction does the work once. A started thread runs Entry, which calls the derived class's
 * ThreadProc. A queue endpoint has to be created or opened before Read or Write, and it serves
 * only the direction chosen then.
 */
#include "TvnOsWrappers.h"

#include <cstring>

#include "TvnTrace.h"
#include "msgqueue.h"

CMutexLock::CMutexLock(HANDLE hMutex) : m_hMutex(hMutex)
{
    if (m_hMutex)
        WaitForSingleObject(m_hMutex, INFINITE);
}

CMutexLock::~CMutexLock()
{
    Unlock();
}

void CMutexLock::Unlock()
{
    if (m_hMutex)
        ReleaseMutex(m_hMutex);
    // The destructor calls Unlock again; with the member cleared, a mutex given up early is not
    // released twice.
    m_hMutex = nullptr;
}

CNamedMutex::~CNamedMutex()
{
    if (m_hMutex)
        Close();
}

int CNamedMutex::Create(LPCWSTR pwszName)
{
    m_hMutex = CreateMutexW(nullptr, FALSE, pwszName);
    return m_hMutex ? 1 : 0;
}

int CNamedMutex::Close()
{
    int result = m_hMutex && m_hMutex != INVALID_HANDLE_VALUE ? CloseHandle(m_hMutex) : -1;
    m_hMutex = nullptr;
    return result;
}

CThread::CThread(LPCWSTR pwszName)
{
    size_t n = 0;
    // One place is kept for the terminator: a 40-character name is cut to 31, and a null name
    // becomes the empty text.
    for (; pwszName && pwszName[n] && n + 1 < 32; ++n)
        m_szName[n] = pwszName[n];
    m_szName[n] = 0;
}

CThread::~CThread()
{
    Join();
}

DWORD WINAPI CThread::Entry(LPVOID pParam)
{
    auto* self = static_cast<CThread*>(pParam);
    std::string name = TvnNarrow(self->m_szName);
    DWORD code = self->ThreadProc();
    // The object may be gone once ThreadProc returned: only the copied name is used here.
    TvnTrace("Thread '%s' exit with code = 0x%08x\n", name.c_str(), code);
    return code;
}

int CThread::Start()
{
    m_hThread = CreateThread(nullptr, 0, Entry, this, 0, &m_dwThreadId);
    if (!m_hThread)
        return 0;
    TvnTrace("Thread '%s' starts, handle=0x%08x, tid=0x%08x\n", TvnNarrow(m_szName).c_str(),
             unsigned(reinterpret_cast<uintptr_t>(m_hThread)), unsigned(m_dwThreadId));
    return 1;
}

BOOL CThread::SetPriority(int nPriority)
{
    return m_hThread ? SetThreadPriority(m_hThread, nPriority) : FALSE;
}

void CThread::Join()
{
    if (!m_hThread)
        return;
    // Waits without limit, so a thread must not join itself, and ThreadProc needs another way to
    // learn that it should end.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

bool CThread::IsCurrent() const
{
    return m_hThread && GetCurrentThreadId() == m_dwThreadId;
}

MsgQueueEndpoint::~MsgQueueEndpoint()
{
    Close();
}

int MsgQueueEndpoint::Create(LPCWSTR pwszName, DWORD dwMaxMessages, DWORD cbMaxMessage, BOOL bReadAccess,
                             DWORD dwFlags)
{
    MSGQUEUEOPTIONS options;
    std::memset(&options, 0, sizeof(options));
    options.dwSize = sizeof(options);
    options.dwFlags = dwFlags;
    options.dwMaxMessages = dwMaxMessages;
    options.cbMaxMessage = cbMaxMessage;
    options.bReadAccess = bReadAccess;
    HANDLE h = CreateMsgQueue(pwszName, &options);
    if (!h)
        return 0;
    // CreateMsgQueue also succeeds on an existing queue, so only the last error tells that the
    // name was taken.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseMsgQueue(h);
        // Set again because closing the handle may have changed it.
        SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    m_hQueue.store(h);
    m_bReadAccess = bReadAccess;
    return 1;
}

int MsgQueueEndpoint::Open(LPCWSTR pwszName, DWORD cbMaxMessage, BOOL bReadAccess)
{
    MSGQUEUEOPTIONS options;
    std::memset(&options, 0, sizeof(options));
    options.dwSize = sizeof(options);
    options.dwFlags = MSGQUEUE_ALLOW_BROKEN;
    options.dwMaxMessages = 0;
    options.cbMaxMessage = cbMaxMessage;
    options.bReadAccess = bReadAccess;
    HANDLE h = CreateMsgQueue(pwszName, &options);
    if (!h)
        return 0;
    // A missing queue is created by the call above; that new one is closed again, as Open must
    // only join an existing queue.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        CloseMsgQueue(h);
        SetLastError(ERROR_NOT_FOUND);
        return 0;
    }
    m_hQueue.store(h);
    m_bReadAccess = bReadAccess;
    return 1;
}

BOOL MsgQueueEndpoint::Read(LPVOID pBuffer, DWORD cbSize, LPDWORD pcbRead, DWORD dwTimeout, DWORD* pdwFlags)
{
    HANDLE h = m_hQueue.load();
    if (h == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!m_bReadAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ReadMsgQueue(h, pBuffer, cbSize, pcbRead, dwTimeout, pdwFlags);
}

BOOL MsgQueueEndpoint::Write(LPVOID pBuffer, DWORD cbSize, DWORD dwTimeout, DWORD dwFlags)
{
    HANDLE h = m_hQueue.load();
    if (h == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m_bReadAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return WriteMsgQueue(h, pBuffer, cbSize, dwTimeout, dwFlags);
}

void MsgQueueEndpoint::Close()
{
    // The exchange hands the handle to one caller only, so two concurrent calls cannot both close
    // it.
    HANDLE h = m_hQueue.exchange(INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE)
        CloseMsgQueue(h);
}
