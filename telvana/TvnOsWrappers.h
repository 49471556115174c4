// Thin wrappers over the platform's mutexes, threads and message queues.
#pragma once

#include <atomic>

#include "windows.h"

// Holds a mutex for its scope (none when constructed from NULL).
class CMutexLock
{
public:
    explicit CMutexLock(HANDLE hMutex);
    ~CMutexLock();
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;
    void Unlock();

private:
    HANDLE m_hMutex;
};

class CNamedMutex
{
public:
    ~CNamedMutex();
    // Creates or opens the mutex (not owned); 1 on success, 0 otherwise.
    int Create(LPCWSTR pwszName);
    // The close's result; -1 when no mutex was held.
    int Close();
    HANDLE Handle() const { return m_hMutex; }

private:
    HANDLE m_hMutex = nullptr;
};

class CThread
{
public:
    explicit CThread(LPCWSTR pwszName);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // 1 when the thread was created (it runs at once), else 0.
    int Start();
    BOOL SetPriority(int nPriority);
    // Waits until ThreadProc has returned and closes the thread's handle; nothing when not started.
    void Join();
    bool IsCurrent() const;

protected:
    virtual DWORD ThreadProc() = 0;

private:
    static DWORD WINAPI Entry(LPVOID pParam);

    WCHAR m_szName[32];
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
};

// One end of a message queue: the reader of a queue or a writer to it.
class MsgQueueEndpoint
{
public:
    ~MsgQueueEndpoint();
    MsgQueueEndpoint() = default;
    MsgQueueEndpoint(const MsgQueueEndpoint&) = delete;
    MsgQueueEndpoint& operator=(const MsgQueueEndpoint&) = delete;

    // Creates a queue that must not exist yet (else last error 183). 1 or 0.
    int Create(LPCWSTR pwszName, DWORD dwMaxMessages, DWORD cbMaxMessage, BOOL bReadAccess, DWORD dwFlags);
    // Opens a queue that must exist already (else last error 1168). 1 or 0.
    int Open(LPCWSTR pwszName, DWORD cbMaxMessage, BOOL bReadAccess);
    BOOL Read(LPVOID pBuffer, DWORD cbSize, LPDWORD pcbRead, DWORD dwTimeout, DWORD* pdwFlags);
    BOOL Write(LPVOID pBuffer, DWORD cbSize, DWORD dwTimeout, DWORD dwFlags);
    void Close();
    bool IsOpen() const { return m_hQueue.load() != INVALID_HANDLE_VALUE; }

private:
    // Read by the receive thread while the stopping thread closes it.
    std::atomic<HANDLE> m_hQueue{INVALID_HANDLE_VALUE};
    BOOL m_bReadAccess = FALSE;
};
