/*
 * Lays out, stacks and paints chat messages of differing heights. AddMessage measures a new entry,
 * keeps its laid-out lines and appends its bottom to m_vecBottoms; heights, row rectangles, hit
 * tests and painting then read that array through Bottoms() and RowTop(). A removal only marks the
 * array stale, and the next Bottoms() call sums it again from the rows. Code that needs a bottom
 * must therefore go through Bottoms(), not the member.
 */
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
// The 45 pixels DrawItem leaves above the text plus the 18 below it; change them together.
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
    // A text 40 high gives 103; one 20 high would give 83 and is raised to 96.
    return std::max(nTextHeight + ROW_PADDING, MIN_ROW_HEIGHT);
}

CMessageList::CMessageList()
    : m_pPeerBubble(GetImage(GetResV2Module(), RESV2_PEER_BUBBLE, TRUE)),
      m_pOwnBubble(GetImage(GetResV2Module(), RESV2_OWN_BUBBLE, TRUE))
{
}

CMessageList::~CMessageList()
{
    // Called here because a virtual call from the base destructor would no longer reach this
    // class's override.
    OnDeleteItem(-1);
}

ChatMessageEntry* CMessageList::GetEntry(int nRow)
{
    UiListItem* pItem = GetItem(nRow);
    return pItem != nullptr ? reinterpret_cast<ChatMessageEntry*>(pItem->m_dwData) : nullptr;
}

int CMessageList::GetItemHeight(int nRow)
{
    const std::vector<int>& vecBottoms = Bottoms();
    if (nRow < 0 || nRow >= static_cast<int>(vecBottoms.size()))
        return 0;
    // Rows 96 and 103 high have the bottoms 96 and 199, so row 1 gives 199 - 96 = 103.
    return vecBottoms[nRow] - RowTop(nRow);
}

BOOL CMessageList::GetItemRect(int nRow, const RECT* prcClient, RECT* prcOut)
{
    if (prcOut == nullptr)
        return FALSE;
    int nCount = static_cast<int>(Bottoms().size());
    // The count itself is allowed: a row past the end gets an empty rectangle at the list's
    // bottom, a negative one an empty rectangle at its top, since GetItemHeight is 0 for both.
    int nClamped = std::clamp(nRow, 0, nCount);
    *prcOut = *prcClient;
    prcOut->right = prcOut->left + m_nWidth;
    prcOut->top = prcClient->top + RowTop(nClamped);
    prcOut->bottom = prcOut->top + GetItemHeight(nRow);
    return TRUE;
}

int CMessageList::ItemFromPoint(int, int y)
{
    if (y < 0)
        return -1;
    const std::vector<int>& vecBottoms = Bottoms();
    // Finds the first bottom greater than y, so a bottom belongs to the next row: with bottoms 96
    // and 199, y 95 is row 0, y 96 is row 1 and y 199 is -1.
    auto it = std::upper_bound(vecBottoms.begin(), vecBottoms.end(), y);
    return it == vecBottoms.end() ? -1 : static_cast<int>(it - vecBottoms.begin());
}

void CMessageList::UpdateHeight()
{
    const std::vector<int>& vecBottoms = Bottoms();
    SetPos(m_nX, m_nY, m_nWidth, vecBottoms.empty() ? 0 : vecBottoms.back(), SETPOS_KEEP_POSITION);
}

void CMessageList::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    if (prcWin->bottom <= prcClip->top || prcClip->bottom <= prcWin->top || Bottoms().empty())
        return;
    // The first row reaching below the clip's top.
    int nRow = ItemFromPoint(0, std::max<int>(prcClip->top - prcWin->top, 0));
    if (nRow < 0)
        return;
    PaintListRows(*this, hdc, prcWin, prcClip, nRow, prcWin->top + RowTop(nRow),
                  [this](int n) { return GetItemHeight(n); });
}

void CMessageList::MeasureItem(ChatMessageEntry* pEntry)
{
    HDC hdc = GetDC(nullptr);
    RECT rc{0, 0, MESSAGE_TEXT_WIDTH, 0};
    {
        // The inner scope restores the DC, and with it the former font, before ReleaseDC gives it
        // back.
        CSavedDC saved(hdc);
        SelectObject(hdc, GetFont(MESSAGE_FONT_SIZE, CLIENT_FONT_WEIGHT, FALSE, FALSE, 0, 0));
        // Former lines go first, so measuring an entry again does not leak them.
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
    // Must come before AddItem: a stale array is rebuilt from m_vecItems here, and with the new
    // row already in it the push_back below would count that row twice. With bottoms 96 and 199, a
    // new row 96 high adds 295.
    int nTop = RowTop(static_cast<int>(Bottoms().size()));
    UiListItem item;
    item.m_dwData = reinterpret_cast<DWORD_PTR>(pEntry);
    AddItem(item);
    m_vecBottoms.push_back(nTop + pEntry->m_nHeight);
}

void CMessageList::OnDeleteItem(int nRow)
{
    // Frees the lines before the entry that points to them. The zeroed value makes a second
    // release harmless and lets GetEntry return null for a row still in the array.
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
        // The row leaves the item array after this returns.
        m_bBottomsStale = true;
        return;
    }
    for (UiListItem& item : m_vecItems)
        release(item);
    m_bBottomsStale = true;
}

const std::vector<int>& CMessageList::Bottoms()
{
    if (!m_bBottomsStale)
        return m_vecBottoms;
    m_bBottomsStale = false;
    m_vecBottoms.clear();
    int nBottom = 0;
    for (const UiListItem& item : m_vecItems) {
        const auto* pEntry = reinterpret_cast<const ChatMessageEntry*>(item.m_dwData);
        // A row without a record counts as height 0 but still gets a bottom, so indexes match
        // m_vecItems.
        nBottom += pEntry != nullptr ? pEntry->m_nHeight : 0;
        m_vecBottoms.push_back(nBottom);
    }
    return m_vecBottoms;
}

void CMessageList::DrawBubble(HDC hdc, const ChatMessageEntry& entry, const RECT& rc)
{
    CImage* pBubble = entry.m_bOwn ? m_pOwnBubble : m_pPeerBubble;
    if (pBubble == nullptr || pBubble->GetMemDC() == nullptr)
        return;
    // An own bubble starts 6 pixels lower. Even the lowest row, 96, leaves it 81 pixels, more than
    // the 45 of both caps.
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
    // Must be the font MeasureItem used, since the lines were broken for it.
    SelectObject(hdc, GetFont(MESSAGE_FONT_SIZE, CLIENT_FONT_WEIGHT, FALSE, FALSE, 0, 0));
    ::SetTextColor(hdc, MESSAGE_TEXT_COLOR);
    SetBkMode(hdc, TRANSPARENT);
    // 452 - 28 is the 424 of MESSAGE_TEXT_WIDTH, the width the lines were laid out for.
    RECT rcText{rc.left + 28, rc.top + 45, rc.left + 452, rc.top + pEntry->m_nHeight - 18};
    DrawTextLines(hdc, &rcText, pEntry->m_pLines, 0);
}
