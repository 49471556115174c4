// The payload records of the parsed events, by event kind. Each comes from CodecAlloc, zeroed; texts are
// zero-terminated UTF-16 and their byte counts exclude the terminator. FreeParsedEvent frees them.
#pragma once

#include "GroupRecord.h"
#include "MemberPageRecord.h"
#include "ProfileRecord.h"
#include "SearchResultEntry.h"
#include "UserInfoRecord.h"

#include <windef.h>

// EVENT_REDIRECT
struct RedirectPayload
{
    DWORD m_nIp; // host order
    WORD m_nPort;
};

// EVENT_LOGIN_OK
struct LoginAcceptedPayload
{
    DWORD m_nReserved;
    WORD m_nReserved2;
    WORD m_nWordA;
    WORD m_nWordB;
};

// EVENT_FRIEND_LIST
struct FriendListEntry
{
    DWORD m_nId;
    BYTE m_nType; // 1 friend, 4 group
    BYTE m_nTeamId;
};
struct FriendListPage
{
    DWORD m_nSecondWord;
    DWORD m_nNextPos;
    WORD m_nCount;
    FriendListEntry* m_pEntries;
};

// EVENT_TEAM_LIST
struct TeamListEntry
{
    BYTE m_nTeamId;
    WCHAR m_szName[17];
};
struct TeamListPage
{
    DWORD m_nWord;
    WORD m_nCount;
    TeamListEntry* m_pEntries;
};

// EVENT_STATUS_LIST
constexpr BYTE STATUS_PAGE_LAST = 255;
struct StatusListEntry
{
    DWORD m_nUin;
    BYTE m_nStatus; // 0 online, 1 away, 2 offline
};
struct StatusListPage
{
    BYTE m_nPageFlag;
    WORD m_nCount;
    StatusListEntry* m_pEntries;
};

// EVENT_FRIEND_INFO
constexpr WORD FRIEND_INFO_LAST = 0xFFFF;
struct FriendInfoEntry
{
    DWORD m_nUin;
    BYTE m_nFace;
    WCHAR m_szNick[13];
};
struct FriendInfoPage
{
    WORD m_nNextIndex;
    WORD m_nCount;
    FriendInfoEntry* m_pEntries;
};

// EVENT_FRIEND_STATUS
struct StatusChangePayload
{
    DWORD m_nUin;
    BYTE m_nStatus;
};

// EVENT_ADDED_BY to EVENT_BUDDY_MESSAGE_10
struct MessagePayload
{
    DWORD m_nSender;
    WORD m_cbText;
    WCHAR* m_pText; // null when the notice came without text
};

// EVENT_USER_INFO
struct UserInfoPayload
{
    UserInfoRecord m_info;
    BYTE m_nThirdByte; // the reply's third word; the session does not keep it
};

// EVENT_SEARCH_RESULT and EVENT_USER_LIST
struct SearchResultPage
{
    WORD m_nCount;
    SearchResultEntry* m_pEntries;
};

// EVENT_SIGNATURES
constexpr WORD SIGNATURE_PAGE_CAPACITY = 10;
struct SignatureEntry
{
    DWORD m_nUin;
    DWORD m_nWord;
    WORD m_cbText;
    WCHAR m_szText[101];
};
struct SignaturePage
{
    WORD m_nCount;
    SignatureEntry m_aEntries[SIGNATURE_PAGE_CAPACITY];
};

// EVENT_MEMO and the entries of EVENT_MEMO_LIST
struct RemarkEntry
{
    DWORD m_nUin;
    WORD m_cbText;
    WCHAR m_szText[21];
};
constexpr WORD REMARK_LIST_CAPACITY = 50;
struct RemarkList
{
    BYTE m_bLastPage;
    WORD m_nCount;
    RemarkEntry* m_apEntries[REMARK_LIST_CAPACITY];
};

// EVENT_VERIFY_PICTURE
struct VerifyPicturePayload
{
    WORD m_cbPicture;
    BYTE* m_pPicture;
};

// EVENT_GROUP_LIST
constexpr WORD GROUP_LIST_CAPACITY = 200;
struct GroupListPayload
{
    DWORD m_nWord;
    WORD m_nCount;
    DWORD m_anValues[GROUP_LIST_CAPACITY];
};

// EVENT_GROUP_MESSAGE
struct GroupMessagePayload
{
    DWORD m_nGroupNumber; // the external number
    DWORD m_nSender;
    DWORD m_nWordC;
    DWORD m_nTime; // seconds since 1970
    DWORD m_nWordE;
    BYTE m_nByteF;
    WORD m_cbText;
    WCHAR* m_pText;
};

// EVENT_PUSH_TEXT
struct PushTextPayload
{
    DWORD m_nWord;
    WORD m_cbText;
    WCHAR* m_pText;
};
