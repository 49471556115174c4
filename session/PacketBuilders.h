// One builder per request: each writes one complete frame into the caller's buffer of cbBuffer bytes and
// returns its length, or 0 (nothing to send) for a missing argument, a frame that would not fit the buffer
// or the 16-bit length field, or a failed encipherment. Callable from the window and worker threads.
#pragma once

#include <windef.h>

#include <cstddef>

struct ProtocolContext;

constexpr size_t FONT_BLOCK_SIZE = 16;
extern const BYTE FONT_BLOCK[FONT_BLOCK_SIZE];

constexpr WORD USER_INFO_BRIEF = 2;
constexpr WORD USER_INFO_PROFILE = 3;
constexpr WORD FRIEND_AUTH_ACCEPT = 0;
constexpr WORD FRIEND_AUTH_REJECT = 1;
constexpr WORD FRIEND_AUTH_REQUEST = 2;
constexpr size_t SIGNATURE_REQUEST_MAX = 10;
constexpr BYTE LOGIN_STATUS_INVISIBLE = 3;

struct GroupMaskPair
{
    BYTE m_bReceive;
    DWORD m_nGroupNumber;
};

size_t BuildPreloginPacket(ProtocolContext* pContext, BYTE* pBuffer, size_t cbBuffer);
size_t BuildLoginPacket(ProtocolContext* pContext, const char* pPassword, size_t cbPassword,
                        BYTE nLoginStatus, BYTE* pBuffer, size_t cbBuffer);
size_t BuildLogoutPacket(ProtocolContext* pContext, BYTE* pBuffer, size_t cbBuffer);
size_t BuildFriendListRequest(ProtocolContext* pContext, DWORD nPosition, DWORD nSecondWord, BYTE* pBuffer,
                              size_t cbBuffer);
size_t BuildTeamListRequest(ProtocolContext* pContext, BYTE* pBuffer, size_t cbBuffer);
size_t BuildStatusListRequest(ProtocolContext* pContext, DWORD nPosition, BYTE* pBuffer, size_t cbBuffer);
size_t BuildFriendInfoRequest(ProtocolContext* pContext, WORD nIndex, BYTE* pBuffer, size_t cbBuffer);
// Choice 0 online, 1 away, 2, any other invisible.
size_t BuildSetStatusPacket(ProtocolContext* pContext, int nChoice, BYTE* pBuffer, size_t cbBuffer);
size_t BuildBuddyMessagePacket(ProtocolContext* pContext, DWORD nTo, const WCHAR* pText, size_t cbText,
                               bool bFontBlock, BYTE* pBuffer, size_t cbBuffer);
size_t BuildUserInfoRequest(ProtocolContext* pContext, WORD nType, DWORD nAccount, BYTE* pBuffer,
                            size_t cbBuffer);
size_t BuildBriefInfoRequest(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer);
size_t BuildProfileRequest(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer);
// Sent in the order age, gender, province.
size_t BuildSearchRequest(ProtocolContext* pContext, WORD nGenderIndex, WORD nAgeIndex, WORD nProvinceIndex,
                          BYTE* pBuffer, size_t cbBuffer);
// Remembers the request so that its reply names the account.
size_t BuildAddFriendPacket(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer);
size_t BuildFriendAuthPacket(ProtocolContext* pContext, DWORD nAccount, WORD nType, const WCHAR* pText,
                             size_t cbText, BYTE* pBuffer, size_t cbBuffer);
size_t BuildAcceptRequestPacket(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer);
size_t BuildRejectRequestPacket(ProtocolContext* pContext, DWORD nAccount, const WCHAR* pReason,
                                size_t cbReason, BYTE* pBuffer, size_t cbBuffer);
size_t BuildAuthRequestPacket(ProtocolContext* pContext, DWORD nAccount, const WCHAR* pMessage,
                              size_t cbMessage, BYTE* pBuffer, size_t cbBuffer);
size_t BuildDeleteFriendPacket(ProtocolContext* pContext, DWORD nAccount, BYTE* pBuffer, size_t cbBuffer);
// Asks at most SIGNATURE_REQUEST_MAX accounts; *pnCount is cut to what was asked.
size_t BuildSignatureRequest(ProtocolContext* pContext, const DWORD* pAccounts, size_t* pnCount,
                             BYTE* pBuffer, size_t cbBuffer);
size_t BuildMemoListRequest(ProtocolContext* pContext, BYTE nPage, BYTE* pBuffer, size_t cbBuffer);
size_t BuildSetRemarkPacket(ProtocolContext* pContext, DWORD nAccount, const WCHAR* pText, size_t cbText,
                            BYTE* pBuffer, size_t cbBuffer);
// Always carries the verification sequence number.
size_t BuildVerifyCodePacket(ProtocolContext* pContext, size_t cbText, const WCHAR* pText, BYTE* pBuffer,
                             size_t cbBuffer);
size_t BuildGroupMaskPacket(ProtocolContext* pContext, size_t nCount, const GroupMaskPair* pPairs,
                            BYTE* pBuffer, size_t cbBuffer);
size_t BuildGroupInfoRequest(ProtocolContext* pContext, DWORD nGroupId, BYTE* pBuffer, size_t cbBuffer);
size_t BuildGroupMemberRequest(ProtocolContext* pContext, DWORD nGroupId, size_t nCount,
                               const DWORD* pAccounts, BYTE* pBuffer, size_t cbBuffer);
size_t BuildGroupMessagePacket(ProtocolContext* pContext, DWORD nGroupId, const WCHAR* pText, size_t cbText,
                               bool bFontBlock, BYTE* pBuffer, size_t cbBuffer);
