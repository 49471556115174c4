#include "chat/ChatWnd.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "ChatRecord.h"
#include "Events.h"
#include "SessionMessages.h"
#include "TextConvert.h"
#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "common/ClientTables.h"
#include "common/ModalPopup.h"
#include "dialogs/JxPopupDialog.h"
#include "draw/ImageCache.h"
#include "friends/FriendInfoWnd.h"
#include "groups/GroupInfoWnd.h"
#include "input/InputPanel.h"
#include "JxSettings.h"
#include "main/SessionPageWnd.h"
#include "window/JxMessages.h"

namespace {
constexpr UINT CHAT_ID_TOOLBAR = 100;
constexpr UINT CHAT_ID_HEADER = 101;
constexpr UINT CHAT_ID_EDIT = 102;
constexpr UINT CHAT_ID_SCROLL = 103;
constexpr UINT CHAT_ID_LIST = 104;
constexpr int CHAT_HEADER_HEIGHT = 84;
constexpr int CHAT_TOOLBAR_HEIGHT = 70;
constexpr int CHAT_INPUT_BAND = 80; // the input's band under the messages
constexpr int CHAT_LONG_PRESS_MS = 500;
constexpr int CHAT_INPUT_HEIGHT = 70;
constexpr int CHAT_INPUT_MARGIN = 10;
constexpr int CHAT_INPUT_FONT_SIZE = 23;
constexpr int CHAT_INPUT_INNER_LEFT = 4;
// Typing: the input panel or the picker and the own toolbar take the bottom of the work area.
constexpr int CHAT_TYPING_BAND = 518;
constexpr int CHAT_PICKER_BOTTOM_GAP = 428; // the picker's top above the window's bottom
constexpr int CHAT_PICKER_HEIGHT = 360;
constexpr UINT PIC_TOOLBAR_FACES = 384;
constexpr UINT PIC_TOOLBAR_FACES_PRESSED = 385;
constexpr UINT PIC_TOOLBAR_KEYBOARD = 386;
constexpr UINT PIC_TOOLBAR_KEYBOARD_PRESSED = 383;
// The friend information window ends with this once the friend's deletion was asked for.
constexpr int FRIEND_INFO_DELETED = 1;
constexpr const WCHAR* CHAT_SEND_FAILED = u"发送失败,网络可能断开,正在重连!";

int WorkHeight()
{
    RECT rc;
    GetWorkArea(&rc);
    return rc.bottom - rc.top;
}

WCHAR* HeapCopy(const CWideString& str)
{
    auto* p = new WCHAR[static_cast<size_t>(str.GetLength()) + 1];
    std::copy(str.GetBuffer(), str.GetBuffer() + str.GetLength(), p);
    p[str.GetLength()] = 0;
    return p;
}

// Clock time of a group message's Unix time, in local time.
CWideString GroupMessageTime(DWORD nUnixTime)
{
    ULONGLONG n = (static_cast<ULONGLONG>(nUnixTime) + 11644473600ULL) * 10000000ULL;
    FILETIME ft{static_cast<DWORD>(n & 0xFFFFFFFF), static_cast<DWORD>(n >> 32)};
    FILETIME ftLocal{};
    SYSTEMTIME st{};
    if (!FileTimeToLocalFileTime(&ft, &ftLocal) || !FileTimeToSystemTime(&ftLocal, &st))
        return CWideString();
    return FormatClockTime(st);
}

std::u16string TextOf(const WCHAR* p)
{
    return p != nullptr ? std::u16string(p) : std::u16string();
}
} // namespace

ChatKind ChatKindOf(const ContactEntry& entry)
{
    if (entry.m_nKind == CONTACT_KIND_GROUP)
        return CHAT_KIND_GROUP;
    if (entry.m_nKind == CONTACT_KIND_CONVERSATION) {
        if (entry.m_nSubKind == CONVERSATION_GROUP)
            return CHAT_KIND_GROUP;
        if (entry.m_nSubKind == CONVERSATION_SYSTEM)
            return CHAT_KIND_SYSTEM;
    }
    return CHAT_KIND_PERSON;
}

CChatWnd::CChatWnd(const ContactEntry& entry, CClientSession* pSession, CSessionPageWnd* pSessionPage)
    : m_entry(entry), m_pSession(pSession), m_nKind(ChatKindOf(entry)), m_pSessionPage(pSessionPage)
{
}

CChatWnd::~CChatWnd()
{
    // The session must not post to a window that is gone.
    HWND hWnd = m_hWnd;
    m_pSession->m_hChatWnd.compare_exchange_strong(hWnd, nullptr);
    Destroy();
}

const WCHAR* CChatWnd::PeerName() const
{
    return m_entry.m_strRemark.IsEmpty() ? m_entry.m_strNickname.GetBuffer()
                                         : m_entry.m_strRemark.GetBuffer();
}

void CChatWnd::SetUpHeader()
{
    WCHAR sz[24];
    m_header.SetId(CHAT_ID_HEADER);
    m_header.SetPos(0, 0, GetClientWidth(), CHAT_HEADER_HEIGHT, 0);
    switch (m_nKind) {
    case CHAT_KIND_PERSON:
        m_header.m_nPictureKind = HEADER_PICTURE_PERSON;
        m_header.SetText(PeerName());
        wsprintfW(sz, u"(%d)", static_cast<int>(m_entry.m_nUin));
        m_header.m_strNumber = sz;
        m_header.m_strDetail = m_entry.m_strSignature;
        m_header.m_nStatus = m_entry.m_nStatus;
        SetFaceImage(&m_header, m_entry.m_nFace);
        break;
    case CHAT_KIND_GROUP:
        m_header.m_nPictureKind = HEADER_PICTURE_PERSON_PLAIN + 1; // any other kind: the group icon
        m_header.SetText(m_entry.m_strGroupName.GetBuffer());
        wsprintfW(sz, u"%d", static_cast<int>(m_entry.m_nGroupNumber));
        m_header.m_strNumber = sz;
        // Opened from the groups page: the service learns the group's receive switch. A group whose
        // number has not come yet is skipped: number 0 would set every group's switch.
        if (m_entry.m_nKind == CONTACT_KIND_GROUP && m_entry.m_nGroupNumber != 0)
            m_pSession->SendGroupMask(m_entry.m_bReceiveGroup, m_entry.m_nGroupNumber);
        break;
    case CHAT_KIND_SYSTEM:
        m_header.m_nPictureKind = HEADER_PICTURE_SYSTEM;
        m_header.m_bArrow = 0;
        m_header.SetText(u"系统");
        break;
    }
    AddControl(&m_header);
}

BOOL CChatWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    m_pImgFaces = GetImage(GetProgramModule(), PIC_TOOLBAR_FACES, TRUE);
    m_pImgFacesPressed = GetImage(GetProgramModule(), PIC_TOOLBAR_FACES_PRESSED, TRUE);
    m_pImgKeyboard = GetImage(GetProgramModule(), PIC_TOOLBAR_KEYBOARD, TRUE);
    m_pImgKeyboardPressed = GetImage(GetProgramModule(), PIC_TOOLBAR_KEYBOARD_PRESSED, TRUE);
    m_facePicker.SetOwner(m_hWnd);
    int nWidth = GetClientWidth();
    // A person or group chat leaves the main window's toolbar visible below it.
    if (m_nKind != CHAT_KIND_SYSTEM) {
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top - CHAT_TOOLBAR_HEIGHT,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int nHeight = GetClientHeight();
    SetUpHeader();

    int nBottomBand = m_nKind == CHAT_KIND_SYSTEM ? CHAT_TOOLBAR_HEIGHT : CHAT_INPUT_BAND;
    int nListHeight = nHeight - CHAT_HEADER_HEIGHT - nBottomBand;
    m_scroll.SetPos(0, CHAT_HEADER_HEIGHT, nWidth, nListHeight, 0);
    m_scroll.SetId(CHAT_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    // Every step of an animated scroll to the end moves the pixels already painted and paints only the
    // strip it uncovers, instead of every bubble again.
    m_scroll.SetFastScroll(TRUE);
    m_list.SetPos(0, 0, nWidth, 0, 0);
    m_list.SetId(CHAT_ID_LIST);
    m_list.SetVariableHeight(TRUE);
    m_list.ShowGridLines(FALSE);
    m_list.SetNotifyPointer(TRUE);
    m_list.SetLongPressEnabled(TRUE);
    m_list.SetLongPressTime(CHAT_LONG_PRESS_MS);
    m_scroll.AddChild(&m_list);
    AddControl(&m_scroll);

    m_toolbar.SetPos(0, nHeight - CHAT_TOOLBAR_HEIGHT, nWidth, CHAT_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(CHAT_ID_TOOLBAR);
    if (m_nKind == CHAT_KIND_SYSTEM) {
        m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
        m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, FALSE, u"清除");
    } else {
        m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
        ShowFacesButton();
        m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, FALSE, u"发送");
        m_toolbar.SetVisible(FALSE);
        SetUpInput();
    }
    AddControl(&m_toolbar);

    SetWindowText(u"聊天");
    LoadPendingMessages(CHAT_LOAD_ALL);
    m_pSession->SetChatWnd(m_hWnd);
    m_scroll.ScrollTo(SCROLL_TO_END, 0, FALSE);
    PostMessageW(GetParent(), WM_SESSION_NEW_MESSAGE, 0, 0);
    return TRUE;
}

std::vector<CChatWnd::PendingRow> CChatWnd::TakePendingRows(ChatLoad load)
{
    std::vector<PendingRow> vecRows;
    const DWORD nOwnUin = m_pSession->m_nUin;
    // The receive thread appends to these queues and sets the own nickname; they are read and marked
    // under its list lock.
    CSessionListLock lock(*m_pSession);
    const std::u16string strOwn = TextOf(m_pSession->m_strNickname.GetBuffer());
    if (m_nKind == CHAT_KIND_GROUP) {
        for (GroupMessageRecord& rec : m_pSession->m_vecGroupMessages) {
            if (rec.m_nGroupNumber != m_entry.m_nGroupNumber || (load == CHAT_LOAD_UNREAD && rec.m_bRead))
                continue;
            if (!rec.m_bRead)
                rec.m_strTime = GroupMessageTime(rec.m_nTime);
            BOOL bOwn = load == CHAT_LOAD_ALL && rec.m_nSenderUin == nOwnUin;
            vecRows.push_back(PendingRow{TextOf(rec.m_pText),
                                         bOwn ? strOwn : TextOf(rec.m_strSenderName.GetBuffer()),
                                         TextOf(rec.m_strTime.GetBuffer()), rec.m_nSenderUin, bOwn});
            rec.m_bRead = 1;
        }
        return vecRows;
    }
    const std::u16string strPeer = TextOf(PeerName());
    for (BuddyMessageRecord& rec : m_pSession->m_vecBuddyMessages) {
        bool bShow = load == CHAT_LOAD_ALL || !rec.m_bRead;
        if (m_nKind == CHAT_KIND_SYSTEM) {
            if (rec.m_nKind != BUDDY_KIND_NOTICE || !bShow)
                continue;
            vecRows.push_back(PendingRow{TextOf(rec.m_pText), u"", TextOf(rec.m_strTime.GetBuffer()),
                                         m_entry.m_nUin, FALSE});
        } else if (rec.m_nPeerUin != m_entry.m_nUin || rec.m_nKind == BUDDY_KIND_NOTICE) {
            continue;
        } else if (rec.m_nKind == BUDDY_KIND_SENT) {
            if (load != CHAT_LOAD_ALL)
                continue;
            vecRows.push_back(
                PendingRow{TextOf(rec.m_pText), strOwn, TextOf(rec.m_strTime.GetBuffer()), nOwnUin, TRUE});
        } else {
            if (!bShow)
                continue;
            vecRows.push_back(PendingRow{TextOf(rec.m_pText), strPeer, TextOf(rec.m_strTime.GetBuffer()),
                                         m_entry.m_nUin, FALSE});
        }
        rec.m_bRead = 1;
    }
    return vecRows;
}

void CChatWnd::SetUpInput()
{
    m_edit.SetId(CHAT_ID_EDIT);
    m_edit.SetPos(CHAT_INPUT_MARGIN, InputTop(CHAT_LAYOUT_READING), GetClientWidth() - 2 * CHAT_INPUT_MARGIN,
                  CHAT_INPUT_HEIGHT, 0);
    m_edit.SetVScrollBar(TRUE);
    // A white box on the list's grey, so the input shows in both layouts.
    m_edit.SetFrameStyle(RICHEDIT_FRAME_ROUNDED);
    m_edit.SetInputMode(INPUT_MODE_TEXT, -1);
    m_edit.SetLeftMargin(CHAT_INPUT_INNER_LEFT);
    m_edit.SetNotifyPointer(TRUE);
    m_edit.SetMaxLength(CHAT_MAX_INPUT);
    m_edit.SetFontSize(CHAT_INPUT_FONT_SIZE);
    m_edit.EnableScrolling(TRUE);
    // The window shows and hides the input panel itself, as it swaps it with the picker.
    m_edit.SetAutoSip(FALSE);
    m_edit.EnableSmileyCodes(TRUE);
    // Registered before any text is entered: the layout thread reads the codes while it lays text out.
    for (int i = 0; i < EMOTICON_COUNT; ++i)
        m_edit.SetCustomSmiley(CWideString(EmoticonCodeTable[i]), static_cast<int>(EmoticonImageTable[i]));
    AddControl(&m_edit);
}

int CChatWnd::InputTop(ChatLayout layout) const
{
    if (layout == CHAT_LAYOUT_TYPING)
        return WorkHeight() - CHAT_TYPING_BAND;
    return WorkHeight() - CHAT_TOOLBAR_HEIGHT - CHAT_INPUT_BAND;
}

void CChatWnd::LayoutForKeyboard(ChatLayout layout)
{
    if (m_nKind == CHAT_KIND_SYSTEM)
        return;
    m_bKeyboardLayout = layout == CHAT_LAYOUT_TYPING;
    int nHeight = m_bKeyboardLayout ? WorkHeight() : WorkHeight() - CHAT_TOOLBAR_HEIGHT;
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // Only what lies under the header changes. The header keeps its pixels, on the screen and in the back
    // buffer, from the repaint of the whole window that the resize asks for, unless it awaited a paint.
    RECT rcHeader{0, 0, rc.right - rc.left, CHAT_HEADER_HEIGHT};
    RECT rcPending, rcBoth;
    bool bHeaderPending =
        ::GetUpdateRect(m_hWnd, &rcPending, FALSE) && IntersectRect(&rcBoth, &rcPending, &rcHeader);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, nHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!bHeaderPending)
        ::ValidateRect(m_hWnd, &rcHeader);
    int nWidth = GetClientWidth();
    int nTop = InputTop(layout);
    m_toolbar.SetPos(0, GetClientHeight() - CHAT_TOOLBAR_HEIGHT, nWidth, CHAT_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetVisible(m_bKeyboardLayout);
    m_scroll.SetPos(0, CHAT_HEADER_HEIGHT, nWidth, nTop - CHAT_HEADER_HEIGHT, 0);
    m_edit.SetPos(CHAT_INPUT_MARGIN, nTop, nWidth - 2 * CHAT_INPUT_MARGIN, CHAT_INPUT_HEIGHT, 0);
    // Painted once, with the messages already at their end: a slide there would run within this call,
    // unseen.
    RECT rcBelow{0, CHAT_HEADER_HEIGHT, nWidth, GetClientHeight()};
    InvalidateRect(&rcBelow, FALSE);
    m_scroll.MoveUnpainted(SCROLL_TO_END, 0);
    ::UpdateWindow(m_hWnd);
}

void CChatWnd::LoadPendingMessages(ChatLoad load)
{
    // Laid out outside the lock, so a long queue does not hold the receive thread up.
    for (const PendingRow& row : TakePendingRows(load))
        m_list.AddMessage(row.strText.c_str(), row.strSender.c_str(), row.nSenderUin, row.strTime.c_str(),
                          row.bOwn);
    m_list.UpdateHeight();
    BOOL bRows = m_list.GetItemCount() > 0;
    PostMessageW(GetParent(), WM_CLIENT_ENABLE_CLEAR, bRows ? 1 : 0, 0);
    if (m_nKind == CHAT_KIND_SYSTEM)
        m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, bRows);
    else
        m_edit.SetPos(m_edit.GetX(), InputTop(GetLayout()), m_edit.GetWidth(), m_edit.GetHeight(), 0);
}

void CChatWnd::PaintRowsFrom(int nRow)
{
    if (nRow >= m_list.GetItemCount())
        return;
    RECT rcList{0, 0, m_list.GetWidth(), m_list.GetHeight()};
    RECT rcRows;
    m_list.GetItemRect(nRow, &rcList, &rcRows);
    // In the view's coordinates, and only what the view shows.
    RECT rcView{0, 0, m_scroll.GetWidth(), m_scroll.GetHeight()};
    RECT rcNew{0, m_list.GetY() + rcRows.top, m_scroll.GetWidth(), m_list.GetY() + m_list.GetHeight()};
    RECT rcShown;
    if (!IntersectRect(&rcShown, &rcNew, &rcView))
        return;
    m_scroll.Invalidate(&rcShown);
    m_scroll.Update();
}

void CChatWnd::DropQueuedRecords()
{
    CSessionListLock lock(*m_pSession);
    if (m_nKind == CHAT_KIND_GROUP) {
        auto& vec = m_pSession->m_vecGroupMessages;
        std::erase_if(vec, [this](GroupMessageRecord& rec) {
            if (rec.m_nGroupNumber != m_entry.m_nGroupNumber)
                return false;
            delete[] rec.m_pText;
            return true;
        });
    } else {
        auto& vec = m_pSession->m_vecBuddyMessages;
        std::erase_if(vec, [this](BuddyMessageRecord& rec) {
            bool bMine = m_nKind == CHAT_KIND_SYSTEM
                             ? rec.m_nKind == BUDDY_KIND_NOTICE
                             : rec.m_nPeerUin == m_entry.m_nUin && rec.m_nKind != BUDDY_KIND_NOTICE;
            if (bMine)
                delete[] rec.m_pText;
            return bMine;
        });
    }
}

void CChatWnd::ClearDisplay()
{
    m_list.RemoveAllItems();
    DropQueuedRecords();
    m_scroll.ScrollTo(SCROLL_TO_START, 0, TRUE);
    m_list.UpdateHeight();
    if (m_nKind == CHAT_KIND_SYSTEM)
        m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, FALSE);
    PostMessageW(GetParent(), WM_CLIENT_ENABLE_CLEAR, 0, 0);
    InvalidateRect(nullptr, FALSE);
}

void CChatWnd::FillSenderNames()
{
    {
        CSessionListLock lock(*m_pSession);
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            ChatMessageEntry* pEntry = m_list.GetEntry(i);
            if (!pEntry->m_strSender.IsEmpty())
                continue;
            for (const UserInfoRecord& info : m_pSession->m_vecUserInfos) {
                if (info.m_nUin != pEntry->m_nSenderUin)
                    continue;
                // The name field is fixed-size and filled from the service: read no further than it.
                WCHAR szNick[sizeof(info.m_szNick) / sizeof(WCHAR) + 1] = {};
                std::copy(std::begin(info.m_szNick), std::end(info.m_szNick), szNick);
                pEntry->m_strSender = szNick;
                break;
            }
        }
    }
    m_list.Invalidate(nullptr);
}

void CChatWnd::OnPeerAdded(DWORD nUin)
{
    if (nUin == m_entry.m_nUin)
        m_entry.m_bStranger = 0;
}

LRESULT CChatWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        // A press inside the copy popup is the popup's alone.
        if (m_popup.IsShown()) {
            int x = static_cast<short>(LOWORD(lParam));
            int y = static_cast<short>(HIWORD(lParam));
            const RECT& rc = m_popup.GetRect();
            if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) {
                m_popup.OnPress(x, y);
                return 0;
            }
        }
        break;
    case JX_WM_MOUSE_NOTIFY:
        if (LOWORD(wParam) == CHAT_ID_LIST && HIWORD(wParam) == JX_MN_LONGPRESS) {
            // The view's own height: a row is brought wholly above the input band.
            m_popup.Show(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                         CHAT_HEADER_HEIGHT, m_scroll.GetHeight(), GetClientWidth());
            InvalidateRect(nullptr, FALSE);
            return 0;
        }
        break;
    default:
        break;
    }
    if (msg == WM_SESSION_USER_INFO) {
        if (m_nKind == CHAT_KIND_GROUP)
            FillSenderNames();
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    if (msg == JX_WM_FOCUS_CHANGED && m_nKind != CHAT_KIND_SYSTEM) {
        OnFocusChanged(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        return CJxManagerWnd::OnMessage(msg, wParam, lParam);
    }
    if (msg == JX_WM_RICHEDIT_NOTIFY && wParam == CHAT_ID_EDIT) {
        BOOL bText = m_edit.GetText()->GetLength() > 0;
        if (bText != m_toolbar.IsPartEnabled(TOOLBAR_PART_RIGHT)) {
            m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, bText);
            m_toolbar.Invalidate(nullptr);
        }
        return 0;
    }
    if (msg == WM_CLIENT_INSERT_TEXT) {
        OnInsertText(reinterpret_cast<const WCHAR*>(wParam));
        return 0;
    }
    if (msg == WM_SESSION_NEW_MESSAGE) {
        int nFirstNew = m_list.GetItemCount();
        LoadPendingMessages(CHAT_LOAD_UNREAD);
        BOOL bPopup = m_popup.IsShown();
        m_popup.Hide();
        // The new rows are painted where they stand, then the view slides them in moving its pixels; the
        // rest of the window changes only when the popup, which reaches over the header, goes.
        PaintRowsFrom(nFirstNew);
        m_scroll.ScrollTo(SCROLL_TO_END, 0, TRUE);
        PostMessageW(GetParent(), WM_SESSION_NEW_MESSAGE, 0, 0);
        if (bPopup)
            InvalidateRect(nullptr, FALSE);
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CChatWnd::OpenInfo()
{
    if (m_nKind == CHAT_KIND_GROUP) {
        // The window takes the receive switch into this window's copy of the row.
        CGroupInfoWnd info(m_pSession, &m_entry);
        RunOverWorkArea(info, m_hWnd);
    } else if (m_nKind == CHAT_KIND_PERSON) {
        OpenFriendInfo();
    }
}

void CChatWnd::OpenFriendInfo()
{
    // The window edits this window's copy of the row: the remark and the stranger flag.
    CFriendInfoWnd info(m_pSession, &m_entry);
    int nResult = RunOverWorkArea(info, m_hWnd);
    m_header.SetText(PeerName());
    m_header.Invalidate(nullptr);
    if (nResult != FRIEND_INFO_DELETED)
        return;
    // The friend is being deleted: its queued messages go and the main window closes this chat.
    DropQueuedRecords();
    PostMessageW(GetParent(), WM_CLIENT_CLOSE_CHAT, m_entry.m_nUin, 0);
}

void CChatWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == CHAT_ID_HEADER) {
        OpenInfo();
        return;
    }
    if (LOWORD(wParam) != CHAT_ID_TOOLBAR)
        return;
    if (m_nKind == CHAT_KIND_SYSTEM) {
        if (lParam == TOOLBAR_PART_LEFT) {
            // The main window deletes this window on the notice.
            SendMessageW(GetParent(), WM_CLIENT_CHAT_CLOSED, 0, 0);
        } else if (lParam == TOOLBAR_PART_RIGHT) {
            ClearDisplay();
        }
        return;
    }
    if (lParam == TOOLBAR_PART_LEFT)
        Back();
    else if (lParam == TOOLBAR_PART_RIGHT)
        Send();
    else if (lParam == TOOLBAR_PART_TITLE)
        ToggleFaces();
}

void CChatWnd::OnFocusChanged(UINT nNewId, UINT nOldId)
{
    if (nNewId == CHAT_ID_EDIT) {
        RECT rcSip;
        ShowSip(&rcSip, INPUT_MODE_TEXT, -1);
        HidePicker();
        m_bFacesShown = FALSE;
        ShowFacesButton();
        LayoutForKeyboard(CHAT_LAYOUT_TYPING);
    } else if (nOldId == CHAT_ID_EDIT) {
        HidePicker();
        // A sent message has brought the reading layout back already.
        if (m_bKeyboardLayout)
            LayoutForKeyboard(CHAT_LAYOUT_READING);
        m_bFacesShown = FALSE;
        ShowFacesButton();
        RepaintShownToolbar();
    }
}

void CChatWnd::OnInsertText(const WCHAR* pszText)
{
    if (pszText == nullptr || m_nKind == CHAT_KIND_SYSTEM)
        return;
    // A face code cut short by the limit would be garbage: the whole text goes in or nothing does.
    if (m_edit.GetText()->GetLength() + lstrlenW(pszText) > CHAT_MAX_INPUT)
        return;
    m_edit.InsertText(pszText);
}

void CChatWnd::ShowFacesButton()
{
    if (m_bFacesShown)
        m_toolbar.SetTitle(TRUE, TRUE, u"键盘", m_pImgKeyboard, m_pImgKeyboardPressed, nullptr);
    else
        m_toolbar.SetTitle(TRUE, TRUE, u"表情", m_pImgFaces, m_pImgFacesPressed, nullptr);
}

void CChatWnd::HidePicker()
{
    if (m_bFacePickerCreated)
        m_facePicker.Show(FALSE, FALSE);
}

void CChatWnd::ToggleFaces()
{
    m_edit.ShowActionBubble(FALSE);
    if (!m_bFacePickerCreated) {
        if (!m_facePicker.CreateChild(0, GetClientHeight() - CHAT_PICKER_BOTTOM_GAP, GetClientWidth(),
                                      CHAT_PICKER_HEIGHT, m_hWnd, 0, 0))
            return;
        m_bFacePickerCreated = TRUE;
    }
    m_bFacesShown = !m_bFacesShown;
    if (m_bFacesShown) {
        HideSip();
        m_facePicker.Show(TRUE, TRUE);
    } else {
        HidePicker();
        RECT rcSip;
        ShowSip(&rcSip, INPUT_MODE_TEXT, -1);
    }
    ShowFacesButton();
    InvalidateRect(nullptr, FALSE);
}

void CChatWnd::Back()
{
    m_edit.SetFocus(FALSE);
    HidePicker();
    LayoutForKeyboard(CHAT_LAYOUT_READING);
    m_bFacesShown = FALSE;
    ShowFacesButton();
    RepaintShownToolbar();
}

void CChatWnd::RepaintShownToolbar()
{
    // The reading layout hides it: what lies in its place was painted with the layout.
    if (m_toolbar.IsVisible())
        m_toolbar.Invalidate(nullptr);
}

// Taken before the send: the receive thread may queue an instant reply to the message, in the record
// and in the session's queue, before the send returns.
struct CChatWnd::SendOrder
{
    std::optional<CChatRecordPlace> record; // person conversations only
    size_t nEchoAt = 0;                     // the echo record's index in the session's queue
};

void CChatWnd::Send()
{
    m_edit.ShowActionBubble(FALSE);
    CWideString strText = *m_edit.GetText();
    if (strText.IsEmpty())
        return;
    if (m_pSession->m_bReconnecting || !m_pSession->m_bOnline) {
        ShowSendFailed();
        return;
    }
    SendOrder order;
    if (m_nKind == CHAT_KIND_PERSON)
        order.record.emplace(m_pSession->m_nUin, m_entry.m_nUin);
    order.nEchoAt = QueuedMessageCount();
    if (!SendText(strText)) {
        // Nothing of it is stored; what was received meanwhile is written without waiting for the box.
        order.record.reset();
        // The text stays in the input; the connection is started again once, whoever noticed first.
        if (!m_pSession->m_bReconnecting.exchange(1))
            PostMessageW(m_pSession->m_hLoginWnd, WM_SESSION_RECONNECT, 0, 0);
        ShowSendFailed();
        return;
    }
    OnSent(strText, order);
}

size_t CChatWnd::QueuedMessageCount() const
{
    CSessionListLock lock(*m_pSession);
    return m_nKind == CHAT_KIND_GROUP ? m_pSession->m_vecGroupMessages.size()
                                      : m_pSession->m_vecBuddyMessages.size();
}

BOOL CChatWnd::SendText(const CWideString& strText)
{
    int cbText = static_cast<WORD>(strText.GetLength() * 2);
    if (m_nKind == CHAT_KIND_GROUP)
        return m_pSession->SendGroupMessage(m_entry.m_nGroupId, strText.GetBuffer(), cbText, TRUE) != 0;
    return m_pSession->SendBuddyMessage(m_entry.m_nUin, strText.GetBuffer(), cbText, TRUE) != 0;
}

void CChatWnd::OnSent(const CWideString& strText, SendOrder& order)
{
    // One instant for the row, the record entry and the echo.
    SYSTEMTIME st;
    GetLocalTime(&st);
    CWideString strClock = FormatClockTime(st);
    CWideString strOwn = OwnNickname();
    m_list.AddMessage(strText.GetBuffer(), strOwn.GetBuffer(), m_pSession->m_nUin, strClock.GetBuffer(), TRUE);
    m_list.UpdateHeight();
    PostMessageW(GetParent(), WM_CLIENT_ENABLE_CLEAR, 1, 0);

    m_edit.SetFocus(FALSE);
    m_edit.SetText(u"");
    m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, FALSE);
    HidePicker();
    m_bFacesShown = FALSE;
    ShowFacesButton();
    LayoutForKeyboard(CHAT_LAYOUT_READING);

    WORD cbText = static_cast<WORD>(strText.GetLength() * 2);
    // Only this thread removes queued records, so the index taken before the send still holds.
    if (m_nKind == CHAT_KIND_PERSON) {
        CWideString strEntry = BuildChatRecordEntry(CHAT_RECORD_SENT, strText.GetBuffer(), st);
        order.record->Fill(strEntry.GetBuffer());
        CSessionListLock lock(*m_pSession);
        auto& vec = m_pSession->m_vecBuddyMessages;
        vec.insert(vec.begin() + static_cast<std::ptrdiff_t>(std::min(order.nEchoAt, vec.size())),
                   BuddyMessageRecord{m_entry.m_nUin, cbText, HeapCopy(strText), EVENT_BUDDY_MESSAGE,
                                      BUDDY_KIND_SENT, 1, strClock});
    } else {
        GroupMessageRecord rec{};
        rec.m_nGroupNumber = m_entry.m_nGroupNumber;
        rec.m_nSenderUin = m_pSession->m_nUin;
        rec.m_nTextLen = cbText;
        rec.m_pText = HeapCopy(strText);
        rec.m_bRead = 1;
        rec.m_strSenderName = strOwn;
        rec.m_strTime = strClock;
        CSessionListLock lock(*m_pSession);
        auto& vec = m_pSession->m_vecGroupMessages;
        vec.insert(vec.begin() + static_cast<std::ptrdiff_t>(std::min(order.nEchoAt, vec.size())), rec);
    }
    // The return to the reading layout painted the window with the new row.
    if (!m_bInSessionList) {
        m_bInSessionList = TRUE;
        if (m_pSessionPage != nullptr)
            m_pSessionPage->AddSession(m_entry);
    }
}

CWideString CChatWnd::OwnNickname() const
{
    // The receive thread sets it when the own information arrives.
    CSessionListLock lock(*m_pSession);
    return m_pSession->m_strNickname;
}

void CChatWnd::ShowSendFailed()
{
    ShowMessageBox(m_hWnd, CHAT_SEND_FAILED, 1, FALSE);
    m_edit.SetFocus(TRUE);
    RECT rcSip;
    ShowSip(&rcSip, INPUT_MODE_TEXT, -1);
}

void CChatWnd::OnLButtonDown(UINT nKeys, int x, int y)
{
    m_popup.OnPress(x, y);
    CJxManagerWnd::OnLButtonDown(nKeys, x, y);
}

void CChatWnd::OnLButtonUp(UINT nKeys, int x, int y)
{
    CJxManagerWnd::OnLButtonUp(nKeys, x, y);
    if (m_popup.OnRelease(m_hWnd, x, y) != COPY_RELEASE_NONE)
        InvalidateRect(nullptr, FALSE);
}

void CChatWnd::PaintContent(HDC hdc, const RECT* prcPaint)
{
    CJxManagerWnd::PaintContent(hdc, prcPaint);
    m_popup.Paint(hdc);
}
