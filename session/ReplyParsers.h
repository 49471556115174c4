// The parsers of reply and notice bodies (deciphered). Each returns 1 when it set an event and 0 when it
// refused the body; on refusal the event is left empty and nothing stays allocated. Receive thread only.
#pragma once

#include <windef.h>

#include <cstddef>

struct ParsedEvent;
struct ProtocolContext;

// Accounts at or below this number belong to the service itself.
constexpr DWORD SERVICE_ACCOUNT = 10000;

// The parser of nCommand's body, as ParseFrame runs it; 0 for a command without a parser.
int ParseReplyBody(ProtocolContext* pContext, WORD nCommand, WORD nSequence, const BYTE* pBody, size_t cbBody,
                   BYTE nStatus, ParsedEvent* pEvent);

// Login family (replies/LoginReplies.cpp).
int ParsePreloginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext);
int ParseLoginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                    ProtocolContext* pContext);
// Contact lists (replies/ListReplies.cpp).
int ParseFriendListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseTeamListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseStatusListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseFriendInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseFriendStatus(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseUserList(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
// Single accounts (replies/UserReplies.cpp).
int ParseUserInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext);
int ParseSearchReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseAddFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                        ProtocolContext* pContext, WORD nSequence);
int ParseDeleteFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                           ProtocolContext* pContext, WORD nSequence);
int ParseSignatureReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
int ParseVerifyRequest(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext, WORD nSequence);
int ParseMemoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
// Groups (replies/GroupReplies.cpp).
int ParseGroupReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
// Messages (replies/MessageReplies.cpp).
int ParseRecvMessage(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                     ProtocolContext* pContext);
int ParsePushText(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent);
