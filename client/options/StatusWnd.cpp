/*
 * Runs a modal page of three check rows in a scroll area above a toolbar, of which one at a time
 * is ticked by a tap. OnInitDialog places the controls and ticks the row that matches m_nStatus as
 * the constructor set it. Row commands go through OnJxCommand to Choose, which moves the tick and
 * stores the new value. The toolbar's left button and WM_CLIENT_CLOSE_DIALOGS both end the dialog
 * with 1, so the result code does not tell how it was closed.
 */
#include "options/StatusWnd.h"

#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "draw/ImageCache.h"
#include "friends/FriendLayout.h"

namespace {

enum
{
    STATUS_ID_TOOLBAR = 100,
    STATUS_ID_ONLINE = 101,
    STATUS_ID_AWAY = 102,
    STATUS_ID_INVISIBLE = 103,
    STATUS_ID_SCROLL = 104,
};

constexpr UINT PIC_STATUS_ONLINE = 375;
constexpr UINT PIC_STATUS_INVISIBLE = 376;
constexpr UINT PIC_STATUS_AWAY = 377;
constexpr int STATUS_IMAGE_WIDTH = 60;

} // namespace

BOOL CStatusWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(STATUS_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_pOnline = GetImage(GetProgramModule(), PIC_STATUS_ONLINE, TRUE);
    m_pAway = GetImage(GetProgramModule(), PIC_STATUS_AWAY, TRUE);
    m_pInvisible = GetImage(GetProgramModule(), PIC_STATUS_INVISIBLE, TRUE);
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(STATUS_ID_SCROLL);
    AddControl(&m_scroll);

    PlaceRow(m_rowOnline, u"在线", 0, STATUS_ID_ONLINE, m_pOnline);
    // PlaceRow gives its row FRIENDS_SKIN_ROW, so the first row's own skin has to be set after
    // that call.
    m_rowOnline.SetType(FRIENDS_SKIN_ROW_FIRST);
    PlaceRow(m_rowAway, u"离开", 1, STATUS_ID_AWAY, m_pAway);
    PlaceRow(m_rowInvisible, u"隐身", 2, STATUS_ID_INVISIBLE, m_pInvisible);
    // Another value checks none.
    m_rowOnline.SetCheck(m_nStatus == STATUS_CHOICE_ONLINE);
    m_rowAway.SetCheck(m_nStatus == STATUS_CHOICE_AWAY);
    m_rowInvisible.SetCheck(m_nStatus == STATUS_CHOICE_INVISIBLE);
    SetWindowText(u"状态");
    return TRUE;
}

// Stacks the row by its index inside the scroll area: index 2 starts at 2 * FRIENDS_ROW_HEIGHT.
// The caption offset equals the picture width, so the text begins where the picture ends.
void CStatusWnd::PlaceRow(CCheckButton& row, const WCHAR* pszCaption, int nIndex, int nId, CImage* pImage)
{
    row.SetPos(0, nIndex * FRIENDS_ROW_HEIGHT, GetClientWidth(), FRIENDS_ROW_HEIGHT, 0);
    row.SetType(FRIENDS_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetId(nId);
    row.SetStyle(CHECK_STYLE_ROW);
    row.SetLeftImage(pImage);
    row.ShowLeftImage(TRUE);
    row.SetLeftImageWidth(STATUS_IMAGE_WIDTH);
    row.SetCaptionOffset(STATUS_IMAGE_WIDTH);
    m_scroll.AddChild(&row);
}

// The row must be one of the three members, because the tick is moved by comparing addresses.
// Tapping away while online is ticked clears online, ticks away and stores 1; a row that is
// already ticked changes nothing.
void CStatusWnd::Choose(CCheckButton& row, int nStatus)
{
    if (row.GetCheck())
        return;
    m_rowOnline.SetCheck(&row == &m_rowOnline);
    m_rowAway.SetCheck(&row == &m_rowAway);
    m_rowInvisible.SetCheck(&row == &m_rowInvisible);
    InvalidateRect(nullptr, FALSE);
    m_nStatus = nStatus;
}

void CStatusWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case STATUS_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_LEFT)
            EndModal(1);
        break;
    case STATUS_ID_ONLINE:
        Choose(m_rowOnline, STATUS_CHOICE_ONLINE);
        break;
    case STATUS_ID_AWAY:
        Choose(m_rowAway, STATUS_CHOICE_AWAY);
        break;
    case STATUS_ID_INVISIBLE:
        Choose(m_rowInvisible, STATUS_CHOICE_INVISIBLE);
        break;
    default:
        break;
    }
}

LRESULT CStatusWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLIENT_CLOSE_DIALOGS) {
        EndModal(1);
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
