// One pending or shown buddy message or notice of the login.
#pragma once

#include <windef.h>

#include "WideString.h"

constexpr DWORD BUDDY_KIND_NOTICE = 0;
constexpr DWORD BUDDY_KIND_RECEIVED = 1;
constexpr DWORD BUDDY_KIND_SENT = 3;

struct BuddyMessageRecord
{
    DWORD m_nPeerUin;
    WORD m_nTextLen; // bytes
    WCHAR* m_pText;  // heap (new[]), zero-terminated; freed by the session's Reset
    DWORD m_nEvent;  // the event kind that made it: 12 to 19 or 26
    DWORD m_nKind;   // BUDDY_KIND_*
    DWORD m_bRead;
    CWideString m_strTime; // clock time of arrival
};
