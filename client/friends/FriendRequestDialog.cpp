/*
 * Asks the user to accept or refuse one request and passes the decision to the session. Two check
 * rows act as a single choice, and the reason box is visible only while refusal is chosen. The
 * answer is sent when the right toolbar button is tapped, so switching between the rows before
 * that has no effect outside the dialog. Focusing the reason box shortens the scroll view for the
 * input panel, and a focus message restores it.
 */
#include "friends/FriendRequestDialog.h"

#include "common/ClientImages.h"
#include "common/ClientText.h"
#include "common/PanelRoom.h"
#include "draw/ImageCache.h"
#include "friends/FriendLayout.h"
#include "input/InputPanel.h"
#include "window/JxMessages.h"

namespace {

enum
{
    REQUEST_ID_TOOLBAR = 100,
    REQUEST_ID_ACCEPT = 101,
    REQUEST_ID_REJECT = 102,
    REQUEST_ID_REASON = 103,
    REQUEST_ID_SCROLL = 104,
};

constexpr UINT PIC_FACE_ZERO = 126;
constexpr UINT REQUEST_TEXT_FORMAT = 0xA004;
constexpr int REASON_MAX_LENGTH = 15;
// Room for the input panel under the reason box.
constexpr int SCROLL_HEIGHT_WITH_PANEL_GAP = 438;

} // namespace

BOOL CFriendRequestDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_pFace = GetImage(GetProgramModule(), PIC_FACE_ZERO, TRUE);
    m_pFrame = GetImage(GetProgramModule(), PIC_FACE_FRAME, TRUE);
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(REQUEST_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"确定");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(REQUEST_ID_SCROLL);
    AddControl(&m_scroll);

    m_picFace.SetPos(10, 0, 66, 80, 0);
    m_picFace.SetImage(m_pFace);
    m_scroll.AddChild(&m_picFace);
    m_picFrame.SetPos(10, 0, 66, 80, 0);
    m_picFrame.SetImage(m_pFrame);
    m_scroll.AddChild(&m_picFrame);

    CWideString strTitle = UintToString(m_nUin);
    strTitle += u"请求加您为好友";
    m_lblTitle.SetText(strTitle.GetBuffer());
    m_lblTitle.SetFontSize(26);
    m_lblTitle.SetTextFormat(REQUEST_TEXT_FORMAT);
    // The title area is 80 high either way: one label of 80, or title and extra text at 40 each.
    // The rows below can therefore start at 80 in both cases.
    if (m_strExtra.IsEmpty()) {
        m_lblTitle.SetPos(80, 0, nWidth - 20, 80, 0);
    } else {
        m_lblTitle.SetPos(80, 0, nWidth - 20, 40, 0);
        CWideString strExtra(u"附加信息:");
        strExtra += m_strExtra.GetBuffer();
        m_lblExtra.SetPos(80, 40, nWidth - 40, 40, 0);
        m_lblExtra.SetText(strExtra.GetBuffer());
        m_lblExtra.SetFontSize(26);
        m_lblExtra.SetTextFormat(REQUEST_TEXT_FORMAT);
        m_scroll.AddChild(&m_lblExtra);
    }
    m_scroll.AddChild(&m_lblTitle);

    m_rowAccept.SetPos(0, 80, nWidth, FRIENDS_ROW_HEIGHT, 0);
    m_rowAccept.SetType(FRIENDS_SKIN_ROW_FIRST);
    m_rowAccept.SetText(u"接受请求");
    m_rowAccept.SetId(REQUEST_ID_ACCEPT);
    // Acceptance is preselected. Exactly one row must be checked from the start, because
    // ChooseAccept and ChooseReject return early on their own row and OnJxCommand tests only this
    // one.
    m_rowAccept.SetCheck(TRUE);
    m_scroll.AddChild(&m_rowAccept);
    m_rowReject.SetPos(0, 80 + FRIENDS_ROW_HEIGHT, nWidth, FRIENDS_ROW_HEIGHT, 0);
    m_rowReject.SetType(FRIENDS_SKIN_ROW);
    m_rowReject.SetText(u"拒绝");
    m_rowReject.SetId(REQUEST_ID_REJECT);
    m_rowReject.SetCheck(FALSE);
    m_scroll.AddChild(&m_rowReject);

    // With rows at 80 and 160, the box starts at 80 + 160 + 10 = 250 and ends at 314.
    m_editReason.SetPos(10, 80 + 2 * FRIENDS_ROW_HEIGHT + 10, nWidth - 20, 64, 0);
    m_editReason.SetId(REQUEST_ID_REASON);
    m_editReason.SetInputMode(INPUT_MODE_TEXT, 0);
    m_editReason.SetMaxLength(REASON_MAX_LENGTH);
    m_editReason.SetFontSize(23);
    m_editReason.SetHintText(u"请输入拒绝理由");
    m_editReason.SetFramed(TRUE);
    m_editReason.SetVisible(FALSE);
    m_scroll.AddChild(&m_editReason);
    return TRUE;
}

// The view's height is not restored here; OnMessage does that when a focus change names the reason
// box. The typed reason is not cleared either, but an acceptance is sent with an empty text.
void CFriendRequestDialog::ChooseAccept()
{
    if (m_rowAccept.GetCheck())
        return;
    m_rowAccept.SetCheck(TRUE);
    m_rowReject.SetCheck(FALSE);
    m_editReason.SetFocus(FALSE);
    m_editReason.SetVisible(FALSE);
    InvalidateRect(nullptr, FALSE);
}

// Tapping the row again while it is checked does nothing, so the focus and scroll position are not
// disturbed while a reason is being typed.
void CFriendRequestDialog::ChooseReject()
{
    if (m_rowReject.GetCheck())
        return;
    m_rowReject.SetCheck(TRUE);
    m_rowAccept.SetCheck(FALSE);
    m_editReason.SetVisible(TRUE);
    // Focused first, so the input panel it brings up is known: the view ends at the panel's top when
    // that leaves more room than the fixed reserve, and the title above the rows stays in view.
    m_editReason.SetFocus(TRUE);
    m_scroll.SetPos(0, 0, GetClientWidth(), RoomAboveInputPanel(m_hWnd, SCROLL_HEIGHT_WITH_PANEL_GAP), 0);
    m_scroll.ScrollTo(SCROLL_TO_END, 0, TRUE);
    InvalidateRect(nullptr, FALSE);
}

void CFriendRequestDialog::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case REQUEST_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_LEFT) {
            // Cancelling ends with 2 and sends no answer to the session.
            EndModal(2);
        } else if (lParam == TOOLBAR_PART_RIGHT) {
            m_editReason.SetFocus(FALSE);
            // The second argument is TRUE for a refusal, not for an acceptance. The reason is
            // passed as typed, and an empty one is not held back.
            if (m_rowAccept.GetCheck())
                m_pSession->AnswerFriendRequest(m_nUin, FALSE, u"");
            else
                m_pSession->AnswerFriendRequest(m_nUin, TRUE, m_editReason.GetText()->GetBuffer());
            // The dialog ends with 1 whichever answer was given, so the caller learns that the
            // user answered but not how.
            EndModal(1);
        }
        break;
    case REQUEST_ID_ACCEPT:
        ChooseAccept();
        break;
    case REQUEST_ID_REJECT:
        ChooseReject();
        break;
    default:
        break;
    }
}

LRESULT CFriendRequestDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Compares the control id in lParam, so focus changes of other controls leave the view alone.
    // The message still goes on to the base class afterwards.
    if (msg == JX_WM_FOCUS_CHANGED && lParam == REQUEST_ID_REASON) {
        m_scroll.SetPos(0, 0, GetClientWidth(), GetClientHeight() - FRIENDS_TOOLBAR_HEIGHT, 0);
        m_scroll.ScrollTo(SCROLL_TO_START, 0, TRUE);
        m_scroll.Invalidate(nullptr); // the taller view
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
