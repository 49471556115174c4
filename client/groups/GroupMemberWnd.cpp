/*
 * Lists a group's members in two stages. At opening, the rows are built from the account numbers
 * in the session's own group record, so something shows without waiting for the service. A request
 * then brings member batches: the session posts the index of each stored page, and OnMemberPage
 * copies faces and nicknames into the rows with matching numbers. Session lists are read only
 * under CSessionListLock, because another thread takes part in filling them.
 */
#include "groups/GroupMemberWnd.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "common/ClientText.h"
#include "groups/GroupLayout.h"
#include "SessionMessages.h"

namespace {

enum
{
    MEMBERS_ID_TOOLBAR = 100,
    MEMBERS_ID_SCROLL = 101,
    MEMBERS_ID_LIST = 102,
};

CWideString NumberText(DWORD nUin)
{
    // Puts the number in parentheses: 12345 becomes "(12345)".
    CWideString str(u"(");
    str += UintToString(nUin).GetBuffer();
    str += u")";
    return str;
}

// The nickname from the batch, stopped at the field's end should the service leave it unterminated.
std::u16string BoundedNick(const MemberInfoEntry& info)
{
    const WCHAR* p = info.m_szNick;
    return std::u16string(p, std::find(p, p + std::size(info.m_szNick), u'\0'));
}

} // namespace

CGroupMemberWnd::CGroupMemberWnd(CClientSession* pSession, const ContactEntry& entry)
    : m_pSession(pSession), m_entry(entry)
{
}

CGroupMemberWnd::~CGroupMemberWnd()
{
    // The receive thread posts to the handle it holds: a window that is gone takes nothing.
    HWND hSelf = m_hWnd;
    // Clears the session's handle only if it is still this window's, so the handle of a member
    // window opened since is kept. A failed exchange overwrites its first argument, hence the
    // local copy of m_hWnd.
    m_pSession->m_hGroupMemberWnd.compare_exchange_strong(hSelf, nullptr);
}

BOOL CGroupMemberWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - GROUP_TOOLBAR_HEIGHT, nWidth, GROUP_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(MEMBERS_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - GROUP_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(MEMBERS_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    AddControl(&m_scroll);
    SetUpGroupHeader(m_header, m_entry, nWidth);
    m_scroll.AddChild(&m_header);
    m_listMembers.SetPos(0, GROUP_HEADER_HEIGHT, nWidth, 0, 0);
    m_listMembers.SetId(MEMBERS_ID_LIST);
    m_scroll.AddChild(&m_listMembers);

    // The handle is set before the request, or an early reply would find no window to post to.
    // Batches come as posted messages, handled from the message loop once the rows below are in
    // place.
    m_pSession->m_hGroupMemberWnd = m_hWnd;
    m_pSession->RequestGroupMembers(m_entry.m_nGroupId);
    FillFromGroupRecord();
    SetWindowText(u"群组成员列表");
    return TRUE;
}

void CGroupMemberWnd::FillFromGroupRecord()
{
    {
        CSessionListLock lock(*m_pSession);
        for (const GroupRecord& group : m_pSession->m_vecGroups) {
            if (group.m_nGroupNumber != m_entry.m_nGroupNumber)
                continue;
            // The stored count is capped at the size of the array, so a count too large cannot
            // lead the loop past its end.
            WORD nCount = std::min<WORD>(group.m_nMemberCount, GROUP_MEMBER_CAPACITY);
            for (WORD i = 0; i < nCount; ++i) {
                auto* pMember = new MemberEntry;
                pMember->m_nUin = group.m_anMembers[i];
                pMember->m_strNumberText = NumberText(pMember->m_nUin);
                m_listMembers.AddEntry(pMember);
            }
            break;
        }
    }
    // The list was placed with height 0 and gets its real height here, after the rows are in. A
    // group without a record leaves it empty.
    m_listMembers.UpdateHeight();
}

void CGroupMemberWnd::OnMemberPage(size_t nIndex)
{
    {
        CSessionListLock lock(*m_pSession);
        // The index comes from a message and the page may belong to another group, so both are
        // checked before use.
        if (nIndex >= m_pSession->m_vecMemberPages.size())
            return;
        const MemberPageRecord& page = m_pSession->m_vecMemberPages[nIndex];
        if (page.m_nGroupId != m_entry.m_nGroupId)
            return;
        WORD nCount = std::min<WORD>(page.m_nCount, MEMBER_PAGE_CAPACITY);
        for (WORD i = 0; i < nCount; ++i) {
            const MemberInfoEntry* pInfo = page.m_apMembers[i];
            if (pInfo == nullptr)
                continue;
            // Batches only complete rows that exist: a member who is not in the group record gets
            // no new row.
            for (int r = 0; r < m_listMembers.GetItemCount(); ++r) {
                MemberEntry* pMember = m_listMembers.GetEntry(r);
                if (pMember == nullptr || pMember->m_nUin != pInfo->m_nUin)
                    continue;
                pMember->m_nFace = static_cast<BYTE>(pInfo->m_nFace);
                pMember->m_strName = BoundedNick(*pInfo).c_str();
                pMember->m_strNumberText = NumberText(pMember->m_nUin);
                break;
            }
        }
    }
    // One repaint serves the whole batch, and it is asked for after the lock is released.
    InvalidateRect(nullptr, FALSE);
}

LRESULT CGroupMemberWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SESSION_GROUP_MEMBERS) {
        OnMemberPage(static_cast<size_t>(wParam));
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CGroupMemberWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == MEMBERS_ID_TOOLBAR && lParam == TOOLBAR_PART_LEFT)
        EndModal(2);
}
