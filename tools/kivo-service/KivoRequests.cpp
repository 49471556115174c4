#include "KivoRequests.h"

#include <kivo/KivoFixture.h>
#include <kivo/KivoService.h>

#include <cstdio>

namespace kivo {

// The client sends the bare 16-byte block in a 31-byte frame (the 00 before it is the header's
// status byte); a body of 17 bytes with its own leading 00 is taken too.
bool ParsePreloginRequest(const Bytes& body, Bytes* pClientBlock)
{
    CWireReader r(body);
    if (body.size() == KIVO_KEY_SIZE + 1 && body[0] == 0)
        r.U8();
    *pClientBlock = r.Raw(KIVO_KEY_SIZE);
    return r.Ok();
}

bool ParseLoginRequest(const Bytes& body, LoginRequest* pOut)
{
    CWireReader r(body);
    r.Skip(6);
    pOut->m_nStatusWord = r.U16();
    pOut->m_clientBlock = r.Raw(16);
    pOut->m_digest = r.Raw(16);
    return r.Ok();
}

bool ParseFriendListRequest(const Bytes& body, ListRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nPosition = r.U32();
    pOut->m_nWord = r.U32();
    return r.Ok();
}

bool ParseTeamListRequest(const Bytes& body)
{
    return body.size() >= 2;
}

bool ParseStatusListRequest(const Bytes& body, uint32_t* pPosition)
{
    CWireReader r(body);
    r.U8();
    *pPosition = r.U32();
    return r.Ok();
}

bool ParseFriendInfoRequest(const Bytes& body, uint16_t* pIndex)
{
    CWireReader r(body);
    *pIndex = r.U16();
    return r.Ok();
}

bool ParseSetStatusRequest(const Bytes& body, uint16_t* pCode)
{
    CWireReader r(body);
    *pCode = r.U16();
    return r.Ok();
}

bool ParseMessageRequest(const Bytes& body, MessageRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nTo = r.U32();
    uint16_t cb = r.U16();
    pOut->m_strText = r.TextBE(cb);
    pOut->m_font = r.Raw(r.Remaining());
    return r.Ok() && cb > 0;
}

bool ParseUserInfoRequest(const Bytes& body, UserInfoRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nType = r.U16();
    pOut->m_nUin = r.U32();
    return r.Ok();
}

bool ParseSearchRequest(const Bytes& body, SearchRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nAge = r.U16();
    pOut->m_nGender = r.U16();
    pOut->m_nProvince = r.U16();
    return r.Ok();
}

bool ParseAccountRequest(const Bytes& body, uint32_t* pUin)
{
    CWireReader r(body);
    *pUin = r.U32();
    return r.Ok();
}

bool ParseAuthRequest(const Bytes& body, AuthRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nUin = r.U32();
    pOut->m_nType = r.U16();
    if (pOut->m_nType != 0)
        pOut->m_strText = r.CountedText();
    return r.Ok();
}

bool ParseSignatureRequest(const Bytes& body, std::vector<uint32_t>* pUins)
{
    CWireReader r(body);
    r.U8();
    uint16_t nCount = r.U16();
    pUins->clear();
    for (uint16_t i = 0; i < nCount && r.Ok(); ++i) {
        uint32_t nUin = r.U32();
        r.U32();
        if (r.Ok())
            pUins->push_back(nUin);
    }
    return r.Ok();
}

bool ParseMemoRequest(const Bytes& body, MemoRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nSub = r.U8();
    if (pOut->m_nSub == 0) {
        pOut->m_nPage = r.U8();
        return r.Ok();
    }
    if (pOut->m_nSub != 1)
        return false;
    r.U8();
    pOut->m_nUin = r.U32();
    r.U8();
    pOut->m_strText = r.CountedText();
    return r.Ok();
}

bool ParseVerifyCodeRequest(const Bytes& body, std::u16string* pCode)
{
    CWireReader r(body);
    r.U8();
    *pCode = r.CountedText();
    return r.Ok();
}

bool ParseGroupMaskRequest(const Bytes& body, std::vector<std::pair<uint8_t, uint32_t>>* pPairs)
{
    CWireReader r(body);
    uint16_t nCount = r.U16();
    pPairs->clear();
    for (uint16_t i = 0; i < nCount && r.Ok(); ++i) {
        uint8_t nFlag = r.U8();
        uint32_t nNumber = r.U32();
        if (r.Ok())
            pPairs->push_back({nFlag, nNumber});
    }
    return r.Ok();
}

bool ParseGroupRequest(const Bytes& body, GroupRequest* pOut)
{
    CWireReader r(body);
    pOut->m_nSub = r.U8();
    pOut->m_nId = r.U32();
    if (!r.Ok())
        return false;
    switch (pOut->m_nSub) {
    case 4:
    case 11:
        return true;
    case 12:
        while (r.Remaining() >= 4)
            pOut->m_vecUins.push_back(r.U32());
        return true;
    case 26: {
        uint16_t nCount = r.U16();
        pOut->m_messageHeader = r.Raw(10);
        if (!r.Ok() || nCount < 12)
            return false;
        pOut->m_strText = r.TextBE(nCount - 10u);
        pOut->m_font = r.Raw(r.Remaining());
        return r.Ok();
    }
    default:
        return false;
    }
}

std::string CommandName(uint16_t nCommand)
{
    switch (nCommand) {
    case KIVO_CMD_PRELOGIN:
        return "CMD_PRELOGIN";
    case KIVO_CMD_LOGIN:
        return "CMD_LOGIN";
    case KIVO_CMD_LOGOUT:
        return "CMD_LOGOUT";
    case KIVO_CMD_GET_FRIEND_LIST:
        return "CMD_GET_FRIEND_LIST";
    case KIVO_CMD_SEND_MESSAGE:
        return "CMD_SEND_MESSAGE";
    case KIVO_CMD_SET_STATUS:
        return "CMD_SET_STATUS";
    case KIVO_CMD_GET_USER_INFO:
        return "CMD_GET_USER_INFO";
    case KIVO_CMD_SEARCH_USERS:
        return "CMD_SEARCH_USERS";
    case KIVO_CMD_ADD_FRIEND:
        return "CMD_ADD_FRIEND";
    case KIVO_CMD_ADD_FRIEND_AUTH:
        return "CMD_ADD_FRIEND_AUTH";
    case KIVO_CMD_DELETE_FRIEND:
        return "CMD_DELETE_FRIEND";
    case KIVO_CMD_GET_FRIEND_INFO:
        return "CMD_GET_FRIEND_INFO";
    case KIVO_CMD_GET_SIGNATURES:
        return "CMD_GET_SIGNATURES";
    case KIVO_CMD_FRIEND_MEMO:
        return "CMD_FRIEND_MEMO";
    case KIVO_CMD_GET_TEAM_LIST:
        return "CMD_GET_TEAM_LIST";
    case KIVO_CMD_GROUP:
        return "CMD_GROUP";
    case KIVO_CMD_SET_GROUP_MASK:
        return "CMD_SET_GROUP_MASK";
    case KIVO_CMD_GET_STATUS_LIST:
        return "CMD_GET_STATUS_LIST";
    case KIVO_CMD_VERIFY_CODE:
        return "CMD_VERIFY_CODE";
    default:
        return "command " + std::to_string(nCommand);
    }
}

namespace {

std::string Hex(const Bytes& b)
{
    std::string out;
    char sz[4];
    for (uint8_t c : b) {
        std::snprintf(sz, sizeof(sz), "%02x", c);
        out += sz;
    }
    return out;
}

std::string Quote(const std::u16string& s)
{
    return "\"" + Utf16ToUtf8(s) + "\"";
}

std::string Describe(uint16_t nCommand, const Bytes& body, bool* pbOk)
{
    *pbOk = true;
    switch (nCommand) {
    case KIVO_CMD_PRELOGIN: {
        Bytes block;
        *pbOk = ParsePreloginRequest(body, &block);
        return "client block " + Hex(block);
    }
    case KIVO_CMD_LOGIN: {
        LoginRequest req;
        *pbOk = ParseLoginRequest(body, &req);
        return std::string(req.m_nStatusWord == 40 ? "invisible" : "visible") + " digest " +
               Hex(req.m_digest);
    }
    case KIVO_CMD_LOGOUT:
        return {};
    case KIVO_CMD_GET_FRIEND_LIST: {
        ListRequest req;
        *pbOk = ParseFriendListRequest(body, &req);
        return "position " + std::to_string(req.m_nPosition) + " word " + std::to_string(req.m_nWord);
    }
    case KIVO_CMD_GET_TEAM_LIST:
        *pbOk = ParseTeamListRequest(body);
        return {};
    case KIVO_CMD_GET_STATUS_LIST: {
        uint32_t n = 0;
        *pbOk = ParseStatusListRequest(body, &n);
        return "position " + std::to_string(n);
    }
    case KIVO_CMD_GET_FRIEND_INFO: {
        uint16_t n = 0;
        *pbOk = ParseFriendInfoRequest(body, &n);
        return "index " + std::to_string(n);
    }
    case KIVO_CMD_SET_STATUS: {
        uint16_t n = 0;
        *pbOk = ParseSetStatusRequest(body, &n);
        return "status " + std::to_string(n);
    }
    case KIVO_CMD_SEND_MESSAGE: {
        MessageRequest req;
        *pbOk = ParseMessageRequest(body, &req);
        return "to " + std::to_string(req.m_nTo) + " " + Quote(req.m_strText) +
               (req.m_font.empty() ? "" : " font");
    }
    case KIVO_CMD_GET_USER_INFO: {
        UserInfoRequest req;
        *pbOk = ParseUserInfoRequest(body, &req);
        return "type " + std::to_string(req.m_nType) + " account " + std::to_string(req.m_nUin);
    }
    case KIVO_CMD_SEARCH_USERS: {
        SearchRequest req;
        *pbOk = ParseSearchRequest(body, &req);
        return "age " + std::to_string(req.m_nAge) + " gender " + std::to_string(req.m_nGender) +
               " province " + std::to_string(req.m_nProvince);
    }
    case KIVO_CMD_ADD_FRIEND:
    case KIVO_CMD_DELETE_FRIEND: {
        uint32_t n = 0;
        *pbOk = ParseAccountRequest(body, &n);
        return "account " + std::to_string(n);
    }
    case KIVO_CMD_ADD_FRIEND_AUTH: {
        AuthRequest req;
        *pbOk = ParseAuthRequest(body, &req);
        return "account " + std::to_string(req.m_nUin) + " type " + std::to_string(req.m_nType) + " " +
               Quote(req.m_strText);
    }
    case KIVO_CMD_GET_SIGNATURES: {
        std::vector<uint32_t> uins;
        *pbOk = ParseSignatureRequest(body, &uins);
        std::string s = "accounts";
        for (uint32_t n : uins)
            s += " " + std::to_string(n);
        return s;
    }
    case KIVO_CMD_FRIEND_MEMO: {
        MemoRequest req;
        *pbOk = ParseMemoRequest(body, &req);
        if (req.m_nSub == 0)
            return "page " + std::to_string(req.m_nPage);
        return "set account " + std::to_string(req.m_nUin) + " " + Quote(req.m_strText);
    }
    case KIVO_CMD_VERIFY_CODE: {
        std::u16string code;
        *pbOk = ParseVerifyCodeRequest(body, &code);
        return "code " + Quote(code);
    }
    case KIVO_CMD_SET_GROUP_MASK: {
        std::vector<std::pair<uint8_t, uint32_t>> pairs;
        *pbOk = ParseGroupMaskRequest(body, &pairs);
        std::string s = "groups";
        for (const auto& pair : pairs)
            s += " " + std::to_string(pair.second) + "=" + std::to_string(pair.first);
        return s;
    }
    case KIVO_CMD_GROUP: {
        GroupRequest req;
        *pbOk = ParseGroupRequest(body, &req);
        std::string s = "sub " + std::to_string(req.m_nSub) + " group " + std::to_string(req.m_nId);
        if (req.m_nSub == 12)
            s += " members " + std::to_string(req.m_vecUins.size());
        if (req.m_nSub == 26)
            s += " " + Quote(req.m_strText);
        return s;
    }
    default:
        return "body " + Hex(body);
    }
}

} // namespace

std::string SummarizeRequest(uint16_t nCommand, const Bytes& body)
{
    bool bOk = true;
    std::string strWords = Describe(nCommand, body, &bOk);
    std::string s = CommandName(nCommand);
    if (!strWords.empty())
        s += " " + strWords;
    if (!bOk)
        s += " (malformed body)";
    return s;
}

} // namespace kivo
