// The per-login state of the protocol codec: own account, client identification, sequence counter,
// pending requests, the texts that service menus quote, and the session key.
// The window thread and the worker build requests while the receive thread parses replies, so the
// counter, the pending table, the display text and the key are guarded by the context's lock.
#pragma once

#include "ProtocolSettings.h"
#include "Tea.h"

#include <windef.h>

#include <cstddef>
#include <mutex>

constexpr WORD PROTOCOL_FIRST_SEQUENCE = 100;
constexpr WORD PROTOCOL_VERIFY_SEQUENCE = 100;
constexpr size_t PENDING_REQUEST_SLOTS = 5;
constexpr size_t DISPLAY_TEXT_CHARS = 12;
constexpr size_t MOBILE_NUMBER_CHARS = 11;

struct PendingRequest
{
    WORD m_nCommand;
    WORD m_nSequence; // 0: slot free
    DWORD m_nValue;   // the account the request concerns
};

struct ProtocolContext
{
    DWORD m_nUin = 0;
    WORD m_nVersion = 0;
    WORD m_nVerifySequence = PROTOCOL_VERIFY_SEQUENCE;
    BYTE m_abClientBlock[CLIENT_BLOCK_SIZE] = {};
    WCHAR m_szMobileNumber[MOBILE_NUMBER_CHARS + 1] = {};

    // Guarded by m_lock.
    WORD m_nSequence = PROTOCOL_FIRST_SEQUENCE;
    PendingRequest m_aPending[PENDING_REQUEST_SLOTS] = {};
    WCHAR m_szDisplayText[DISPLAY_TEXT_CHARS + 1] = {};
    BYTE m_abSessionKey[TEA_KEY_SIZE] = {};
    mutable std::mutex m_lock;
};

// A context with the identification of the registry settings (ProtocolSettings.h). Null on failure.
ProtocolContext* NewProtocolContext(DWORD nUin, const WCHAR* pszMobileNumber);
// A context with the given identification values.
ProtocolContext* NewProtocolContextWithSettings(DWORD nUin, const WCHAR* pszMobileNumber,
                                                const ProtocolSettings& settings);
void FreeProtocolContext(ProtocolContext* pContext);

void AddPendingRequest(ProtocolContext* pContext, WORD nCommand, WORD nSequence, DWORD nValue);
// Clears the first slot with this command and sequence and returns its value; 0 when none matches.
DWORD TakePendingRequest(ProtocolContext* pContext, WORD nCommand, WORD nSequence);

void GetSessionKey(const ProtocolContext* pContext, BYTE abKey[TEA_KEY_SIZE]);
void SetSessionKey(ProtocolContext* pContext, const BYTE abKey[TEA_KEY_SIZE]);

// Copies the display text (zero-terminated, at most cchOut - 1 characters); returns its length.
size_t GetDisplayText(const ProtocolContext* pContext, WCHAR* pOut, size_t cchOut);
// The display text becomes the first DISPLAY_TEXT_CHARS characters of pText.
void SetDisplayText(ProtocolContext* pContext, const WCHAR* pText);
