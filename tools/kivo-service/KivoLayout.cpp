// What the client's request builders write, written down again on this side: every request that
// differs (a length, a fixed field, a sequence number used twice) is a violation, so a builder that
// regressed shows in the tests that talk to the stand-in.
#include "KivoLayout.h"

#include <kivo/KivoService.h>

namespace kivo {
namespace {

struct FixedLayout
{
    uint16_t m_nCommand;
    size_t m_cbBody;
};

// Requests whose body has one length whatever they ask.
constexpr FixedLayout kFixed[] = {
    {KIVO_CMD_PRELOGIN, 16},       {KIVO_CMD_LOGIN, 48},        {KIVO_CMD_LOGOUT, 0},
    {KIVO_CMD_GET_FRIEND_LIST, 8}, {KIVO_CMD_GET_TEAM_LIST, 6}, {KIVO_CMD_GET_STATUS_LIST, 5},
    {KIVO_CMD_GET_FRIEND_INFO, 3}, {KIVO_CMD_SET_STATUS, 2},
};

uint16_t Word(const Bytes& body, size_t nAt)
{
    return uint16_t((body[nAt] << 8) | body[nAt + 1]);
}

std::string FixedFieldViolation(uint16_t nCommand, const Bytes& body)
{
    switch (nCommand) {
    case KIVO_CMD_LOGIN: {
        if (Word(body, 0) != 1 || Word(body, 2) != 1 || Word(body, 4) != 0)
            return "login: the words before the status are not 1, 1, 0";
        if (Word(body, 6) != 0 && Word(body, 6) != 40)
            return "login: status word " + std::to_string(Word(body, 6));
        for (size_t i = 40; i < 48; ++i)
            if (body[i] != 0)
                return "login: the last 8 bytes are not zero";
        return {};
    }
    case KIVO_CMD_GET_TEAM_LIST:
        return body == Bytes{1, 2, 0, 0, 0, 0} ? std::string() : "team list: body is not 01 02 00000000";
    case KIVO_CMD_GET_STATUS_LIST:
        return body[0] == 2 ? std::string() : "status list: first byte is not 2";
    case KIVO_CMD_GET_FRIEND_INFO:
        return body[2] == 0 ? std::string() : "friend information: last byte is not 0";
    case KIVO_CMD_SET_STATUS: {
        const uint16_t nCode = Word(body, 0);
        return nCode == 10 || nCode == 20 || nCode == 30 || nCode == 40
                   ? std::string()
                   : "set status: code " + std::to_string(nCode);
    }
    default:
        return {};
    }
}

} // namespace

std::string RequestLayoutViolation(const KivoFrameHeader& header, const Bytes& body, CRequestSequences* pSeen)
{
    if (header.m_nStatus != 0)
        return "status byte " + std::to_string(header.m_nStatus) + " in a request";
    // The verification code answers with the sequence it was asked under; every other request takes a
    // sequence number of its own on the connection.
    if (header.m_nCommand != KIVO_CMD_VERIFY_CODE && !pSeen->insert(header.m_nSequence).second)
        return "sequence " + std::to_string(header.m_nSequence) + " used twice";
    for (const FixedLayout& layout : kFixed) {
        if (layout.m_nCommand != header.m_nCommand)
            continue;
        if (body.size() != layout.m_cbBody)
            return "body of " + std::to_string(body.size()) + " bytes, not " +
                   std::to_string(layout.m_cbBody);
        return FixedFieldViolation(header.m_nCommand, body);
    }
    return {};
}

} // namespace kivo
