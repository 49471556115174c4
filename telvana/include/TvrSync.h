// Blocking delivery: a request object sends itself with an event as its invoker; the caller waits
// (without the context's lock) until the result arrives or the time-out passes.
#pragma once

#include "TvnExport.h"
#include "windef.h"

class TVN_API CTvrSyncRequest
{
public:
    CTvrSyncRequest() = default;
    CTvrSyncRequest(const CTvrSyncRequest&) = delete;
    CTvrSyncRequest& operator=(const CTvrSyncRequest&) = delete;
    ~CTvrSyncRequest();

    // Makes the request with a TVR_A function: invoker type 3, hEvent as invoker, user data 0.
    virtual int Send(HANDLE hTvr, HANDLE hEvent) = 0;

    DWORD m_dwResult = 0;
    DWORD m_cbData = 0;
    BYTE* m_pData = nullptr; // the result body (malloc), owned by the object
};

// The sequence number once the result arrived (in pRequest), -1 when no event could be made,
// -2 on time-out (nothing is left behind), or Send's result when it was not above 0.
TVN_API int SendSyncRequest(HANDLE hTvr, CTvrSyncRequest* pRequest, DWORD dwTimeout);

// Test hook: the requests in flight and the results kept for blocking callers.
TVN_EXTERN_C TVN_API void TVR_TestGetEntryCounts(HANDLE hTvr, DWORD* pcWaitEntries, DWORD* pcResultEntries);
// Test hook: the last sequence number the context's layer client used.
TVN_EXTERN_C TVN_API void TVR_TestSetLastSequence(HANDLE hTvr, DWORD dwSequence);
