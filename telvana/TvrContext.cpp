// Delivery of results and notifications on the layer's receive thread.
#include "TvrContext.h"

#include <cstdlib>
#include <cstring>

#include "TvnOsWrappers.h"
#include "TvnTrace.h"

// The posted records keep the user data pointer-sized, so their headers are 32 and 24 bytes here
// (24 and 16 where pointers have 32 bits); wParam always carries the real size.
static_assert(sizeof(void*) != 8 || TVNPOSTRESULTMSG_HEADER_SIZE == 32, "result record header");
static_assert(sizeof(void*) != 8 || TVNPOSTNOTIFYMSG_HEADER_SIZE == 24, "notification record header");

// The list destructors run after this body and delete only the nodes, so malloc bodies still held
// by results are freed here first. No lock is taken, so the receive thread must have stopped using
// the context.
TvrContext::~TvrContext()
{
    for (TvrResultEntry* r = m_resultList.Head(); r; r = r->pNext)
        std::free(r->pData);
    if (m_hLock)
        CloseHandle(m_hLock);
}

// The caller should hold the lock from writing the request until this returns; OnResult takes the
// same lock, so it cannot look for the entry before it exists. Without memory the request stays
// untracked and OnResult later drops its result.
void TvrContext::Track(int nSequence, DWORD dwFuncType, DWORD dwInvokerType, LPVOID pInvoker,
                       LPVOID pUserData)
{
    TvrWaitEntry* e = m_waitList.Append();
    if (!e) {
        TvnTrace("CTvnStub::TrackRequest: E: no memory for the wait entry of 0x%08x\n", unsigned(nSequence));
        return;
    }
    e->dwSequence = DWORD(nSequence);
    e->dwInvokerType = dwInvokerType;
    e->dwFuncType = dwFuncType;
    e->pInvoker = pInvoker;
    e->pUserData = pUserData;
}

// Find gives the first match from the front, so the loop also clears duplicates; an unknown
// sequence is a no-op.
void TvrContext::RemoveWaits(DWORD dwSequence)
{
    while (TvrWaitEntry* e = m_waitList.Find(dwSequence))
        m_waitList.Remove(e);
}

void TvrContext::RemoveResults(DWORD dwSequence)
{
    while (TvrResultEntry* r = m_resultList.Find(dwSequence)) {
        // Must precede Remove, which recycles the node for an Append that blanks pData. A caller
        // that took the body must have set pData to null, or it is freed here.
        std::free(r->pData);
        m_resultList.Remove(r);
    }
}

// The lock is held through delivery, so a function callback must not wait for another thread that
// needs it.
void TvrContext::OnResult(DWORD dwCode, DWORD dwSequence, const BYTE* pBody, DWORD cbBody, LPVOID pUser)
{
    auto* self = static_cast<TvrContext*>(pUser);
    CMutexLock lock(self->m_hLock);
    TvrWaitEntry* found = self->m_waitList.Find(dwSequence);
    if (!found) {
        TvnTrace("CTvnStub::ProcRilResultCallBack: can not find it in wait list, ingore it refer = 0x%08x\n",
                 unsigned(dwSequence));
        return;
    }
    // A copy: a callback may make requests, which append to the list.
    TvrWaitEntry entry = *found;
    self->DeliverResult(entry, dwCode, pBody, cbBody);
    // Removes by sequence, not through found, because a callback may have changed the list.
    self->RemoveWaits(dwSequence);
}

void TvrContext::DeliverResult(const TvrWaitEntry& entry, DWORD dwResult, const BYTE* pBody, DWORD cbBody)
{
    switch (entry.dwInvokerType) {
    case TVR_INVOKER_FUNCTION:
        reinterpret_cast<TvrResultCallback>(entry.pInvoker)(entry.pUserData, entry.dwSequence, dwResult,
                                                            pBody, cbBody);
        break;
    case TVR_INVOKER_WINDOW: {
        // Header and body share one block, released by a single free. With 64-bit pointers a
        // 10-byte body gives 32 + 10 = 42 bytes, and wParam carries 42.
        auto* rec = static_cast<TVNPOSTRESULTMSG*>(std::malloc(TVNPOSTRESULTMSG_HEADER_SIZE + cbBody));
        if (!rec)
            break;
        rec->dwType = TVN_POST_TYPE_RESULT;
        rec->pUserData = entry.pUserData;
        rec->dwFuncType = entry.dwFuncType;
        rec->dwSequence = entry.dwSequence;
        rec->dwResult = dwResult;
        rec->cbData = cbBody;
        if (cbBody)
            std::memcpy(rec->abData, pBody, cbBody);
        // Once posted, the record belongs to the window's side and must not be touched here; only
        // a failed post leaves it ours to free.
        if (!PostMessageW(static_cast<HWND>(entry.pInvoker), m_uMsg, TVNPOSTRESULTMSG_HEADER_SIZE + cbBody,
                          reinterpret_cast<LPARAM>(rec)))
            std::free(rec);
        break;
    }
    case TVR_INVOKER_EVENT: {
        BYTE* copy = nullptr;
        if (cbBody) {
            copy = static_cast<BYTE*>(std::malloc(cbBody));
            if (!copy)
                break;
            std::memcpy(copy, pBody, cbBody);
        }
        TvrResultEntry* r = m_resultList.Append();
        if (!r) {
            std::free(copy);
            break;
        }
        r->dwSequence = entry.dwSequence;
        r->dwResult = dwResult;
        r->cbData = cbBody;
        r->pData = copy;
        // Signalled last, so the woken caller finds a complete entry.
        SetEvent(static_cast<HANDLE>(entry.pInvoker));
        break;
    }
    default:
        TvnTrace("CTvnStub::ProcRilResultCallBack: unknown invoker type = %d\n", int(entry.dwInvokerType));
        break;
    }
}

// Uses no wait entry and takes no lock: the route comes from the context's members, which must be
// set before notifications start.
void TvrContext::OnNotify(DWORD dwCode, const BYTE* pBody, DWORD cbBody, LPVOID pUser)
{
    auto* self = static_cast<TvrContext*>(pUser);
    switch (self->m_dwNotifyInvokerType) {
    case TVR_INVOKER_FUNCTION:
        self->m_pfnNotify(self->m_pUserValue, dwCode, pBody, cbBody);
        break;
    case TVR_INVOKER_WINDOW: {
        auto* rec = static_cast<TVNPOSTNOTIFYMSG*>(std::malloc(TVNPOSTNOTIFYMSG_HEADER_SIZE + cbBody));
        if (!rec)
            break;
        // Results and notifications share m_uMsg, so the receiver tells them apart by dwType.
        rec->dwType = TVN_POST_TYPE_NOTIFY;
        rec->pUserData = self->m_pUserValue;
        rec->dwCode = dwCode;
        rec->cbData = cbBody;
        if (cbBody)
            std::memcpy(rec->abData, pBody, cbBody);
        if (!PostMessageW(self->m_hNotifyWnd, self->m_uMsg, TVNPOSTNOTIFYMSG_HEADER_SIZE + cbBody,
                          reinterpret_cast<LPARAM>(rec)))
            std::free(rec);
        break;
    }
    // An event route has no case here, so it ends in this trace and the notification is dropped.
    default:
        TvnTrace("CTvnStub::ProcRilResultCallBack: unknown invoker type = %d\n",
                 int(self->m_dwNotifyInvokerType));
        break;
    }
}
