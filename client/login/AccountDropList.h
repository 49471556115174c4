// CAccountDropList: the saved accounts under the account box, a check mark for the account shown, the
// number, and a delete icon in the right-most 80 pixels. Each row's value owns its AccountEntry.
#pragma once

#include "controls/UiList.h"
#include "draw/Image.h"
#include "draw/MemDC.h"
#include "WideString.h"

constexpr int ACCOUNT_ROW_HEIGHT = 82;
constexpr int ACCOUNT_DELETE_ZONE = 80;
constexpr COLORREF ACCOUNT_LIST_BACKGROUND = 0xECECEC;

struct AccountEntry
{
    DWORD m_nUin = 0;
    CWideString m_strPassword; // shown only masked in the password box
    DWORD m_nReserved = 1;
    CWideString m_strNumber;
    DWORD m_bSelected = 0; // the account that stands in the account box
};

class CAccountDropList : public UiList
{
public:
    CAccountDropList();
    ~CAccountDropList() override;

    void OnPaint(HDC hdc, const RECT* prcWin, const RECT* prcClip) override;
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                  const RECT* prcClip) override;
    void OnDeleteItem(int nRow) override;

    // Takes ownership of pEntry.
    void AddEntry(AccountEntry* pEntry);
    AccountEntry* GetEntry(int nRow);
    // x, y in the list's coordinates.
    BOOL HitDeleteIcon(int nRow, int x, int y);

private:
    CMemDC m_selection;
    CImage* m_pDeleteIcon;
    CImage* m_pReserved;
    CImage* m_pUnchecked;
    CImage* m_pChecked;
    CMemDC m_background;
};
