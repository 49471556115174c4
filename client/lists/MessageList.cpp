#include "lists/MessageList.h"

#include <algorithm>

#include "common/ClientImages.h"
#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/FontCache.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "lines/TextLines.h"

namespace {
constexpr int ROW_PADDING = 63;
constexpr int MIN_ROW_HEIGHT = 96;
constexpr int BUBBLE_CAP_TOP = 25;
constexpr int BUBBLE_CAP_BOTTOM = 20;
constexpr int SCROLL_STRIP = 13;
constexpr int HEADER_SIZE = 20;
constexpr COLORREF OWN_HEADER_COLOR = 0x90A598;
constexpr COLORREF PEER_HEADER_COLOR = 0xB5A69A;
constexpr COLORREF MESSAGE_TEXT_COLOR = 0x445C4A;
} // namespace

int MessageRowHeight(int nTextHeight)
{
    return std::max(nTextHeight + ROW_PADDING, MIN_ROW_HEIGHT);
}

CMessageList::CMessageList()
    : m_pPeerBubble(GetImage(GetResV2Module(), RESV2_PEER_BUBBLE, TRUE)),
      m_pOwnBubble(GetImage(GetResV2Module(), RESV2_OWN_BUBBLE, TRUE))
{
}

CMessageList::~CMessageList()
{
    OnDeleteItem(-1);
}

ChatMessageEntry* CMessageList::GetEntry(int nRow)
{
    UiListItem* pItem = GetItem(nRow);
    return pItem != nullptr ? reinterpret_cast<ChatMessageEntry*>(pItem->m_dwData) : nullptr;
}

int CMessageList::GetItemHeight(int nRow)
{
    ChatMessageEntry* pEntry = GetEntry(nRow);
    return pEntry != nullptr ? pEntry->m_nHeight : 0;
}

void CMessageList::MeasureItem(ChatMessageEntry* pEntry)
{
    HDC hdc = GetDC(nullptr);
    RECT rc{0, 0, MESSAGE_TEXT_WIDTH, 0};
    {
        CSavedDC saved(hdc);
        SelectObject(hdc, GetFont(MESSAGE_FONT_SIZE, CLIENT_FONT_WEIGHT, FALSE, FALSE, 0, 0));
        DeleteTextLines(pEntry->m_pLines);
        pEntry->m_pLines = BuildTextLines(hdc, MESSAGE_FONT_SIZE, pEntry->m_strText, &rc, TRUE);
    }
    ReleaseDC(nullptr, hdc);
    pEntry->m_nHeight = MessageRowHeight(rc.bottom - rc.top);
}

void CMessageList::AddMessage(const WCHAR* pszText, const WCHAR* pszSender, DWORD nSenderUin,
                              const WCHAR* pszTime, BOOL bOwn)
{
    auto* pEntry = new ChatMessageEntry;
    pEntry->m_strText = pszText;
    pEntry->m_strSender = pszSender;
    pEntry->m_strTime = pszTime;
    pEntry->m_nSenderUin = nSenderUin;
    pEntry->m_bOwn = bOwn ? 1 : 0;
    MeasureItem(pEntry);
    UiListItem item;
    item.m_dwData = reinterpret_cast<DWORD_PTR>(pEntry);
    AddItem(item);
}

void CMessageList::OnDeleteItem(int nRow)
{
    auto release = [](UiListItem& item) {
        auto* pEntry = reinterpret_cast<ChatMessageEntry*>(item.m_dwData);
        if (pEntry != nullptr)
            DeleteTextLines(pEntry->m_pLines);
        delete pEntry;
        item.m_dwData = 0;
    };
    if (nRow >= 0) {
        if (UiListItem* pItem = GetItem(nRow))
            release(*pItem);
        return;
    }
    for (UiListItem& item : m_vecItems)
        release(item);
}

void CMessageList::DrawBubble(HDC hdc, const ChatMessageEntry& entry, const RECT& rc)
{
    CImage* pBubble = entry.m_bOwn ? m_pOwnBubble : m_pPeerBubble;
    if (pBubble == nullptr || pBubble->GetMemDC() == nullptr)
        return;
    RECT rcDest{rc.left + 9, rc.top + (entry.m_bOwn ? 6 : 0), rc.left + 9 + pBubble->GetWidth(),
                rc.bottom - 9};
    RECT rcSource{0, 1, pBubble->GetWidth(), pBubble->GetHeight() - 2};
    DrawImage3SliceV(hdc, &rcDest, pBubble->GetMemDC(), &rcSource, SLICE_MODE_STRETCH, BUBBLE_CAP_TOP,
                     BUBBLE_CAP_BOTTOM, TRUE);
}

void CMessageList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                            const RECT* prcClip)
{
    ChatMessageEntry* pEntry = GetEntry(nRow);
    if (pEntry == nullptr)
        return;
    const RECT& rc = *prcRow;
    DrawBubble(hdc, *pEntry, rc);
    // A repaint of the scroll-bar strip alone needs only the bubble under it.
    if (prcClip->left >= prcControl->right - SCROLL_STRIP)
        return;
    COLORREF crHeader = pEntry->m_bOwn ? OWN_HEADER_COLOR : PEER_HEADER_COLOR;
    DrawClientText(hdc, pEntry->m_strSender.GetBuffer(),
                   RECT{rc.left + 28, rc.top + 10, rc.left + 308, rc.top + 40},
                   TextStyle{HEADER_SIZE, crHeader});
    DrawClientText(hdc, pEntry->m_strTime.GetBuffer(),
                   RECT{rc.left + 310, rc.top + 10, rc.left + 452, rc.top + 40},
                   TextStyle{HEADER_SIZE, crHeader, TEXT_ONE_LINE_RIGHT});
    CSavedDC saved(hdc);
    SelectObject(hdc, GetFont(MESSAGE_FONT_SIZE, CLIENT_FONT_WEIGHT, FALSE, FALSE, 0, 0));
    ::SetTextColor(hdc, MESSAGE_TEXT_COLOR);
    SetBkMode(hdc, TRANSPARENT);
    RECT rcText{rc.left + 28, rc.top + 45, rc.left + 452, rc.top + pEntry->m_nHeight - 18};
    DrawTextLines(hdc, &rcText, pEntry->m_pLines, 0);
}
