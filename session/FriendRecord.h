// One friend of the friend list, as the contacts page shows it.
#pragma once

#include <windef.h>

struct FriendRecord
{
    DWORD m_nUin;
    DWORD m_nFace; // face index 0-137
    WCHAR m_szNick[13];
    BYTE m_nStatus; // 0 online, 1 away, 2 offline
    WCHAR m_szSignature[101];
    WCHAR m_szRemark[21];
    DWORD m_nTeamId; // category
    DWORD m_bPlaced; // 0 when built; used by the contacts page
};
