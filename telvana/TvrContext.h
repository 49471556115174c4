// A client-interface context: one layer client, the requests in flight by sequence number and the
// results kept for blocking callers.
#pragma once

#include <new>

#include "TvrClient.h"
#include "windows.h"

// A request in flight: how and to whom its result goes.
struct TvrWaitEntry
{
    DWORD dwSequence;
    DWORD dwInvokerType;
    DWORD dwFuncType;
    LPVOID pInvoker; // function, window handle or event handle
    LPVOID pUserData;
    TvrWaitEntry* pPrev;
    TvrWaitEntry* pNext;
};

// A result that arrived for a blocking caller.
struct TvrResultEntry
{
    DWORD dwSequence;
    DWORD dwResult;
    DWORD cbData;
    BYTE* pData; // malloc copy of the body, owned until the caller takes it
    TvrResultEntry* pPrev;
    TvrResultEntry* pNext;
};

// A doubly linked list appended at the end and searched from the front; removed nodes are kept
// for the next append, so a request costs no allocation once the list has warmed up.
template <class T> class CTvrList
{
public:
    CTvrList() = default;
    CTvrList(const CTvrList&) = delete;
    CTvrList& operator=(const CTvrList&) = delete;
    ~CTvrList()
    {
        Release(m_pHead);
        Release(m_pFree);
    }

    T* Append()
    {
        T* node = m_pFree;
        if (node)
            m_pFree = node->pNext;
        else
            node = new (std::nothrow) T;
        if (!node)
            return nullptr;
        *node = T{};
        node->pPrev = m_pTail;
        (m_pTail ? m_pTail->pNext : m_pHead) = node;
        m_pTail = node;
        ++m_nCount;
        return node;
    }
    T* Find(DWORD dwSequence) const
    {
        for (T* n = m_pHead; n; n = n->pNext)
            if (n->dwSequence == dwSequence)
                return n;
        return nullptr;
    }
    void Remove(T* node)
    {
        (node->pPrev ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext ? node->pNext->pPrev : m_pTail) = node->pPrev;
        node->pPrev = nullptr;
        node->pNext = m_pFree;
        m_pFree = node;
        --m_nCount;
    }
    T* Head() const { return m_pHead; }
    DWORD Count() const { return m_nCount; }

private:
    static void Release(T* n)
    {
        while (n) {
            T* next = n->pNext;
            delete n;
            n = next;
        }
    }

    T* m_pHead = nullptr;
    T* m_pTail = nullptr;
    T* m_pFree = nullptr;
    DWORD m_nCount = 0;
};

class TvrContext
{
public:
    TvrContext() = default;
    TvrContext(const TvrContext&) = delete;
    TvrContext& operator=(const TvrContext&) = delete;
    virtual ~TvrContext();

    // Receive thread: the layer's two callbacks.
    static void OnResult(DWORD dwCode, DWORD dwSequence, const BYTE* pBody, DWORD cbBody, LPVOID pUser);
    static void OnNotify(DWORD dwCode, const BYTE* pBody, DWORD cbBody, LPVOID pUser);

    // Appends the wait entry of a request written with that sequence (lock held by the caller).
    void Track(int nSequence, DWORD dwFuncType, DWORD dwInvokerType, LPVOID pInvoker, LPVOID pUserData);
    void RemoveWaits(DWORD dwSequence);
    void RemoveResults(DWORD dwSequence);

    HANDLE m_hStub = nullptr;
    UINT m_uMsg = 0;
    HANDLE m_hLock = nullptr;
    CTvrList<TvrWaitEntry> m_waitList;
    CTvrList<TvrResultEntry> m_resultList;
    DWORD m_dwNotifyInvokerType = TVR_INVOKER_NONE;
    TvrNotifyCallback m_pfnNotify = nullptr;
    HWND m_hNotifyWnd = nullptr;
    LPVOID m_pUserValue = nullptr;

private:
    void DeliverResult(const TvrWaitEntry& entry, DWORD dwResult, const BYTE* pBody, DWORD cbBody);
};
