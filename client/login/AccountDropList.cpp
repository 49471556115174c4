/*
 * Paints the saved accounts and tells whether a point lies on a row's delete icon. Each row's
 * m_dwData holds an AccountEntry from AddEntry until OnDeleteItem frees it. OnPaint lays down a
 * cached background first and the base class then paints the rows over it through DrawItem.
 * HitDeleteIcon and DrawItem share ACCOUNT_DELETE_ZONE, so the icon and its touch area stay
 * together.
 */
#include "login/AccountDropList.h"

#include "common/ClientImages.h"
#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"

namespace {
constexpr UINT RESV2_ACCOUNT_DELETE = 166;
constexpr UINT PIC_ACCOUNT_RESERVED = 374;
constexpr int NUMBER_FONT_SIZE = 27;
constexpr UINT NUMBER_FORMAT = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
} // namespace

CAccountDropList::CAccountDropList()
{
    m_pDeleteIcon = GetImage(GetResV2Module(), RESV2_ACCOUNT_DELETE, TRUE);
    m_pReserved = GetImage(GetProgramModule(), PIC_ACCOUNT_RESERVED, TRUE);
    m_pUnchecked = GetImage(GetResV2Module(), RESV2_CHECK_OFF, TRUE);
    m_pChecked = GetImage(GetResV2Module(), RESV2_CHECK_ON, TRUE);
    SetItemHeight(ACCOUNT_ROW_HEIGHT);
}

CAccountDropList::~CAccountDropList()
{
    // Done here, while a virtual call still reaches this class's OnDeleteItem; from the base
    // destructor it would not, and the records would stay.
    RemoveAllItems();
}

void CAccountDropList::AddEntry(AccountEntry* pEntry)
{
    UiListItem item;
    // pEntry must not be null: its number is read at once, as the row's text.
    item.m_strText = pEntry->m_strNumber;
    item.m_dwData = reinterpret_cast<DWORD_PTR>(pEntry);
    AddItem(item);
}

AccountEntry* CAccountDropList::GetEntry(int nRow)
{
    UiListItem* pItem = GetItem(nRow);
    return pItem != nullptr ? reinterpret_cast<AccountEntry*>(pItem->m_dwData) : nullptr;
}

void CAccountDropList::OnDeleteItem(int nRow)
{
    if (nRow < 0) {
        // Frees the records only; the rows stay, so the count holds steady during the loop.
        for (int i = 0; i < GetItemCount(); ++i)
            OnDeleteItem(i);
        return;
    }
    UiListItem* pItem = GetItem(nRow);
    if (pItem == nullptr)
        return;
    delete reinterpret_cast<AccountEntry*>(pItem->m_dwData);
    // A second delete of the row then meets null, and DrawItem skips the row.
    pItem->m_dwData = 0;
}

BOOL CAccountDropList::HitDeleteIcon(int nRow, int x, int y)
{
    RECT rcClient = GetClientRect();
    RECT rcRow;
    if (nRow < 0 || !GetItemRect(nRow, &rcClient, &rcRow))
        return FALSE;
    // Right and bottom edges are outside: in a row from x 0 to 480 the icon takes 400 to 479. A
    // row of -1 has already given FALSE.
    return x >= rcRow.right - ACCOUNT_DELETE_ZONE && x < rcRow.right && y >= rcRow.top && y < rcRow.bottom;
}

void CAccountDropList::OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip)
{
    int nWidth = prcWin->right - prcWin->left;
    int nHeight = prcWin->bottom - prcWin->top;
    // The bitmap is kept between paints and made again only when the window's size differs.
    if (m_background.GetDC() == nullptr || m_background.GetWidth() != nWidth ||
        m_background.GetHeight() != nHeight) {
        m_background.Release();
        if (m_background.Create(nWidth, nHeight, hdc)) {
            RECT rc{0, 0, nWidth, nHeight};
            FillRectangle(m_background.GetDC(), &rc, ACCOUNT_LIST_BACKGROUND, ACCOUNT_LIST_BACKGROUND);
        }
    }
    if (m_background.GetDC() != nullptr)
        m_background.BitBlt(hdc, prcWin->left, prcWin->top, nWidth, nHeight, 0, 0, SRCCOPY);
    UiList::OnPaint(hdc, prcWin, prcClip);
}

void CAccountDropList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*)
{
    AccountEntry* pEntry = GetEntry(nRow);
    if (pEntry == nullptr)
        return;
    const RECT& rc = *prcRow;
    if (nRow == GetSel()) {
        int nWidth = rc.right - rc.left;
        // One pixel more than the row, so the highlight also covers the line just below: 83 for a
        // row of 82.
        int nHeight = rc.bottom - rc.top + 1;
        // Made at the first selected row drawn and reused by later ones at its own size.
        if (m_selection.GetDC() == nullptr && nWidth > 0 && m_selection.Create(nWidth, nHeight, hdc)) {
            RECT rcSel{0, 0, nWidth, nHeight};
            DrawSelectionBackground(m_selection.GetDC(), &rcSel);
        }
        if (m_selection.GetDC() != nullptr)
            m_selection.BitBlt(hdc, rc.left, rc.top, m_selection.GetWidth(), m_selection.GetHeight(), 0, 0,
                               SRCCOPY);
    }
    CSavedDC saved(hdc);
    SetBkMode(hdc, TRANSPARENT);
    RECT rcMark{rc.left, rc.top, rc.left + ACCOUNT_DELETE_ZONE, rc.bottom};
    // The check mark follows the entry's flag, the highlight above follows GetSel(); they can be
    // on different rows.
    DrawCentredImage(hdc, pEntry->m_bSelected ? m_pChecked : m_pUnchecked, rcMark);
    // Keeps one zone free on both sides: in a row 480 wide the number has 80 to 400, and a longer
    // one ends in an ellipsis.
    RECT rcNumber{rc.left + ACCOUNT_DELETE_ZONE, rc.top, rc.right - ACCOUNT_DELETE_ZONE, rc.bottom};
    DrawClientText(hdc, pEntry->m_strNumber.GetBuffer(), rcNumber,
                   TextStyle{NUMBER_FONT_SIZE, 0, NUMBER_FORMAT});
    DrawSeparator(hdc, rc.right - 78, rc.top + 10, rc.right - 78, rc.bottom - 10, SEPARATOR_SOLID, FALSE);
    RECT rcDelete{rc.right - ACCOUNT_DELETE_ZONE, rc.top, rc.right, rc.bottom};
    DrawCentredImage(hdc, m_pDeleteIcon, rcDelete);
}
