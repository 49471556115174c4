// One member of a group, as a member batch gives it.
#pragma once

#include <windef.h>

struct MemberInfoEntry
{
    DWORD m_nUin;
    BYTE m_nFace;
    WCHAR m_szNick[13];
};
