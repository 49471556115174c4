// The parsers of reply and notice bodies (deciphered). Each returns 1 when it set an event and 0 when it
// refused the body; on refusal the event is left empty and nothing stays allocated. Receive thread only.
#pragma once

#include <windef.h>

#include <cstddef>

struct ParsedEvent;
struct ProtocolContext;

// Accounts at or below this number belong to the service itself.
constexpr DWORD SERVICE_ACCOUNT = 10000;

int ParsePreloginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext);
int ParseLoginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                    ProtocolContext* pContext);
int ParseFriendListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseTeamListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseStatusListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseFriendInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseFriendStatus(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseUserInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext);
int ParseSearchReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseAddFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                        ProtocolContext* pContext, WORD nSequence);
int ParseDeleteFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                           ProtocolContext* pContext, WORD nSequence);
int ParseUserList(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseSignatureReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseVerifyRequest(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext, WORD nSequence);
int ParseMemoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseGroupReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseRecvMessage(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                     ProtocolContext* pContext);
int ParsePushText(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
