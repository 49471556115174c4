/*
 * Fills a scrolling list with one check row for each entry of the table that m_nKind selects, and
 * keeps exactly one row checked. Rows are told apart by control id: FirstId plus the row index
 * going in, the same subtraction coming back. A tap is stored at once in m_nResult and
 * m_strSelected, before the user confirms, so after a cancel the getters still return the tapped
 * row and only the end code, 1 or 2, tells the two outcomes apart.
 */
#include "friends/SearchConditionDialog.h"

#include "friends/FriendLayout.h"

namespace {

enum
{
    CONDITION_ID_SCROLL = 100,
    CONDITION_ID_TOOLBAR = 101,
};

} // namespace

CSearchConditionDialog::CSearchConditionDialog(CClientSession* /*pSession*/, int nSelected, int nKind)
    : m_nKind(nKind), m_nSelected(nSelected)
{
}

int CSearchConditionDialog::FirstId() const
{
    // The bases lie above the scroll and toolbar ids 100 and 101, so no row can be taken for
    // either. The kinds' id ranges overlap, which is harmless because one dialog shows one kind:
    // province row 5 has id 109.
    return m_nKind == CONDITION_AGE ? 102 : m_nKind == CONDITION_GENDER ? 103 : 104;
}

int CSearchConditionDialog::RowCount() const
{
    return m_nKind == CONDITION_AGE      ? AGE_RANGE_COUNT
           : m_nKind == CONDITION_GENDER ? GENDER_COUNT
                                         : PROVINCE_COUNT;
}

const WCHAR* CSearchConditionDialog::RowText(int nIndex) const
{
    if (m_nKind == CONDITION_AGE)
        return AgeRangeTable[nIndex];
    return m_nKind == CONDITION_GENDER ? GenderTable[nIndex] : ProvinceTable[nIndex];
}

BOOL CSearchConditionDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(CONDITION_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"确认");
    AddControl(&m_toolbar);
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    m_scroll.SetId(CONDITION_ID_SCROLL);
    m_scroll.SetVScrollBar(FALSE);
    m_scroll.SetNotifyPointer(TRUE);
    m_scroll.SetFastScroll(TRUE);
    AddControl(&m_scroll);

    int nRows = RowCount();
    // An index outside the table selects row 0, so RowText below is not asked for an entry that
    // does not exist.
    if (m_nSelected < 0 || m_nSelected >= nRows)
        m_nSelected = 0;
    for (int i = 0; i < nRows; ++i) {
        CCheckButton& row = m_aRows[i];
        row.SetPos(0, i * FRIENDS_ROW_HEIGHT, nWidth, FRIENDS_ROW_HEIGHT, 0);
        row.SetType(FRIENDS_SKIN_ROW);
        row.SetText(RowText(i));
        row.SetId(FirstId() + i);
        row.SetCheck(i == m_nSelected);
        m_scroll.AddChild(&row);
    }
    m_strSelected = RowText(m_nSelected);
    m_nResult[m_nKind] = m_nSelected;
    return TRUE;
}

void CSearchConditionDialog::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    int nId = LOWORD(wParam);
    if (nId == CONDITION_ID_TOOLBAR) {
        if (lParam == TOOLBAR_PART_LEFT)
            EndModal(2);
        else if (lParam == TOOLBAR_PART_RIGHT)
            EndModal(1);
        return;
    }
    int nIndex = nId - FirstId();
    if (nIndex < 0 || nIndex >= RowCount())
        return;
    // Setting every row, not just the tapped one, is what unchecks the previous choice.
    for (int i = 0; i < RowCount(); ++i)
        m_aRows[i].SetCheck(i == nIndex);
    m_strSelected = RowText(nIndex);
    m_nResult[m_nKind] = nIndex;
    InvalidateRect(nullptr, FALSE);
}
