/*
 * Builds the bodies of the service's replies, one function per kind. Each writes its fields in
 * order into a local CWireWriter and returns the bytes, so no state is shared between calls.
 * Fields are found by position alone: the order, the widths and the zero runs are the format, and
 * changing one shifts all that follows. Some lists carry a count, while others simply run to the
 * end of the body.
 */
#include "KivoReplies.h"

#include <algorithm>

namespace kivo {

namespace {

// Caps per text, the most each client field keeps or a little beyond it, so that the client's own
// cutting is still exercised while every frame stays within its buffer.
constexpr size_t FRIEND_INFO_NICK_BYTES = 32;
constexpr size_t ADDRESS_BYTES = 222;
// These caps are in bytes at two per UTF-16 unit, so 18 allows nine units.
constexpr size_t REAL_NAME_BYTES = 18;
constexpr size_t DESCRIPTION_BYTES = 510;
constexpr size_t CITY_BYTES = 16;
constexpr size_t GROUP_NAME_BYTES = 100;
constexpr size_t GROUP_MEMO_BYTES = 250;
constexpr size_t GROUP_NOTICE_BYTES = 200;
constexpr size_t GROUP_INFO_MEMBERS = 200;
constexpr size_t GROUP_LIST_IDS = 200;
constexpr size_t CATEGORY_NAME_BYTES = 32;

uint16_t FaceCode(const KivoUser& user)
{
    return static_cast<uint16_t>(user.m_nFace * 3);
}

// The fixture keeps the search screen's gender index (0 any, 1 male, 2 female); a profile carries
// 0 male, 1 female, anything else unknown.
uint16_t ProfileGender(const KivoUser& user)
{
    switch (user.m_nGender) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

} // namespace

// A presence without its own case is reported as offline, so a new value needs a case here to show
// as anything else.
uint16_t StatusWordOf(KivoPresence presence)
{
    switch (presence) {
    case KivoPresence::Online:
        return KIVO_STATUS_ONLINE;
    case KivoPresence::Away:
        return KIVO_STATUS_AWAY;
    default:
        return KIVO_STATUS_OFFLINE;
    }
}

Bytes RedirectBody(uint32_t nIp, uint16_t nPort)
{
    CWireWriter w;
    w.U32(nIp);
    w.U16(nPort);
    return w.Take();
}

Bytes LoginOkBody(uint32_t nUin, uint32_t nClientIp, uint16_t nClientPort)
{
    CWireWriter w;
    w.U32(nUin);
    w.U32(nClientIp);
    w.U16(nClientPort);
    w.U16(1); // word A
    w.U16(0); // word B
    w.Zeros(2);
    return w.Take();
}

// No count is written, so the text ends where the body ends and nothing may follow it.
// CountedTextBody is the form that carries a length.
Bytes TextBody(const std::u16string& strText)
{
    CWireWriter w;
    w.TextBE(strText);
    return w.Take();
}

Bytes CountedTextBody(const std::u16string& strText)
{
    CWireWriter w;
    w.CountedText(strText, 1000);
    return w.Take();
}

// After nine head bytes come six-byte entries with no count. The caller does the paging: nNext is
// written as given.
Bytes FriendListBody(uint32_t nWord, uint32_t nNext, const std::vector<FriendListEntry>& entries)
{
    CWireWriter w;
    w.U8(0);
    w.U32(nWord);
    w.U32(nNext);
    for (const auto& entry : entries) {
        w.U32(entry.m_nId);
        w.U8(entry.m_nType);
        // The category sits in bits 2 to 5, so 3 becomes 12. Only its low four bits survive: 17 is
        // sent like 1.
        w.U8((entry.m_nCategory & 0x0F) << 2);
    }
    return w.Take();
}

Bytes TeamListBody(const std::vector<KivoCategory>& categories)
{
    CWireWriter w;
    w.U8(1);
    w.U8(0);
    w.U32(0);
    for (const auto& category : categories) {
        w.U8(category.m_nId);
        w.FixedText(category.m_strName, CATEGORY_NAME_BYTES);
    }
    return w.Take();
}

Bytes StatusListBody(bool bLast, const std::vector<StatusEntry>& entries)
{
    CWireWriter w;
    // 255 marks the last page, 0 says more will follow. MemoPageBody marks its last page with 1
    // instead.
    w.U8(bLast ? 255 : 0);
    w.U16(static_cast<uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        w.U32(entry.m_nUin);
        w.Zeros(7);
        w.U16(entry.m_nStatus);
        w.Zeros(25);
    }
    return w.Take();
}

// Pointers in users must not be null, as each is dereferenced unchecked; GroupMembersBody does
// accept null.
Bytes FriendInfoBody(uint16_t nNext, const std::vector<const KivoUser*>& users)
{
    CWireWriter w;
    w.U16(nNext);
    w.U16(static_cast<uint32_t>(users.size()));
    for (const KivoUser* pUser : users) {
        w.U32(pUser->m_nUin);
        w.Zeros(4);
        w.U16(FaceCode(*pUser));
        w.Zeros(2);
        // The length goes out before the text, so it is cut first and the same value limits both.
        // A nick of 20 units is 40 bytes and is sent as 32.
        size_t cb = std::min(pUser->m_strNick.size() * 2, FRIEND_INFO_NICK_BYTES);
        w.U8(static_cast<uint32_t>(cb));
        w.TextBE(pUser->m_strNick, cb);
    }
    return w.Take();
}

Bytes FriendStatusBody(uint32_t nUin, uint16_t nStatus)
{
    CWireWriter w;
    w.U32(nUin);
    w.U16(nStatus);
    return w.Take();
}

Bytes RecvMessageBody(uint16_t nSubType, uint32_t nFrom, const std::u16string& strText, const Bytes& extra)
{
    CWireWriter w;
    w.U16(nSubType);
    w.U32(nFrom);
    w.CountedText(strText, 1800);
    // Anything in extra comes straight after the counted text; when it is empty the body ends with
    // the text.
    w.Raw(extra);
    return w.Take();
}

// The inner block is built first because its size has to precede it in the outer body. The sender
// is written in both.
Bytes GroupMessageBody(const KivoGroup& group, uint32_t nFrom, uint32_t nTime, const Bytes& header10,
                       const std::u16string& strText)
{
    CWireWriter data;
    data.U32(group.m_nNumber);
    data.U8(0);
    data.U32(nFrom);
    data.U32(group.m_nId);
    data.U32(nTime);
    data.U32(0);
    size_t cbText = std::min(strText.size() * 2, size_t(1800));
    // The length covers the ten header bytes as well as the text: five units give 10 + 10 = 20.
    data.U16(static_cast<uint32_t>(cbText + 10));
    // A header of any other size is replaced by a default of 2 + 8 bytes, which keeps the ten
    // counted above true.
    if (header10.size() == 10) {
        data.Raw(header10);
    } else {
        data.U16(1);
        data.Zeros(8);
    }
    data.TextBE(strText, cbText);
    CWireWriter w;
    w.U16(43);
    w.U32(nFrom);
    w.U16(static_cast<uint32_t>(data.Size()));
    w.Raw(data.Data());
    return w.Take();
}

Bytes BriefInfoBody(const KivoUser& user)
{
    CWireWriter w;
    w.U16(2);
    w.U32(user.m_nUin);
    w.U16(FaceCode(user));
    // The gender goes out as stored, 1 for male, whereas ProfileBody converts it so that male is
    // 0.
    w.U16(user.m_nGender);
    w.U16(user.m_nAge);
    w.CountedText(user.m_strNick, FRIEND_INFO_NICK_BYTES);
    w.Zeros(2);
    return w.Take();
}

Bytes ProfileBody(const KivoUser& user)
{
    CWireWriter w;
    w.U16(3);
    w.U32(user.m_nUin);
    w.CountedText(user.m_strNick, FRIEND_INFO_NICK_BYTES);
    w.CountedText(user.m_strAddress, ADDRESS_BYTES);
    // The zero words here and below hold the places of fields that are not filled; each must stay
    // for the later ones to line up.
    for (int i = 0; i < 4; ++i)
        w.U16(0);
    w.U16(user.m_nAge);
    w.U16(ProfileGender(user));
    w.CountedText(user.m_strRealName, REAL_NAME_BYTES);
    for (int i = 0; i < 10; ++i)
        w.U16(0);
    w.U16(FaceCode(user));
    for (int i = 0; i < 2; ++i)
        w.U16(0);
    w.CountedText(user.m_strDescription, DESCRIPTION_BYTES);
    w.CountedText(user.m_strCity, CITY_BYTES);
    return w.Take();
}

// There is neither head nor count, so a search without hits gives an empty body.
Bytes SearchBody(const std::vector<const KivoUser*>& users)
{
    CWireWriter w;
    for (const KivoUser* pUser : users) {
        w.U32(pUser->m_nUin);
        w.U16(FaceCode(*pUser));
        w.Zeros(4);
        w.CountedText(pUser->m_strNick, KIVO_NICK_BYTES);
        w.CountedText(pUser->m_strCity, CITY_BYTES);
    }
    return w.Take();
}

Bytes AddFriendBody(uint32_t nUin, uint16_t nCode)
{
    CWireWriter w;
    w.U32(nUin);
    w.U16(nCode);
    return w.Take();
}

Bytes SignatureBody(const std::vector<SignatureEntry>& entries)
{
    CWireWriter w;
    w.U8(3);
    w.U8(0);
    w.U16(static_cast<uint32_t>(entries.size()));
    w.U16(0);
    for (const auto& entry : entries) {
        w.U32(entry.m_nUin);
        w.U32(0);
        w.CountedText(entry.m_strText, KIVO_SIGNATURE_BYTES);
    }
    return w.Take();
}

Bytes MemoPageBody(bool bLast, const std::vector<std::pair<uint32_t, std::u16string>>& remarks)
{
    CWireWriter w;
    w.U8(0);
    w.U8(bLast ? 1 : 0);
    for (const auto& remark : remarks) {
        w.U32(remark.first);
        w.U8(0);
        w.CountedText(remark.second, KIVO_REMARK_BYTES);
        for (int i = 0; i < 6; ++i)
            w.U16(0);
    }
    return w.Take();
}

Bytes MemoSetBody(bool bOk)
{
    CWireWriter w;
    w.U8(1);
    // Success is 0 here, the reverse of the bool.
    w.U8(bOk ? 0 : 1);
    return w.Take();
}

Bytes GroupInfoBody(const KivoGroup& group)
{
    CWireWriter w;
    w.U8(4);
    w.U8(0);
    w.U32(group.m_nId);
    w.U32(group.m_nNumber);
    w.U8(group.m_nFlag);
    w.Zeros(13);
    w.CountedText(group.m_strName, GROUP_NAME_BYTES);
    w.Zeros(2);
    w.CountedText(group.m_strMemo, GROUP_MEMO_BYTES);
    w.CountedText(group.m_strNotice, GROUP_NOTICE_BYTES);
    // Members run to the end of the body without a count, five bytes each. Those past the cap are
    // dropped silently: of 250, the first 200 go out as 1000 bytes.
    for (size_t i = 0; i < group.m_vecMembers.size() && i < GROUP_INFO_MEMBERS; ++i) {
        w.U32(group.m_vecMembers[i]);
        w.U8(0);
    }
    return w.Take();
}

// nSub fills the first byte, where the group bodies put 4, 11 or 12, and the 1 after it stands
// where they write 0.
Bytes GroupErrorBody(uint8_t nSub, uint32_t nId)
{
    CWireWriter w;
    w.U8(nSub);
    w.U8(1);
    w.U32(nId);
    return w.Take();
}

Bytes GroupListBody(const std::vector<uint32_t>& ids)
{
    CWireWriter w;
    w.U8(11);
    w.U8(0);
    w.U32(0);
    w.U8(0);
    for (size_t i = 0; i < ids.size() && i < GROUP_LIST_IDS; ++i)
        w.U32(ids[i]);
    return w.Take();
}

Bytes GroupMembersBody(uint32_t nId, const std::vector<std::pair<uint32_t, const KivoUser*>>& members)
{
    CWireWriter w;
    w.U8(12);
    w.U8(0);
    w.U32(nId);
    for (const auto& member : members) {
        w.U32(member.first);
        // A member without a user record keeps its place, with face 0 and an empty nick, so its
        // number still reaches the client.
        w.U16(member.second ? FaceCode(*member.second) : 0);
        w.Zeros(2);
        w.CountedText(member.second ? member.second->m_strNick : std::u16string(), KIVO_NICK_BYTES);
        w.Zeros(4);
    }
    return w.Take();
}

// The prefix is two bytes after a wrong code and one byte otherwise, so the picture's size starts
// at offset 2 or 1. VerifyOkBody shares the leading 2 and differs in the second byte. The size
// field has 16 bits, which bounds the picture.
Bytes VerifyPictureBody(bool bAfterWrongCode, const Bytes& picture)
{
    CWireWriter w;
    if (bAfterWrongCode) {
        w.U8(2);
        w.U8(1);
    } else {
        w.U8(0);
    }
    w.U16(static_cast<uint32_t>(picture.size()));
    w.Raw(picture);
    return w.Take();
}

Bytes VerifyOkBody()
{
    CWireWriter w;
    w.U8(2);
    w.U8(0);
    return w.Take();
}

Bytes PushTextBody(const std::u16string& strText)
{
    CWireWriter w;
    w.U32(1);
    w.Zeros(4);
    w.U32(1);
    w.Zeros(20);
    w.U16(11);
    w.Zeros(17);
    // The text starts at offset 51 and no length is written for it; two zero bytes follow it.
    w.TextBE(strText, 1800);
    w.Zeros(2);
    return w.Take();
}

} // namespace kivo
