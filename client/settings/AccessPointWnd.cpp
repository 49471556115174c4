/*
 * Lists up to two connection profiles as check rows and writes the pick into the session.
 * OnInitDialog asks the platform for the profile count, fills a row for each listed profile and
 * remembers the name of one that has a proxy. Choose stores the picked name and number at once and
 * stops the current connection. The proxy flag follows later, when the toolbar's left button
 * closes the window.
 */
#include "settings/AccessPointWnd.h"

#include <tarnwell.h>

#include "common/PaintUtil.h"
#include "login/LoginProgressWnd.h"
#include "services/PlatformApi.h"

namespace {

enum
{
    AP_ID_TOOLBAR = 100,
    AP_ID_ROW1 = 101,
    AP_ID_ROW2 = 102,
    AP_ID_SCROLL = 103,
};

constexpr int ROW_HEIGHT = 80;
constexpr int LISTED_PROFILES = 2; // profiles 1 and 2; profile 0 is never offered
constexpr UINT ROW_SKINS[LISTED_PROFILES] = {263, 262};

} // namespace

BOOL CAccessPointWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - 70, nWidth, 70, 0);
    m_toolbar.SetId(AP_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - 70, 0);
    m_scroll.SetId(AP_ID_SCROLL);
    AddControl(&m_scroll);

    for (int i = 0; i < LISTED_PROFILES; ++i) {
        m_rows[i].SetStyle(CHECK_STYLE_ROW);
        m_rows[i].SetPos(0, i * ROW_HEIGHT, nWidth, ROW_HEIGHT, 0);
        // OnJxCommand expects row 0 under AP_ID_ROW1 and row 1 under AP_ID_ROW2, so the two ids
        // must stay consecutive.
        m_rows[i].SetId(AP_ID_ROW1 + i);
        m_rows[i].SetType(ROW_SKINS[i]);
        m_rows[i].SetCaptionWidth(300);
    }
    m_nProfileCount = PlatformApi::Dial_GetConnectNodeCount();
    // Profile k belongs to row k - 1. The count includes profile 0, so a count of 2 fills only the
    // first row and a count of 3 fills both.
    for (int k = 1; k <= LISTED_PROFILES && k < m_nProfileCount; ++k) {
        ConnectNodeInfo info{};
        // The name goes into the struct first, because the info call below receives the struct
        // with that name in it.
        PlatformApi::Dial_GetConnectNodeName(info.szName, k);
        PlatformApi::Dial_GetConnectNodeInfo(&info);
        if (info.szProxy[0] != 0)
            m_strProxyProfile = info.szName;
        m_rows[k - 1].SetText(info.szName);
        m_rows[k - 1].SetCheck(m_pSession->m_strAccessPoint.EqualsText(info.szName));
    }

    m_note.SetPos(15, 2 * ROW_HEIGHT + 20, nWidth - 30, 30, 0);
    m_note.SetText(u"如有WLAN接入，则优先使用WLAN");
    m_note.SetTextColor(LOGIN_GREY_TEXT);
    m_note.SetFontSize(20);
    m_note.SetTextFormat(TEXT_ONE_LINE);
    if (m_nProfileCount > 1) {
        // Only rows that stand for a profile: with a single profile the second row is not offered.
        for (int k = 1; k <= LISTED_PROFILES && k < m_nProfileCount; ++k)
            m_scroll.AddChild(&m_rows[k - 1]);
        m_scroll.AddChild(&m_note);
    } else if (m_nProfileCount == 0) {
        // With no profiles the scroll area is taken out and the note moves from it to the window
        // itself. A count of 1 takes neither branch and leaves the scroll area empty.
        RemoveControl(&m_scroll);
        m_note.SetPos(15, 300, nWidth - 30, 30, 0);
        m_note.SetTextFormat(TEXT_ONE_LINE_CENTRED);
        m_note.SetText(u"当前没有接入点可供选择!");
        AddControl(&m_note);
    }
    SetWindowText(u"接入点设置");
    return TRUE;
}

// nRow is 0 or 1, which makes 1 - nRow the other row and nRow + 1 the profile number.
void CAccessPointWnd::Choose(int nRow)
{
    // Rows without a profile behind them are not shown and choose nothing.
    if (nRow + 1 >= m_nProfileCount || m_rows[nRow].GetCheck())
        return;
    m_rows[nRow].SetCheck(TRUE);
    m_rows[1 - nRow].SetCheck(FALSE);
    m_pSession->m_strAccessPoint = *m_rows[nRow].GetText();
    m_pSession->m_nAccessPointIndex = static_cast<DWORD>(nRow + 1);
    // The next connection dials the new profile.
    Dial_StopGprsConnect2(m_pSession->m_hLoginWnd);
    InvalidateRect(nullptr, FALSE);
}

void CAccessPointWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case AP_ID_ROW1:
        Choose(0);
        break;
    case AP_ID_ROW2:
        Choose(1);
        break;
    case AP_ID_TOOLBAR:
        if (lParam != TOOLBAR_PART_LEFT)
            break;
        // Compares the session's profile name with the remembered proxy profile; with no profiles
        // the flag keeps its value.
        if (m_nProfileCount != 0)
            m_pSession->m_bProxy = m_pSession->m_strAccessPoint.Equals(m_strProxyProfile) ? 1 : 0;
        EndModal(1);
        break;
    default:
        break;
    }
}
