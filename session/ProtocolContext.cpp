/*
 * Creates and destroys the per-login context and gives threads access to its shared parts. A
 * request is filed under its command and sequence number, and the matching reply takes it out
 * again, which frees the slot. The accessors of guarded state hold the lock just for their own
 * copy or table scan; the mutex is not recursive, so a thread that already holds it must not call
 * them.
 */
#include "ProtocolContext.h"

#include "Text16.h"

#include <cstring>
#include <new>

ProtocolContext* NewProtocolContextWithSettings(DWORD nUin, const WCHAR* pszMobileNumber,
                                                const ProtocolSettings& settings)
{
    ProtocolContext* pContext = new (std::nothrow) ProtocolContext;
    if (!pContext)
        return nullptr;
    pContext->m_nUin = nUin;
    pContext->m_nVersion = settings.m_nVersion;
    std::memcpy(pContext->m_abClientBlock, settings.m_abClientBlock, CLIENT_BLOCK_SIZE);
    // The display text starts as the account number in decimal; a DWORD has at most 10 digits, so
    // it fits the 12 characters. No lock is needed while no other thread has the pointer.
    FormatDecimal16(nUin, pContext->m_szDisplayText, DISPLAY_TEXT_CHARS);
    CopyText16(pContext->m_szMobileNumber, pszMobileNumber, MOBILE_NUMBER_CHARS);
    return pContext;
}

// No thread may still be using the context, since its mutex goes with it. Null is accepted.
void FreeProtocolContext(ProtocolContext* pContext)
{
    delete pContext;
}

void AddPendingRequest(ProtocolContext* pContext, WORD nCommand, WORD nSequence, DWORD nValue)
{
    if (!pContext)
        return;
    std::lock_guard<std::mutex> lock(pContext->m_lock);
    PendingRequest* pSlot = nullptr;
    for (PendingRequest& slot : pContext->m_aPending) {
        if (slot.m_nSequence == 0) {
            pSlot = &slot;
            break;
        }
    }
    if (!pSlot) {
        // All slots taken: the oldest request (lowest sequence) gives way.
        pSlot = &pContext->m_aPending[0];
        // With sequences 104, 101, 103, 105 and 102 held, the slot of 101 is overwritten, and a
        // later TakePendingRequest for 101 returns 0.
        for (PendingRequest& slot : pContext->m_aPending) {
            if (slot.m_nSequence < pSlot->m_nSequence)
                pSlot = &slot;
        }
    }
    *pSlot = PendingRequest{nCommand, nSequence, nValue};
}

DWORD TakePendingRequest(ProtocolContext* pContext, WORD nCommand, WORD nSequence)
{
    // Sequence 0 marks a free slot, so it cannot identify a request. A caller cannot tell a stored
    // value of 0 from no match.
    if (!pContext || nSequence == 0)
        return 0;
    std::lock_guard<std::mutex> lock(pContext->m_lock);
    for (PendingRequest& slot : pContext->m_aPending) {
        if (slot.m_nCommand == nCommand && slot.m_nSequence == nSequence) {
            DWORD nValue = slot.m_nValue;
            slot = PendingRequest{};
            return nValue;
        }
    }
    return 0;
}

// Hands out a copy, so the caller can use the key after the lock is released and does not see half
// of an old key and half of a new one. pContext must not be null.
void GetSessionKey(const ProtocolContext* pContext, BYTE abKey[TEA_KEY_SIZE])
{
    std::lock_guard<std::mutex> lock(pContext->m_lock);
    std::memcpy(abKey, pContext->m_abSessionKey, TEA_KEY_SIZE);
}

void SetSessionKey(ProtocolContext* pContext, const BYTE abKey[TEA_KEY_SIZE])
{
    std::lock_guard<std::mutex> lock(pContext->m_lock);
    std::memcpy(pContext->m_abSessionKey, abKey, TEA_KEY_SIZE);
}

size_t GetDisplayText(const ProtocolContext* pContext, WCHAR* pOut, size_t cchOut)
{
    if (!pContext || !pOut || cchOut == 0)
        return 0;
    std::lock_guard<std::mutex> lock(pContext->m_lock);
    size_t n = CopyText16(pOut, pContext->m_szDisplayText, cchOut - 1);
    pOut[n] = 0;
    return n;
}

void SetDisplayText(ProtocolContext* pContext, const WCHAR* pText)
{
    if (!pContext || !pText)
        return;
    std::lock_guard<std::mutex> lock(pContext->m_lock);
    // Wiping all 13 characters first removes the tail of a longer old text and keeps the last one
    // zero, as at most 12 are copied.
    std::memset(pContext->m_szDisplayText, 0, sizeof(pContext->m_szDisplayText));
    CopyText16(pContext->m_szDisplayText, pText, DISPLAY_TEXT_CHARS);
}
