/*
 * Runs a modal dialog around one edit line and reports the outcome through the EndModal code. The
 * text travels through m_strText: it fills the edit at opening, and Save replaces it only when the
 * edit's content differs, so a cancelled or unchanged edit leaves the opener's string as it was.
 */
#include "friends/RemarkDialog.h"

#include "friends/FriendLayout.h"
#include "input/InputPanel.h"

namespace {

enum
{
    REMARK_ID_TOOLBAR = 100,
    REMARK_ID_EDIT = 101,
};

constexpr int REMARK_MAX_LENGTH = 10;
constexpr int REMARK_FONT_SIZE = 24;

} // namespace

BOOL CRemarkDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(REMARK_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"保存");
    AddControl(&m_toolbar);

    m_edit.SetPos(10, 60, nWidth - 20, 60, 0);
    m_edit.SetId(REMARK_ID_EDIT);
    // Save does no length check of its own, so this limit on the edit is the one that applies.
    m_edit.SetMaxLength(REMARK_MAX_LENGTH);
    m_edit.SetFontSize(REMARK_FONT_SIZE);
    m_edit.SetInputMode(INPUT_MODE_TEXT, 0);
    m_edit.SetFramed(TRUE);
    m_edit.SetNotifyPointer(TRUE);
    m_edit.SetText(m_strText.GetBuffer());
    AddControl(&m_edit);
    m_edit.SetFocus(TRUE);
    SetWindowText(u"修改备注");
    return TRUE;
}

void CRemarkDialog::Save()
{
    m_edit.SetFocus(FALSE);
    const CWideString& strNew = *m_edit.GetText();
    // Saving an unchanged text ends with 2 like a cancel, so the opener sees 1 only when there is
    // something new to store.
    if (strNew.EqualsText(m_strText.GetBuffer())) {
        EndModal(2);
        return;
    }
    m_strText = strNew;
    EndModal(1);
}

void CRemarkDialog::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != REMARK_ID_TOOLBAR)
        return;
    if (lParam == TOOLBAR_PART_RIGHT) {
        Save();
    } else if (lParam == TOOLBAR_PART_LEFT) {
        m_edit.SetFocus(FALSE);
        EndModal(2);
    }
}
