/*
 * Shows the advanced options as rows in a scroll area and writes changes straight into the shared
 * session. OnInitDialog places the rows, brings the session's access point name and proxy flag in
 * line with its stored profile number, and then has LoadReceiveSwitch set both switches.
 * OnJxCommand sends the switches and the access point row to their handlers. The group message
 * choice is also kept in a file for the account, while the refresh choice goes to the session
 * alone.
 */
#include "settings/AdvancedSettingsWnd.h"

#include "common/ClientImages.h"
#include "common/GroupMask.h"
#include "common/ClientText.h"
#include "common/PaintUtil.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "ListFiles.h"
#include "login/LoginProgressWnd.h"
#include "services/PlatformApi.h"
#include "settings/AccessPointWnd.h"
#include "window/JxMessages.h"
#include "JxSettings.h"

namespace {

enum
{
    ADV_ID_TOOLBAR = 100,
    ADV_ID_RECEIVE_ROW = 105,
    ADV_ID_RECEIVE = 106,
    ADV_ID_ACCESS_POINT = 107,
    ADV_ID_SCROLL = 108,
    ADV_ID_REFRESH_ROW = 109,
    ADV_ID_REFRESH = 110,
};

constexpr UINT SKIN_ROW_FIRST = 263;
constexpr UINT SKIN_ROW = 262;
constexpr UINT SKIN_SWITCH = 11;
constexpr int ROW_HEIGHT = 80;
constexpr int NOTE_MARGIN = 15;

// Account 12345 gives \Disk\JxKivo\12345\Mask.
CWideString MaskPath(DWORD nUin)
{
    CWideString strPath(u"\\Disk\\JxKivo\\");
    strPath += UintToString(nUin).GetBuffer();
    strPath += u"\\Mask";
    return strPath;
}

// Row and switch are two controls at the same height with separate ids. In a window 480 wide the
// caption gets 380 and the switch runs from 344 to 464, which leaves 16 at the right edge.
void PlaceSwitchRow(UiScrollWin& scroll, UiItemButton& row, UiButton& button, const WCHAR* pszCaption,
                    int nTop, int nWidth, int nRowId, int nSwitchId)
{
    row.SetPos(0, nTop, nWidth, ROW_HEIGHT, 0);
    row.SetText(pszCaption);
    row.SetType(SKIN_ROW);
    row.SetCaptionWidth(nWidth - 100);
    row.UsePressedColors(FALSE);
    row.SetId(nRowId);
    scroll.AddChild(&row);
    button.SetPos(nWidth - 136, nTop, 120, ROW_HEIGHT, 0);
    button.SetType(SKIN_SWITCH);
    button.SetToggle(TRUE);
    button.SetId(nSwitchId);
    scroll.AddChild(&button);
}

} // namespace

BOOL CAdvancedSettingsWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_pArrow = GetImage(GetResV2Module(), RESV2_ROW_ARROW, TRUE);
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - 70, nWidth, 70, 0);
    m_toolbar.SetId(ADV_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - 70, 0);
    m_scroll.SetId(ADV_ID_SCROLL);
    AddControl(&m_scroll);

    m_rowAccessPoint.SetPos(0, 0, nWidth, ROW_HEIGHT, 0);
    m_rowAccessPoint.SetType(SKIN_ROW_FIRST);
    m_rowAccessPoint.SetText(u"接入点设置");
    m_rowAccessPoint.SetCaptionWidth(300);
    m_rowAccessPoint.SetSubTextWidth(300);
    m_rowAccessPoint.SetRightImage(m_pArrow);
    m_rowAccessPoint.ShowRightImage(TRUE);
    m_rowAccessPoint.SetRightImageWidth(25);
    m_rowAccessPoint.SetId(ADV_ID_ACCESS_POINT);
    m_scroll.AddChild(&m_rowAccessPoint);
    int nProfiles = PlatformApi::Dial_GetConnectNodeCount();
    // Starts at 1 because profile 0 is not offered. If the stored number matches no profile, the
    // row has no subtext and the session's name and proxy flag stay as they were.
    for (int k = 1; k < nProfiles; ++k) {
        if (static_cast<DWORD>(k) != m_pSession->m_nAccessPointIndex)
            continue;
        ConnectNodeInfo info{};
        PlatformApi::Dial_GetConnectNodeName(info.szName, k);
        m_rowAccessPoint.SetSubText(info.szName);
        m_pSession->m_strAccessPoint = info.szName;
        PlatformApi::Dial_GetConnectNodeInfo(&info);
        m_pSession->m_bProxy = info.szProxy[0] != 0 ? 1 : 0;
        break;
    }

    PlaceSwitchRow(m_scroll, m_rowReceive, m_btnReceive, u"接收群组消息", ROW_HEIGHT, nWidth,
                   ADV_ID_RECEIVE_ROW, ADV_ID_RECEIVE);
    // A provisional state: LoadReceiveSwitch replaces it before OnInitDialog returns.
    m_btnReceive.SetState(1);
    PlaceSwitchRow(m_scroll, m_rowRefresh, m_btnRefresh, u"登录更新所有数据", 2 * ROW_HEIGHT, nWidth,
                   ADV_ID_REFRESH_ROW, ADV_ID_REFRESH);

    m_note.SetPos(NOTE_MARGIN, 3 * ROW_HEIGHT, nWidth - 2 * NOTE_MARGIN, ROW_HEIGHT, 0);
    m_note.SetText(u"开启登录更新所有数据选项后,每次登录等待时间会延长,网络流量会加大，建议默认关闭。");
    m_note.SetTextColor(LOGIN_GREY_TEXT);
    m_note.SetFontSize(20);
    m_note.SetTextFormat(TEXT_PARAGRAPH);
    m_scroll.AddChild(&m_note);

    LoadReceiveSwitch();
    SetWindowText(u"高级设置");
    return TRUE;
}

// The account's file takes precedence over the session. Without an account, or when the file does
// not load, the session keeps its value and the switches show that.
void CAdvancedSettingsWnd::LoadReceiveSwitch()
{
    if (m_nUin > 0) {
        CKeyTextListFile file;
        CWideString strPath = MaskPath(m_nUin);
        if (file.Load(strPath.GetBuffer()) == 1) {
            DWORD bReceive = 0;
            for (int i = 0; i < file.GetCount(); ++i) {
                // One entry equal to "1" is enough: entries 0, 1, 0 turn receiving on, while a
                // loaded file with no such entry, even an empty one, turns it off.
                if (file.GetEntry(i)->m_strText.EqualsText(u"1"))
                    bReceive = 1;
            }
            m_pSession->m_bReceiveGroupMessages = bReceive;
        }
    }
    m_btnReceive.SetState(m_pSession->m_bReceiveGroupMessages ? 1 : 0);
    m_btnRefresh.SetState(m_pSession->m_bRefreshAllOnLogin ? 1 : 0);
}

// The session is updated before the account check, so without an account the choice still holds in
// the session and just the file is left alone.
void CAdvancedSettingsWnd::OnReceiveSwitch()
{
    DWORD bReceive = m_btnReceive.GetState() ? 1 : 0;
    m_pSession->m_bReceiveGroupMessages = bReceive;
    if (m_nUin == 0)
        return;
    // A missing Mask file is not made here: the groups write it at the next login.
    RewriteGroupMaskFile(MaskPath(m_nUin).GetBuffer(), bReceive);
}

// The popup works on the same session object, so the picked name is read back from there after
// DoModal. The window is deleted here whether or not it could be created.
void CAdvancedSettingsWnd::RunAccessPoint()
{
    RECT rcWork;
    GetWorkArea(&rcWork);
    auto* pWnd = new CAccessPointWnd(m_pSession);
    if (pWnd->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top,
                          m_hWnd, 0, 0))
        pWnd->DoModal(TRUE);
    m_rowAccessPoint.SetSubText(m_pSession->m_strAccessPoint.GetBuffer());
    m_rowAccessPoint.Invalidate(nullptr);
    delete pWnd;
}

// The two switch rows have ids of their own but no case here, so a command from the row beside a
// switch changes nothing.
void CAdvancedSettingsWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ADV_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_LEFT)
            EndModal(2);
        break;
    case ADV_ID_RECEIVE:
        OnReceiveSwitch();
        break;
    case ADV_ID_ACCESS_POINT:
        RunAccessPoint();
        break;
    case ADV_ID_REFRESH:
        m_pSession->m_bRefreshAllOnLogin = m_btnRefresh.GetState() ? 1 : 0;
        break;
    default:
        break;
    }
}
