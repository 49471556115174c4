// Replies about single accounts: brief information and profiles, search results, adding and deleting
// friends, signatures, the verification picture and remarks.
#include "ReplyParsers.h"

#include <cstring>

#include "Commands.h"
#include "EventPayloads.h"
#include "Events.h"
#include "ProtocolContext.h"
#include "replies/ReplySupport.h"

using namespace replies;

namespace {

// Reads an account number, a face code, two codes kept as their low byte and a counted nickname.
// The length check comes before the allocation, so a short reply has nothing to free.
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

// Reads a long run of fields in wire order without testing each one. The reader remembers a failed
// read, so the one Ok() check before reporting covers them all, and a truncated profile is freed
// rather than reported.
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
    // The smallest entry is 14 bytes: 4 + 2 + 4 + 2 for the head and 2 for the second length, with
    // both counted parts empty.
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
    // With a null pEntry the call just moves the reader along, which is how ParseSearchReply
    // counts entries before allocating them.
    if (pEntry) {
        pEntry->m_nUin = nUin;
        pEntry->m_nFace = FaceIndex(nFace);
        std::memcpy(pEntry->m_szNick, szNick, sizeof(szNick));
    }
    return true;
}

// Entries are separate allocations, so they go before the list that points to them. m_nCount
// covers just the entries already stored, so a partly built list can be passed too.
void FreeRemarkList(RemarkList* pList)
{
    for (WORD i = 0; i < pList->m_nCount; ++i)
        CodecFree(pList->m_apEntries[i]);
    CodecFree(pList);
}

// Collects up to REMARK_LIST_CAPACITY entries. m_nCount is used without being set first, so the
// payload has to come from CodecAlloc zeroed.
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
        // An entry cut short ends the page. Those read before it are still reported, and nothing
        // has been allocated for this one.
        if (!reader.Ok())
            break;
        auto* pEntry = NewPayload<RemarkEntry>();
        if (!pEntry) {
            FreeRemarkList(pList);
            return 0;
        }
        pEntry->m_nUin = nUin;
        // The main reader is already past the six counted fields, so a second reader over the
        // saved bytes decodes the text.
        CFrameReader text(pText, cbText);
        pEntry->m_cbText = WORD(text.Text(pEntry->m_szText, cbText, REMARK_MAX_BYTES));
        pList->m_apEntries[pList->m_nCount++] = pEntry;
    }
    return Report(pEvent, EVENT_MEMO_LIST, pList);
}

// Needs 7 bytes: the number, one skipped byte and the text length. Unlike the page form, a text
// that does not fit rejects the whole reply.
int ParseOneRemark(CFrameReader& reader, ParsedEvent* pEvent)
{
    if (reader.Remaining() <= 6)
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

// The first word picks the layout, 2 for the brief form and 3 for the profile; other values give
// no event. The reader is handed on just past that word.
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

// Walks the body twice: the first pass counts whole entries so that one array can be allocated,
// the second fills it from the same bytes. A cut-off last entry is left out, and an empty body
// gives a page with no entries.
int ParseSearchReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || (!pBody && cbBody) || nStatus != 0)
        return 0;
    size_t nCount = 0;
    for (CFrameReader counter(pBody, cbBody); ReadSearchEntry(counter, nullptr);)
        ++nCount;
    // m_nCount is a WORD, so a larger count would wrap.
    if (nCount > 0xFFFF)
        nCount = 0xFFFF;
    auto* pPage = NewPayload<SearchResultPage>();
    if (!pPage)
        return 0;
    pPage->m_pEntries = NewArray<SearchResultEntry>(nCount);
    // NewArray also returns null for zero entries, so null means failure only when something was
    // counted.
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

// The account comes not from the body but from the pending CMD_ADD_FRIEND request with this
// sequence number. Six bytes are needed: four skipped and the result code.
int ParseAddFriendReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                        ProtocolContext* pContext, WORD nSequence)
{
    if (!pEvent || !pBody || !pContext || nStatus != 0 || cbBody <= 5)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Skip(4);
    WORD nCode = reader.U16();
    DWORD nUin = TakePendingRequest(pContext, CMD_ADD_FRIEND, nSequence);
    if (nUin <= SERVICE_ACCOUNT)
        return 0;
    pEvent->m_nUin = nUin;
    return Report(pEvent, nCode == 0   ? EVENT_ADD_FRIEND_OK
                          : nCode == 1 ? EVENT_ADD_FRIEND_NEED_AUTH
                                       : EVENT_ADD_FRIEND_REFUSED);
}

// The body is not read, so an empty or null one is accepted; status 0 and a pending request for
// this sequence number decide the result.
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

// One skipped byte, a result byte that must be 0 and four more skipped bytes precede the entries,
// hence the minimum of 6. An entry needs 10 bytes before its text: two 4-byte values and a length.
int ParseSignatureReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 5)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Skip(1);
    if (reader.U8() != 0)
        return 0;
    reader.Skip(4);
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

// Mode 2 with result 0 reports success without a payload. Otherwise a counted picture is expected,
// and in mode 1 another counted field comes before it.
int ParseVerifyRequest(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent,
                       ProtocolContext* pContext, WORD nSequence)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    BYTE nMode = reader.U8();
    // Mode 2 carries a result byte: 0 accepts the code, anything else comes with a new picture.
    if (nMode == 2 && reader.U8() == 0)
        return Report(pEvent, EVENT_VERIFY_OK);
    if (nMode == 1)
        reader.SkipCounted();
    WORD cbPicture = reader.U16();
    const BYTE* pPicture = reader.Bytes(cbPicture);
    if (!reader.Ok())
        return 0;
    auto* pPayload = NewPayload<VerifyPicturePayload>();
    if (!pPayload)
        return 0;
    // The payload gets its own copy of the bytes. An empty picture is still reported, with size 0
    // and no buffer allocated.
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

// The first byte selects the answer: 0 a page of remarks, 1 a success or failure result, 3 a
// single remark. Requiring two bytes guarantees that case 1 has its result byte.
int ParseMemoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    switch (reader.U8()) {
    case 0:
        return ParseRemarkPage(reader, pEvent);
    case 1:
        return Report(pEvent, reader.U8() == 0 ? EVENT_REMARK_OK : EVENT_REMARK_FAILED);
    case 3:
        return ParseOneRemark(reader, pEvent);
    default:
        return 0;
    }
}
