// Reading the client's request bodies (deciphered), and a line of words about each for the log.
#pragma once

#include "KivoWire.h"

#include <string>
#include <utility>
#include <vector>

namespace kivo {

struct LoginRequest
{
    uint16_t m_nStatusWord = 0; // 40: log in invisible
    Bytes m_clientBlock;
    Bytes m_digest;
};

struct ListRequest
{
    uint32_t m_nPosition = 0;
    uint32_t m_nWord = 0;
};

struct MessageRequest
{
    uint32_t m_nTo = 0;
    std::u16string m_strText;
    Bytes m_font; // the optional block behind the text
};

struct UserInfoRequest
{
    uint16_t m_nType = 0;
    uint32_t m_nUin = 0;
};

struct SearchRequest
{
    uint16_t m_nAge = 0;
    uint16_t m_nGender = 0;
    uint16_t m_nProvince = 0;
};

struct AuthRequest
{
    uint32_t m_nUin = 0;
    uint16_t m_nType = 0; // 0 accept, 1 reject with a reason, 2 ask with a message
    std::u16string m_strText;
};

struct MemoRequest
{
    uint8_t m_nSub = 0; // 0 page, 1 set
    uint8_t m_nPage = 0;
    uint32_t m_nUin = 0;
    std::u16string m_strText;
};

struct GroupRequest
{
    uint8_t m_nSub = 0;
    uint32_t m_nId = 0;
    std::vector<uint32_t> m_vecUins; // members asked
    Bytes m_messageHeader;           // the 10 bytes between the count and the text of a message
    std::u16string m_strText;
    Bytes m_font;
};

bool ParsePreloginRequest(const Bytes& body, Bytes* pClientBlock);
bool ParseLoginRequest(const Bytes& body, LoginRequest* pOut);
bool ParseFriendListRequest(const Bytes& body, ListRequest* pOut);
bool ParseTeamListRequest(const Bytes& body);
bool ParseStatusListRequest(const Bytes& body, uint32_t* pPosition);
bool ParseFriendInfoRequest(const Bytes& body, uint16_t* pIndex);
bool ParseSetStatusRequest(const Bytes& body, uint16_t* pCode);
bool ParseMessageRequest(const Bytes& body, MessageRequest* pOut);
bool ParseUserInfoRequest(const Bytes& body, UserInfoRequest* pOut);
bool ParseSearchRequest(const Bytes& body, SearchRequest* pOut);
bool ParseAccountRequest(const Bytes& body, uint32_t* pUin); // add and delete friend
bool ParseAuthRequest(const Bytes& body, AuthRequest* pOut);
bool ParseSignatureRequest(const Bytes& body, std::vector<uint32_t>* pUins);
bool ParseMemoRequest(const Bytes& body, MemoRequest* pOut);
bool ParseVerifyCodeRequest(const Bytes& body, std::u16string* pCode);
bool ParseGroupMaskRequest(const Bytes& body, std::vector<std::pair<uint8_t, uint32_t>>* pPairs);
bool ParseGroupRequest(const Bytes& body, GroupRequest* pOut);

std::string CommandName(uint16_t nCommand);
// "CMD_LOGIN invisible=0 digest=..."; for a body the command's reader refuses, "malformed body".
std::string SummarizeRequest(uint16_t nCommand, const Bytes& body);

} // namespace kivo
