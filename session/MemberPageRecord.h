// One batch of group members (at most 50).
#pragma once

#include "MemberInfoEntry.h"

#include <windef.h>

constexpr WORD MEMBER_PAGE_CAPACITY = 50;

struct MemberPageRecord
{
    DWORD m_nGroupId;
    WORD m_nCount;
    MemberInfoEntry* m_apMembers[MEMBER_PAGE_CAPACITY];
};
