#include "main/SessionPageWnd.h"

#include "ClientSession.h"
#include "NumberText.h"
#include "SessionMessages.h"
#include "common/ClientMessages.h"
#include "common/ClientText.h"
#include "main/PageRows.h"
#include "window/JxMessages.h"

namespace {

// The uin of a person or system row, the group number of a group row.
DWORD RowKey(const ContactEntry& entry)
{
    return entry.m_nSubKind == CONVERSATION_GROUP ? entry.m_nGroupNumber : entry.m_nUin;
}

bool IsReceived(DWORD nKind)
{
    return nKind == BUDDY_KIND_RECEIVED || nKind == 2;
}

bool LoadStrangerEntry(CClientSession& session, DWORD nUin, ContactFileEntry* pOut)
{
    CSessionListLock lock(session);
    CContactListFile file;
    if (file.Load(StrangerFilePath(session).GetBuffer()) != 1)
        return false;
    ContactFileEntry wanted;
    wanted.m_nUin = nUin;
    int nAt = file.Find(wanted);
    if (nAt < 0)
        return false;
    *pOut = *file.GetEntry(nAt);
    return true;
}

} // namespace

CSessionPageWnd::CSessionPageWnd(CClientSession* pSession) : m_pSession(pSession) {}

CSessionPageWnd::~CSessionPageWnd()
{
    ForgetWindow(m_pSession->m_hSessionPageWnd, m_hWnd);
    Destroy();
    m_scroll.RemoveAllChildren();
}

BOOL CSessionPageWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_scroll.SetPos(0, 0, GetClientWidth(), GetClientHeight(), 0);
    m_scroll.SetId(SESSION_SCROLL_ID);
    m_scroll.SetNotifyPointer(TRUE);
    m_scroll.SetFastScroll(TRUE);
    AddControl(&m_scroll);
    m_list.SetPos(0, 0, GetClientWidth(), GetClientHeight(), 0);
    m_list.SetId(SESSION_LIST_ID);
    m_list.SetNotifyPointer(TRUE);
    m_scroll.AddChild(&m_list);
    m_pSession->SetSessionPageWnd(m_hWnd);
    Rebuild();
    SetWindowText(u"会话");
    return TRUE;
}

void CSessionPageWnd::Repaint()
{
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

int CSessionPageWnd::FindRow(DWORD nKind, DWORD nSubKind, DWORD nKey)
{
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const ContactEntry* pEntry = m_list.GetEntry(r);
        if (pEntry->m_nKind == nKind && pEntry->m_nSubKind == nSubKind &&
            (nSubKind == CONVERSATION_SYSTEM || RowKey(*pEntry) == nKey))
            return r;
    }
    return -1;
}

// The caller holds the session's list lock.
ContactEntry* CSessionPageWnd::MakePersonRow(DWORD nUin) NO_THREAD_SAFETY_ANALYSIS
{
    auto* pEntry = new ContactEntry;
    pEntry->m_nKind = CONTACT_KIND_CONVERSATION;
    pEntry->m_nSubKind = CONVERSATION_PERSON;
    pEntry->m_nUin = nUin;
    pEntry->m_strNumber = UintToString(nUin);
    pEntry->m_nStatus = PRESENCE_OFFLINE;
    for (const FriendRecord& rec : m_pSession->m_vecFriends) {
        if (rec.m_nUin != nUin)
            continue;
        pEntry->m_strNickname = rec.m_szNick;
        pEntry->m_strSignature = rec.m_szSignature;
        pEntry->m_strRemark = rec.m_szRemark;
        pEntry->m_nFace = static_cast<WORD>(rec.m_nFace);
        pEntry->m_nStatus = rec.m_nStatus;
        pEntry->m_bOnline = rec.m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
        return pEntry;
    }
    pEntry->m_bStranger = 1;
    for (const UserInfoRecord& info : m_pSession->m_vecUserInfos) {
        if (info.m_nUin == nUin) {
            pEntry->m_strNickname = info.m_szNick;
            pEntry->m_nFace = info.m_nFace;
            return pEntry;
        }
    }
    ContactFileEntry stranger;
    if (LoadStrangerEntry(*m_pSession, nUin, &stranger)) {
        pEntry->m_strNickname = stranger.m_strName;
        pEntry->m_nFace = static_cast<WORD>(stranger.m_nFace);
    }
    return pEntry;
}

void CSessionPageWnd::Rebuild()
{
    {
        CSessionListLock lock(*m_pSession);
        for (const BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages) {
            bool bNotice = rec.m_nKind == BUDDY_KIND_NOTICE;
            if (!bNotice && !IsReceived(rec.m_nKind))
                continue;
            int nRow = FindRow(CONTACT_KIND_CONVERSATION, bNotice ? CONVERSATION_SYSTEM : CONVERSATION_PERSON,
                               rec.m_nPeerUin);
            if (nRow >= 0) {
                m_list.GetEntry(nRow)->m_nUnread = 0;
                continue;
            }
            if (!bNotice) {
                m_list.AddEntry(MakePersonRow(rec.m_nPeerUin));
                continue;
            }
            auto* pEntry = new ContactEntry;
            pEntry->m_nKind = CONTACT_KIND_CONVERSATION;
            pEntry->m_nSubKind = CONVERSATION_SYSTEM;
            pEntry->m_nUin = rec.m_nPeerUin;
            pEntry->m_strNumber = UintToString(rec.m_nPeerUin);
            m_list.AddEntry(pEntry);
        }
        for (const GroupMessageRecord& rec : m_pSession->m_vecGroupMessages) {
            int nRow = FindRow(CONTACT_KIND_CONVERSATION, CONVERSATION_GROUP, rec.m_nGroupNumber);
            if (nRow >= 0) {
                m_list.GetEntry(nRow)->m_nUnread = 0;
                continue;
            }
            auto* pEntry = new ContactEntry;
            pEntry->m_nKind = CONTACT_KIND_CONVERSATION;
            pEntry->m_nSubKind = CONVERSATION_GROUP;
            pEntry->m_nGroupNumber = rec.m_nGroupNumber;
            pEntry->m_strNumber = IntToString(static_cast<int>(rec.m_nGroupNumber));
            for (const GroupRecord& group : m_pSession->m_vecGroups) {
                if (group.m_nGroupNumber == rec.m_nGroupNumber) {
                    pEntry->m_nGroupId = group.m_nGroupId;
                    pEntry->m_strGroupName = group.m_szName;
                    break;
                }
            }
            m_list.AddEntry(pEntry);
        }
    }
    CountUnread();
    m_list.SortByUnread();
    m_list.UpdateHeight();
}

void CSessionPageWnd::CountUnread()
{
    {
        CSessionListLock lock(*m_pSession);
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            ContactEntry* pEntry = m_list.GetEntry(r);
            DWORD nUnread = 0;
            if (pEntry->m_nSubKind == CONVERSATION_GROUP) {
                for (const GroupMessageRecord& rec : m_pSession->m_vecGroupMessages)
                    nUnread += rec.m_nGroupNumber == pEntry->m_nGroupNumber && !rec.m_bRead ? 1 : 0;
            } else if (pEntry->m_nSubKind == CONVERSATION_SYSTEM) {
                for (const BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages)
                    nUnread += rec.m_nKind == BUDDY_KIND_NOTICE && !rec.m_bRead ? 1 : 0;
            } else {
                for (const BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages)
                    nUnread +=
                        rec.m_nKind == BUDDY_KIND_RECEIVED && rec.m_nPeerUin == pEntry->m_nUin && !rec.m_bRead
                            ? 1
                            : 0;
            }
            pEntry->m_nUnread = nUnread;
        }
    }
    Repaint();
}

void CSessionPageWnd::RefreshNames()
{
    Rebuild();
    {
        CSessionListLock lock(*m_pSession);
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            ContactEntry* pEntry = m_list.GetEntry(r);
            if (pEntry->m_nSubKind == CONVERSATION_PERSON) {
                for (const FriendRecord& rec : m_pSession->m_vecFriends) {
                    if (rec.m_nUin != pEntry->m_nUin)
                        continue;
                    pEntry->m_nStatus = rec.m_nStatus;
                    pEntry->m_strNickname = rec.m_szNick;
                    pEntry->m_strSignature = rec.m_szSignature;
                    pEntry->m_strRemark = rec.m_szRemark;
                    pEntry->m_nFace = static_cast<WORD>(rec.m_nFace);
                    break;
                }
            } else if (pEntry->m_nSubKind == CONVERSATION_GROUP) {
                for (const GroupRecord& group : m_pSession->m_vecGroups) {
                    if (group.m_nGroupNumber == pEntry->m_nGroupNumber) {
                        pEntry->m_nGroupId = group.m_nGroupId;
                        pEntry->m_strGroupName = group.m_szName;
                        break;
                    }
                }
            }
        }
    }
    Repaint();
}

void CSessionPageWnd::RefreshPresence()
{
    {
        CSessionListLock lock(*m_pSession);
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            ContactEntry* pEntry = m_list.GetEntry(r);
            if (pEntry->m_nSubKind != CONVERSATION_PERSON)
                continue;
            for (const FriendRecord& rec : m_pSession->m_vecFriends) {
                if (rec.m_nUin == pEntry->m_nUin) {
                    pEntry->m_nStatus = rec.m_nStatus;
                    pEntry->m_bOnline = rec.m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
                    break;
                }
            }
        }
    }
    Repaint();
}

void CSessionPageWnd::AddSession(const ContactEntry& entry)
{
    if (entry.m_nKind == CONTACT_KIND_CONVERSATION)
        return;
    bool bGroup = entry.m_nKind == CONTACT_KIND_GROUP;
    DWORD nKey = bGroup ? entry.m_nGroupNumber : entry.m_nUin;
    if (FindRow(CONTACT_KIND_CONVERSATION, bGroup ? CONVERSATION_GROUP : CONVERSATION_PERSON, nKey) >= 0)
        return;
    auto* pEntry = new ContactEntry(entry);
    pEntry->m_nKind = CONTACT_KIND_CONVERSATION;
    pEntry->m_nSubKind = bGroup ? CONVERSATION_GROUP : CONVERSATION_PERSON;
    m_list.AddEntry(pEntry);
    m_list.UpdateHeight();
}

void CSessionPageWnd::RemoveSession(DWORD nUin)
{
    int nRow = FindRow(CONTACT_KIND_CONVERSATION, CONVERSATION_PERSON, nUin);
    if (nRow < 0)
        return;
    m_list.RemoveItem(nRow);
    Repaint();
}

void CSessionPageWnd::UpdateSession(DWORD nUin)
{
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        ContactEntry* pEntry = m_list.GetEntry(r);
        if (pEntry->m_nUin == nUin) {
            pEntry->m_bStranger = 0;
            return;
        }
    }
}

void CSessionPageWnd::OnUserInfo(DWORD nUin)
{
    int nRow = FindRow(CONTACT_KIND_CONVERSATION, CONVERSATION_PERSON, nUin);
    if (nRow < 0)
        return;
    UserInfoRecord info;
    if (FindUserInfo(*m_pSession, nUin, &info)) {
        ContactEntry* pEntry = m_list.GetEntry(nRow);
        pEntry->m_nFace = info.m_nFace;
        pEntry->m_strNickname = info.m_szNick;
    }
    ContactFileEntry stranger;
    if (LoadStrangerEntry(*m_pSession, nUin, &stranger))
        PostMessageW(m_pSession->m_hBuddyPageWnd, WM_SESSION_STRANGER_INFO, nUin, 0);
    RepaintRow(m_list, nRow);
}

void CSessionPageWnd::OnRowTap(UINT nCode, int x, int y)
{
    int nRow = HandleRowTap(m_list, nCode, x, y);
    if (nRow < 0)
        return;
    ContactEntry* pEntry = m_list.GetEntry(nRow);
    bool bAskName = pEntry->m_bStranger && pEntry->m_strNickname.IsEmpty();
    DWORD nUin = pEntry->m_nUin;
    ::SendMessageW(GetParent(), WM_CLIENT_OPEN_CHAT, static_cast<WPARAM>(nRow), 2);
    if (bAskName)
        PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, nUin, 0);
    if (nRow < m_list.GetItemCount())
        RepaintRow(m_list, nRow);
}

LRESULT CSessionPageWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    int x = 0, y = 0;
    switch (msg) {
    case WM_SESSION_NEW_MESSAGE:
        Rebuild();
        Repaint();
        return 0;
    case WM_SESSION_FRIEND_STATUS:
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            ContactEntry* pEntry = m_list.GetEntry(r);
            if (pEntry->m_nSubKind == CONVERSATION_PERSON && pEntry->m_nUin == static_cast<DWORD>(wParam)) {
                pEntry->m_nStatus = static_cast<BYTE>(lParam);
                pEntry->m_bOnline = pEntry->m_nStatus != PRESENCE_OFFLINE ? 1 : 0;
                Repaint();
                break;
            }
        }
        return 0;
    case WM_SESSION_USER_INFO:
        OnUserInfo(static_cast<DWORD>(wParam));
        return 0;
    default:
        if (UnpackPointNotify(msg, lParam, &x, &y) && LOWORD(wParam) == SESSION_LIST_ID)
            OnRowTap(HIWORD(wParam), x, y);
        break;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
