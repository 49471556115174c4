/*
 * Shows a group's header and three rows, and carries the receive switch from its stored state to
 * the service and back to disk. LoadReceiveSwitch sets the opening state, which is remembered;
 * TakeSwitch copies each tap into the opener's entry; Leave compares with the remembered state
 * and, on a difference, posts the change to the session's worker thread and rewrites the Mask
 * file. The member and profile windows run modally on top, and control returns here when they end.
 */
#include "groups/GroupInfoWnd.h"

#include <fileapi.h>

#include "common/ClientImages.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "groups/GroupLayout.h"
#include "groups/GroupMemberWnd.h"
#include "groups/GroupProfileWnd.h"
#include "JxSettings.h"
#include "ListFiles.h"
#include "SessionMessages.h"

namespace {

enum
{
    INFO_ID_TOOLBAR = 100,
    INFO_ID_SCROLL = 101,
    INFO_ID_MEMBERS = 102,
    INFO_ID_PROFILE = 103,
    INFO_ID_RECEIVE = 104,
};

constexpr int ARROW_WIDTH = 25;
constexpr int RECEIVE_CAPTION_WIDTH = 300;
constexpr int SWITCH_WIDTH = 130;
constexpr int SWITCH_RIGHT = 136;

// Runs pWnd modally over the work area; false when it could not be created.
bool RunModal(CJxManagerWnd* pWnd, HWND hOwner)
{
    RECT rc;
    GetWorkArea(&rc);
    if (!pWnd->CreatePopup(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hOwner, 0, 0))
        return false;
    pWnd->DoModal(TRUE);
    return true;
}

} // namespace

CGroupInfoWnd::CGroupInfoWnd(CClientSession* pSession, ContactEntry* pEntry)
    : m_pSession(pSession), m_pEntry(pEntry)
{
}

BOOL CGroupInfoWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_pArrow = GetImage(GetResV2Module(), RESV2_ROW_ARROW, TRUE);
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - GROUP_TOOLBAR_HEIGHT, nWidth, GROUP_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(INFO_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - GROUP_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(INFO_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    AddControl(&m_scroll);
    SetUpGroupHeader(m_header, *m_pEntry, nWidth);
    m_scroll.AddChild(&m_header);

    // The header is 84 high and each row 80, so the rows start at 84, 164 and 244.
    int nTop = GROUP_HEADER_HEIGHT;
    PlaceRow(m_rowMembers, u"成员列表", nTop, INFO_ID_MEMBERS);
    m_rowMembers.SetRightImage(m_pArrow);
    m_rowMembers.ShowRightImage(TRUE);
    m_rowMembers.SetRightImageWidth(ARROW_WIDTH);
    nTop += GROUP_ROW_HEIGHT;
    PlaceRow(m_rowProfile, u"群组资料", nTop, INFO_ID_PROFILE);
    m_rowProfile.SetRightImage(m_pArrow);
    m_rowProfile.ShowRightImage(TRUE);
    m_rowProfile.SetRightImageWidth(ARROW_WIDTH);
    nTop += GROUP_ROW_HEIGHT;
    // Id 0 matches no case in OnJxCommand, so a tap on the row itself does nothing; only the
    // switch placed on it, at the same nTop, reacts.
    PlaceRow(m_rowReceive, u"接收群组消息", nTop, 0);
    m_rowReceive.SetCaptionWidth(RECEIVE_CAPTION_WIDTH);
    m_rowReceive.UsePressedColors(FALSE);
    // The switch starts 136 from the right edge and is 130 wide, leaving a margin of 6: in a
    // window 480 wide it covers 344 to 474.
    m_btnReceive.SetPos(nWidth - SWITCH_RIGHT, nTop, SWITCH_WIDTH, GROUP_ROW_HEIGHT, 0);
    m_btnReceive.SetType(GROUP_SKIN_SWITCH);
    m_btnReceive.SetToggle(TRUE);
    m_btnReceive.SetId(INFO_ID_RECEIVE);
    m_scroll.AddChild(&m_btnReceive);

    LoadReceiveSwitch();
    // Must follow LoadReceiveSwitch, since Leave takes any difference from this value as a change
    // by the user.
    m_bReceiveAtOpen = m_bReceive;
    SetWindowText(u"群组信息");
    return TRUE;
}

void CGroupInfoWnd::PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId)
{
    row.SetPos(0, nTop, GetClientWidth(), GROUP_ROW_HEIGHT, 0);
    row.SetType(GROUP_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetId(nId);
    m_scroll.AddChild(&row);
}

void CGroupInfoWnd::LoadReceiveSwitch()
{
    CKeyTextListFile mask;
    // Without a file that loads, the session-wide setting stands in for the group's own.
    if (mask.Load(m_pSession->UserFilePath(u"Mask").GetBuffer()) != 1) {
        m_bReceive = m_pSession->m_bReceiveGroupMessages ? 1 : 0;
        m_btnReceive.SetState(m_bReceive);
        return;
    }
    const KeyTextEntry* pMask = mask.GetEntry(mask.FindById(m_pEntry->m_nGroupId));
    if (pMask == nullptr)
        return;
    // Only the exact text "1" means on; any other stored text counts as off.
    m_bReceive = pMask->m_strText.EqualsText(u"1") ? 1 : 0;
    m_btnReceive.SetState(m_bReceive);
}

void CGroupInfoWnd::TakeSwitch()
{
    m_bReceive = m_btnReceive.GetState() != 0 ? 1 : 0;
    // The opener's entry changes with each tap, before Leave runs. CContactList chooses a group
    // row's picture by this field.
    m_pEntry->m_bReceiveGroup = static_cast<DWORD>(m_bReceive);
}

void CGroupInfoWnd::Leave()
{
    TakeSwitch();
    // Only the final state counts: switching off and on again posts nothing and leaves the file
    // untouched.
    if (m_bReceive != m_bReceiveAtOpen) {
        // The worker is given the group's number, while the Mask file is keyed by m_nGroupId; the
        // two must not be exchanged.
        PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_SET_GROUP_MASK, m_pEntry->m_nGroupNumber,
                           static_cast<LPARAM>(m_bReceive));
        SaveReceiveSwitch();
    }
    EndModal(2);
}

void CGroupInfoWnd::SaveReceiveSwitch()
{
    CWideString strPath = m_pSession->UserFilePath(u"Mask");
    CKeyTextListFile mask;
    // A file that is there but cannot be read is left as it is rather than replaced by this one entry.
    if (mask.Load(strPath.GetBuffer()) != 1 &&
        GetFileAttributesW(strPath.GetBuffer()) != INVALID_FILE_ATTRIBUTES)
        return;
    const WCHAR* pszText = m_bReceive ? u"1" : u"0";
    // The whole list was loaded first so that saving keeps the entries of other groups.
    // SetTextById fails when this group has none yet, and one is added; with no file at all, the
    // list starts with just this entry.
    if (!mask.SetTextById(m_pEntry->m_nGroupId, pszText)) {
        KeyTextEntry entry;
        entry.m_nId = m_pEntry->m_nGroupId;
        entry.m_strText = pszText;
        mask.AddUniqueById(entry);
    }
    mask.Save(strPath.GetBuffer());
}

void CGroupInfoWnd::RunMembers()
{
    auto* pWnd = new CGroupMemberWnd(m_pSession, *m_pEntry);
    // The session's handle is cleared before the window object is deleted, so that no further
    // batch is posted to it.
    if (RunModal(pWnd, m_hWnd))
        m_pSession->m_hGroupMemberWnd = nullptr;
    delete pWnd;
    SetWindowText(u"群组信息");
}

void CGroupInfoWnd::RunProfile()
{
    auto* pWnd = new CGroupProfileWnd(m_pSession, *m_pEntry);
    RunModal(pWnd, m_hWnd);
    delete pWnd;
    SetWindowText(u"群组信息");
}

void CGroupInfoWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case INFO_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_LEFT)
            Leave();
        break;
    case INFO_ID_MEMBERS:
        RunMembers();
        break;
    case INFO_ID_PROFILE:
        RunProfile();
        break;
    case INFO_ID_RECEIVE:
        TakeSwitch();
        break;
    default:
        break;
    }
}
