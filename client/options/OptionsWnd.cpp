#include "options/OptionsWnd.h"

#include <algorithm>
#include <iterator>

#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "common/GroupMask.h"
#include "dialogs/JxPopupDialog.h"
#include "dialogs/PopupMenu.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "friends/FindFriendWnd.h"
#include "friends/FriendLayout.h"
#include "friends/FriendProfileWnd.h"
#include "JxSettings.h"
#include "common/ClientText.h"
#include "options/AboutWnd.h"
#include "options/StatusWnd.h"
#include "SessionMessages.h"

namespace {

enum
{
    OPTIONS_ID_TOOLBAR = 100,
    OPTIONS_ID_SCROLL = 101,
    OPTIONS_ID_STATUS = 103,
    OPTIONS_ID_PROFILE = 104,
    OPTIONS_ID_ABOUT = 105,
    OPTIONS_ID_LOGOUT = 107,
    OPTIONS_ID_SOUND_ROW = 108,
    OPTIONS_ID_SOUND = 109,
    OPTIONS_ID_FIND = 110,
    OPTIONS_ID_GROUPS_ROW = 111,
    OPTIONS_ID_GROUPS = 112,
};

// The find menu's values.
constexpr DWORD FIND_MENU_BY_NUMBER = 113;
constexpr DWORD FIND_MENU_BY_CONDITIONS = 115;

constexpr int HEADER_HEIGHT = 84;
constexpr int ARROW_WIDTH = 25;
constexpr int SWITCH_RIGHT = 136;
constexpr int SWITCH_WIDTH = 120;
constexpr int SWITCH_CAPTION_MARGIN = 100;
constexpr unsigned SKIN_SWITCH = 11;
constexpr unsigned SKIN_LOGOUT = 528;
constexpr int LOGOUT_X = 76;
constexpr int LOGOUT_GAP = 10;
constexpr int LOGOUT_WIDTH = 327;
constexpr int LOGOUT_HEIGHT = 51;
constexpr COLORREF LOGOUT_TEXT = 0x6F5046;

const WCHAR* StatusText(int nStatus)
{
    switch (nStatus) {
    case STATUS_CHOICE_ONLINE:
        return u"在线";
    case STATUS_CHOICE_AWAY:
        return u"离开";
    case STATUS_CHOICE_INVISIBLE:
        return u"隐身";
    default:
        return u"";
    }
}

} // namespace

COptionsWnd::~COptionsWnd()
{
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr)
        m_pSession->m_hOptionsWnd.compare_exchange_strong(hWnd, nullptr);
}

BOOL COptionsWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_pArrow = GetImage(GetResV2Module(), RESV2_ROW_ARROW, TRUE);
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(OPTIONS_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"完成");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT - 1, 0);
    m_scroll.SetNotifyPointer(TRUE);
    m_scroll.SetId(OPTIONS_ID_SCROLL);
    AddControl(&m_scroll);

    SetUpHeader(nWidth);
    int nTop = PlaceArrowRow(m_rowStatus, u"我的状态", HEADER_HEIGHT, OPTIONS_ID_STATUS);
    UpdateStatusRow();
    nTop = PlaceArrowRow(m_rowProfile, u"我的资料", nTop, OPTIONS_ID_PROFILE);
    nTop = PlaceArrowRow(m_rowFind, u"查找好友", nTop, OPTIONS_ID_FIND);
    nTop = PlaceSwitchRow(m_rowSound, m_btnSound, u"开启声音提示", nTop, OPTIONS_ID_SOUND_ROW,
                          OPTIONS_ID_SOUND, m_pSession->m_bSoundPrompt);
    nTop = PlaceSwitchRow(m_rowGroups, m_btnGroups, u"接收全部群消息", nTop, OPTIONS_ID_GROUPS_ROW,
                          OPTIONS_ID_GROUPS, m_pSession->m_bReceiveGroupMessages);
    m_bGroupsAtOpen = m_pSession->m_bReceiveGroupMessages ? 1 : 0;
    nTop = PlaceArrowRow(m_rowAbout, u"关于", nTop, OPTIONS_ID_ABOUT);

    m_btnLogout.SetPos(LOGOUT_X, nTop + LOGOUT_GAP, LOGOUT_WIDTH, LOGOUT_HEIGHT, 0);
    m_btnLogout.SetType(SKIN_LOGOUT);
    m_btnLogout.SetText(u"注销登录");
    m_btnLogout.SetTextColor(LOGOUT_TEXT);
    m_btnLogout.SetPressedTextColor(LOGOUT_TEXT);
    m_btnLogout.SetId(OPTIONS_ID_LOGOUT);
    m_scroll.AddChild(&m_btnLogout);
    SetWindowText(u"选项");
    return TRUE;
}

void COptionsWnd::SetUpHeader(int nWidth)
{
    m_header.SetPos(0, 0, nWidth, HEADER_HEIGHT, 0);
    m_header.m_nPictureKind = HEADER_PICTURE_PERSON_PLAIN;
    m_header.m_bArrow = 0;
    m_header.m_nStatus = m_pSession->m_nLoginStatus;
    m_header.m_strNumber = UintToString(m_pSession->m_nUin);
    m_scroll.AddChild(&m_header);
    if (TakeOwnInfo())
        return;
    // The header waits for the own brief information.
    m_pSession->m_hOptionsWnd = m_hWnd;
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, m_pSession->m_nUin, 0);
}

bool COptionsWnd::TakeOwnInfo()
{
    CSessionListLock lock(*m_pSession);
    for (const UserInfoRecord& info : m_pSession->m_vecUserInfos) {
        if (info.m_nUin != m_pSession->m_nUin)
            continue;
        // The nickname field is fixed-size and need not end in a 0.
        WCHAR szNick[sizeof(info.m_szNick) / sizeof(WCHAR) + 1] = {};
        std::copy(std::begin(info.m_szNick), std::end(info.m_szNick), szNick);
        m_header.SetText(szNick);
        SetFaceImage(&m_header, info.m_nFace);
        return true;
    }
    return false;
}

int COptionsWnd::PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId)
{
    row.SetPos(0, nTop, GetClientWidth(), FRIENDS_ROW_HEIGHT, 0);
    row.SetType(FRIENDS_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetId(nId);
    m_scroll.AddChild(&row);
    return nTop + FRIENDS_ROW_HEIGHT;
}

int COptionsWnd::PlaceArrowRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId)
{
    row.SetRightImage(m_pArrow);
    row.ShowRightImage(TRUE);
    row.SetRightImageWidth(ARROW_WIDTH);
    return PlaceRow(row, pszCaption, nTop, nId);
}

int COptionsWnd::PlaceSwitchRow(UiItemButton& row, UiButton& btnSwitch, const WCHAR* pszCaption, int nTop,
                                int nRowId, int nSwitchId, DWORD bOn)
{
    row.UsePressedColors(FALSE);
    row.SetCaptionWidth(GetClientWidth() - SWITCH_CAPTION_MARGIN);
    int nBottom = PlaceRow(row, pszCaption, nTop, nRowId);
    btnSwitch.SetPos(GetClientWidth() - SWITCH_RIGHT, nTop, SWITCH_WIDTH, FRIENDS_ROW_HEIGHT, 0);
    btnSwitch.SetType(SKIN_SWITCH);
    btnSwitch.SetToggle(TRUE);
    btnSwitch.SetState(bOn ? 1 : 0);
    btnSwitch.SetId(nSwitchId);
    m_scroll.AddChild(&btnSwitch);
    return nBottom;
}

void COptionsWnd::UpdateStatusRow()
{
    m_rowStatus.SetSubText(StatusText(m_pSession->m_nLoginStatus));
}

int COptionsWnd::RunChild(CJxManagerWnd* pWnd)
{
    RECT rc;
    GetWorkArea(&rc);
    if (!pWnd->CreatePopup(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hWnd, 0, 0))
        return 0;
    return pWnd->DoModal(TRUE);
}

void COptionsWnd::ChooseStatus()
{
    auto* pWnd = new CStatusWnd(m_pSession->m_nLoginStatus);
    int nBefore = m_pSession->m_nLoginStatus;
    RunChild(pWnd);
    // Taken over however the picker ended, a forced close too.
    int nChosen = pWnd->GetStatus();
    delete pWnd;
    m_pSession->m_nLoginStatus = static_cast<BYTE>(nChosen);
    UpdateStatusRow();
    if (nChosen != nBefore)
        m_pSession->SetStatus(nChosen);
    m_rowStatus.Invalidate(nullptr);
    UpdateWindow();
}

void COptionsWnd::OpenOwnProfile()
{
    auto* pWnd = new CFriendProfileWnd(m_pSession, m_pSession->m_nUin, nullptr);
    RunChild(pWnd);
    delete pWnd;
}

void COptionsWnd::OpenFind()
{
    UiPopupMenu menu;
    menu.AddItem(FIND_MENU_BY_NUMBER, u"按号码查找", 0);
    menu.AddItem(FIND_MENU_BY_CONDITIONS, u"按条件查找", 0);
    int nChoice = menu.ShowModal(m_hWnd, TRUE, u"取消", FALSE);
    int nMode = 0;
    if (nChoice == static_cast<int>(FIND_MENU_BY_NUMBER))
        nMode = FIND_BY_NUMBER;
    else if (nChoice == static_cast<int>(FIND_MENU_BY_CONDITIONS))
        nMode = FIND_BY_CONDITIONS;
    else
        return;
    auto* pWnd = new CFindFriendWnd(m_pSession, nMode);
    RunChild(pWnd);
    delete pWnd;
}

void COptionsWnd::OpenAbout()
{
    auto* pWnd = new CAboutWnd;
    RunChild(pWnd);
    delete pWnd;
}

void COptionsWnd::AskLogout()
{
    if (ShowMessageBox(m_hWnd, u"确定注销登录吗?", 2, FALSE) != 1)
        return;
    m_pSession->SendLogout();
    // Reset ends the worker and the receive thread, then closes the socket.
    m_pSession->Reset();
    EndModal(OPTIONS_RESULT_LOGGED_OUT);
}

void COptionsWnd::ApplyGroupSwitch()
{
    DWORD bReceive = m_pSession->m_bReceiveGroupMessages ? 1 : 0;
    if (m_pSession->m_nUin != 0)
        RewriteGroupMaskFile(m_pSession->UserFilePath(u"Mask").GetBuffer(), bReceive);
    bool bAnyGroup = false;
    {
        CSessionListLock lock(*m_pSession);
        bAnyGroup = !m_pSession->m_vecGroups.empty();
    }
    // Groups without a Mask entry take the switch's value, not "receive".
    if (bAnyGroup)
        m_pSession->SendGroupMask(bReceive, 0);
    if (HWND hGroups = m_pSession->m_hGroupPageWnd)
        ::SendMessageW(hGroups, WM_CLIENT_GROUP_RECEIVE_FLAG, bReceive, 0);
}

void COptionsWnd::OnGroupSwitch()
{
    m_pSession->m_bReceiveGroupMessages = m_btnGroups.GetState() ? 1 : 0;
    if (!m_bGroupsApplied) {
        m_bGroupsApplied = 1;
        m_bGroupsAtOpen = m_pSession->m_bReceiveGroupMessages;
        ApplyGroupSwitch();
    }
    m_btnGroups.Invalidate(nullptr);
}

void COptionsWnd::OnDone()
{
    m_pSession->m_bReceiveGroupMessages = m_btnGroups.GetState() ? 1 : 0;
    m_bGroupsApplied = 0;
    if (m_pSession->m_bReceiveGroupMessages != m_bGroupsAtOpen)
        ApplyGroupSwitch();
    EndModal(OPTIONS_RESULT_BACK);
}

void COptionsWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case OPTIONS_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_RIGHT)
            OnDone();
        break;
    case OPTIONS_ID_STATUS:
        ChooseStatus();
        break;
    case OPTIONS_ID_PROFILE:
        OpenOwnProfile();
        break;
    case OPTIONS_ID_ABOUT:
        OpenAbout();
        break;
    case OPTIONS_ID_LOGOUT:
        AskLogout();
        break;
    case OPTIONS_ID_SOUND:
        m_pSession->m_bSoundPrompt = m_btnSound.GetState() ? 1 : 0;
        break;
    case OPTIONS_ID_FIND:
        OpenFind();
        break;
    case OPTIONS_ID_GROUPS:
        OnGroupSwitch();
        break;
    default:
        break;
    }
}

LRESULT COptionsWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SESSION_USER_INFO:
        if (TakeOwnInfo()) {
            m_header.Invalidate(nullptr);
            UpdateWindow();
        }
        return 0;
    case WM_CLIENT_CLOSE_DIALOGS:
        EndModal(OPTIONS_RESULT_BACK);
        return 0;
    default:
        break;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
