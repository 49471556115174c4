/*
 * Lays out three rows under the group header, each with a caption on the left and a value on the
 * right. Number and name come from the window's copy of the contact entry; the notice is looked up
 * in the session's group records. The name and notice rows grow with their text, so each row's top
 * is found by adding up the heights of those above it.
 */
#include "groups/GroupProfileWnd.h"

#include <iterator>
#include <string>

#include "common/ClientText.h"
#include "groups/GroupLayout.h"

namespace {

enum
{
    PROFILE_ID_TOOLBAR = 100,
    PROFILE_ID_SCROLL = 101,
};

constexpr int CAPTION_WIDTH = 180;
constexpr int CAPTION_OFFSET = 10;
constexpr int VALUE_MARGIN = 10;
constexpr UINT VALUE_FORMAT = 0xA004;

// Gives a row its standard height and splits its width: in a window 480 wide the caption takes 180
// and the value 290, with 10 left over. The caller must still add the row to the scroll window.
void PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nWidth)
{
    row.SetPos(0, nTop, nWidth, GROUP_ROW_HEIGHT, 0);
    row.SetType(GROUP_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetCaptionWidth(CAPTION_WIDTH);
    row.SetRightTextWidth(nWidth - CAPTION_WIDTH - VALUE_MARGIN);
}

} // namespace

CGroupProfileWnd::CGroupProfileWnd(CClientSession* pSession, const ContactEntry& entry)
    : m_pSession(pSession), m_entry(entry)
{
}

BOOL CGroupProfileWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - GROUP_TOOLBAR_HEIGHT, nWidth, GROUP_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(PROFILE_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - GROUP_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(PROFILE_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    AddControl(&m_scroll);
    SetUpGroupHeader(m_header, m_entry, nWidth);
    m_scroll.AddChild(&m_header);

    int nTop = GROUP_HEADER_HEIGHT;
    PlaceRow(m_rowNumber, u"群号", nTop, nWidth);
    // One line, centred in the row like its caption, in the column of the texts under it.
    m_rowNumber.SetRightTextFormat(VALUE_FORMAT | DT_SINGLELINE);
    m_rowNumber.SetRightText(UintToString(m_entry.m_nGroupNumber).GetBuffer());
    m_rowNumber.UsePressedColors(FALSE);
    m_scroll.AddChild(&m_rowNumber);
    nTop += m_rowNumber.GetHeight();

    PlaceRow(m_rowName, u"群名", nTop, nWidth);
    m_rowName.SetCaptionOffset(CAPTION_OFFSET);
    // PlaceRow has to come before this, since it sets the height back to GROUP_ROW_HEIGHT. The
    // height found for the text is then read back, fixed with SetPos and used to advance nTop.
    m_rowName.SetTextAutoHeight(m_entry.m_strGroupName.GetBuffer());
    m_rowName.SetPos(0, nTop, nWidth, m_rowName.GetHeight(), 0);
    m_scroll.AddChild(&m_rowName);
    nTop += m_rowName.GetHeight();

    PlaceRow(m_rowNotice, u"公告", nTop, nWidth);
    m_rowNotice.SetCaptionOffset(CAPTION_OFFSET);
    CWideString strMemo = FindMemo();
    // Without a notice the row stays, at its standard height and with only its caption.
    if (!strMemo.IsEmpty()) {
        m_rowNotice.SetTextAutoHeight(strMemo.GetBuffer());
        m_rowNotice.SetPos(0, nTop, nWidth, m_rowNotice.GetHeight(), 0);
    }
    m_scroll.AddChild(&m_rowNotice);
    SetWindowText(u"群组资料");
    return TRUE;
}

CWideString CGroupProfileWnd::FindMemo()
{
    // The lock is held until the text has been copied out, so the caller can lay it out without
    // holding the session's lists. A group that is not found and a notice that is blank both give
    // an empty string.
    CSessionListLock lock(*m_pSession);
    for (const GroupRecord& group : m_pSession->m_vecGroups) {
        if (group.m_nGroupNumber != m_entry.m_nGroupNumber)
            continue;
        // The record's text is bounded by its field, terminated or not.
        size_t nLength = 0;
        while (nLength < std::size(group.m_szMemo) && group.m_szMemo[nLength] != 0)
            ++nLength;
        std::u16string strMemo(group.m_szMemo, nLength);
        return CWideString(strMemo.c_str());
    }
    return CWideString();
}

void CGroupProfileWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == PROFILE_ID_TOOLBAR && lParam == TOOLBAR_PART_LEFT)
        EndModal(2);
}
