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
constexpr UINT PIC_COPY_POPUP = 380;

// The popup frame reaches this far above its row and below it; the label is the top band.
constexpr int POPUP_ABOVE = 55;
constexpr int POPUP_BELOW = 23;
constexpr int POPUP_CAP_TOP = 73;
constexpr int POPUP_CAP_BOTTOM = 44;
constexpr int POPUP_FONT_SIZE = 28;

const WCHAR* ChildText(const CXmlNode& message, const WCHAR* pszName)
{
    CXmlNode child = message.GetChildNode(pszName, 0);
    if (child.IsEmpty() || child.GetTextCount() == 0)
        return u"";
    const WCHAR* psz = child.GetText(0);
    return psz != nullptr ? psz : u"";
}

bool PointIn(const RECT& rc, int x, int y)
{
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}
} // namespace

CChatRecordWnd::CChatRecordWnd(CClientSession* pSession, const ContactEntry& entry)
    : m_pSession(pSession), m_entry(entry)
{
}

const WCHAR* CChatRecordWnd::ContactName() const
{
    return m_entry.m_strRemark.IsEmpty() ? m_entry.m_strNickname.GetBuffer()
                                         : m_entry.m_strRemark.GetBuffer();
}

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

    m_lblCopy.SetText(u"复制");
    m_lblCopy.SetTextColor(0xFFFFFF);
    m_lblCopy.SetFontSize(POPUP_FONT_SIZE);
    m_lblCopy.SetTextFormat(TEXT_ONE_LINE_CENTRED);

    // The damaged entries of a record are skipped by its reader; the rest stays readable.
    int nDamaged = 0;
    m_root = OpenChatRecord(m_pSession->m_nUin, m_entry.m_nUin, &nDamaged);
    LoadPage(RECORD_PAGE_LAST);
    if (m_list.GetItemCount() == 0)
        m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, FALSE);
    SetWindowText(u"聊天记录");
    return TRUE;
}

void CChatRecordWnd::LoadPage(RecordPage page)
{
    m_list.RemoveAllItems();
    if (m_root.IsEmpty())
        return;
    int nPos = 0;
    CXmlNode records = m_root.GetName() != nullptr && std::u16string_view(m_root.GetName()) == u"R"
                           ? m_root
                           : m_root.FindNextChild(u"R", &nPos);
    if (records.IsEmpty() || records.GetChildCount() == 0)
        return;
    m_nTotal = records.GetChildCount();

    int n = 0;
    int e = 0;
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
        if (pszWho[0] == CHAT_RECORD_FROM_PEER && pszWho[1] == 0)
            m_list.AddMessage(pszText, ContactName(), m_entry.m_nUin, pszTime, FALSE);
        else
            m_list.AddMessage(pszText, m_pSession->m_strNickname.GetBuffer(), m_pSession->m_nUin, pszTime,
                              TRUE);
    }
    m_nEnd = e;
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON3, m_nEnd < m_nTotal);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON1, m_nEnd > RECORD_PAGE_SIZE);

    m_list.UpdateHeight();
    m_scroll.ScrollTo(page == RECORD_PAGE_NEXT ? SCROLL_TO_START : SCROLL_TO_END, 0, TRUE);
}

void CChatRecordWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != RECORD_ID_TOOLBAR)
        return;
    switch (lParam) {
    case TOOLBAR_PART_LEFT:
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
    SetFileAttributesW(strPath.GetBuffer(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(strPath.GetBuffer());
    m_root.Release();
    m_nTotal = 0;
    m_nEnd = 0;
    m_list.RemoveAllItems();
    m_list.UpdateHeight();
    HidePopup();
    // The open chat shows the same conversation; it clears its display.
    if (HWND hMain = m_pSession->m_hMainWnd.load())
        SendMessageW(hMain, WM_CLIENT_RECORDS_CLEARED, 0, 0);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, FALSE);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON1, FALSE);
    m_toolbar.SetPartEnabled(TOOLBAR_PART_ICON3, FALSE);
}

LRESULT CChatRecordWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == JX_WM_MOUSE_NOTIFY && LOWORD(wParam) == RECORD_ID_LIST && HIWORD(wParam) == JX_MN_LONGPRESS) {
        ShowCopyPopup(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CChatRecordWnd::ShowCopyPopup(int x, int y)
{
    int nRow = m_list.ItemFromPoint(x, y);
    if (nRow < 0 || m_bPopupShown)
        return;
    m_bPopupShown = TRUE;
    m_nPopupRow = nRow;
    RECT rcList{m_list.GetX(), m_list.GetY(), m_list.GetX() + m_list.GetWidth(),
                m_list.GetY() + m_list.GetHeight()};
    RECT rcRow{};
    m_list.GetItemRect(nRow, &rcList, &rcRow);
    // A row partly out of view is brought in first; its rectangle is read again after the jump.
    int nVisible = VisibleHeight();
    if (rcRow.top < 0)
        m_scroll.SetTopPos(m_scroll.GetScrollPosY() - rcRow.top);
    else if (rcRow.bottom > nVisible)
        m_scroll.SetTopPos(m_scroll.GetScrollPosY() - (rcRow.bottom - nVisible));
    rcList = RECT{m_list.GetX(), m_list.GetY(), m_list.GetX() + m_list.GetWidth(),
                  m_list.GetY() + m_list.GetHeight()};
    m_list.GetItemRect(nRow, &rcList, &rcRow);

    int nWidth = GetClientWidth();
    m_rcPopup = RECT{rcRow.left, RECORD_HEADER_HEIGHT + rcRow.top - POPUP_ABOVE, nWidth + rcRow.left,
                     RECORD_HEADER_HEIGHT + rcRow.bottom + POPUP_BELOW};
    m_lblCopy.SetPos(m_rcPopup.left, m_rcPopup.top, nWidth, POPUP_ABOVE, 0);
    m_scroll.SetEnabled(FALSE);
    InvalidateRect(nullptr, FALSE);
}

void CChatRecordWnd::HidePopup()
{
    m_bPopupShown = FALSE;
    m_scroll.SetEnabled(TRUE);
}

void CChatRecordWnd::PaintContent(HDC hdc, const RECT* prcPaint)
{
    CJxManagerWnd::PaintContent(hdc, prcPaint);
    if (m_bPopupShown)
        DrawCopyPopup(hdc);
}

void CChatRecordWnd::DrawCopyPopup(HDC hdc)
{
    CImage* pFrame = GetImage(GetProgramModule(), PIC_COPY_POPUP, TRUE);
    if (pFrame != nullptr && pFrame->IsDCReady()) {
        RECT rcSource{0, 1, pFrame->GetWidth(), pFrame->GetHeight() - 2};
        DrawImage3SliceV(hdc, &m_rcPopup, pFrame->GetMemDC(), &rcSource, SLICE_MODE_STRETCH, POPUP_CAP_TOP,
                         POPUP_CAP_BOTTOM, TRUE);
    }
    RECT rcLabel{m_lblCopy.GetX(), m_lblCopy.GetY(), m_lblCopy.GetX() + m_lblCopy.GetWidth(),
                 m_lblCopy.GetY() + m_lblCopy.GetHeight()};
    m_lblCopy.OnPaint(hdc, &rcLabel, &rcLabel);
}

void CChatRecordWnd::OnLButtonDown(UINT nKeys, int x, int y)
{
    m_ptPress = POINT{x, y};
    CJxManagerWnd::OnLButtonDown(nKeys, x, y);
}

void CChatRecordWnd::OnLButtonUp(UINT nKeys, int x, int y)
{
    CJxManagerWnd::OnLButtonUp(nKeys, x, y);
    if (!m_bPopupShown)
        return;
    if (!PointIn(m_rcPopup, x, y)) {
        HidePopup();
        InvalidateRect(nullptr, FALSE);
        return;
    }
    RECT rcLabel{m_lblCopy.GetX(), m_lblCopy.GetY(), m_lblCopy.GetX() + m_lblCopy.GetWidth(),
                 m_lblCopy.GetY() + m_lblCopy.GetHeight()};
    if (!PointIn(rcLabel, m_ptPress.x, m_ptPress.y) || !PointIn(rcLabel, x, y))
        return;
    HidePopup();
    CopyPopupRow();
    InvalidateRect(nullptr, FALSE);
}

void CChatRecordWnd::CopyPopupRow()
{
    if (!OpenClipboard(m_hWnd))
        return;
    EmptyClipboard();
    ChatMessageEntry* pEntry = m_list.GetEntry(m_nPopupRow);
    int nLength = pEntry != nullptr ? pEntry->m_strText.GetLength() : 0;
    if (nLength > 0) {
        HLOCAL hMem = LocalAlloc(LMEM_MOVEABLE, sizeof(WCHAR) * static_cast<SIZE_T>(nLength + 1));
        if (auto* pDest = hMem != nullptr ? static_cast<WCHAR*>(LocalLock(hMem)) : nullptr) {
            std::copy(pEntry->m_strText.GetBuffer(), pEntry->m_strText.GetBuffer() + nLength, pDest);
            pDest[nLength] = 0;
            LocalUnlock(hMem);
            // The clipboard owns the memory once it takes it.
            if (SetClipboardData(CF_UNICODETEXT, hMem) == nullptr)
                LocalFree(hMem);
        } else if (hMem != nullptr) {
            LocalFree(hMem);
        }
    }
    CloseClipboard();
}
