// CSearchConditionDialog: the picker of one search condition (age band, gender or province), a list of
// check rows of which one is checked.
#pragma once

#include "ClientSession.h"
#include "common/ClientTables.h"
#include "controls/CheckButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "window/JxManagerWnd.h"

// The values index m_nResult, so they must stay 0 to 2 unless that array and the bound in
// GetResult change too.
enum SearchConditionKind
{
    CONDITION_AGE = 0,
    CONDITION_GENDER = 1,
    CONDITION_PROVINCE = 2,
};

// Rows are taken from m_aRows by table index with no further check, so each of the three tables
// may have at most this many entries.
constexpr int CONDITION_MAX_ROWS = 34;

class CSearchConditionDialog : public CJxManagerWnd
{
public:
    CSearchConditionDialog(CClientSession* pSession, int nSelected, int nKind);
    ~CSearchConditionDialog() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoSearchCondition"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    CWideString GetSelectedText() const { return m_strSelected; }
    // Only the slot of the dialog's own kind is ever written; the other kinds, and a kind out of
    // range, give 0.
    int GetResult(int nKind) const { return nKind >= 0 && nKind < 3 ? m_nResult[nKind] : 0; }

private:
    int FirstId() const;
    int RowCount() const;
    const WCHAR* RowText(int nIndex) const;

    int m_nResult[3] = {0, 0, 0};
    int m_nKind;
    UiToolbar m_toolbar;
    UiScrollWin m_scroll;
    CCheckButton m_aRows[CONDITION_MAX_ROWS];
    // The row checked at opening. Taps do not change it.
    int m_nSelected;
    CWideString m_strSelected;
};
