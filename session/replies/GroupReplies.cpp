// Replies of the group family: a group's information, the list of groups and a page of members.
#include "ReplyParsers.h"

#include "Commands.h"
#include "EventPayloads.h"
#include "Events.h"
#include "replies/ReplySupport.h"

using namespace replies;

namespace {

// The readers below start behind the sub-command and result bytes.
constexpr size_t GROUP_HEAD = 2;

// One bounds check at the end covers the fixed fields and the three texts, because a read past the
// body leaves the reader not Ok. Nothing is reported until that check has passed.
int ParseGroupInfo(CFrameReader& reader, ParsedEvent* pEvent)
{
    // The caller has already read two bytes, so they are added back to measure the whole body: 30
    // bytes left count as 32 and pass.
    if (reader.Remaining() + GROUP_HEAD < 32)
        return 0;
    auto* pGroup = NewPayload<GroupRecord>();
    if (!pGroup)
        return 0;
    pGroup->m_nGroupId = reader.U32();
    pGroup->m_nGroupNumber = reader.U32();
    pGroup->m_nFlag = reader.U8();
    reader.Skip(13);
    // Each text keeps what its array holds and the whole field is skipped.
    WORD cbName = reader.U16();
    // A name length of 0 or 1 sets the limit to 0, so nothing of such a field is kept.
    pGroup->m_cbName = WORD(reader.Text(pGroup->m_szName, cbName, cbName < 2 ? 0 : GROUP_NAME_MAX_BYTES));
    reader.Skip(2);
    pGroup->m_cbMemo = WORD(reader.CountedText(pGroup->m_szMemo, GROUP_MEMO_MAX_BYTES));
    pGroup->m_cbText3 = WORD(reader.CountedText(pGroup->m_szText3, GROUP_TEXT3_MAX_BYTES));
    // The record still belongs to this function here, so it has to be freed before leaving.
    if (!reader.Ok()) {
        CodecFree(pGroup);
        return 0;
    }
    // A member takes five bytes, of which the last is skipped. With 12 bytes left, two members are
    // stored and the odd two bytes are ignored; members beyond the array's capacity are dropped.
    // The count has to start at zero, as nothing here sets it.
    while (pGroup->m_nMemberCount < GROUP_MEMBER_CAPACITY && reader.Has(5)) {
        pGroup->m_anMembers[pGroup->m_nMemberCount++] = reader.U32();
        reader.Skip(1);
    }
    return Report(pEvent, EVENT_GROUP_INFO, pGroup);
}

int ParseGroupList(CFrameReader& reader, ParsedEvent* pEvent)
{
    // Seven bytes are the head, the leading value and the skipped byte, so a body of exactly that
    // size reports an empty list.
    if (reader.Remaining() + GROUP_HEAD < 7)
        return 0;
    auto* pList = NewPayload<GroupListPayload>();
    if (!pList)
        return 0;
    pList->m_nWord = reader.U32();
    reader.Skip(1);
    while (pList->m_nCount < GROUP_LIST_CAPACITY && reader.Has(4))
        pList->m_anValues[pList->m_nCount++] = reader.U32();
    return Report(pEvent, EVENT_GROUP_LIST, pList);
}

// The members go first because the page holds the pointers to them. The count covers stored
// members only, so a partly filled page can be passed too.
void FreeMemberPage(MemberPageRecord* pPage)
{
    for (WORD i = 0; i < pPage->m_nCount; ++i)
        CodecFree(pPage->m_apMembers[i]);
    CodecFree(pPage);
}

int ParseGroupMembers(CFrameReader& reader, ParsedEvent* pEvent)
{
    if (reader.Remaining() + GROUP_HEAD <= 5)
        return 0;
    auto* pPage = NewPayload<MemberPageRecord>();
    if (!pPage)
        return 0;
    pPage->m_nGroupId = reader.U32();
    // An entry with an empty nickname takes 14 bytes: 4 + 2 + 2 + 2 before the name and 4 behind
    // it.
    while (pPage->m_nCount < MEMBER_PAGE_CAPACITY && reader.Remaining() > 13) {
        DWORD nUin = reader.U32();
        WORD nFace = reader.U16();
        reader.Skip(2);
        WORD cbNick = reader.U16();
        // A cut entry ends the page, but the members before it are still reported. Checking before
        // the allocation leaves nothing to free on this way out.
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

} // namespace

// Reads the two head bytes and hands the same reader on, so the readers above continue at the
// third byte.
int ParseGroupReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 1)
        return 0;
    CFrameReader reader(pBody, cbBody);
    BYTE nSub = reader.U8();
    BYTE nResult = reader.U8();
    // A non-zero result rejects the three known sub-commands only. Any other sub-command reports
    // EVENT_NONE whatever its result byte says.
    bool bNeedsResultZero =
        nSub == CMD_GROUP_SUB_INFO || nSub == CMD_GROUP_SUB_LIST || nSub == CMD_GROUP_SUB_MEMBERS;
    if (bNeedsResultZero && nResult != 0)
        return 0;
    switch (nSub) {
    case CMD_GROUP_SUB_INFO:
        return ParseGroupInfo(reader, pEvent);
    case CMD_GROUP_SUB_LIST:
        return ParseGroupList(reader, pEvent);
    case CMD_GROUP_SUB_MEMBERS:
        return ParseGroupMembers(reader, pEvent);
    default:
        return Report(pEvent, EVENT_NONE);
    }
}
