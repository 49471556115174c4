/*
 * Asks for a short verification text and sends it with the add request. The account number comes
 * from the session's m_nPendingAddUin, which must be set before the dialog opens. The toolbar ends
 * the dialog with 2 for going back and 1 after sending.
 */
#include "friends/AddFriendDialog.h"

#include "common/ClientText.h"
#include "common/PaintUtil.h"
#include "friends/FriendLayout.h"
#include "input/InputPanel.h"

namespace {

enum
{
    ADD_ID_TOOLBAR = 100,
    ADD_ID_EDIT = 101,
};

constexpr int VERIFY_MAX_LENGTH = 15;

} // namespace

BOOL CAddFriendDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(ADD_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"发送");
    AddControl(&m_toolbar);

    CWideString strPrompt(u"您将添加好友");
    // The number is read here for the prompt and read again when sending, so it must not change
    // while the dialog is open.
    strPrompt += UintToString(m_pSession->m_nPendingAddUin).GetBuffer();
    strPrompt += u",请输入验证消息";
    m_prompt.SetPos(0, 40, nWidth, 60, 0);
    m_prompt.SetText(strPrompt.GetBuffer());
    m_prompt.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_prompt);

    m_edit.SetPos(10, 100, nWidth - 20, 64, 0);
    m_edit.SetId(ADD_ID_EDIT);
    m_edit.SetInputMode(INPUT_MODE_TEXT, 0);
    m_edit.SetMaxLength(VERIFY_MAX_LENGTH);
    m_edit.SetFontSize(23);
    m_edit.SetFramed(TRUE);
    AddControl(&m_edit);
    return TRUE;
}

void CAddFriendDialog::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != ADD_ID_TOOLBAR)
        return;
    if (lParam == TOOLBAR_PART_LEFT) {
        EndModal(2);
    } else if (lParam == TOOLBAR_PART_RIGHT) {
        m_edit.SetFocus(FALSE);
        // Nothing here waits for an answer: result 1 means the request was handed to the session,
        // not that the other user accepted.
        m_pSession->SendAddFriendRequest(m_pSession->m_nPendingAddUin, m_edit.GetText()->GetBuffer());
        EndModal(1);
    }
}
