// The bodies of the service's replies and notices, field by field as the client reads them.
#pragma once

#include "KivoWire.h"

#include <kivo/KivoFixture.h>

#include <vector>

namespace kivo {

// Status words of presence on the wire.
constexpr uint16_t KIVO_STATUS_ONLINE = 10;
constexpr uint16_t KIVO_STATUS_OFFLINE = 20;
constexpr uint16_t KIVO_STATUS_AWAY = 30;
constexpr uint16_t KIVO_STATUS_INVISIBLE = 40;

// The client keeps at most these many bytes; the service sends no more, which keeps frames in bounds.
constexpr size_t KIVO_NICK_BYTES = 24;
constexpr size_t KIVO_SIGNATURE_BYTES = 180;
constexpr size_t KIVO_REMARK_BYTES = 40;

uint16_t StatusWordOf(KivoPresence presence); // as others see it: invisible is offline

struct FriendListEntry
{
    uint32_t m_nId = 0;
    uint8_t m_nType = 1; // 1 friend, 4 group
    uint8_t m_nCategory = 0;
};

struct StatusEntry
{
    uint32_t m_nUin = 0;
    uint16_t m_nStatus = 0;
};

struct SignatureEntry
{
    uint32_t m_nUin = 0;
    std::u16string m_strText;
};

Bytes RedirectBody(uint32_t nIp, uint16_t nPort);
Bytes LoginOkBody(uint32_t nUin, uint32_t nClientIp, uint16_t nClientPort);
Bytes TextBody(const std::u16string& strText);        // the login refusal (status 1): the text alone
Bytes CountedTextBody(const std::u16string& strText); // login statuses 3 and 4
Bytes FriendListBody(uint32_t nWord, uint32_t nNext, const std::vector<FriendListEntry>& entries);
Bytes TeamListBody(const std::vector<KivoCategory>& categories);
Bytes StatusListBody(bool bLast, const std::vector<StatusEntry>& entries);
Bytes FriendInfoBody(uint16_t nNext, const std::vector<const KivoUser*>& users);
Bytes FriendStatusBody(uint32_t nUin, uint16_t nStatus);
// A message or notice (CMD_RECV_MESSAGE) of the given sub-type; extra follows the text.
Bytes RecvMessageBody(uint16_t nSubType, uint32_t nFrom, const std::u16string& strText,
                      const Bytes& extra = {});
Bytes GroupMessageBody(const KivoGroup& group, uint32_t nFrom, uint32_t nTime, const Bytes& header10,
                       const std::u16string& strText);
Bytes BriefInfoBody(const KivoUser& user);
Bytes ProfileBody(const KivoUser& user);
Bytes SearchBody(const std::vector<const KivoUser*>& users);
Bytes AddFriendBody(uint32_t nUin, uint16_t nCode);
Bytes SignatureBody(const std::vector<SignatureEntry>& entries);
Bytes MemoPageBody(bool bLast, const std::vector<std::pair<uint32_t, std::u16string>>& remarks);
Bytes MemoSetBody(bool bOk);
Bytes GroupInfoBody(const KivoGroup& group);
Bytes GroupErrorBody(uint8_t nSub, uint32_t nId);
Bytes GroupListBody(const std::vector<uint32_t>& ids);
Bytes GroupMembersBody(uint32_t nId, const std::vector<std::pair<uint32_t, const KivoUser*>>& members);
Bytes VerifyPictureBody(bool bAfterWrongCode, const Bytes& picture);
Bytes VerifyOkBody();
Bytes PushTextBody(const std::u16string& strText);

} // namespace kivo
