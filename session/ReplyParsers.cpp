#include "ReplyParsers.h"

#include "Commands.h"
#include "EventPayloads.h"
#include "Events.h"
#include "Frame.h"
#include "ParsedEvent.h"
#include "ProtocolContext.h"
#include "ServiceMenu.h"

#include <cstring>

namespace {

constexpr size_t NICK_MAX_BYTES = 24;
constexpr size_t SIGNATURE_MAX_BYTES = 200;
constexpr size_t REMARK_MAX_BYTES = 40;

template <class T> T* NewPayload()
{
    return static_cast<T*>(CodecAlloc(sizeof(T)));
}

template <class T> T* NewArray(size_t nCount)
{
    return nCount ? static_cast<T*>(CodecAlloc(nCount * sizeof(T))) : nullptr;
}

int Report(ParsedEvent* pEvent, WORD nKind, void* pPayload = nullptr)
{
    pEvent->m_nKind = nKind;
    pEvent->m_pPayload = pPayload;
    return 1;
}

// A face code on the wire is the face index times 3.
BYTE FaceIndex(WORD nCode)
{
    return BYTE(nCode / 3);
}

BYTE PresenceOf(WORD nCode)
{
    BYTE nLow = BYTE(nCode);
    return nLow == 10 ? 0 : nLow == 30 ? 1 : 2;
}

// A zero-terminated copy of cb bytes of big-endian text; *pcbKept receives the even byte count kept.
WCHAR* CopyTextBE(const BYTE* p, size_t cb, WORD* pcbKept)
{
    cb &= ~size_t(1);
    WCHAR* pText = static_cast<WCHAR*>(CodecAlloc(cb + sizeof(WCHAR)));
    if (!pText)
        return nullptr;
    ReadTextBE(p, p + cb, pText, cb, nullptr);
    if (pcbKept)
        *pcbKept = WORD(cb);
    return pText;
}

bool IsOwnAccount(const ProtocolContext* pContext, DWORD nUin)
{
    return pContext && pContext->m_nUin == nUin;
}

void AdoptOwnNickname(ProtocolContext* pContext, DWORD nUin, const WCHAR* pszNick)
{
    if (IsOwnAccount(pContext, nUin) && pszNick[0])
        SetDisplayText(pContext, pszNick);
}

int ParseRedirect(CFrameReader& reader, ParsedEvent* pEvent)
{
    DWORD nIp = reader.U32();
    WORD nPort = reader.U16();
    if (!reader.Ok())
        return 0;
    auto* pRedirect = NewPayload<RedirectPayload>();
    if (!pRedirect)
        return 0;
    pRedirect->m_nIp = nIp;
    pRedirect->m_nPort = nPort;
    return Report(pEvent, EVENT_REDIRECT, pRedirect);
}

int ParseBriefInfo(CFrameReader& reader, ParsedEvent* pEvent, ProtocolContext* pContext)
{
    if (reader.Remaining() <= 13)
        return 0;
    auto* pInfo = NewPayload<UserInfoPayload>();
    if (!pInfo)
        return 0;
    pInfo->m_info.m_nUin = reader.U32();
    pInfo->m_info.m_nFace = FaceIndex(reader.U16());
    pInfo->m_info.m_nSecondByte = BYTE(reader.U16());
    pInfo->m_nThirdByte = BYTE(reader.U16());
    WORD cbNick = reader.U16();
    if (reader.Has(cbNick))
        reader.Text(pInfo->m_info.m_szNick, cbNick, NICK_MAX_BYTES);
    AdoptOwnNickname(pContext, pInfo->m_info.m_nUin, pInfo->m_info.m_szNick);
    return Report(pEvent, EVENT_USER_INFO, pInfo);
}

int ParseProfile(CFrameReader& reader, ParsedEvent* pEvent, ProtocolContext* pContext)
{
    if (reader.Remaining() <= 3)
        return 0;
    auto* pProfile = NewPayload<ProfileRecord>();
    if (!pProfile)
        return 0;
    pProfile->m_nUin = reader.U32();
    reader.CountedText(pProfile->m_szNick, 24);
    reader.CountedText(pProfile->m_szAddress, 222);
    for (int i = 0; i < 4; ++i)
        reader.SkipCounted();
    pProfile->m_nAge = BYTE(reader.U16());
    pProfile->m_nGender = BYTE(reader.U16());
    reader.CountedText(pProfile->m_szRealName, 18);
    for (int i = 0; i < 10; ++i)
        reader.SkipCounted();
    pProfile->m_nFace = FaceIndex(reader.U16());
    for (int i = 0; i < 2; ++i)
        reader.SkipCounted();
    reader.CountedText(pProfile->m_szDescription, 510);
    reader.CountedText(pProfile->m_szCity, 16);
    if (!reader.Ok()) {
        CodecFree(pProfile);
        return 0;
    }
    AdoptOwnNickname(pContext, pProfile->m_nUin, pProfile->m_szNick);
    return Report(pEvent, EVENT_USER_PROFILE, pProfile);
}

// The fixed-size head of a search entry with its nickname; false when the entry does not fit.
bool ReadSearchEntry(CFrameReader& reader, SearchResultEntry* pEntry)
{
    if (!reader.Has(14))
        return false;
    DWORD nUin = reader.U32();
    WORD nFace = reader.U16();
    reader.Skip(4);
    WORD cbNick = reader.U16();
    if (!reader.Has(size_t(cbNick) + 2))
        return false;
    WCHAR szNick[NICK_MAX_BYTES / 2 + 1];
    reader.Text(szNick, cbNick, NICK_MAX_BYTES);
    WORD cbSkip = reader.U16();
    if (!reader.Has(cbSkip))
        return false;
    reader.Skip(cbSkip);
    if (pEntry) {
        pEntry->m_nUin = nUin;
        pEntry->m_nFace = FaceIndex(nFace);
        std::memcpy(pEntry->m_szNick, szNick, sizeof(szNick));
    }
    return true;
}

int ParseGroupInfo(CFrameReader& reader, size_t cbBody, ParsedEvent* pEvent)
{
    if (cbBody < 32)
        return 0;
    auto* pGroup = NewPayload<GroupRecord>();
    if (!pGroup)
        return 0;
    reader.Seek(2);
    pGroup->m_nGroupId = reader.U32();
    pGroup->m_nGroupNumber = reader.U32();
    pGroup->m_nFlag = reader.U8();
    reader.Skip(13);
    // Each text keeps what its array holds and the whole field is skipped.
    WORD cbName = reader.U16();
    pGroup->m_cbName = WORD(reader.Text(pGroup->m_szName, cbName, cbName < 2 ? 0 : GROUP_NAME_MAX_BYTES));
    reader.Skip(2);
    pGroup->m_cbMemo = WORD(reader.CountedText(pGroup->m_szMemo, GROUP_MEMO_MAX_BYTES));
    pGroup->m_cbText3 = WORD(reader.CountedText(pGroup->m_szText3, GROUP_TEXT3_MAX_BYTES));
    if (!reader.Ok()) {
        CodecFree(pGroup);
        return 0;
    }
    while (pGroup->m_nMemberCount < GROUP_MEMBER_CAPACITY && reader.Has(5)) {
        pGroup->m_anMembers[pGroup->m_nMemberCount++] = reader.U32();
        reader.Skip(1);
    }
    return Report(pEvent, EVENT_GROUP_INFO, pGroup);
}

int ParseGroupList(CFrameReader& reader, size_t cbBody, ParsedEvent* pEvent)
{
    if (cbBody < 7)
        return 0;
    auto* pList = NewPayload<GroupListPayload>();
    if (!pList)
        return 0;
    reader.Seek(2);
    pList->m_nWord = reader.U32();
    reader.Skip(1);
    while (pList->m_nCount < GROUP_LIST_CAPACITY && reader.Has(4))
        pList->m_anValues[pList->m_nCount++] = reader.U32();
    return Report(pEvent, EVENT_GROUP_LIST, pList);
}

void FreeMemberPage(MemberPageRecord* pPage)
{
    for (WORD i = 0; i < pPage->m_nCount; ++i)
        CodecFree(pPage->m_apMembers[i]);
    CodecFree(pPage);
}

int ParseGroupMembers(CFrameReader& reader, size_t cbBody, ParsedEvent* pEvent)
{
    if (cbBody <= 5)
        return 0;
    auto* pPage = NewPayload<MemberPageRecord>();
    if (!pPage)
        return 0;
    reader.Seek(2);
    pPage->m_nGroupId = reader.U32();
    while (pPage->m_nCount < MEMBER_PAGE_CAPACITY && reader.Remaining() > 13) {
        DWORD nUin = reader.U32();
        WORD nFace = reader.U16();
        reader.Skip(2);
        WORD cbNick = reader.U16();
        if (!reader.Has(size_t(cbNick) + 4))
            break;
        auto* pMember = NewPayload<MemberInfoEntry>();
        if (!pMember) {
            FreeMemberPage(pPage);
            return 0;
        }
        pMember->m_nUin = nUin;
        pMember->m_nFace = FaceIndex(nFace);
        reader.Text(pMember->m_szNick, cbNick, NICK_MAX_BYTES);
        reader.Skip(4);
        pPage->m_apMembers[pPage->m_nCount++] = pMember;
    }
    return Report(pEvent, EVENT_GROUP_MEMBERS, pPage);
}

int ParseGroupMessage(const BYTE* pBody, size_t cbBody, ParsedEvent* pEvent, ProtocolContext* pContext)
{
    constexpr size_t DATA = 8;
    constexpr size_t TEXT = DATA + 33;
    if (cbBody < DATA + 34)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Seek(DATA);
    GroupMessagePayload message{};
    message.m_nGroupNumber = reader.U32();
    message.m_nByteF = reader.U8();
    message.m_nSender = reader.U32();
    message.m_nWordC = reader.U32();
    message.m_nTime = reader.U32();
    message.m_nWordE = reader.U32();
    WORD cbField = reader.U16();
    if (!reader.Ok() || IsOwnAccount(pContext, message.m_nSender) || cbField < 11)
        return 0;

    size_t cbText = cbField - 10;
    if (cbText > cbBody - TEXT)
        cbText = cbBody - TEXT;
    cbText &= ~size_t(1);
    // The text ends where the font block's space character (20 00) starts.
    for (size_t i = 0; i < cbText; i += 2) {
        if (pBody[TEXT + i] == 0x20 && pBody[TEXT + i + 1] == 0x00) {
            cbText = i;
            break;
        }
    }
    auto* pMessage = NewPayload<GroupMessagePayload>();
    if (!pMessage)
        return 0;
    *pMessage = message;
    pMessage->m_pText = CopyTextBE(pBody + TEXT, cbText, &pMessage->m_cbText);
    if (!pMessage->m_pText) {
        CodecFree(pMessage);
        return 0;
    }
    return Report(pEvent, EVENT_GROUP_MESSAGE, pMessage);
}

int ParseServiceMenuMessage(const BYTE* pText, size_t cbText, ParsedEvent* pEvent, ProtocolContext* pContext)
{
    WCHAR* pszText = CopyTextBE(pText, cbText, nullptr);
    if (!pszText)
        return 0;
    ServiceMenuRecord* pMenu = ParseServiceMenu(pContext, pszText);
    CodecFree(pszText);
    return pMenu ? Report(pEvent, EVENT_SERVICE_MENU, pMenu) : 0;
}

} // namespace

int ParsePreloginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext)
{
    if (!pEvent || !pContext || (!pBody && cbBody))
        return 0;
    CFrameReader reader(pBody, cbBody);
    if (nStatus == 2)
        return ParseRedirect(reader, pEvent);
    // A reply too short to hold a key gives none: the login would otherwise go out under a zero key.
    if (nStatus != 0 || cbBody < TEA_KEY_SIZE)
        return 0;
    BYTE abKey[TEA_KEY_SIZE];
    std::memcpy(abKey, pBody, TEA_KEY_SIZE);
    abKey[6] |= pContext->m_abClientBlock[6];
    SetSessionKey(pContext, abKey);
    return Report(pEvent, EVENT_SESSION_KEY);
}

int ParseLoginReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                    ProtocolContext* pContext)
{
    if (!pEvent || (!pBody && cbBody))
        return 0;
    CFrameReader reader(pBody, cbBody);
    switch (nStatus) {
    case 0: {
        auto* pAccepted = NewPayload<LoginAcceptedPayload>();
        if (!pAccepted)
            return 0;
        if (reader.Seek(10)) {
            pAccepted->m_nWordA = reader.U16();
            pAccepted->m_nWordB = reader.U16();
        }
        return Report(pEvent, EVENT_LOGIN_OK, pAccepted);
    }
    case 1: {
        if (cbBody < 2)
            return Report(pEvent, EVENT_LOGIN_ERROR);
        WCHAR* pText = CopyTextBE(pBody, cbBody, &pEvent->m_cbText);
        return Report(pEvent, EVENT_LOGIN_ERROR, pText);
    }
    case 2:
        return ParseRedirect(reader, pEvent);
    case 3: {
        WORD cbText = reader.U16();
        if (!reader.Ok() || cbText == 0 || size_t(cbText) + 2 > cbBody || cbText < 2)
            return Report(pEvent, EVENT_LOGIN_ERROR_3);
        WCHAR* pText = CopyTextBE(pBody + 2, cbText, &pEvent->m_cbText);
        return Report(pEvent, EVENT_LOGIN_ERROR_3, pText);
    }
    case 4:
        return Report(pEvent, EVENT_LOGIN_ERROR_4);
    default:
        return 0;
    }
}

int ParseFriendListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 8 || pBody[0] != 0)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Skip(1);
    auto* pPage = NewPayload<FriendListPage>();
    if (!pPage)
        return 0;
    pPage->m_nSecondWord = reader.U32();
    pPage->m_nNextPos = reader.U32();
    size_t nCount = (cbBody - 9) / 6;
    pPage->m_pEntries = NewArray<FriendListEntry>(nCount);
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    for (size_t i = 0; i < nCount; ++i) {
        FriendListEntry& entry = pPage->m_pEntries[i];
        entry.m_nId = reader.U32();
        entry.m_nType = reader.U8();
        entry.m_nTeamId = BYTE((reader.U8() >> 2) & 0x0F);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_FRIEND_LIST, pPage);
}

int ParseTeamListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 5 || pBody[1] != 0)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Skip(2);
    auto* pPage = NewPayload<TeamListPage>();
    if (!pPage)
        return 0;
    pPage->m_nWord = reader.U32();
    size_t nCount = (cbBody - 6) / 33;
    pPage->m_pEntries = NewArray<TeamListEntry>(nCount);
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    for (size_t i = 0; i < nCount; ++i) {
        pPage->m_pEntries[i].m_nTeamId = reader.U8();
        reader.Text(pPage->m_pEntries[i].m_szName, 32, 32);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_TEAM_LIST, pPage);
}

int ParseStatusListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    constexpr size_t ENTRY = 38;
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 2)
        return 0;
    CFrameReader reader(pBody, cbBody);
    auto* pPage = NewPayload<StatusListPage>();
    if (!pPage)
        return 0;
    pPage->m_nPageFlag = reader.U8();
    size_t nCount = reader.U16();
    if (nCount > (cbBody - 3) / ENTRY)
        nCount = (cbBody - 3) / ENTRY;
    pPage->m_pEntries = NewArray<StatusListEntry>(nCount);
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    for (size_t i = 0; i < nCount; ++i) {
        reader.Seek(3 + i * ENTRY);
        pPage->m_pEntries[i].m_nUin = reader.U32();
        reader.Skip(7);
        pPage->m_pEntries[i].m_nStatus = PresenceOf(reader.U16());
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_STATUS_LIST, pPage);
}

int ParseFriendInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 3)
        return 0;
    CFrameReader reader(pBody, cbBody);
    auto* pPage = NewPayload<FriendInfoPage>();
    if (!pPage)
        return 0;
    pPage->m_nNextIndex = reader.U16();
    size_t nAnnounced = reader.U16();
    // No entry is shorter than 13 bytes, which bounds the array by the body.
    size_t nCapacity = nAnnounced < reader.Remaining() / 13 ? nAnnounced : reader.Remaining() / 13;
    pPage->m_pEntries = NewArray<FriendInfoEntry>(nCapacity);
    if (nCapacity && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    size_t nCount = 0;
    while (nCount < nCapacity && reader.Remaining() > 12) {
        DWORD nUin = reader.U32();
        reader.Skip(4);
        WORD nFace = reader.U16();
        reader.Skip(2);
        BYTE cbNick = reader.U8();
        if (!reader.Has(cbNick))
            break;
        FriendInfoEntry& entry = pPage->m_pEntries[nCount++];
        entry.m_nUin = nUin;
        entry.m_nFace = FaceIndex(nFace);
        reader.Text(entry.m_szNick, cbNick, NICK_MAX_BYTES);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_FRIEND_INFO, pPage);
}

int ParseFriendStatus(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 5)
        return 0;
    CFrameReader reader(pBody, cbBody);
    auto* pChange = NewPayload<StatusChangePayload>();
    if (!pChange)
        return 0;
    pChange->m_nUin = reader.U32();
    pChange->m_nStatus = PresenceOf(reader.U16());
    return Report(pEvent, EVENT_FRIEND_STATUS, pChange);
}

int ParseUserInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    WORD nType = reader.U16();
    if (nType == 2)
        return ParseBriefInfo(reader, pEvent, pContext);
    if (nType == 3)
        return ParseProfile(reader, pEvent, pContext);
    return 0;
}

int ParseSearchReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || (!pBody && cbBody) || nStatus != 0)
        return 0;
    size_t nCount = 0;
    for (CFrameReader counter(pBody, cbBody); ReadSearchEntry(counter, nullptr);)
        ++nCount;
    if (nCount > 0xFFFF)
        nCount = 0xFFFF;
    auto* pPage = NewPayload<SearchResultPage>();
    if (!pPage)
        return 0;
    pPage->m_pEntries = NewArray<SearchResultEntry>(nCount);
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    CFrameReader reader(pBody, cbBody);
    for (size_t i = 0; i < nCount; ++i)
        ReadSearchEntry(reader, &pPage->m_pEntries[i]);
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_SEARCH_RESULT, pPage);
}

int ParseAddFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                        ProtocolContext* pContext, WORD nSequence)
{
    if (!pEvent || !pBody || !pContext || nStatus != 0 || cbBody <= 5)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Seek(4);
    WORD nCode = reader.U16();
    DWORD nUin = TakePendingRequest(pContext, CMD_ADD_FRIEND, nSequence);
    if (nUin <= SERVICE_ACCOUNT)
        return 0;
    pEvent->m_nUin = nUin;
    return Report(pEvent, nCode == 0   ? EVENT_ADD_FRIEND_OK
                          : nCode == 1 ? EVENT_ADD_FRIEND_NEED_AUTH
                                       : EVENT_ADD_FRIEND_REFUSED);
}

int ParseDeleteFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                           ProtocolContext* pContext, WORD nSequence)
{
    if (!pEvent || !pContext || nStatus != 0)
        return 0;
    DWORD nUin = TakePendingRequest(pContext, CMD_DELETE_FRIEND, nSequence);
    if (nUin <= SERVICE_ACCOUNT)
        return 0;
    pEvent->m_nUin = nUin;
    return Report(pEvent, EVENT_DELETE_FRIEND_OK);
}

int ParseUserList(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    size_t nAnnounced = reader.U16();
    // No entry is shorter than 11 bytes.
    size_t nCapacity = nAnnounced < reader.Remaining() / 11 ? nAnnounced : reader.Remaining() / 11;
    auto* pPage = NewPayload<SearchResultPage>();
    if (!pPage)
        return 0;
    pPage->m_pEntries = NewArray<SearchResultEntry>(nCapacity);
    if (nCapacity && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    size_t nCount = 0;
    while (nCount < nCapacity && reader.Remaining() > 10) {
        DWORD nUin = reader.U32();
        reader.Skip(2);
        WORD nFace = reader.U16();
        WORD cbNick = reader.U16();
        if (!reader.Has(size_t(cbNick) + 1))
            break;
        SearchResultEntry& entry = pPage->m_pEntries[nCount++];
        entry.m_nUin = nUin;
        entry.m_nFace = FaceIndex(nFace);
        reader.Text(entry.m_szNick, cbNick, NICK_MAX_BYTES);
        reader.Skip(1);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_USER_LIST, pPage);
}

int ParseSignatureReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 5 || pBody[1] != 0)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Seek(6);
    auto* pPage = NewPayload<SignaturePage>();
    if (!pPage)
        return 0;
    while (pPage->m_nCount < SIGNATURE_PAGE_CAPACITY && reader.Remaining() > 9) {
        DWORD nUin = reader.U32();
        DWORD nWord = reader.U32();
        WORD cbText = reader.U16();
        if (!reader.Has(cbText))
            break;
        SignatureEntry& entry = pPage->m_aEntries[pPage->m_nCount++];
        entry.m_nUin = nUin;
        entry.m_nWord = nWord;
        entry.m_cbText = WORD(reader.Text(entry.m_szText, cbText, SIGNATURE_MAX_BYTES));
    }
    return Report(pEvent, EVENT_SIGNATURES, pPage);
}

int ParseVerifyRequest(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext, WORD nSequence)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    BYTE nMode = reader.U8();
    if (nMode == 2 && pBody[1] == 0)
        return Report(pEvent, EVENT_VERIFY_OK);
    if (nMode == 2)
        reader.Skip(1);
    else if (nMode == 1)
        reader.SkipCounted();
    WORD cbPicture = reader.U16();
    const BYTE* pPicture = reader.Bytes(cbPicture);
    if (!reader.Ok())
        return 0;
    auto* pPayload = NewPayload<VerifyPicturePayload>();
    if (!pPayload)
        return 0;
    if (cbPicture) {
        pPayload->m_pPicture = static_cast<BYTE*>(CodecAlloc(cbPicture));
        if (!pPayload->m_pPicture) {
            CodecFree(pPayload);
            return 0;
        }
        std::memcpy(pPayload->m_pPicture, pPicture, cbPicture);
    }
    pPayload->m_cbPicture = cbPicture;
    return Report(pEvent, EVENT_VERIFY_PICTURE, pPayload);
}

namespace {

void FreeRemarkList(RemarkList* pList)
{
    for (WORD i = 0; i < pList->m_nCount; ++i)
        CodecFree(pList->m_apEntries[i]);
    CodecFree(pList);
}

int ParseRemarkPage(CFrameReader& reader, ParsedEvent* pEvent)
{
    auto* pList = NewPayload<RemarkList>();
    if (!pList)
        return 0;
    pList->m_bLastPage = reader.U8();
    while (pList->m_nCount < REMARK_LIST_CAPACITY && reader.Remaining() > 7) {
        DWORD nUin = reader.U32();
        reader.Skip(1);
        WORD cbText = reader.U16();
        const BYTE* pText = reader.Bytes(cbText);
        for (int i = 0; i < 6; ++i)
            reader.SkipCounted();
        if (!reader.Ok())
            break;
        auto* pEntry = NewPayload<RemarkEntry>();
        if (!pEntry) {
            FreeRemarkList(pList);
            return 0;
        }
        pEntry->m_nUin = nUin;
        CFrameReader text(pText, cbText);
        pEntry->m_cbText = WORD(text.Text(pEntry->m_szText, cbText, REMARK_MAX_BYTES));
        pList->m_apEntries[pList->m_nCount++] = pEntry;
    }
    return Report(pEvent, EVENT_MEMO_LIST, pList);
}

int ParseOneRemark(CFrameReader& reader, size_t cbBody, ParsedEvent* pEvent)
{
    if (cbBody <= 7)
        return 0;
    DWORD nUin = reader.U32();
    reader.Skip(1);
    WORD cbText = reader.U16();
    if (!reader.Has(cbText))
        return 0;
    auto* pEntry = NewPayload<RemarkEntry>();
    if (!pEntry)
        return 0;
    pEntry->m_nUin = nUin;
    pEntry->m_cbText = WORD(reader.Text(pEntry->m_szText, cbText, REMARK_MAX_BYTES));
    return Report(pEvent, EVENT_MEMO, pEntry);
}

} // namespace

int ParseMemoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    switch (reader.U8()) {
    case 0:
        return ParseRemarkPage(reader, pEvent);
    case 1:
        return Report(pEvent, pBody[1] == 0 ? EVENT_REMARK_OK : EVENT_REMARK_FAILED);
    case 3:
        return ParseOneRemark(reader, cbBody, pEvent);
    default:
        return 0;
    }
}

int ParseGroupReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    BYTE nSub = pBody[0];
    bool bNeedsResultZero =
        nSub == CMD_GROUP_SUB_INFO || nSub == CMD_GROUP_SUB_LIST || nSub == CMD_GROUP_SUB_MEMBERS;
    if (bNeedsResultZero && pBody[1] != 0)
        return 0;
    CFrameReader reader(pBody, cbBody);
    switch (nSub) {
    case CMD_GROUP_SUB_INFO:
        return ParseGroupInfo(reader, cbBody, pEvent);
    case CMD_GROUP_SUB_LIST:
        return ParseGroupList(reader, cbBody, pEvent);
    case CMD_GROUP_SUB_MEMBERS:
        return ParseGroupMembers(reader, cbBody, pEvent);
    default:
        return Report(pEvent, EVENT_NONE);
    }
}

int ParseRecvMessage(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                     ProtocolContext* pContext)
{
    constexpr size_t DATA = 8;
    if (!pEvent || !pBody || nStatus != 0 || cbBody < DATA)
        return 0;
    CFrameReader reader(pBody, cbBody);
    WORD nSubType = reader.U16();
    DWORD nSender = reader.U32();
    size_t cbText = reader.U16();
    const size_t cbData = cbBody - DATA;
    const bool bTextFits = cbText > 0 && cbText <= cbData;

    WORD nKind;
    switch (nSubType) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        nKind = WORD(EVENT_ADDED_BY + nSubType - 1);
        if (!bTextFits)
            cbText = 0;
        break;
    case 6:
        nKind = EVENT_SYSTEM_TEXT;
        break;
    case 9:
        nKind = nSender == SERVICE_ACCOUNT ? EVENT_SYSTEM_TEXT : EVENT_BUDDY_MESSAGE;
        break;
    case 10:
        nKind = EVENT_BUDDY_MESSAGE_10;
        break;
    case 43:
        return ParseGroupMessage(pBody, cbBody, pEvent, pContext);
    case 513:
        return bTextFits ? ParseServiceMenuMessage(pBody + DATA, cbText, pEvent, pContext) : 0;
    default:
        return 0;
    }
    if (nSubType >= 6 && !bTextFits)
        return 0;

    WCHAR* pText = nullptr;
    WORD cbKept = 0;
    if (cbText >= 2) {
        pText = CopyTextBE(pBody + DATA, cbText, &cbKept);
        if (!pText)
            return 0;
    }
    auto* pMessage = NewPayload<MessagePayload>();
    if (!pMessage) {
        CodecFree(pText);
        return Report(pEvent, nKind);
    }
    pMessage->m_nSender = nSender;
    pMessage->m_cbText = cbKept;
    pMessage->m_pText = pText;
    return Report(pEvent, nKind, pMessage);
}

int ParsePushText(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    constexpr size_t TEXT = 51;
    if (!pEvent || !pBody || cbBody <= 50)
        return 0;
    CFrameReader reader(pBody, cbBody);
    DWORD nWord = reader.U32();
    reader.Seek(8);
    DWORD nMark1 = reader.U32();
    DWORD nMark2 = reader.U32();
    reader.Seek(32);
    WORD nSubType = reader.U16();
    if ((nMark1 == 0 && nMark2 == 0) || nSubType != 11)
        return 0;
    auto* pPush = NewPayload<PushTextPayload>();
    if (!pPush)
        return 0;
    pPush->m_nWord = nWord;
    if (cbBody > TEXT + 2) {
        pPush->m_pText = CopyTextBE(pBody + TEXT, cbBody - TEXT - 2, &pPush->m_cbText);
        if (!pPush->m_pText) {
            CodecFree(pPush);
            return 0;
        }
    }
    return Report(pEvent, EVENT_PUSH_TEXT, pPush);
}
