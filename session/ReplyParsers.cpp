// The parser of each command's reply or notice; the parsers themselves live in replies/, one file a
// family (login, lists, users, groups, messages).
#include "ReplyParsers.h"

#include "Commands.h"

// Picks the parser by command and passes its result through unchanged. The parsers differ in what
// they receive: some need just the body and status, others also the context, and those that must
// tell one request from another get the sequence number too. A new command needs a case here as
// well as its parser.
int ParseReplyBody(ProtocolContext* pContext, WORD nCommand, WORD nSequence, const BYTE* pBody, size_t cbBody,
                   BYTE nStatus, ParsedEvent* pEvent)
{
    switch (nCommand) {
    case CMD_PRELOGIN:
        return ParsePreloginReply(pBody, cbBody, nStatus, pEvent, pContext);
    case CMD_LOGIN:
        return ParseLoginReply(pBody, cbBody, nStatus, pEvent, pContext);
    case CMD_GET_FRIEND_LIST:
        return ParseFriendListReply(pBody, cbBody, nStatus, pEvent);
    case CMD_RECV_MESSAGE:
        return ParseRecvMessage(pBody, cbBody, nStatus, pEvent, pContext);
    case CMD_FRIEND_STATUS:
        return ParseFriendStatus(pBody, cbBody, nStatus, pEvent);
    case CMD_GET_USER_INFO:
        return ParseUserInfoReply(pBody, cbBody, nStatus, pEvent, pContext);
    case CMD_SEARCH_USERS:
        return ParseSearchReply(pBody, cbBody, nStatus, pEvent);
    case CMD_ADD_FRIEND:
        // TakePendingRequest looks a request up by command and sequence number, so a reply that is
        // to be tied to its account needs both the context and nSequence.
        return ParseAddFriendReply(pBody, cbBody, nStatus, pEvent, pContext, nSequence);
    case CMD_DELETE_FRIEND:
        return ParseDeleteFriendReply(pBody, cbBody, nStatus, pEvent, pContext, nSequence);
    case CMD_PUSH_TEXT:
        return ParsePushText(pBody, cbBody, nStatus, pEvent);
    case CMD_GET_FRIEND_INFO:
        return ParseFriendInfoReply(pBody, cbBody, nStatus, pEvent);
    case CMD_GET_SIGNATURES:
        return ParseSignatureReply(pBody, cbBody, nStatus, pEvent);
    case CMD_FRIEND_MEMO:
        return ParseMemoReply(pBody, cbBody, nStatus, pEvent);
    case CMD_GET_TEAM_LIST:
        return ParseTeamListReply(pBody, cbBody, nStatus, pEvent);
    // ParseGroupReply gets neither the context nor the sequence number, so it has to tell the
    // kinds of group reply apart from the body and status alone.
    case CMD_GROUP:
        return ParseGroupReply(pBody, cbBody, nStatus, pEvent);
    case CMD_USER_LIST:
        return ParseUserList(pBody, cbBody, nStatus, pEvent);
    case CMD_GET_STATUS_LIST:
        return ParseStatusListReply(pBody, cbBody, nStatus, pEvent);
    case CMD_VERIFY_CODE:
        return ParseVerifyRequest(pBody, cbBody, nStatus, pEvent, pContext, nSequence);
    // Returns without touching pEvent, so the caller must have cleared the event beforehand to
    // find it empty after an unknown command.
    default:
        return 0;
    }
}
