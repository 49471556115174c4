// The request senders. Each builds one frame and writes it with one send; building and sending happen
// under the send lock, so the window thread and the worker never interleave frames on the socket and the
// context's counter and pending table follow the order of the frames on the wire.
#include "ClientSession.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "PacketBuilders.h"
#include "ProtocolContext.h"
#include "Text16.h"

namespace {

// Gives the length in bytes, not characters, as the builders take it: a three-character text gives
// 6. A null pointer counts as 0 bytes, so callers can pass an optional text without testing it
// first.
size_t TextBytes(const WCHAR* pszText)
{
    return pszText ? TextLength16(pszText) * sizeof(WCHAR) : 0;
}

} // namespace

// Runs build on a zeroed stack buffer and sends what it produced. build gets the context, the
// buffer and its capacity, and returns the frame length, with 0 meaning there is nothing to send.
// It runs while m_csSend is held, so the senders copy what they need from the session or its lists
// beforehand. The result is 1 when send took the whole frame: for a 40-byte frame, a return of 25
// or SOCKET_ERROR gives 0, and the rest is not sent again.
template <class Build> int CClientSession::SendFrame(size_t cbBuffer, Build build)
{
    BYTE abBuffer[SEND_BUFFER_MESSAGE];
    // The array has the size of the largest frame, so a greater request is cut to it before the
    // memset and the builder use the size.
    cbBuffer = std::min(cbBuffer, sizeof(abBuffer));
    std::memset(abBuffer, 0, cbBuffer);
    size_t cbFrame = 0;
    int cbSent = 0;
    {
        CLockScope lock(m_csSend);
        // Without a context the length stays 0, which skips the send and makes the method return
        // 0.
        cbFrame = m_pProtocol ? build(m_pProtocol, abBuffer, cbBuffer) : 0;
        // One copy is both tested and used, so a change of m_hSocket between the two cannot slip
        // INVALID_SOCKET into send.
        SOCKET hSocket = m_hSocket;
        if (cbFrame > 0 && hSocket != INVALID_SOCKET)
            cbSent = send(hSocket, reinterpret_cast<const char*>(abBuffer), static_cast<int>(cbFrame), 0);
    }
    // A frame that could not be built is a failure, not an empty success.
    return cbFrame > 0 && cbSent == static_cast<int>(cbFrame) ? 1 : 0;
}

int CClientSession::SendLogout()
{
    return SendFrame(SEND_BUFFER_SMALL, [](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildLogoutPacket(pContext, p, cb);
    });
}

int CClientSession::SendPrelogin()
{
    return SendFrame(SEND_BUFFER_SMALL, [](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildPreloginPacket(pContext, p, cb);
    });
}

int CClientSession::SendLogin()
{
    // The builder takes pointer and size from this one local copy, so both describe the same text
    // even if the member is assigned meanwhile.
    std::string strPassword = m_strPassword;
    BYTE nStatus = m_nLoginStatus;
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildLoginPacket(pContext, strPassword.data(), strPassword.size(), nStatus, p, cb);
    });
}

// Asks for the part of the list that m_nListPos and m_nListWord point at. Neither is advanced
// here, so when TIMER_FRIEND_LIST expires and the step runs again with both unchanged, the same
// part is requested again.
int CClientSession::RequestFriendList()
{
    DWORD nPos = m_nListPos, nWord = m_nListWord;
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildFriendListRequest(pContext, nPos, nWord, p, cb);
    });
}

int CClientSession::RequestTeamList()
{
    return SendFrame(SEND_BUFFER_SMALL, [](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildTeamListRequest(pContext, p, cb);
    });
}

int CClientSession::RequestStatusList()
{
    // StepStatusList sets this position to 0 for a keep-alive; otherwise the request continues
    // where the position stands.
    DWORD nPos = m_nStatusPos;
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildStatusListRequest(pContext, nPos, p, cb);
    });
}

int CClientSession::RequestFriendInfo()
{
    WORD nIndex = m_nFriendInfoPos;
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildFriendInfoRequest(pContext, nIndex, p, cb);
    });
}

int CClientSession::RequestGroupInfo(DWORD nGroupId)
{
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildGroupInfoRequest(pContext, nGroupId, p, cb);
    });
}

int CClientSession::RequestMemoList()
{
    // The request carries the page as one byte, so just the low eight bits of m_nMemoPage reach
    // the builder.
    BYTE nPage = static_cast<BYTE>(m_nMemoPage.load());
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildMemoListRequest(pContext, nPage, p, cb);
    });
}

int CClientSession::SetStatus(int nChoice)
{
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildSetStatusPacket(pContext, nChoice, p, cb);
    });
}

// cchCode counts characters and the builder wants bytes: a code of 4 characters is passed as 8.
// The text is read during the call and stays the caller's; the worker deletes its array after this
// returns.
int CClientSession::SendVerifyCode(int cchCode, const WCHAR* pszCode)
{
    // A negative count has to be refused before the cast, which would turn it into a huge size_t.
    if (cchCode < 0 || !pszCode)
        return 0;
    size_t cbCode = static_cast<size_t>(cchCode) * sizeof(WCHAR);
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildVerifyCodePacket(pContext, cbCode, pszCode, p, cb);
    });
}

// cbText is a length in bytes, unlike the character count SendVerifyCode takes. A negative value
// returns 0 before the cast to size_t could make it huge.
int CClientSession::SendBuddyMessage(DWORD nTo, const WCHAR* pText, int cbText, BOOL bFontBlock)
{
    if (cbText < 0)
        return 0;
    return SendFrame(SEND_BUFFER_MESSAGE, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildBuddyMessagePacket(pContext, nTo, pText, static_cast<size_t>(cbText), bFontBlock != 0, p, cb);
    });
}

// Notes the account as awaiting an answer once the frame has gone out whole; a failed send leaves
// both records as they were. m_nPendingAddUin holds the latest account, while m_vecAwaitedAdds
// collects them without duplicates.
int CClientSession::AddFriend(DWORD nAccount)
{
    int nSent = SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildAddFriendPacket(pContext, nAccount, p, cb);
    });
    if (nSent) {
        m_nPendingAddUin = nAccount;
        // SendFrame has already released the send lock. The senders in this file do not hold the
        // list lock across a send, and keeping it so avoids a lock order that could deadlock.
        CSessionListLock lock(*this);
        if (std::find(m_vecAwaitedAdds.begin(), m_vecAwaitedAdds.end(), nAccount) == m_vecAwaitedAdds.end())
            m_vecAwaitedAdds.push_back(nAccount);
    }
    return nSent;
}

int CClientSession::SendDeleteFriend(DWORD nAccount)
{
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildDeleteFriendPacket(pContext, nAccount, p, cb);
    });
}

int CClientSession::RequestUserInfo(DWORD nAccount)
{
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildBriefInfoRequest(pContext, nAccount, p, cb);
    });
}

int CClientSession::SearchUsers(int nGenderIndex, int nAgeIndex, int nProvinceIndex)
{
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildSearchRequest(pContext, static_cast<WORD>(nGenderIndex), static_cast<WORD>(nAgeIndex),
                                  static_cast<WORD>(nProvinceIndex), p, cb);
    });
}

int CClientSession::RequestUserProfile(DWORD nAccount)
{
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildProfileRequest(pContext, nAccount, p, cb);
    });
}

int CClientSession::SendGroupMessage(DWORD nGroupId, const WCHAR* pText, int cbText, BOOL bFontBlock)
{
    if (cbText < 0)
        return 0;
    return SendFrame(SEND_BUFFER_MESSAGE, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildGroupMessagePacket(pContext, nGroupId, pText, static_cast<size_t>(cbText), bFontBlock != 0, p,
                                       cb);
    });
}

// Asks for the signatures of the next run of friends, from index m_nSignatureStart up to
// SIGNATURE_REQUEST_MAX of them. With 10 friends and a start of 8, at most the accounts at 8 and 9
// are taken. The start is not moved here, so repeating the call with it unchanged asks for the
// same run.
int CClientSession::RequestSignatures()
{
    DWORD anAccounts[SIGNATURE_REQUEST_MAX];
    size_t nCount = 0;
    DWORD nStart = m_nSignatureStart;
    {
        CSessionListLock lock(*this);
        for (size_t i = nStart; i < m_vecFriends.size() && nCount < SIGNATURE_REQUEST_MAX; ++i)
            anAccounts[nCount++] = m_vecFriends[i].m_nUin;
    }
    // Stored before the send, because a reply may be handled on another thread before SendFrame
    // returns. It becomes 0 when the start lies at or past the end of the list.
    m_nSignatureCount = static_cast<DWORD>(nCount);
    if (nCount == 0)
        return 0;
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildSignatureRequest(pContext, anAccounts, &nCount, p, cb);
    });
}

// Sends the remark first and changes the local record after a successful send. An account that is
// not in the friend list still gives 1, since the result tells about the send.
int CClientSession::SetRemark(const WCHAR* pszRemark, DWORD nAccount)
{
    size_t cbText = TextBytes(pszRemark);
    int nSent = SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildSetRemarkPacket(pContext, nAccount, pszRemark ? pszRemark : u"", cbText, p, cb);
    });
    if (!nSent)
        return 0;
    // The friend list the pages copy their rows from holds the remark sent, as the next login's will.
    CSessionListLock lock(*this);
    // The index holds while the list lock is held; a change to the list could move the record.
    int nFriend = FindFriendIndex(nAccount);
    if (nFriend >= 0) {
        auto& szRemark = m_vecFriends[static_cast<size_t>(nFriend)].m_szRemark;
        // Clearing the whole array removes the tail of a longer old remark, and copying at most
        // size - 1 characters keeps the last one zero as terminator.
        std::fill(std::begin(szRemark), std::end(szRemark), WCHAR(0));
        CopyText16(szRemark, pszRemark, std::size(szRemark) - 1);
    }
    return nSent;
}

// Adds to the same awaited list as AddFriend but leaves m_nPendingAddUin alone. If AddFriend was
// sent for the account before, the search finds it and the list keeps one entry.
int CClientSession::SendAddFriendRequest(DWORD nAccount, const WCHAR* pszText)
{
    size_t cbText = TextBytes(pszText);
    int nSent = SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildAuthRequestPacket(pContext, nAccount, pszText ? pszText : u"", cbText, p, cb);
    });
    if (nSent) {
        CSessionListLock lock(*this);
        if (std::find(m_vecAwaitedAdds.begin(), m_vecAwaitedAdds.end(), nAccount) == m_vecAwaitedAdds.end())
            m_vecAwaitedAdds.push_back(nAccount);
    }
    return nSent;
}

// bReject picks the packet. The reason travels with a rejection alone; on acceptance pszReason is
// ignored.
int CClientSession::AnswerFriendRequest(DWORD nAccount, BOOL bReject, const WCHAR* pszReason)
{
    size_t cbReason = TextBytes(pszReason);
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        if (bReject)
            return BuildRejectRequestPacket(pContext, nAccount, pszReason ? pszReason : u"", cbReason, p, cb);
        return BuildAcceptRequestPacket(pContext, nAccount, p, cb);
    });
}

// Requests the members of a group in chunks, one frame each, and returns 1 for a known and an
// unknown group alike. It sleeps between chunks, so the calling thread is held up for the whole
// run.
int CClientSession::RequestGroupMembers(DWORD nGroupId)
{
    FreeMemberPages();
    // The offset must restart at 0 because the loop below uses it to find each chunk in
    // vecMembers.
    m_nMemberOffset = 0;
    std::vector<DWORD> vecMembers;
    {
        CSessionListLock lock(*this);
        int nIndex = FindGroupIndex(nGroupId);
        if (nIndex < 0)
            return 1;
        const GroupRecord& group = m_vecGroups[static_cast<size_t>(nIndex)];
        // The stored count is capped at the array's capacity so that the copy below cannot read
        // past m_anMembers.
        WORD nCount = std::min<WORD>(group.m_nMemberCount, GROUP_MEMBER_CAPACITY);
        // Working on a copy frees the list lock before the sends and pauses.
        vecMembers.assign(group.m_anMembers, group.m_anMembers + nCount);
    }
    size_t nRemaining = vecMembers.size();
    while (nRemaining > 0) {
        // The last chunk takes what is left: with a chunk size of 30, 70 members would go as 30,
        // 30 and 10 from offsets 0, 30 and 60.
        size_t nChunk = std::min(nRemaining, GROUP_MEMBER_CHUNK);
        const DWORD* pAccounts = vecMembers.data() + m_nMemberOffset;
        SendFrame(SEND_BUFFER_MESSAGE, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
            return BuildGroupMemberRequest(pContext, nGroupId, nChunk, pAccounts, p, cb);
        });
        m_nMemberOffset += static_cast<DWORD>(nChunk);
        nRemaining -= nChunk;
        // The pause separates two frames, so none follows the last one.
        if (nRemaining > 0)
            Sleep(GROUP_MEMBER_CHUNK_PAUSE_MS);
    }
    return 1;
}

// Tells the service which groups to receive from. A nonzero nGroupNumber sends that one group with
// bReceive. Zero sends all groups that have a number, and then the Mask file's entries take
// precedence over bReceive, which applies when the file is missing or empty.
int CClientSession::SendGroupMask(DWORD bReceive, DWORD nGroupNumber)
{
    std::vector<GroupMaskPair> vecPairs;
    if (nGroupNumber != 0) {
        vecPairs.push_back(GroupMaskPair{static_cast<BYTE>(bReceive ? 1 : 0), nGroupNumber});
    } else {
        CKeyTextListFile fileMask;
        // The file is read before the list lock is taken, so other users of the lists do not wait
        // for the disk.
        bool bLoaded = fileMask.Load(UserFilePath(u"Mask").GetBuffer()) == 1 && fileMask.GetCount() > 0;
        CSessionListLock lock(*this);
        if (bLoaded) {
            for (int i = 0; i < fileMask.GetCount(); ++i) {
                KeyTextEntry* pEntry = fileMask.GetEntry(i);
                // The file is keyed by group id while the packet names groups by number, so each
                // entry is translated through m_vecGroups. Text "1" becomes 1 and any other text
                // 0.
                int nGroup = FindGroupIndex(pEntry->m_nId);
                // A group whose information has not come yet has no number to name it by.
                if (nGroup >= 0 && m_vecGroups[static_cast<size_t>(nGroup)].m_nGroupNumber != 0)
                    vecPairs.push_back(
                        GroupMaskPair{static_cast<BYTE>(pEntry->m_strText.EqualsText(u"1") ? 1 : 0),
                                      m_vecGroups[static_cast<size_t>(nGroup)].m_nGroupNumber});
            }
        } else {
            for (const GroupRecord& group : m_vecGroups)
                if (group.m_nGroupNumber != 0)
                    vecPairs.push_back(
                        GroupMaskPair{static_cast<BYTE>(bReceive ? 1 : 0), group.m_nGroupNumber});
        }
        // With no numbered group there is no frame to build, and the caller gets 0 as for a failed
        // send.
        if (vecPairs.empty())
            return 0;
    }
    return SendFrame(SEND_BUFFER_SMALL, [&](ProtocolContext* pContext, BYTE* p, size_t cb) {
        return BuildGroupMaskPacket(pContext, vecPairs.size(), vecPairs.data(), p, cb);
    });
}
