// UiPopupMenu: a list of choices shown in a popup dialog on a thread of its own, with an optional
// cancel button under it; ShowModal blocks the caller until a row or the button is tapped.
#pragma once

#include <atomic>

#include <windows.h>

#include "dialogs/JxPopupDialog.h"
#include "controls/UiList.h"

constexpr DWORD POPUP_MENU_DISABLED = 0x1;
constexpr DWORD POPUP_MENU_CHECKED = 0x2;
constexpr DWORD POPUP_MENU_INDENTED = 0x4; // counted for the text indent only

constexpr int POPUP_MENU_BASE_ID = 1005;
constexpr int POPUP_MENU_LIST_ID = POPUP_MENU_BASE_ID + 2;
constexpr int POPUP_MENU_WIDTH = 420;
constexpr int POPUP_MENU_ROW_HEIGHT = 73;

// Owned by its row through m_dwData.
struct UiPopupMenuItemData
{
    DWORD dwFlags;
    DWORD dwValue;
};

class UiPopupMenuList : public UiList
{
public:
    UiPopupMenuList();
    ~UiPopupMenuList() override;
    void DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT* prcControl,
                  const RECT* prcClip) override;
    void OnDeleteItem(int nRow) override;

    void AddRow(DWORD dwValue, const WCHAR* pszText, DWORD dwFlags);
    UiPopupMenuItemData* GetItemData(int nRow);
    int GetFlagsOr() const { return m_nFlagsOr; }
    int GetTextIndent() const { return m_nTextIndent; }
    // The indent of left-aligned texts, from the widest row when a row has a check mark or an indent.
    void UpdateLayout(HDC hdc);
    // Back to the first row, without a selection (no repaint).
    void ScrollToTop()
    {
        m_nTopPos = 0;
        m_nSel = -1;
    }

private:
    int m_nFlagsOr;
    int m_nTextIndent;
};

class UiPopupMenu;

// The menu's dialog: a popup dialog that also takes the row presses its list reports.
class CJxPopupMenuDialog : public CJxPopupDialog
{
public:
    explicit CJxPopupMenuDialog(UiPopupMenu* pMenu);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnListNotify(UINT nCode, int x, int y);

    UiPopupMenu* m_pMenu;
};

class UiPopupMenu : public UiWin
{
public:
    UiPopupMenu();
    ~UiPopupMenu() override;

    BOOL AddItem(DWORD dwValue, const WCHAR* pszText, DWORD dwFlags);
    // The chosen row's value, m_nFirstResult for the cancel button, 0 when closed otherwise or when the
    // menu cannot be shown. A row whose value equals one of those is told apart by GetChosenRow.
    int ShowModal(HWND hwndOwner, BOOL bAddCancel, const WCHAR* pszCancelText, BOOL bNoDim);
    // Ends a shown menu; the dialog is deleted only once its thread has ended. Any thread.
    BOOL Close();
    // The list's size and scrolling by its rows, and the menu's size from it.
    void Layout();

    void SetFirstResult(int nResult) { m_nFirstResult = nResult; }
    // The row chosen in the last ShowModal, -1 when it ended by the cancel button or otherwise.
    int GetChosenRow() const { return m_nChosenRow.load(); }
    UiPopupMenuList* GetList() { return m_pList; }

private:
    friend class CJxPopupMenuDialog;

    UiPopupMenuList* m_pList;
    int m_nFirstResult;
    CJxPopupMenuDialog* m_pDialog;
    HANDLE m_hThread;
    // Guards m_pDialog and m_hThread between ShowModal and Close from other threads.
    CCriticalSection m_lock;
    DWORD m_dwShowThread;
    std::atomic<int> m_nChosenRow;
};
