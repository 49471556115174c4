// One group: identifier used in requests, number shown to the user, texts and member accounts.
#pragma once

#include <windef.h>

constexpr WORD GROUP_MEMBER_CAPACITY = 200;
// Bytes of text each array holds besides its terminator.
constexpr WORD GROUP_NAME_MAX_BYTES = 60;
constexpr WORD GROUP_MEMO_MAX_BYTES = 200;
constexpr WORD GROUP_TEXT3_MAX_BYTES = 160;

struct GroupRecord
{
    DWORD m_nGroupId;
    DWORD m_nGroupNumber;
    BYTE m_nFlag; // as the group-information reply gives it
    DWORD m_nReserved;
    WORD m_cbName;
    WCHAR m_szName[31];
    WORD m_cbMemo;
    WCHAR m_szMemo[101];
    WORD m_cbText3;
    WCHAR m_szText3[81];
    WORD m_nMemberCount;
    DWORD m_anMembers[GROUP_MEMBER_CAPACITY];
};

static_assert(sizeof(GroupRecord) == 1252, "the session's lists count on this layout");
