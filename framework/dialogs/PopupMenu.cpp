/*
 * Shows a list of choices in a modal dialog and hands the tapped row's value back to the blocked
 * caller. Rows are added first; showing the menu then creates the dialog, starts its thread and
 * waits for that thread to end. On the dialog thread the list's mouse notifications become a
 * selection and, on release, the result that ends the run. One lock guards the dialog pointer and
 * thread handle, while the dialog's own lock guards the rows during a run. The dialog is deleted
 * after its thread has ended.
 */
#include "dialogs/PopupMenu.h"

#include "draw/DcScope.h"

#include <algorithm>

#include "draw/FontCache.h"
#include "draw/ImageCache.h"
#include "window/JxMessages.h"
#include "JxSettings.h"
#include "draw/Skin.h"

namespace {

constexpr int MENU_EMPTY_HEIGHT = 72;
// Up to this many rows are shown at full height. From the fifth on the list has a fixed height of
// 340, about four and two thirds rows of 73, and scrolls.
constexpr int MENU_MAX_FIXED_ROWS = 4;
constexpr int MENU_SCROLLING_HEIGHT = 340;
constexpr int MENU_CHECK_BOX = 72;
constexpr COLORREF MENU_TEXT = 0xFFFFFF;
// A COLORREF holds blue in the high byte, so this is red 0x00, green 0x32, blue 0x64, a dark blue.
constexpr COLORREF MENU_SELECTED_TEXT = 0x643200;
constexpr COLORREF MENU_DISABLED_TEXT = 0x808080;
constexpr UINT MENU_IMAGE_CHECK = 123;
constexpr UINT MENU_IMAGE_CHECK_SELECTED = 122;
constexpr UINT MENU_IMAGE_CANCEL = 142;
constexpr UINT MENU_IMAGE_CANCEL_PRESSED = 141;
constexpr UINT MENU_CANCEL_STRING = 601;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// UiPopupMenuList

UiPopupMenuList::UiPopupMenuList() : m_nFlagsOr(0), m_nTextIndent(0)
{
    m_nFontSize = 24;
    m_nItemHeight = POPUP_MENU_ROW_HEIGHT;
    // DrawItem paints the separators itself.
    m_bSeparators = 0;
    m_crText = MENU_TEXT;
    SetNotifyPointer(TRUE);
    SetDragScrollMode(DRAG_SCROLL_NEVER);
}

UiPopupMenuList::~UiPopupMenuList()
{
    // The base's destructor no longer reaches this class's OnDeleteItem.
    RemoveAllItems();
}

// Frees the data AddRow allocated for the row. Zeroing the field makes a second call for the same
// row delete a null pointer, which does nothing.
void UiPopupMenuList::OnDeleteItem(int nRow)
{
    UiListItem* pItem = GetItem(nRow);
    if (pItem == nullptr)
        return;
    delete reinterpret_cast<UiPopupMenuItemData*>(pItem->m_dwData);
    pItem->m_dwData = 0;
}

// The flags are merged into m_nFlagsOr, which decides for the whole list whether texts are
// left-aligned. Resetting the indent to 0 makes the next DrawItem measure again, since the new
// text may be the widest.
void UiPopupMenuList::AddRow(DWORD dwValue, const WCHAR* pszText, DWORD dwFlags)
{
    UiListItem item;
    item.m_strText = pszText != nullptr ? pszText : u"";
    item.m_dwData = reinterpret_cast<DWORD_PTR>(new UiPopupMenuItemData{dwFlags, dwValue});
    AddItem(item);
    m_nFlagsOr |= static_cast<int>(dwFlags);
    m_nTextIndent = 0;
}

UiPopupMenuItemData* UiPopupMenuList::GetItemData(int nRow)
{
    UiListItem* pItem = GetItem(nRow);
    return pItem != nullptr ? reinterpret_cast<UiPopupMenuItemData*>(pItem->m_dwData) : nullptr;
}

// Centres the widest text and aligns the others with its left edge, but leaves at least 72 for the
// check mark: a widest text of 200 gives (420 - 200) / 2 = 110, one of 300 gives 60 and so 72.
// Without a checked or indented row the indent stays 0, which DrawItem takes as centred text. The
// measuring uses the font selected in hdc, so select it first.
void UiPopupMenuList::UpdateLayout(HDC hdc)
{
    if (!(m_nFlagsOr & (POPUP_MENU_CHECKED | POPUP_MENU_INDENTED)))
        return;
    int nWidest = 0;
    for (const UiListItem& item : m_vecItems) {
        RECT rc = {0, 0, POPUP_MENU_WIDTH, MENU_EMPTY_HEIGHT};
        DrawTextW(hdc, item.m_strText.GetBuffer(), -1, &rc, DT_CALCRECT | DT_SINGLELINE);
        nWidest = std::max(nWidest, static_cast<int>(rc.right - rc.left));
    }
    m_nTextIndent = std::max(MENU_CHECK_BOX, (POPUP_MENU_WIDTH - nWidest) / 2);
}

void UiPopupMenuList::DrawItem(HDC hdc, int nRow, const RECT* prcRow, const RECT*, const RECT*)
{
    UiListItem* pItem = GetItem(nRow);
    if (pItem == nullptr)
        return;
    UiPopupMenuItemData* pData = GetItemData(nRow);
    DWORD dwFlags = pData != nullptr ? pData->dwFlags : 0;
    RECT rc = *prcRow;
    bool bLast = nRow == GetItemCount() - 1;
    // Inner rows keep the separator in their own last pixel line: a row from 0 to 73 has it at 72.
    // The last row has it at its bottom edge instead.
    int ySeparator = bLast ? rc.bottom : rc.bottom - 1;
    DrawSeparator(hdc, rc.left, ySeparator, rc.right, ySeparator, SEPARATOR_DARK, TRUE);
    if (nRow == 0)
        DrawSeparator(hdc, rc.left, rc.top - 1, rc.right, rc.top - 1, SEPARATOR_DARK, TRUE);
    // Shortened so that the selection gradient, drawn next, does not cover the separator.
    if (!bLast)
        rc.bottom -= 1;

    // Selection wins over the disabled colour.
    bool bSelected = nRow == m_nSel;
    COLORREF cr = MENU_TEXT;
    if (bSelected) {
        DrawSelectionGradient(hdc, &rc);
        cr = MENU_SELECTED_TEXT;
    } else if (dwFlags & POPUP_MENU_DISABLED) {
        cr = MENU_DISABLED_TEXT;
    }
    CSavedDcScope saved(hdc);
    SelectObject(hdc, GetFont(m_nFontSize, m_nFontWeight, FALSE, FALSE, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, cr);
    // Must follow SelectObject, as the texts are measured with the font they are drawn in.
    if (m_nTextIndent == 0)
        UpdateLayout(hdc);
    if (m_nTextIndent > 0) {
        RECT rcText = {rc.left + m_nTextIndent, rc.top, rc.right, rc.bottom};
        DrawTextW(hdc, pItem->m_strText.GetBuffer(), -1, &rcText,
                  DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    } else {
        DrawTextW(hdc, pItem->m_strText.GetBuffer(), -1, &rc,
                  DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    // A checked row implies an indent of at least 72, so the box to the left of the text never
    // starts before the row.
    if (dwFlags & POPUP_MENU_CHECKED) {
        int nTextLeft = rc.left + m_nTextIndent;
        RECT rcCheck = {nTextLeft - MENU_CHECK_BOX, rc.top, nTextLeft, rc.bottom};
        if (CImage* pImage =
                GetImage(GetResV2Module(), bSelected ? MENU_IMAGE_CHECK_SELECTED : MENU_IMAGE_CHECK, TRUE))
            pImage->Draw(hdc, &rcCheck, FALSE, FALSE);
    }
}

// ---------------------------------------------------------------------------------------------------------
// CJxPopupMenuDialog

CJxPopupMenuDialog::CJxPopupMenuDialog(UiPopupMenu* pMenu) : m_pMenu(pMenu) {}

// Takes the list's notifications and leaves everything else, the cancel button included, to the
// base. The lock keeps AddItem on another thread from changing rows meanwhile. Coordinates are
// cast to short to keep their sign.
LRESULT CJxPopupMenuDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != JX_WM_MOUSE_NOTIFY || LOWORD(wParam) != POPUP_MENU_LIST_ID)
        return CJxPopupDialog::OnMessage(msg, wParam, lParam);
    Lock();
    OnListNotify(HIWORD(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    Unlock();
    return 0;
}

// A press selects an enabled row, a move drops the selection, and a release chooses whatever is
// still selected, without looking at the release point.
void CJxPopupMenuDialog::OnListNotify(UINT nCode, int x, int y)
{
    UiPopupMenuList* pList = m_pMenu->GetList();
    int nSel = pList->GetSel();
    switch (nCode) {
    case JX_MN_LBUTTONDOWN: {
        int nRow = pList->ItemFromPoint(x, y);
        UiPopupMenuItemData* pData = pList->GetItemData(nRow);
        if (pData == nullptr || (pData->dwFlags & POPUP_MENU_DISABLED))
            return;
        pList->SetSel(nRow);
        break;
    }
    case JX_MN_LBUTTONUP: {
        UiPopupMenuItemData* pData = pList->GetItemData(nSel);
        if (pData == nullptr)
            return;
        pList->SetSel(-1);
        pList->Invalidate(nullptr);
        pList->Update();
        // Stored before the run ends, so the caller of ShowModal finds it set when the wait
        // returns.
        m_pMenu->m_nChosenRow.store(nSel);
        EndWithResult(static_cast<int>(pData->dwValue));
        return;
    }
    case JX_MN_MOUSEMOVE:
        // A press that moves chooses nothing.
        if (nSel < 0)
            return;
        pList->SetSel(-1);
        break;
    default:
        return;
    }
    pList->Invalidate(nullptr);
    pList->Update();
}

// ---------------------------------------------------------------------------------------------------------
// UiPopupMenu

UiPopupMenu::UiPopupMenu()
    : m_pList(new UiPopupMenuList), m_nFirstResult(1), m_pDialog(nullptr), m_hThread(nullptr),
      m_dwShowThread(0), m_nChosenRow(-1)
{
    m_nId = POPUP_MENU_BASE_ID;
    m_pList->SetId(POPUP_MENU_LIST_ID);
    AddChild(m_pList);
}

UiPopupMenu::~UiPopupMenu()
{
    // FALSE has two meanings, no dialog or a timed-out wait; the pointer tells them apart.
    if (!Close() && m_pDialog != nullptr) {
        // The dialog's thread outlived the bounded wait; it must end before its objects go.
        WaitForSingleObject(m_hThread, INFINITE);
        Close();
    }
    RemoveChild(m_pList);
    delete m_pList;
}

// Works before and during a run. The lock order is m_lock, then the dialog's lock, so code running
// under the dialog's lock must not take m_lock.
BOOL UiPopupMenu::AddItem(DWORD dwValue, const WCHAR* pszText, DWORD dwFlags)
{
    CLockScope lock(m_lock);
    CJxPopupMenuDialog* pDialog = m_pDialog;
    if (pDialog == nullptr) {
        m_pList->AddRow(dwValue, pszText, dwFlags);
        return TRUE;
    }
    pDialog->Lock();
    m_pList->AddRow(dwValue, pszText, dwFlags);
    // Sizes the menu before the dialog is laid out around it. It also clears the selection, so a
    // press in progress chooses nothing.
    Layout();
    pDialog->Layout(this);
    pDialog->Unlock();
    return TRUE;
}

// One row gives 73 - 1 = 72, three give 218, four 291, and more give 340 with drag scrolling. An
// empty list keeps the height of one row.
void UiPopupMenu::Layout()
{
    m_pList->ScrollToTop();
    int nRows = m_pList->GetItemCount();
    int nHeight = MENU_EMPTY_HEIGHT;
    if (nRows > MENU_MAX_FIXED_ROWS)
        nHeight = MENU_SCROLLING_HEIGHT;
    else if (nRows > 0)
        nHeight = POPUP_MENU_ROW_HEIGHT * nRows - 1;
    m_pList->SetDragScrollMode(nRows > MENU_MAX_FIXED_ROWS ? DRAG_SCROLL_ALWAYS : DRAG_SCROLL_NEVER);
    m_pList->SetPos(0, 0, POPUP_MENU_WIDTH, nHeight, 0);
    m_pList->SetId(POPUP_MENU_LIST_ID);
    if (!HasChild(m_pList))
        AddChild(m_pList);
    SetPos(m_nX, m_nY, POPUP_MENU_WIDTH, nHeight, 0);
}

int UiPopupMenu::ShowModal(HWND hwndOwner, BOOL bAddCancel, const WCHAR* pszCancelText, BOOL bNoDim)
{
    CJxPopupMenuDialog* pDialog = nullptr;
    HANDLE hThread = nullptr;
    {
        // Held only while the run is prepared. Keeping it during the wait would block AddItem and
        // Close on other threads until the menu had ended.
        CLockScope lock(m_lock);
        if (m_pDialog != nullptr)
            return 0;
        pDialog = new CJxPopupMenuDialog(this);
        m_pDialog = pDialog;
        // Tells Close on other threads that this thread will do the deleting.
        m_dwShowThread = GetCurrentThreadId();
        m_nChosenRow.store(-1);
        pDialog->SetFirstResult(m_nFirstResult);
        Layout();
        if (bAddCancel) {
            CWideString strCancel = pszCancelText != nullptr
                                        ? CWideString(pszCancelText)
                                        : LoadResString(MENU_CANCEL_STRING, GetSystemStringModule());
            // Covers an empty caption from the caller as well as an empty resource string.
            if (strCancel.IsEmpty())
                strCancel = u"取消";
            HMODULE hSkin = GetResV2Module();
            pDialog->AddButton(strCancel.GetBuffer(), GetImage(hSkin, MENU_IMAGE_CANCEL, TRUE),
                               GetImage(hSkin, MENU_IMAGE_CANCEL_PRESSED, TRUE));
        }
        // Without notify-owner mode, EndWithResult closes the dialog directly. If setup or thread
        // creation fails, the handle stays null and both waits are skipped.
        if (pDialog->SetupNoTitle(hwndOwner, this, FALSE, bNoDim))
            hThread = CreateThread(nullptr, 0, PopupDialogThread, pDialog, 0, nullptr);
        m_hThread = hThread;
    }
    if (hThread != nullptr)
        WaitForSingleObject(hThread, INFINITE);
    // Read before Close, which deletes the dialog.
    int nResult = pDialog->GetResult();
    {
        CLockScope lock(m_lock);
        m_dwShowThread = 0;
    }
    Close();
    return nResult;
}

// Requests the end of the run, waits for the thread, then deletes the dialog. Returns FALSE when
// there is no dialog or the thread has not ended within five seconds; in the latter case pointer
// and handle stay, so a later call can finish the job.
BOOL UiPopupMenu::Close()
{
    CJxPopupMenuDialog* pDialog = nullptr;
    HANDLE hThread = nullptr;
    {
        CLockScope lock(m_lock);
        pDialog = m_pDialog;
        if (pDialog == nullptr)
            return FALSE;
        hThread = m_hThread;
        // Ends the run whether its window exists already or is still to come.
        pDialog->Close(0);
        // The thread in ShowModal waits for the dialog and deletes it afterwards.
        if (m_dwShowThread != 0 && m_dwShowThread != GetCurrentThreadId())
            return TRUE;
    }
    // Waits without m_lock, so other callers are not held up for those seconds.
    if (hThread != nullptr && WaitForSingleObject(hThread, 5000) != WAIT_OBJECT_0)
        return FALSE;
    {
        CLockScope lock(m_lock);
        // The caller that clears the pointer is the one that goes on to close the handle and
        // delete the dialog.
        if (m_pDialog != pDialog)
            return TRUE;
        m_pDialog = nullptr;
        m_hThread = nullptr;
    }
    if (hThread != nullptr)
        CloseHandle(hThread);
    delete pDialog;
    return TRUE;
}
