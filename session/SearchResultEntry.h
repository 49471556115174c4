// One account found by a search, or listed by the service's user list.
#pragma once

#include <windef.h>

struct SearchResultEntry
{
    DWORD m_nUin;
    BYTE m_nFace;
    WCHAR m_szNick[13];
};
