/*
 * Shows the stored conversation with one contact a page at a time, and lets the user clear it or
 * copy from it. OnInitDialog builds the controls, parses the record into m_root and loads the last
 * page; toolbar commands then move through the same parsed tree without reading the file again.
 * m_nEnd, the index after the last message shown, is the only paging position, and both page
 * buttons are enabled from it. A long press on the list opens the copy popup, which is drawn over
 * the controls and fed the window's own press and release.
 */
#include "chat/ChatRecordWnd.h"

#include <algorithm>

#include "ChatRecord.h"
#include "common/ClientMessages.h"
#include "common/PaintUtil.h"
#include "dialogs/JxPopupDialog.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "common/ClientImages.h"
#include "window/JxMessages.h"

namespace {
constexpr UINT RECORD_ID_TOOLBAR = 100;
constexpr UINT RECORD_ID_SCROLL = 101;
constexpr UINT RECORD_ID_LIST = 102;
constexpr UINT RECORD_ID_HEADER = 103;
constexpr int RECORD_TOOLBAR_HEIGHT = 70;
constexpr int RECORD_HEADER_HEIGHT = 84;
constexpr int RECORD_LONG_PRESS_MS = 1500;

constexpr UINT RESV2_PAGE_PREVIOUS = 418;
constexpr UINT RESV2_PAGE_PREVIOUS_PRESSED = 419;
constexpr UINT RESV2_PAGE_PREVIOUS_DISABLED = 310;
constexpr UINT RESV2_PAGE_NEXT = 420;
constexpr UINT RESV2_PAGE_NEXT_PRESSED = 421;
constexpr UINT RESV2_PAGE_NEXT_DISABLED = 309;

// Gives an empty string, not null, when the child is missing or has no text, so callers can index
// the first character and pass the result on unchecked.
const WCHAR* ChildText(const CXmlNode& message, const WCHAR* pszName)
{
    CXmlNode child = message.GetChildNode(pszName, 0);
    if (child.IsEmpty() || child.GetTextCount() == 0)
        return u"";
    const WCHAR* psz = child.GetText(0);
    return psz != nullptr ? psz : u"";
}
} // namespace

CChatRecordWnd::CChatRecordWnd(CClientSession* pSession, const ContactEntry& entry)
    : m_pSession(pSession), m_entry(entry)
{
}

// The remark wins over the nickname; the header and the peer's messages both take the name from
// here.
const WCHAR* CChatRecordWnd::ContactName() const
{
    return m_entry.m_strRemark.IsEmpty() ? m_entry.m_strNickname.GetBuffer()
                                         : m_entry.m_strRemark.GetBuffer();
}

// The height between header and toolbar, which bounds the copy popup. OnInitDialog works out the
// list height by the same sum, so the two have to change together.
int CChatRecordWnd::VisibleHeight() const
{
    return GetClientHeight() - RECORD_HEADER_HEIGHT - RECORD_TOOLBAR_HEIGHT;
}

BOOL CChatRecordWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();

    HMODULE hResV2 = GetResV2Module();
    m_toolbar.SetPos(0, nHeight - RECORD_TOOLBAR_HEIGHT, nWidth, RECORD_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(RECORD_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"清除");
    m_toolbar.SetIconButton(TOOLBAR_PART_ICON1, TRUE, FALSE, GetImage(hResV2, RESV2_PAGE_PREVIOUS, TRUE),
                            GetImage(hResV2, RESV2_PAGE_PREVIOUS_PRESSED, TRUE),
                            GetImage(hResV2, RESV2_PAGE_PREVIOUS_DISABLED, TRUE));
    m_toolbar.SetIconButton(TOOLBAR_PART_ICON3, TRUE, FALSE, GetImage(hResV2, RESV2_PAGE_NEXT, TRUE),
                            GetImage(hResV2, RESV2_PAGE_NEXT_PRESSED, TRUE),
                            GetImage(hResV2, RESV2_PAGE_NEXT_DISABLED, TRUE));
    m_toolbar.SetIconMode(TOOLBAR_ICON_MODE_PUSH);
    AddControl(&m_toolbar);

    WCHAR szNumber[16];
    wsprintfW(szNumber, u"%d", static_cast<int>(m_entry.m_nUin));
    m_header.SetPos(0, 0, nWidth, RECORD_HEADER_HEIGHT, 0);
    m_header.SetId(RECORD_ID_HEADER);
    m_header.m_nPictureKind = HEADER_PICTURE_PERSON_PLAIN;
    m_header.m_bArrow = 0;
    m_header.m_strNumber = szNumber;
    m_header.SetText(ContactName());
    m_header.m_nStatus = m_entry.m_nStatus;
    SetFaceImage(&m_header, m_entry.m_nFace);
    AddControl(&m_header);

    int nListHeight = nHeight - RECORD_HEADER_HEIGHT - RECORD_TOOLBAR_HEIGHT;
    m_scroll.SetPos(0, RECORD_HEADER_HEIGHT, nWidth, nListHeight, 0);
    m_scroll.SetId(RECORD_ID_SCROLL);
    m_scroll.SetNotifyPointer(TRUE);
    m_list.SetPos(0, 0, nWidth, nListHeight, 0);
    m_list.SetId(RECORD_ID_LIST);
    m_list.SetVariableHeight(TRUE);
    m_list.SetNotifyPointer(TRUE);
    m_list.ShowGridLines(FALSE);
    m_list.SetLongPressEnabled(TRUE);
    m_list.SetLongPressTime(RECORD_LONG_PRESS_MS);
    m_scroll.AddChild(&m_list);
    AddControl(&m_scroll);

    // The damaged entries of a record are skipped by its reader; the rest stays readable.
    int nDamaged = 0;
    m_root = OpenChatRecord(m_pSession->m_nUin, m_entry.m_nUin, &nDamaged);
    // Needs the toolbar and list set up above, since it fills the one and switches the page
    // buttons of the other.
    LoadPage(RECORD_PAGE_LAST);
    // An empty list means there is nothing to clear, whether the record is absent or holds no
    // messages.
    if (m_list.GetItemCount() == 0)
        m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, FALSE);
    SetWindowText(u"聊天记录");
    return TRUE;
}

// Replaces the list's content with one page. With no record it returns early, leaving the list
// empty and m_nTotal and m_nEnd as they were.
void CChatRecordWnd::LoadPage(RecordPage page)
{
    m_list.RemoveAllItems();
    if (m_root.IsEmpty())
        return;
    int nPos = 0;
    // The R element may be the root itself or a child of it. The name is tested for null first
    // because a string_view cannot be built from a null pointer.
    CXmlNode records = m_root.GetName() != nullptr && std::u16string_view(m_root.GetName()) == u"R"
                           ? m_root
                           : m_root.FindNextChild(u"R", &nPos);
    if (records.IsEmpty() || records.GetChildCount() == 0)
        return;
    m_nTotal = records.GetChildCount();

    int n = 0;
    int e = 0;
    // The page is the half-open range n to e. With a page size of 20 and 45 messages, the last
    // page is 25 to 45, the previous one 5 to 25, and the one before that 0 to 5, cut short at the
    // start. Going on from there gives 5 to 25 again.
    switch (page) {
    case RECORD_PAGE_LAST:
        n = std::max(m_nTotal - RECORD_PAGE_SIZE, 0);
        e = m_nTotal;
        break;
    case RECORD_PAGE_NEXT:
        n = m_nEnd;
        e = std::min(m_nEnd + RECORD_PAGE_SIZE, m_nTotal);
        break;
    case RECORD_PAGE_PREVIOUS:
        // Relies on m_nEnd being above RECORD_PAGE_SIZE, which is when the previous button is
        // enabled; otherwise e would be zero or less and the page empty.
        e = m_nEnd - RECORD_PAGE_SIZE;
        n = std::max(m_nEnd - 2 * RECORD_PAGE_SIZE, 0);
        break;
    }

    WCHAR szOwn[16];
    WCHAR szPeer[16];
    wsprintfW(szOwn, u"%d", static_cast<int>(m_pSession->m_nUin));
    wsprintfW(szPeer, u"%d", static_cast<int>(m_entry.m_nUin));
    for (int k = n; k < e; ++k) {
        CXmlNode message = records.GetChildNode(u"m", k);
        if (message.IsEmpty())
            break;
        const WCHAR* pszWho = ChildText(message, u"i");
        const WCHAR* pszText = ChildText(message, u"s");
        const WCHAR* pszTime = ChildText(message, u"t");
        // Only a value of exactly the one peer character makes it the contact's message. Anything
        // else, a missing sender included, is listed under the user's own name.
        if (pszWho[0] == CHAT_RECORD_FROM_PEER && pszWho[1] == 0)
            m_list.AddMessage(pszText, ContactName(), m_entry.m_nUin, pszTime, FALSE);
        else
            m_list.AddMessage(pszText, m_pSession->m_strNickname.GetBuffer(), m_pSession->m_nUin, pszTime,
                              TRUE);
    }
    m_nEnd = e;
    // Next is possible while messages follow the page. Previous needs more than one page's worth
    // before m_nEnd: an end of 20 with a page size of 20 means the page already starts at 0.
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON3, m_nEnd < m_nTotal);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON1, m_nEnd > RECORD_PAGE_SIZE);

    m_list.UpdateHeight();
    // Going forward starts at the top of the new page, going back or opening at its bottom, so
    // reading continues where the old page left off. The height is updated first because the end
    // position depends on the new items.
    m_scroll.ScrollTo(page == RECORD_PAGE_NEXT ? SCROLL_TO_START : SCROLL_TO_END, 0, TRUE);
}

void CChatRecordWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != RECORD_ID_TOOLBAR)
        return;
    switch (lParam) {
    case TOOLBAR_PART_LEFT:
        // Returns instead of breaking, as the closing window needs no repaint.
        EndModal(2);
        return;
    case TOOLBAR_PART_RIGHT:
        if (ShowMessageBox(m_hWnd, u"确定清除聊天记录?", 2, FALSE) == 1)
            ClearRecord();
        break;
    case TOOLBAR_PART_ICON1:
        LoadPage(RECORD_PAGE_PREVIOUS);
        break;
    case TOOLBAR_PART_ICON3:
        LoadPage(RECORD_PAGE_NEXT);
        break;
    default:
        return;
    }
    InvalidateRect(nullptr, FALSE);
}

void CChatRecordWnd::ClearRecord()
{
    CWideString strPath = ChatRecordPath(m_pSession->m_nUin, m_entry.m_nUin);
    // DeleteFileW refuses a read-only file, so the attributes are reset first.
    SetFileAttributesW(strPath.GetBuffer(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(strPath.GetBuffer());
    // The parsed tree would otherwise still hold the deleted messages; once it is empty, LoadPage
    // has nothing to show.
    m_root.Release();
    m_nTotal = 0;
    m_nEnd = 0;
    m_list.RemoveAllItems();
    m_list.UpdateHeight();
    m_popup.Hide();
    // The open chat shows the same conversation; it clears its display.
    if (HWND hMain = m_pSession->m_hMainWnd.load())
        SendMessageW(hMain, WM_CLIENT_RECORDS_CLEARED, 0, 0);
    // With no messages left, only the back button stays usable.
    m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, FALSE);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON1, FALSE);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON3, FALSE);
}

LRESULT CChatRecordWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == JX_WM_MOUSE_NOTIFY && LOWORD(wParam) == RECORD_ID_LIST && HIWORD(wParam) == JX_MN_LONGPRESS) {
        // The position is packed as two 16-bit halves; the cast to short keeps a negative
        // coordinate negative.
        m_popup.Show(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                     RECORD_HEADER_HEIGHT, VisibleHeight(), GetClientWidth());
        InvalidateRect(nullptr, FALSE);
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CChatRecordWnd::PaintContent(HDC hdc, const RECT* prcPaint)
{
    // The controls are painted first so that the popup lies on top of them.
    CJxManagerWnd::PaintContent(hdc, prcPaint);
    DrawCopyPopup(hdc);
}

void CChatRecordWnd::DrawCopyPopup(HDC hdc)
{
    m_popup.Paint(hdc);
}

void CChatRecordWnd::OnLButtonDown(UINT nKeys, int x, int y)
{
    // The popup learns of the press before the controls do, and of the release after them.
    m_popup.OnPress(x, y);
    CJxManagerWnd::OnLButtonDown(nKeys, x, y);
}

void CChatRecordWnd::OnLButtonUp(UINT nKeys, int x, int y)
{
    CJxManagerWnd::OnLButtonUp(nKeys, x, y);
    // Repaints only if the popup reports that the release concerned it.
    if (m_popup.OnRelease(m_hWnd, x, y) != COPY_RELEASE_NONE)
        InvalidateRect(nullptr, FALSE);
}
