/*
 * Shows one contact entry in place and edits it through the caller's pointer, so changes made here
 * are already in the conversation when the window closes. OnInitDialog builds the controls from
 * the entry and then publishes the window handle in the session. Taps arrive in OnJxCommand, which
 * either runs a nested modal window and refreshes what it may have changed, or passes a request to
 * the session. An added friend is reported back through OnMessage, while OnTimer handles an add
 * that got no answer in time.
 */
#include "friends/FriendInfoWnd.h"

#include "chat/ChatRecordWnd.h"
#include "common/ClientImages.h"
#include "common/ClientText.h"
#include "common/ModalPopup.h"
#include "dialogs/JxPopupDialog.h"
#include "dialogs/WaitDialog.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "friends/FriendLayout.h"
#include "friends/FriendProfileWnd.h"
#include "common/ClientMessages.h"
#include "friends/RemarkDialog.h"
#include "ListFiles.h"
#include "SessionMessages.h"

namespace {

// OnJxCommand tells the controls apart by these ids, which arrive in the low word of wParam.
enum
{
    INFO_ID_TOOLBAR = 100,
    INFO_ID_SCROLL = 101,
    INFO_ID_REMARK = 102,
    INFO_ID_PROFILE = 103,
    INFO_ID_RECORD = 104,
};

constexpr int ARROW_WIDTH = 25;
constexpr int WIDE_TEXT_WIDTH = 300;

} // namespace

CFriendInfoWnd::CFriendInfoWnd(CClientSession* pSession, ContactEntry* pEntry)
    : m_pSession(pSession), m_pEntry(pEntry)
{
}

CFriendInfoWnd::~CFriendInfoWnd()
{
    // The receive thread kills the add's timer on the handle it holds: a window that is gone has none.
    HWND hSelf = m_hWnd;
    // The slot is cleared only if it still holds this window's handle, so a window that registered
    // later keeps its place. A failed exchange writes the value it found into its first argument,
    // hence the local copy of m_hWnd.
    m_pSession->m_hFriendInfoWnd.compare_exchange_strong(hSelf, nullptr);
}

BOOL CFriendInfoWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    HMODULE hSkin = GetResV2Module();
    // The pictures must be loaded before ShowActionButton and PlaceRow run below, since both hand
    // these pointers to controls and they are null until now.
    m_pArrow = GetImage(hSkin, RESV2_ROW_ARROW, TRUE);
    m_pDelete = GetImage(hSkin, RESV2_DELETE_FRIEND, TRUE);
    m_pDeletePressed = GetImage(hSkin, RESV2_DELETE_FRIEND_PRESSED, TRUE);
    m_pAdd = GetImage(hSkin, RESV2_ADD_FRIEND, TRUE);
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    // The toolbar takes the bottom 70 pixels and the scroll area the rest: with a client height of
    // 640 the toolbar starts at 570 and the scroll area is 570 high.
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(INFO_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    ShowActionButton();
    AddControl(&m_toolbar);

    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(INFO_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    AddControl(&m_scroll);
    m_header.SetPos(0, 0, nWidth, FRIENDS_HEADER_HEIGHT, 0);
    m_header.m_nPictureKind = HEADER_PICTURE_PERSON;
    m_header.m_bArrow = 0; // the header leads nowhere from here
    m_header.m_strNumber = BracketedNumber(m_pEntry->m_nUin);
    m_header.m_strDetail = m_pEntry->m_strSignature;
    m_header.m_nStatus = m_pEntry->m_nStatus;
    SetFaceImage(&m_header, m_pEntry->m_nFace);
    RenewCaption();
    m_scroll.AddChild(&m_header);

    // Rows stack below the header by running total: remark at 84, profile at 164, chat record at
    // 244.
    int nTop = FRIENDS_HEADER_HEIGHT;
    PlaceRow(m_rowRemark, u"修改备注", nTop, INFO_ID_REMARK);
    m_rowRemark.SetSubText(m_pEntry->m_strRemark.GetBuffer());
    m_rowRemark.SetSubTextWidth(WIDE_TEXT_WIDTH);
    nTop += FRIENDS_ROW_HEIGHT;
    PlaceRow(m_rowProfile, u"好友资料", nTop, INFO_ID_PROFILE);
    nTop += FRIENDS_ROW_HEIGHT;
    PlaceRow(m_rowRecord, u"聊天记录", nTop, INFO_ID_RECORD);
    m_rowRecord.SetCaptionWidth(WIDE_TEXT_WIDTH);

    // From here the session can find this window, so it is done after the controls have their
    // contents.
    m_pSession->m_hFriendInfoWnd = m_hWnd;
    SetWindowText(u"好友信息");
    return TRUE;
}

void CFriendInfoWnd::PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId)
{
    row.SetPos(0, nTop, GetClientWidth(), FRIENDS_ROW_HEIGHT, 0);
    row.SetType(FRIENDS_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetId(nId);
    row.SetRightImage(m_pArrow);
    row.ShowRightImage(TRUE);
    row.SetRightImageWidth(ARROW_WIDTH);
    m_scroll.AddChild(&row);
}

// The stranger flag picks caption and pictures here and the action in OnJxCommand, so the button
// and what it does stay in step. Whoever changes the flag must call this again, as OnMessage does.
void CFriendInfoWnd::ShowActionButton()
{
    if (m_pEntry->m_bStranger)
        m_toolbar.SetTitle(TRUE, TRUE, u"添加好友", m_pAdd, nullptr, nullptr);
    else
        m_toolbar.SetTitle(TRUE, TRUE, u"删除好友", m_pDelete, m_pDeletePressed, nullptr);
}

void CFriendInfoWnd::RenewCaption()
{
    // The remark wins over the nickname: nickname "Li" with remark "Boss" shows "Boss", and an
    // emptied remark brings "Li" back.
    const CWideString& strName =
        m_pEntry->m_strRemark.IsEmpty() ? m_pEntry->m_strNickname : m_pEntry->m_strRemark;
    m_header.SetText(strName.GetBuffer());
}

// Works on a copy of the remark, so a cancelled dialog changes nothing. The entry, row, caption
// and cache file are updated only after SetRemark returned true; a false result leaves them all
// with the old text.
void CFriendInfoWnd::EditRemark()
{
    CRemarkDialog dialog;
    dialog.m_strText = m_pEntry->m_strRemark;
    int nResult = RunOverWorkArea(dialog, m_hWnd);
    // Set again after each of the nested remark, profile and chat record windows, whatever their
    // result.
    SetWindowText(u"好友信息");
    if (nResult != 1)
        return;
    if (!m_pSession->SetRemark(dialog.m_strText.GetBuffer(), m_pEntry->m_nUin)) {
        ShowMessageBox(m_hWnd, u"发送修改备注请求失败!", 1, FALSE);
        return;
    }
    m_pEntry->m_strRemark = dialog.m_strText;
    m_rowRemark.SetSubText(m_pEntry->m_strRemark.GetBuffer());
    RenewCaption();
    SaveRemarkToFile(dialog.m_strText);
    // Posted rather than sent, so this window does not wait for the main window to handle it. The
    // number tells which contact changed.
    PostMessageW(m_pSession->m_hMainWnd.load(), WM_CLIENT_REMARK_CHANGED, m_pEntry->m_nUin, 0);
    InvalidateRect(nullptr, FALSE);
}

void CFriendInfoWnd::SaveRemarkToFile(const CWideString& strRemark)
{
    // Only a remark the cache already holds is renewed: the next list of remarks brings the others.
    CWideString strPath = m_pSession->UserFilePath(u"FriendMemo");
    CKeyTextListFile memo;
    // Any result other than 1 leaves the file as it is; no new one is created from this single
    // remark.
    if (memo.Load(strPath.GetBuffer()) != 1)
        return;
    if (memo.SetTextById(m_pEntry->m_nUin, strRemark.GetBuffer()))
        memo.Save(strPath.GetBuffer());
}

void CFriendInfoWnd::ShowProfile()
{
    // The nested window gets the same entry pointer and may write to it, which is safe to rely on
    // because it runs modally and is gone before this method returns.
    CFriendProfileWnd profile(m_pSession, m_pEntry->m_nUin, m_pEntry);
    RunOverWorkArea(profile, m_hWnd);
    SetWindowText(u"好友信息");
    RenewCaption(); // the profile may have brought a nickname the entry lacked
    InvalidateRect(nullptr, FALSE);
}

void CFriendInfoWnd::ShowChatRecord()
{
    CChatRecordWnd record(m_pSession, *m_pEntry);
    RunOverWorkArea(record, m_hWnd);
    SetWindowText(u"好友信息");
}

void CFriendInfoWnd::AskToDelete()
{
    if (ShowMessageBox(m_hWnd, u"确定删除好友?", 2, FALSE) != 1)
        return;
    // The session deletes the chat record when the service confirms; a refused deletion keeps it.
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_DELETE_FRIEND, m_pEntry->m_nUin, 0);
    // Result 1 means that the deletion was requested, not that it succeeded: the request is only
    // posted to the worker thread and nobody waits for the outcome.
    EndModal(1);
}

void CFriendInfoWnd::AddStranger()
{
    // The time-out and the wait dialog first: the receive thread ends both when the answer comes,
    // however soon that is.
    SetTimer(m_hWnd, TIMER_ADD_FRIEND, TIMER_ADD_FRIEND_MS, nullptr);
    ShowWaitDialog(m_hWnd, nullptr, TRUE);
    m_pSession->AddFriend(m_pEntry->m_nUin);
}

void CFriendInfoWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case INFO_ID_TOOLBAR:
        // For the toolbar lParam names the part that was tapped. The title part carries the action
        // button, so the stranger flag decides between adding and deleting.
        if (lParam == TOOLBAR_PART_LEFT)
            EndModal(2);
        else if (lParam == TOOLBAR_PART_TITLE && m_pEntry->m_bStranger)
            AddStranger();
        else if (lParam == TOOLBAR_PART_TITLE)
            AskToDelete();
        break;
    case INFO_ID_REMARK:
        EditRemark();
        break;
    case INFO_ID_PROFILE:
        ShowProfile();
        break;
    case INFO_ID_RECORD:
        ShowChatRecord();
        break;
    default:
        break;
    }
}

void CFriendInfoWnd::OnTimer(UINT nId)
{
    if (nId != TIMER_ADD_FRIEND) {
        CJxManagerWnd::OnTimer(nId);
        return;
    }
    // A timer repeats until it is killed. It has to stop before the message box, whose own message
    // loop would otherwise deliver further ticks and stack up more boxes.
    KillTimer(m_hWnd, TIMER_ADD_FRIEND);
    CloseWaitDialog();
    ShowMessageBox(m_hWnd, u"添加好友失败!", 1, FALSE);
}

LRESULT CFriendInfoWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // An answer about another number goes on to the base class. For this contact, clearing the
    // flag turns the button into the delete button, so the next tap asks about deletion.
    if (msg == WM_SESSION_FRIEND_ADDED && static_cast<DWORD>(wParam) == m_pEntry->m_nUin) {
        m_pEntry->m_bStranger = 0;
        ShowActionButton();
        InvalidateRect(nullptr, FALSE);
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}
