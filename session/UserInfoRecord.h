// Brief information about one account (face and nickname), kept by the session per account.
#pragma once

#include <windef.h>

struct UserInfoRecord
{
    DWORD m_nUin;
    BYTE m_nFace;       // face index
    BYTE m_nSecondByte; // the reply's second word, kept as a byte
    WCHAR m_szNick[14];
};
