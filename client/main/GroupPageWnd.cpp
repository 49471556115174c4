/*
 * Shows the session's groups as rows of a scrolling list and keeps their names, numbers and
 * receive switches. Fill builds the rows from m_vecGroups while the list is still empty;
 * UpdateGroup and RefreshNames later copy changed records into them, matching by group id under
 * the session's list lock. A tap on a row is sent to the parent window as a request to open a
 * chat. The receive switches go to the worker thread once, after the groups are loaded.
 */
#include "main/GroupPageWnd.h"

#include "ClientSession.h"
#include "NumberText.h"
#include "SessionMessages.h"
#include "common/ClientMessages.h"
#include "common/PaintUtil.h"
#include "main/PageRows.h"
#include "window/JxMessages.h"

namespace {

constexpr const WCHAR* NO_GROUPS_TEXT = u"您还没有加入任何Kivo群";
constexpr COLORREF NO_GROUPS_COLOR = 0x958E82;

// Leaves m_nGroupId and m_bReceiveGroup alone, so a refresh keeps a row's identity and its switch.
void TakeGroup(ContactEntry& entry, const GroupRecord& rec)
{
    entry.m_nKind = CONTACT_KIND_GROUP;
    entry.m_strGroupName = rec.m_szName;
    entry.m_nGroupNumber = rec.m_nGroupNumber;
    entry.m_strNumber = IntToString(static_cast<int>(rec.m_nGroupNumber));
}

} // namespace

CGroupPageWnd::CGroupPageWnd(CClientSession* pSession) : m_pSession(pSession) {}

CGroupPageWnd::~CGroupPageWnd()
{
    // Done first, while m_hWnd is still the handle that OnInitDialog stored in the session.
    ForgetWindow(m_pSession->m_hGroupPageWnd, m_hWnd);
    Destroy();
    m_scroll.RemoveAllChildren();
}

BOOL CGroupPageWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_scroll.SetPos(0, 0, GetClientWidth(), GetClientHeight(), 0);
    m_scroll.SetNotifyPointer(TRUE);
    m_scroll.SetFastScroll(TRUE);
    m_scroll.SetId(GROUP_SCROLL_ID);
    AddControl(&m_scroll);
    // The height stays 0 until Fill has added rows and calls UpdateHeight.
    m_list.SetPos(0, 0, GetClientWidth(), 0, 0);
    m_list.SetId(GROUP_LIST_ID);
    m_list.SetNotifyPointer(TRUE);
    m_scroll.AddChild(&m_list);
    m_pSession->m_hGroupPageWnd = m_hWnd;
    SetWindowText(u"群组列表");
    return TRUE;
}

void CGroupPageWnd::Repaint()
{
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

void CGroupPageWnd::Fill()
{
    // Existing rows keep their switches; this path refreshes their text and adds no rows.
    if (m_list.GetItemCount() > 0) {
        RemoveControl(&m_lblEmpty);
        RefreshNames();
        SendMasksOnce();
        return;
    }
    size_t nGroups = 0;
    {
        // The lock covers the copying alone; the file work and painting below run without it.
        CSessionListLock lock(*m_pSession);
        for (const GroupRecord& rec : m_pSession->m_vecGroups) {
            auto* pEntry = new ContactEntry;
            TakeGroup(*pEntry, rec);
            pEntry->m_nGroupId = rec.m_nGroupId;
            m_list.AddEntry(pEntry);
        }
        nGroups = m_pSession->m_vecGroups.size();
    }
    m_pSession->SaveGroupMaskFile();
    SendMasksOnce();
    CKeyTextListFile mask;
    // An entry turns a row on when the ids match and its text is 1; with other text the row keeps
    // its flag.
    if (mask.Load(m_pSession->UserFilePath(u"Mask").GetBuffer()) == 1) {
        for (int i = 0; i < mask.GetCount(); ++i) {
            const KeyTextEntry* pMask = mask.GetEntry(i);
            for (int r = 0; r < m_list.GetItemCount(); ++r) {
                ContactEntry* pEntry = m_list.GetEntry(r);
                if (pEntry->m_nGroupId == pMask->m_nId && pMask->m_strText.EqualsText(u"1"))
                    pEntry->m_bReceiveGroup = 1;
            }
        }
    }
    m_list.UpdateHeight();
    if (nGroups == 0) {
        m_lblEmpty.SetPos(0, 300, GetClientWidth(), 60, 0);
        m_lblEmpty.SetText(NO_GROUPS_TEXT);
        m_lblEmpty.SetFontSize(22);
        m_lblEmpty.SetTextColor(NO_GROUPS_COLOR);
        m_lblEmpty.SetTextFormat(TEXT_ONE_LINE_CENTRED);
        // Without groups the list stays empty, so a later Fill gets here again and may find the
        // label already added.
        if (!GetWinManager()->HasChild(&m_lblEmpty))
            AddControl(&m_lblEmpty);
    } else {
        RemoveControl(&m_lblEmpty);
    }
    Repaint();
}

// The page is first filled from the group list, before the groups' information gives their numbers
// one by one; the switches go to the service once every group is known, so none goes as number 0.
void CGroupPageWnd::SendMasksOnce()
{
    if (m_bMasksSent || m_list.GetItemCount() == 0 || m_pSession->m_bGroupsLoaded.load() == 0)
        return;
    m_bMasksSent = TRUE;
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_SET_GROUP_MASK, 0, 0);
}

// nIndex counts in m_vecGroups, not in rows; the row is found by group id. An index out of range
// ends the call.
void CGroupPageWnd::UpdateGroup(int nIndex)
{
    {
        CSessionListLock lock(*m_pSession);
        if (nIndex < 0 || nIndex >= static_cast<int>(m_pSession->m_vecGroups.size()))
            return;
        const GroupRecord& rec = m_pSession->m_vecGroups[nIndex];
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            ContactEntry* pEntry = m_list.GetEntry(r);
            if (pEntry->m_nGroupId != rec.m_nGroupId)
                continue;
            TakeGroup(*pEntry, rec);
            // A hidden page can skip this: the main window calls RefreshNames, which repaints,
            // before showing it.
            if (IsWindowVisible())
                RepaintRow(m_list, r);
            break;
        }
    }
    // Tried after each update, since the group list may have become complete in the meantime.
    SendMasksOnce();
}

void CGroupPageWnd::RefreshNames()
{
    {
        CSessionListLock lock(*m_pSession);
        for (int r = 0; r < m_list.GetItemCount(); ++r) {
            ContactEntry* pEntry = m_list.GetEntry(r);
            for (const GroupRecord& rec : m_pSession->m_vecGroups) {
                if (rec.m_nGroupId == pEntry->m_nGroupId) {
                    TakeGroup(*pEntry, rec);
                    break;
                }
            }
        }
    }
    Repaint();
}

void CGroupPageWnd::SetReceiveFlagAll(DWORD bReceive)
{
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        m_list.GetEntry(r)->m_bReceiveGroup = bReceive;
}

LRESULT CGroupPageWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLIENT_GROUP_RECEIVE_FLAG) {
        SetReceiveFlagAll(static_cast<DWORD>(wParam));
        return 0;
    }
    int x = 0, y = 0;
    if (UnpackPointNotify(msg, lParam, &x, &y) && LOWORD(wParam) == GROUP_LIST_ID) {
        int nRow = HandleRowTap(m_list, HIWORD(wParam), x, y);
        // The 1 is CHAT_FROM_GROUPS. SendMessageW returns after the parent has handled it; the
        // row, no longer selected, is repainted then.
        if (nRow >= 0) {
            ::SendMessageW(GetParent(), WM_CLIENT_OPEN_CHAT, static_cast<WPARAM>(nRow), 1);
            RepaintRow(m_list, nRow);
        }
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
