// The row records of the client's lists. The screens make them; the list that holds a row deletes it.
#pragma once

#include <windows.h>

#include "PtrArray.h"
#include "WideString.h"

enum
{
    PRESENCE_ONLINE = 0,
    PRESENCE_AWAY = 1,
    PRESENCE_OFFLINE = 2,
};

enum
{
    CONTACT_KIND_PERSON = 0,
    CONTACT_KIND_GROUP = 1,
    CONTACT_KIND_CONVERSATION = 2,
};

enum
{
    CONVERSATION_PERSON = 0,
    CONVERSATION_GROUP = 1,
    CONVERSATION_SYSTEM = 2,
};

// One row of a CContactList: a person, a group or a conversation.
struct ContactEntry
{
    CWideString m_strNumber; // account or group number in decimal
    CWideString m_strNickname;
    CWideString m_strSignature;
    CWideString m_strRemark; // the user's own name for the friend
    BYTE m_nStatus = PRESENCE_ONLINE;
    DWORD m_bOnline = 0; // the presence is not offline
    DWORD m_nUin = 0;
    WORD m_nFace = 0;
    DWORD m_nResultMarker = 0; // set by the search screens; the lists do not read it
    BYTE m_bSearchResult = 0;  // face always in colour, number as second line
    CWideString m_strGroupName;
    CWideString m_strExtra;   // kept for the screens; the lists do not read it
    DWORD m_nGroupId = 0;     // internal group identifier (requests, Mask file)
    DWORD m_nGroupNumber = 0; // external group number (shown)
    DWORD m_nReserved = 0;
    DWORD m_nKind = CONTACT_KIND_PERSON;
    DWORD m_bReceiveGroup = 0;
    DWORD m_nSubKind = CONVERSATION_PERSON;
    DWORD m_nUnread = 0;
    DWORD m_bStranger = 0;
};

// One row of a CMemberList.
struct MemberEntry
{
    CWideString m_strName;       // empty until the name is known
    CWideString m_strNumberText; // "(number)"
    DWORD m_nUin = 0;
    BYTE m_nFace = 0;
};

// One row of a CMessageList.
struct ChatMessageEntry
{
    CWideString m_strText; // with emoticon codes
    CWideString m_strSender;
    CWideString m_strTime;
    int m_nHeight = 0;
    DWORD m_bOwn = 0;
    DWORD m_nReserved = 0;
    DWORD m_nSenderUin = 0;
    CPtrArray* m_pLines = nullptr; // laid out once when the row is added; owned
};
