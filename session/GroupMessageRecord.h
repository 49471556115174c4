// One pending or shown group message; the group is named by its external number.
#pragma once

#include <windef.h>

#include "WideString.h"

struct GroupMessageRecord
{
    DWORD m_nGroupNumber;
    DWORD m_nSenderUin;
    DWORD m_nWordC;
    DWORD m_nTime; // seconds since 1970
    DWORD m_nWordE;
    BYTE m_nByteF;
    WORD m_nTextLen; // bytes
    WCHAR* m_pText;  // heap (new[]), zero-terminated; freed by the session's Reset
    DWORD m_bRead;
    CWideString m_strSenderName;
    CWideString m_strTime; // left empty by the session
};
