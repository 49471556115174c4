// Replies of the contact-list family: the friend list, teams, presence of the list, friend information,
// one friend's presence and the user list.
#include "ReplyParsers.h"

#include "EventPayloads.h"
#include "Events.h"
#include "replies/ReplySupport.h"

using namespace replies;

int ParseFriendListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    constexpr size_t ENTRY = 6;
    // Nine bytes are the result byte and two 32-bit values, so a body of that size gives a page
    // without entries.
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 8)
        return 0;
    CFrameReader reader(pBody, cbBody);
    if (reader.U8() != 0)
        return 0;
    auto* pPage = NewPayload<FriendListPage>();
    if (!pPage)
        return 0;
    pPage->m_nSecondWord = reader.U32();
    pPage->m_nNextPos = reader.U32();
    // The body carries no count, so it follows from the length: 20 bytes left make three entries,
    // and the last two bytes stay unread.
    size_t nCount = reader.Remaining() / ENTRY;
    pPage->m_pEntries = NewArray<FriendListEntry>(nCount);
    // With no entries a null array is no failure. When entries are expected it is, and the page
    // must be freed here because it has not been reported yet.
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    for (size_t i = 0; i < nCount; ++i) {
        FriendListEntry& entry = pPage->m_pEntries[i];
        entry.m_nId = reader.U32();
        entry.m_nType = reader.U8();
        // The team sits in bits 2 to 5 and the other bits are dropped: 0x4D shifted by two is
        // 0x13, and the mask leaves team 3.
        entry.m_nTeamId = BYTE((reader.U8() >> 2) & 0x0F);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_FRIEND_LIST, pPage);
}

int ParseTeamListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    constexpr size_t ENTRY = 33;
    // Six bytes cover the skipped byte, the result byte and the 32-bit value, so the reads before
    // the entries stay inside the body.
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 5)
        return 0;
    CFrameReader reader(pBody, cbBody);
    reader.Skip(1);
    if (reader.U8() != 0)
        return 0;
    auto* pPage = NewPayload<TeamListPage>();
    if (!pPage)
        return 0;
    pPage->m_nWord = reader.U32();
    // Each entry is a team number and a fixed 32-byte name. As with the friend list, the count
    // comes from the length, and an incomplete last entry is ignored.
    size_t nCount = reader.Remaining() / ENTRY;
    pPage->m_pEntries = NewArray<TeamListEntry>(nCount);
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    for (size_t i = 0; i < nCount; ++i) {
        pPage->m_pEntries[i].m_nTeamId = reader.U8();
        // The name field has a fixed width, so all 32 bytes must be consumed for the next entry to
        // start at its team number.
        reader.Text(pPage->m_pEntries[i].m_szName, ENTRY - 1, ENTRY - 1);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_TEAM_LIST, pPage);
}

int ParseStatusListReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    // Account, 7 bytes, presence code, and the rest of the entry unread.
    constexpr size_t ENTRY = 38;
    constexpr size_t ENTRY_READ = 13;
    if (!pEvent || !pBody || nStatus != 0 || cbBody <= 2)
        return 0;
    CFrameReader reader(pBody, cbBody);
    auto* pPage = NewPayload<StatusListPage>();
    if (!pPage)
        return 0;
    pPage->m_nPageFlag = reader.U8();
    size_t nCount = reader.U16();
    // The announced count is only an upper limit. If 10 entries are announced and 100 bytes
    // follow, two whole entries fit, so both the array and the loop use two.
    if (nCount > reader.Remaining() / ENTRY)
        nCount = reader.Remaining() / ENTRY;
    pPage->m_pEntries = NewArray<StatusListEntry>(nCount);
    if (nCount && !pPage->m_pEntries) {
        CodecFree(pPage);
        return 0;
    }
    for (size_t i = 0; i < nCount; ++i) {
        pPage->m_pEntries[i].m_nUin = reader.U32();
        reader.Skip(7);
        pPage->m_pEntries[i].m_nStatus = PresenceOf(reader.U16());
        // The reads above took 4 + 7 + 2 = 13 bytes, so skipping 25 more reaches the next 38-byte
        // entry. ENTRY_READ has to follow any change to those reads.
        reader.Skip(ENTRY - ENTRY_READ);
    }
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_STATUS_LIST, pPage);
}

int ParseFriendInfoReply(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    // Four bytes hold the next index and the announced count, so a body of that size reports an
    // empty page.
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
    // The fixed part is 4 + 4 + 2 + 2 + 1 = 13 bytes, so fewer than that cannot start another
    // entry.
    while (nCount < nCapacity && reader.Remaining() > 12) {
        DWORD nUin = reader.U32();
        reader.Skip(4);
        WORD nFace = reader.U16();
        reader.Skip(2);
        BYTE cbNick = reader.U8();
        // The slot is claimed only after the nickname is known to fit, so a cut entry neither
        // counts nor leaves a half-filled element behind.
        if (!reader.Has(cbNick))
            break;
        FriendInfoEntry& entry = pPage->m_pEntries[nCount++];
        entry.m_nUin = nUin;
        entry.m_nFace = FaceIndex(nFace);
        reader.Text(entry.m_szNick, cbNick, NICK_MAX_BYTES);
    }
    // The count can be below the capacity. Five entries announced in 65 bytes reserve five slots,
    // but with 12-byte nicknames an entry takes 25 bytes, so two are read and the third is cut.
    pPage->m_nCount = WORD(nCount);
    return Report(pEvent, EVENT_FRIEND_INFO, pPage);
}

int ParseFriendStatus(const BYTE* pBody, size_t cbBody, BYTE nStatus, ParsedEvent* pEvent)
{
    // Six bytes cover the account and the presence code, which is why the reads below need no
    // check of their own.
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

// Works like the friend information reader: the announced count, limited by the body's length,
// sizes the array, and the loop then counts the entries that are really complete.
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
    // An entry with an empty nickname takes 4 + 2 + 2 + 2 bytes and one trailing byte, 11 in all.
    while (nCount < nCapacity && reader.Remaining() > 10) {
        DWORD nUin = reader.U32();
        reader.Skip(2);
        WORD nFace = reader.U16();
        WORD cbNick = reader.U16();
        // The trailing byte must be present too, so an entry whose nickname runs to the very end
        // of the body is dropped and ends the list.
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
