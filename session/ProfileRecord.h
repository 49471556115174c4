// The full profile of one account.
#pragma once

#include <windef.h>

struct ProfileRecord
{
    DWORD m_nUin;
    BYTE m_nFace;
    BYTE m_nAge;
    BYTE m_nGender; // 0 or 1
    WCHAR m_szNick[13];
    WCHAR m_szAddress[112];
    WCHAR m_szDescription[256];
    WCHAR m_szRealName[10];
    WCHAR m_szCity[9];
};
