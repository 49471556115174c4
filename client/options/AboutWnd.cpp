#include "options/AboutWnd.h"

#include "common/ClientMessages.h"
#include "friends/FriendLayout.h"

namespace {

enum
{
    ABOUT_ID_TOOLBAR = 100,
    ABOUT_ID_FORUM = 101,
    ABOUT_ID_SCROLL = 102,
};

constexpr int ABOUT_SECOND_LINE_SIZE = 20;
const WCHAR ABOUT_FORUM_ADDRESS[] = u"http://bbs.kivo.example.com";
const WCHAR ABOUT_NAME_VERSION[] = u"JxKivo 1.0";
const WCHAR ABOUT_NOTICE_CAPTION[] = u"Kivo服务条款";
const WCHAR ABOUT_NOTICE_LINE[] = u"Copyright © Kivo. All Rights Reserved.";

} // namespace

BOOL CAboutWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(ABOUT_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(ABOUT_ID_SCROLL);
    AddControl(&m_scroll);

    PlaceRow(m_rowForum, u"用户论坛", ABOUT_FORUM_ADDRESS, 0);
    m_rowForum.SetType(FRIENDS_SKIN_ROW_FIRST);
    m_rowForum.SetId(ABOUT_ID_FORUM);
    PlaceRow(m_rowVersion, u"Kivo版本", ABOUT_NAME_VERSION, 1);
    PlaceRow(m_rowNotice, ABOUT_NOTICE_CAPTION, ABOUT_NOTICE_LINE, 2);
    SetWindowText(u"关于");
    return TRUE;
}

void CAboutWnd::PlaceRow(UiItemButton& row, const WCHAR* pszCaption, const WCHAR* pszSecond, int nIndex)
{
    row.SetPos(0, nIndex * FRIENDS_ROW_HEIGHT, GetClientWidth(), FRIENDS_ROW_HEIGHT, 0);
    row.SetType(FRIENDS_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetSubText(pszSecond);
    row.SetSubTextSize(ABOUT_SECOND_LINE_SIZE);
    // A line as high as its font: descenders would be cut at the band's bottom.
    row.SetSubTextFormat(DT_EDITCONTROL | DT_NOCLIP);
    row.SetSubTextWidth(GetClientWidth() - 20);
    row.UsePressedColors(FALSE);
    m_scroll.AddChild(&row);
}

void CAboutWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    // The forum row reacts to no tap.
    if (LOWORD(wParam) == ABOUT_ID_TOOLBAR && lParam == TOOLBAR_PART_LEFT)
        EndModal(2);
}

LRESULT CAboutWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLIENT_CLOSE_DIALOGS) {
        EndModal(2);
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
