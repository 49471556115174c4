// The worker thread: the login and list-loading sequence, one step per thread message. Each list step
// takes its list from the account's cache files or asks the service and arms its time-out. A step whose
// list is present passes on to the next, so the steps after friend information run as one chain:
// groups, then signatures, then remarks.
#include "ClientSession.h"

#include <algorithm>

#include "NumberText.h"
#include "SessionMessages.h"
#include "Text16.h"

namespace {

// Replaces the whole content of a fixed array, whose size N is deduced from the argument. At most
// N - 1 characters are copied after the clearing, so the text stays terminated. A null pointer
// just empties the array, which StepGroupInfo relies on for a group without a memo.
template <size_t N> void CopyText(WCHAR (&szOut)[N], const WCHAR* pszText)
{
    std::fill(szOut, szOut + N, WCHAR(0));
    if (pszText)
        CopyText16(szOut, pszText, N - 1);
}

} // namespace

// The thread holds a plain pointer to the session, so the object has to outlive RunWorker.
DWORD WINAPI CClientSession::WorkerThreadProc(LPVOID pSession)
{
    static_cast<CClientSession*>(pSession)->RunWorker();
    return 0;
}

// m_dwWorkerThreadId says which thread is the current worker. This loop goes on while the field
// holds its own id, so storing 0 or another thread's id retires it. Steps queue their successor as
// a message instead of calling it, so the id is tested again between steps.
void CClientSession::RunWorker()
{
    const DWORD dwSelf = GetCurrentThreadId();
    MSG msg;
    // The id is tested before blocking, so a worker that was just retired does not wait for
    // another message. The comparison with 0 also ends the loop on GetMessage's error value of -1.
    while (m_dwWorkerThreadId == dwSelf && GetMessage(&msg, nullptr, 0, 0) > 0) {
        // The id may have changed while GetMessage was waiting. The message is already out of the
        // queue, so the drain below would miss it and its text has to be freed here.
        if (m_dwWorkerThreadId != dwSelf) {
            if (msg.message == TM_SEND_VERIFY_CODE)
                delete[] reinterpret_cast<WCHAR*>(msg.lParam);
            break;
        }
        if (msg.message == TM_QUIT) {
            DWORD dwExpected = dwSelf;
            // The field is cleared only if it still holds this thread's id. If this is thread 100
            // and a successor has already stored 200, the 200 stays and the new worker keeps
            // running.
            m_dwWorkerThreadId.compare_exchange_strong(dwExpected, 0);
            break;
        }
        HandleWorkerMessage(msg);
    }
    // Verification texts still queued belong to this thread.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == TM_SEND_VERIFY_CODE)
            delete[] reinterpret_cast<WCHAR*>(msg.lParam);
}

void CClientSession::HandleWorkerMessage(const MSG& msg)
{
    // One copy for the whole message, so a timer is armed and killed on the same window even if
    // the member changes in between.
    HWND hLogin = m_hLoginWnd;
    switch (msg.message) {
    // Each time-out is armed before its request goes out: the reply may come back, and kill it, before
    // the sender has returned.
    case TM_PRELOGIN:
        ArmTimer(hLogin, TIMER_PRELOGIN, TIMER_PRELOGIN_MS);
        if (!SendPrelogin()) {
            // Without this the timer would still expire later and ask for a second restart of a
            // connection that is already being restarted.
            KillTimerOn(hLogin, TIMER_PRELOGIN);
            SendTo(hLogin, WM_SESSION_RESTART_CONNECT);
        }
        break;
    case TM_LOGIN:
        // The result of SendLogin is not needed here: if the frame did not go out, the timer
        // expires and OnRequestTimer reports the time-out, or reconnects when the session is
        // already logged in.
        ArmTimer(hLogin, TIMER_LOGIN, TIMER_LOGIN_MS);
        SendLogin();
        break;
    case TM_GET_FRIEND_LIST: StepFriendList(); break;
    case TM_GET_TEAM_LIST: StepTeamList(); break;
    case TM_GET_STATUS_LIST: StepStatusList(msg.lParam); break;
    case TM_GET_FRIEND_INFO: StepFriendInfo(); break;
    case TM_GET_GROUP_INFO: StepGroupInfo(); break;
    case TM_GET_SIGNATURES: StepSignatures(); break;
    case TM_GET_MEMOS: StepMemos(); break;
    case TM_SET_GROUP_MASK:
        // wParam is the group number and lParam the receive flag, the reverse of SendGroupMask's
        // parameter order. Number 0 stands for all groups, with 1 as the fallback flag when no
        // Mask file decides.
        if (msg.wParam != 0)
            SendGroupMask(static_cast<DWORD>(msg.lParam), static_cast<DWORD>(msg.wParam));
        else
            SendGroupMask(1, 0);
        break;
    case TM_GET_USER_INFO:
        // The timer is armed for the own account alone, because on expiry OnRequestTimer repeats
        // the request with m_nUin and knows no other account.
        if (static_cast<DWORD>(msg.wParam) == m_nUin)
            ArmTimer(hLogin, TIMER_OWN_INFO, TIMER_OWN_INFO_MS);
        RequestUserInfo(static_cast<DWORD>(msg.wParam));
        break;
    case TM_DELETE_FRIEND: StepDeleteFriend(static_cast<DWORD>(msg.wParam)); break;
    case TM_SEND_VERIFY_CODE: {
        // The poster hands over an array made with new[]. It can be freed right after the call
        // because the frame is built and sent before SendVerifyCode returns.
        WCHAR* pszCode = reinterpret_cast<WCHAR*>(msg.lParam);
        SendVerifyCode(static_cast<int>(msg.wParam), pszCode);
        delete[] pszCode;
        break;
    }
    case TM_GET_PROFILE: RequestUserProfile(static_cast<DWORD>(msg.wParam)); break;
    default: break;
    }
}

// Provides the friend and group lists, then queues the team list. It runs again each time
// TIMER_FRIEND_LIST expires, so it starts by checking whether the list has arrived in the
// meantime.
void CClientSession::StepFriendList()
{
    if (m_bFriendListLoaded) {
        PostToWorker(TM_GET_TEAM_LIST);
        return;
    }
    // A refresh bypasses the cache files here and in the later steps, so the data comes from the
    // service.
    if (!Refresh()) {
        CContactListFile fileInfo;
        CKeyTextListFile fileIds;
        // Friends and groups are marked loaded by one flag, so both files must load; if either
        // fails, the service is asked for the whole list.
        if (fileInfo.Load(UserFilePath(u"FriendInfo").GetBuffer()) == 1 &&
            fileIds.Load(UserFilePath(u"GroupID").GetBuffer()) == 1) {
            {
                CSessionListLock lock(*this);
                for (int i = 0; i < fileInfo.GetCount(); ++i) {
                    const ContactFileEntry* pEntry = fileInfo.GetEntry(i);
                    // Entries already present are skipped, so a partly filled list gets no
                    // duplicates and keeps its records.
                    if (FindFriendIndex(pEntry->m_nUin) >= 0)
                        continue;
                    FriendRecord rec{};
                    rec.m_nUin = pEntry->m_nUin;
                    rec.m_nFace = pEntry->m_nFace;
                    CopyText(rec.m_szNick, pEntry->m_strName.GetBuffer());
                    rec.m_nStatus = 2;
                    rec.m_nTeamId = pEntry->m_nTeam;
                    m_vecFriends.push_back(rec);
                }
                for (int i = 0; i < fileIds.GetCount(); ++i) {
                    DWORD nId = fileIds.GetEntry(i)->m_nId;
                    if (FindGroupIndex(nId) >= 0)
                        continue;
                    // Just the id is known at this point. The number stays 0 until StepGroupInfo
                    // or a reply supplies it, and SendGroupMask leaves the group out until then.
                    GroupRecord group{};
                    group.m_nGroupId = nId;
                    m_vecGroups.push_back(group);
                }
                m_bFriendListLoaded = 1;
                // The FriendInfo file has filled in names, faces and teams as well, so
                // StepFriendInfo can pass straight on to the groups.
                m_bFriendInfoLoaded = 1;
            }
            PostToWorker(TM_GET_TEAM_LIST);
            return;
        }
    }
    ArmTimer(m_hLoginWnd, TIMER_FRIEND_LIST, TIMER_LIST_MS);
    RequestFriendList();
}

void CClientSession::StepTeamList()
{
    if (!m_bLoggedIn) {
        // After a logout: this worker is done; the next connection starts a new one.
        DWORD dwSelf = GetCurrentThreadId();
        // Giving up the id makes RunWorker's loop test fail, so the thread leaves after this
        // message and frees any queued texts. The exchange leaves a successor's id in place.
        m_dwWorkerThreadId.compare_exchange_strong(dwSelf, 0);
        return;
    }
    if (m_bTeamsLoaded) {
        // The sequence forks here: the status list is a branch that queues nothing further, while
        // friend information leads on to the groups, signatures and remarks.
        PostToWorker(TM_GET_STATUS_LIST);
        PostToWorker(TM_GET_FRIEND_INFO);
        return;
    }
    if (!Refresh()) {
        CKeyTextListFile fileTeam;
        if (fileTeam.Load(UserFilePath(u"Team").GetBuffer()) == 1) {
            {
                CSessionListLock lock(*this);
                for (int i = 0; i < fileTeam.GetCount(); ++i) {
                    const KeyTextEntry* pEntry = fileTeam.GetEntry(i);
                    TeamRecord team{};
                    // The id is narrowed before the duplicate check, so the comparison is between
                    // 16-bit values: 65537 becomes 1 and is skipped if team 1 is already there.
                    team.m_nTeamId = static_cast<WORD>(pEntry->m_nId);
                    CopyText(team.m_szName, pEntry->m_strText.GetBuffer());
                    if (std::none_of(m_vecTeams.begin(), m_vecTeams.end(),
                                     [&](const TeamRecord& t) { return t.m_nTeamId == team.m_nTeamId; }))
                        m_vecTeams.push_back(team);
                }
                m_bTeamsLoaded = 1;
            }
            PostToWorker(TM_GET_STATUS_LIST);
            // The list lock has been released by now, so a window that reads the lists while
            // handling this does not wait for the worker.
            SendTo(m_hBuddyPageWnd, WM_SESSION_TEAMS_LOADED);
            PostTo(m_hMainWnd, WM_SESSION_GROUPS_CHANGED, 0, 1);
            PostToWorker(TM_GET_FRIEND_INFO);
            return;
        }
    }
    ArmTimer(m_hLoginWnd, TIMER_TEAM_LIST, TIMER_LIST_MS);
    RequestTeamList();
}

// Has no cache file to fall back on and asks the service each time. A repeat after a time-out
// leaves m_nStatusPos alone and resumes at that position, while lParam 1 starts over.
void CClientSession::StepStatusList(LPARAM lParam)
{
    // The keep-alive asks from the start.
    if (lParam == 1)
        m_nStatusPos = 0;
    ArmTimer(m_hLoginWnd, TIMER_STATUS_LIST, TIMER_LIST_MS);
    RequestStatusList();
}

// Completes the friends already in the list and then queues the groups. The same FriendInfo file
// is read as in StepFriendList, but here it adds nobody: an entry whose account is not in
// m_vecFriends is skipped.
void CClientSession::StepFriendInfo()
{
    if (m_bFriendInfoLoaded) {
        PostToWorker(TM_GET_GROUP_INFO);
        return;
    }
    if (!Refresh()) {
        CContactListFile fileInfo;
        if (fileInfo.Load(UserFilePath(u"FriendInfo").GetBuffer()) == 1) {
            {
                CSessionListLock lock(*this);
                for (int i = 0; i < fileInfo.GetCount(); ++i) {
                    const ContactFileEntry* pEntry = fileInfo.GetEntry(i);
                    int nFriend = FindFriendIndex(pEntry->m_nUin);
                    if (nFriend < 0)
                        continue;
                    // The reference points into the vector, so it must not be used once the lock
                    // is released and the list can grow.
                    FriendRecord& rec = m_vecFriends[static_cast<size_t>(nFriend)];
                    rec.m_nTeamId = pEntry->m_nTeam;
                    rec.m_nFace = pEntry->m_nFace;
                    CopyText(rec.m_szNick, pEntry->m_strName.GetBuffer());
                    rec.m_nStatus = 2;
                }
                m_bFriendInfoLoaded = 1;
            }
            PostTo(m_hBuddyPageWnd, WM_SESSION_FRIENDS_CHANGED);
            PostToWorker(TM_GET_GROUP_INFO);
            return;
        }
    }
    ArmTimer(m_hLoginWnd, TIMER_FRIEND_INFO, TIMER_LIST_MS);
    RequestFriendInfo();
}

// Fills in the groups' numbers, names, members and memos from the cache, or asks the service for
// one group per request.
void CClientSession::StepGroupInfo()
{
    size_t nGroups = 0;
    {
        CSessionListLock lock(*this);
        nGroups = m_vecGroups.size();
    }
    // With no groups there is no reply to wait for, so the step counts as done and the chain moves
    // on to the signatures.
    if (nGroups == 0) {
        m_bGroupsLoaded = 1;
        PostTo(m_hMainWnd, WM_SESSION_GROUPS_CHANGED, 0, 1);
        PostToWorker(TM_GET_SIGNATURES);
        return;
    }
    if (m_bGroupsLoaded) {
        PostToWorker(TM_GET_SIGNATURES);
        return;
    }
    if (!Refresh()) {
        CKeyTextListFile fileGroup, fileMemo;
        // Each entry carries the group's id, its number as the flag, and its name. An entry with
        // id 7 and flag 1234 reads its members from GroupData\1234, finds its memo under 1234 and
        // fills the record whose m_nGroupId is 7.
        if (fileGroup.LoadWithFlag(UserFilePath(u"Group").GetBuffer()) == 1) {
            fileMemo.Load(UserFilePath(u"GroupMemo").GetBuffer());
            for (int i = 0; i < fileGroup.GetCount(); ++i) {
                const KeyTextEntry* pEntry = fileGroup.GetEntry(i);
                CKeyTextListFile fileMembers;
                CWideString strMembers = UserFilePath(u"GroupData\\");
                strMembers += IntToString(static_cast<int>(pEntry->m_nFlag)).GetBuffer();
                fileMembers.Load(strMembers.GetBuffer());
                const KeyTextEntry* pMemo = fileMemo.GetEntry(fileMemo.FindById(pEntry->m_nFlag));
                // The lock is taken per group, after that group's member file has been read. The
                // list may change between two rounds, so the index is looked up anew each time.
                CSessionListLock lock(*this);
                int nGroup = FindGroupIndex(pEntry->m_nId);
                if (nGroup < 0)
                    continue;
                GroupRecord& group = m_vecGroups[static_cast<size_t>(nGroup)];
                group.m_nGroupNumber = pEntry->m_nFlag;
                CopyText(group.m_szName, pEntry->m_strText.GetBuffer());
                // The length is measured on the copy, which may have been cut to the array's size,
                // so it matches what is stored. It is in bytes: three characters give 6.
                group.m_cbName = static_cast<WORD>(TextLength16(group.m_szName) * sizeof(WCHAR));
                // The count doubles as the write index below, so it must start at 0 or the members
                // would be appended to the old ones.
                group.m_nMemberCount = 0;
                for (int m = 0; m < fileMembers.GetCount() && group.m_nMemberCount < GROUP_MEMBER_CAPACITY; ++m)
                    group.m_anMembers[group.m_nMemberCount++] = fileMembers.GetEntry(m)->m_nId;
                CopyText(group.m_szMemo, pMemo ? pMemo->m_strText.GetBuffer() : nullptr);
                group.m_cbMemo = static_cast<WORD>(TextLength16(group.m_szMemo) * sizeof(WCHAR));
            }
            m_bGroupsLoaded = 1;
            PostTo(m_hMainWnd, WM_SESSION_GROUPS_CHANGED, 0, 1);
            PostToWorker(TM_GET_SIGNATURES);
            return;
        }
    }
    DWORD nIndex = m_nGroupInfoIndex;
    DWORD nGroupId = 0;
    {
        CSessionListLock lock(*this);
        // m_nGroupInfoIndex selects the group to ask about. With 3 groups, index 2 asks for the
        // last one; index 3 returns without a request or a timer.
        if (nIndex >= m_vecGroups.size())
            return;
        nGroupId = m_vecGroups[nIndex].m_nGroupId;
    }
    ArmTimer(m_hLoginWnd, TIMER_GROUP_INFO, TIMER_LIST_MS);
    RequestGroupInfo(nGroupId);
}

// Closes the signature step: saves the collected signatures under the list lock, sets the flag
// that makes later runs of StepSignatures pass on, and queues the remarks.
void CClientSession::FinishSignatures()
{
    {
        CSessionListLock lock(*this);
        m_fileFriendSig.Save(UserFilePath(u"FriendSig").GetBuffer());
    }
    m_bSignaturesLoaded = 1;
    PostToWorker(TM_GET_MEMOS);
}

// Works through the friends in runs. While signatures are missing, each pass requests the run at
// m_nSignatureStart, until the start reaches the end of the list.
void CClientSession::StepSignatures()
{
    if (m_bSignaturesLoaded) {
        PostToWorker(TM_GET_MEMOS);
        return;
    }
    if (!Refresh()) {
        CKeyTextListFile fileSig;
        if (fileSig.Load(UserFilePath(u"FriendSig").GetBuffer()) == 1) {
            {
                CSessionListLock lock(*this);
                for (int i = 0; i < fileSig.GetCount(); ++i) {
                    const KeyTextEntry* pEntry = fileSig.GetEntry(i);
                    int nFriend = FindFriendIndex(pEntry->m_nId);
                    // Signatures of accounts no longer in the friend list are passed over.
                    if (nFriend >= 0)
                        CopyText(m_vecFriends[static_cast<size_t>(nFriend)].m_szSignature,
                                 pEntry->m_strText.GetBuffer());
                }
                m_bSignaturesLoaded = 1;
            }
            SendTo(m_hBuddyPageWnd, WM_SESSION_SIGNATURES_LOADED);
            PostToWorker(TM_GET_MEMOS);
            return;
        }
    }
    size_t nFriends = 0;
    {
        CSessionListLock lock(*this);
        nFriends = m_vecFriends.size();
    }
    // Nobody (left) to ask: the step ends here instead of waiting for a reply that never comes.
    if (m_nSignatureStart >= nFriends) {
        // Reached with an empty list, where 0 >= 0 holds, and also after the last run: with 5
        // friends, when the start has moved to 5.
        FinishSignatures();
        return;
    }
    ArmTimer(m_hLoginWnd, TIMER_SIGNATURES, TIMER_LIST_MS);
    RequestSignatures();
}

// The last step of the chain, so it queues nothing. Cached remarks go into m_szRemark, the same
// field SetRemark updates after a successful send.
void CClientSession::StepMemos()
{
    if (m_bMemosLoaded)
        return;
    if (!Refresh()) {
        CKeyTextListFile fileMemo;
        if (fileMemo.Load(UserFilePath(u"FriendMemo").GetBuffer()) == 1) {
            {
                CSessionListLock lock(*this);
                for (int i = 0; i < fileMemo.GetCount(); ++i) {
                    const KeyTextEntry* pEntry = fileMemo.GetEntry(i);
                    int nFriend = FindFriendIndex(pEntry->m_nId);
                    if (nFriend >= 0)
                        CopyText(m_vecFriends[static_cast<size_t>(nFriend)].m_szRemark,
                                 pEntry->m_strText.GetBuffer());
                }
                m_bMemosLoaded = 1;
            }
            SendTo(m_hMainWnd, WM_SESSION_MEMOS_LOADED);
            return;
        }
    }
    RequestMemoList();
}

void CClientSession::StepDeleteFriend(DWORD nAccount)
{
    // The friend leaves the lists, the FriendInfo file and the chat record only when the service
    // confirms (OnFriendDeleted); a request that could not be sent is reported at once.
    if (!SendDeleteFriend(nAccount))
        PostTo(m_hMainWnd, WM_SESSION_FRIEND_DELETED, nAccount, FRIEND_DELETE_FAILED);
}
