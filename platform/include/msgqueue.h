// Point-to-point message queues between processes.
// A queue is named machine-wide (per device root); each handle is either its reader or a writer.
// Messages are whole (at most MSGQUEUE_MAX_MESSAGE_SIZE bytes), read first in first out.
#pragma once

#include "windef.h"

// Options of CreateMsgQueue (dwFlags).
#define MSGQUEUE_NOPRECOMMIT 0x00000001
#define MSGQUEUE_ALLOW_BROKEN 0x00000002

// Message flags of WriteMsgQueue and ReadMsgQueue.
#define MSGQUEUE_MSGALERT 0x00000001

// The largest message a queue carries.
#define MSGQUEUE_MAX_MESSAGE_SIZE 16384

struct MSGQUEUEOPTIONS
{
    DWORD dwSize;        // sizeof(MSGQUEUEOPTIONS)
    DWORD dwFlags;       // MSGQUEUE_ALLOW_BROKEN, MSGQUEUE_NOPRECOMMIT
    DWORD dwMaxMessages; // 0: no count limit
    DWORD cbMaxMessage;  // 1 .. MSGQUEUE_MAX_MESSAGE_SIZE
    BOOL bReadAccess;    // TRUE: this handle reads; FALSE: it writes
};
typedef MSGQUEUEOPTIONS* LPMSGQUEUEOPTIONS;
typedef MSGQUEUEOPTIONS* PMSGQUEUEOPTIONS;

struct MSGQUEUEINFO
{
    DWORD dwSize; // sizeof(MSGQUEUEINFO)
    DWORD dwFlags;
    DWORD dwMaxMessages;
    DWORD cbMaxMessage;
    DWORD dwCurrentMessages;
    DWORD dwMaxQueueMessages; // the most messages the queue has held at once
    WORD wNumReaders;
    WORD wNumWriters;
};
typedef MSGQUEUEINFO* LPMSGQUEUEINFO;
typedef MSGQUEUEINFO* PMSGQUEUEINFO;

// Creates the queue, or opens it when one of that name exists (GetLastError: ERROR_ALREADY_EXISTS).
// A queue that already exists keeps its own limits. NULL name: a queue of this process only.
// Returns NULL on failure.
HANDLE CreateMsgQueue(LPCWSTR lpszName, LPMSGQUEUEOPTIONS lpOptions);

// Another handle to the queue of hMsgQ (of this process), reading or writing as lpOptions says;
// the way to share a queue that has no name. hSrcProc is the calling process.
HANDLE OpenMsgQueue(HANDLE hSrcProc, HANDLE hMsgQ, LPMSGQUEUEOPTIONS lpOptions);

// Reads the oldest message. dwTimeout in milliseconds (0: fail at once when empty; INFINITE).
// Fails with ERROR_TIMEOUT, ERROR_INSUFFICIENT_BUFFER (the message stays queued and
// *lpNumberOfBytesRead tells its size), ERROR_PIPE_NOT_CONNECTED (empty and no writer left, unless
// the handle was created with MSGQUEUE_ALLOW_BROKEN), ERROR_INVALID_HANDLE (closed meanwhile),
// ERROR_ACCESS_DENIED (a writer's handle).
BOOL ReadMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbBufferSize, LPDWORD lpNumberOfBytesRead,
                  DWORD dwTimeout, DWORD* pdwFlags);

// Writes one message. dwTimeout as for reads, while the queue is full. Fails with ERROR_TIMEOUT,
// ERROR_INSUFFICIENT_BUFFER (larger than the queue's cbMaxMessage), ERROR_PIPE_NOT_CONNECTED (no
// reader, unless MSGQUEUE_ALLOW_BROKEN), ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (a reader's handle).
BOOL WriteMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbDataSize, DWORD dwTimeout, DWORD dwFlags);

BOOL GetMsgQueueInfo(HANDLE hMsgQ, LPMSGQUEUEINFO lpInfo);

// Closes the handle (CloseHandle does the same); a read or write blocked on it fails at once.
// A queue handle can be waited on: a reader's is signalled while a message waits, a writer's while
// the queue has room.
BOOL CloseMsgQueue(HANDLE hMsgQ);
