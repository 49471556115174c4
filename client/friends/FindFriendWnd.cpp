/*
 * Searches for users by account number or by gender, age and region, and lets the user add one
 * from the results. Search starts a time-out timer and the spinner, then passes the request to the
 * session; the answer returns as a window message, which OnMessage accepts only while the spinner
 * is shown and the mode fits. OnUserInfo or OnSearchResult then stops both and fills the list, or
 * OnTimer reports failure if no answer came. A tap on a result leads through OnResultsNotify to
 * AddFromResults, which sends the add request under a timer of its own.
 */
#include "friends/FindFriendWnd.h"

#include <cwchar>

#include "common/ClientTables.h"
#include "common/ClientText.h"
#include "JxSettings.h"
#include "common/PaintUtil.h"
#include "dialogs/JxPopupDialog.h"
#include "dialogs/WaitDialog.h"
#include "friends/FriendLayout.h"
#include "friends/SearchConditionDialog.h"
#include "input/InputPanel.h"
#include "SessionMessages.h"
#include "window/JxMessages.h"

namespace {

enum
{
    FIND_ID_SCROLL = 100,
    FIND_ID_RESULTS = 102,
    FIND_ID_TOOLBAR = 103,
    FIND_ID_NUMBER_BOX = 104,
    FIND_ID_NUMBER = 105,
    FIND_ID_GENDER = 106,
    FIND_ID_AGE = 107,
    FIND_ID_PROVINCE = 108,
};

constexpr int NUMBER_BOX_HEIGHT = 64;
constexpr COLORREF NUMBER_TEXT = 0x5A5046;
constexpr int NUMBER_MAX_LENGTH = 10;
constexpr int STATUS_TOP = 300;
constexpr int SPINNER_HEIGHT = 100;
constexpr int MESSAGE_AUTO_CLOSE_MS = 1000;

} // namespace

CFindFriendWnd::CFindFriendWnd(CClientSession* pSession, int nMode) : m_nMode(nMode), m_pSession(pSession) {}

CFindFriendWnd::~CFindFriendWnd()
{
    // The spinner was started with this window's handle, so it is stopped before the window goes.
    m_spinner.Stop();
    // The receive thread posts to the handle it holds: a window that is gone takes nothing.
    HWND hSelf = m_hWnd;
    // Clears the shared handle only if it is still this window's, so a find window registered
    // since then keeps its own. A failed exchange overwrites its first argument, which is why a
    // local copy is passed.
    m_pSession->m_hFindFriendWnd.compare_exchange_strong(hSelf, nullptr);
}

BOOL CFindFriendWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - FRIENDS_TOOLBAR_HEIGHT, nWidth, FRIENDS_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetId(FIND_ID_TOOLBAR);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, TRUE, u"搜索");
    AddControl(&m_toolbar);
    // From here on the session can address its answers to this window; the destructor takes the
    // handle back.
    m_pSession->m_hFindFriendWnd = m_hWnd;
    SetWindowText(u"查找");

    m_lblStatus.SetPos(0, STATUS_TOP, nWidth, 30, 0);
    m_lblStatus.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    // The spinner takes 300 to 400 and this label sits right below it. The status label shares the
    // spinner's top, so the two must not be shown together. All three are just placed here;
    // StartSpinner and ShowStatus add them when needed.
    m_lblSearching.SetPos(0, STATUS_TOP + SPINNER_HEIGHT, nWidth, 30, 0);
    m_lblSearching.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    m_lblSearching.SetText(u"正在搜索好友...");
    m_spinner.SetPos(0, STATUS_TOP, nWidth, SPINNER_HEIGHT, 0);

    m_listResults.SetId(FIND_ID_RESULTS);
    m_listResults.SetNotifyPointer(TRUE);
    m_listResults.SetThumbDragEnabled(FALSE);
    m_listResults.ShowArrow(FALSE);
    m_listResults.SetItemHeight(CONTACT_ROW_HEIGHT);
    m_scroll.SetId(FIND_ID_SCROLL);
    m_scroll.SetVScrollBar(FALSE);
    m_scroll.SetNotifyPointer(TRUE);
    m_scroll.SetFastScroll(TRUE);

    if (m_nMode == FIND_BY_CONDITIONS)
        InitConditionMode(nWidth, nHeight);
    else
        InitNumberMode(nWidth, nHeight);
    return TRUE;
}

void CFindFriendWnd::InitNumberMode(int nWidth, int nHeight)
{
    m_boxNumber.SetPos(0, 0, nWidth, NUMBER_BOX_HEIGHT, 0);
    m_boxNumber.SetId(FIND_ID_NUMBER_BOX);
    m_boxNumber.SetTextColor(NUMBER_TEXT);
    AddControl(&m_boxNumber);
    m_boxNumber.ShowButton(TRUE);
    // The edit is a child of the number box, so its position counts from the box: at a width of
    // 480 it runs from 50 to 370 and leaves 110 free on the right.
    m_editNumber.SetPos(50, 10, nWidth - 160, 48, 0);
    m_editNumber.SetId(FIND_ID_NUMBER);
    m_editNumber.SetTextColor(NUMBER_TEXT);
    m_editNumber.SetFontSize(16);
    m_editNumber.SetHintText(u"号码");
    // The pad stands above the toolbar, so "搜索" stays in reach while the number is typed.
    m_editNumber.SetInputMode(INPUT_MODE_NUMPAD, FRIENDS_TOOLBAR_HEIGHT);
    m_editNumber.SetNotifyPointer(TRUE);
    m_editNumber.SetMaxLength(NUMBER_MAX_LENGTH);
    m_editNumber.SetFramed(FALSE);
    m_editNumber.EnableSelection(FALSE);
    m_boxNumber.AddChild(&m_editNumber);

    int nListHeight = nHeight - NUMBER_BOX_HEIGHT - FRIENDS_TOOLBAR_HEIGHT;
    m_scroll.SetPos(0, NUMBER_BOX_HEIGHT, nWidth, nListHeight, 0);
    m_listResults.SetPos(0, 0, nWidth, nListHeight, 0);
    m_scroll.AddChild(&m_listResults);
    // Tells OnSearchResult that the list already sits in the scroll window, so it is not added
    // twice.
    m_bResultsInScroll = TRUE;
    // The scroll window stays hidden until ShowResults has something to show.
    m_scroll.SetVisible(FALSE);
    AddControl(&m_scroll);
}

void CFindFriendWnd::InitConditionMode(int nWidth, int nHeight)
{
    m_scroll.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
    AddControl(&m_scroll);
    // The rows show the current table entries, so the three indexes must be valid for their tables
    // before this runs.
    PlaceConditionRow(m_rowGender, u"性别", GenderTable[m_nGenderIndex], 0, FIND_ID_GENDER);
    PlaceConditionRow(m_rowAge, u"年龄", AgeRangeTable[m_nAgeIndex], FRIENDS_ROW_HEIGHT, FIND_ID_AGE);
    PlaceConditionRow(m_rowProvince, u"地区", ProvinceTable[m_nProvinceIndex], 2 * FRIENDS_ROW_HEIGHT,
                      FIND_ID_PROVINCE);
    // The list gets its place but is not added yet; the condition rows fill the scroll window
    // until the first search that finds someone.
    m_listResults.SetPos(0, 0, nWidth, nHeight - FRIENDS_TOOLBAR_HEIGHT, 0);
}

void CFindFriendWnd::PlaceConditionRow(UiItemButton& row, const WCHAR* pszCaption, const WCHAR* pszValue,
                                       int nTop, int nId)
{
    row.SetPos(0, nTop, GetClientWidth(), FRIENDS_ROW_HEIGHT, 0);
    row.SetType(FRIENDS_SKIN_ROW);
    row.SetText(pszCaption);
    row.SetRightText(pszValue);
    row.SetId(nId);
    m_scroll.AddChild(&row);
}

BOOL CFindFriendWnd::IsFriend(DWORD nUin)
{
    // The lock covers the whole scan of the session's friend list and is released on either
    // return.
    CSessionListLock lock(*m_pSession);
    for (const FriendRecord& rec : m_pSession->m_vecFriends) {
        if (rec.m_nUin == nUin)
            return TRUE;
    }
    return FALSE;
}

void CFindFriendWnd::StartSpinner()
{
    // Takes an earlier status text away, because it would lie on top of the spinner.
    if (m_bStatusShown) {
        RemoveControl(&m_lblStatus);
        m_bStatusShown = FALSE;
    }
    if (m_bSpinnerShown)
        return;
    AddControl(&m_spinner);
    AddControl(&m_lblSearching);
    m_spinner.Start(m_hWnd);
    // This flag also means that a search is under way: OnMessage ignores answers once StopSpinner
    // has cleared it.
    m_bSpinnerShown = TRUE;
}

void CFindFriendWnd::StopSpinner()
{
    // Makes a second call harmless, so that the controls are not removed when they are not there.
    if (!m_bSpinnerShown)
        return;
    m_spinner.Stop();
    RemoveControl(&m_spinner);
    RemoveControl(&m_lblSearching);
    m_bSpinnerShown = FALSE;
}

void CFindFriendWnd::ShowStatus(const WCHAR* pszText)
{
    m_lblStatus.SetText(pszText);
    // The text is replaced in any case, but the label is added only once. Nothing is repainted
    // here; the callers redraw afterwards.
    if (!m_bStatusShown)
        AddControl(&m_lblStatus);
    m_bStatusShown = TRUE;
}

void CFindFriendWnd::Search()
{
    // Old results go before the input is checked, so a rejected number also leaves an empty list.
    m_listResults.RemoveAllItems();
    m_scroll.ScrollTo(SCROLL_TO_START, 0, TRUE);
    m_scroll.Invalidate(nullptr); // the results are gone
    if (m_nMode != FIND_BY_CONDITIONS) {
        SearchByNumber();
        return;
    }
    // Setting a timer with the same id again restarts it, so pressing search during a search gives
    // the new request the full time.
    SetTimer(m_hWnd, TIMER_SEARCH, TIMER_SEARCH_MS, nullptr);
    StartSpinner();
    ShowSearching();
    // The request carries each choice as one byte, so the table indexes must stay below 256.
    m_pSession->SearchUsers(static_cast<BYTE>(m_nGenderIndex), static_cast<BYTE>(m_nAgeIndex),
                            static_cast<BYTE>(m_nProvinceIndex));
}

void CFindFriendWnd::SearchByNumber()
{
    const CWideString& strNumber = *m_editNumber.GetText();
    int nLength = strNumber.GetLength();
    if (nLength < 5) {
        ShowMessageBox(m_hWnd, u"请输入正确的号码,至少5位!", 1, FALSE);
        return;
    }
    // Ten digits beginning with 4 or more lie beyond the 32-bit range of account numbers.
    if (nLength == NUMBER_MAX_LENGTH && strNumber.GetBuffer()[0] > u'3') {
        ShowMessageBox(m_hWnd, u"请输入有效的号码!", 1, FALSE);
        return;
    }
    DWORD nUin = 0;
    // Stops at the first character that is not a digit. The edit takes ten characters and the
    // check above refuses a first digit over 3, so the largest value is 3999999999, which fits a
    // DWORD.
    for (const WCHAR* p = strNumber.GetBuffer(); *p >= u'0' && *p <= u'9'; ++p)
        nUin = nUin * 10 + static_cast<DWORD>(*p - u'0');
    // Kept for OnUserInfo, which picks the matching record out of the session's list.
    m_nSearchUin = nUin;
    // The length check alone does not ensure five significant digits: "00123" has five characters
    // but gives 123 and is refused here.
    if (nUin <= 9999) {
        ShowMessageBox(m_hWnd, u"请输入有效的号码!", 1, FALSE);
        return;
    }
    if (IsFriend(nUin)) {
        ShowMessageBoxEx(m_hWnd, u"该用户已在好友列表!", nullptr, 0, MESSAGE_AUTO_CLOSE_MS, FALSE, FALSE);
        return;
    }
    SetTimer(m_hWnd, TIMER_SEARCH, TIMER_SEARCH_MS, nullptr);
    StartSpinner();
    m_editNumber.SetFocus(FALSE);
    ShowSearching();
    // The lookup is only queued for the worker thread, so this returns at once and the answer
    // arrives later as WM_SESSION_USER_INFO.
    PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_GET_USER_INFO, nUin, 0);
}

// Paints the searching state before the request goes out: a posted answer is handled before a pending
// paint, so a quick answer would otherwise end the search without the user ever seeing it begin.
void CFindFriendWnd::ShowSearching()
{
    Redraw();
    UpdateWindow();
}

void CFindFriendWnd::AddResult(DWORD nUin, const WCHAR* pszNick, WORD nFace)
{
    // The entry is handed to the list; this window keeps no pointer to it and never deletes it.
    auto* pEntry = new ContactEntry;
    pEntry->m_strNumber = UintToString(nUin).GetBuffer();
    pEntry->m_strNickname = pszNick;
    pEntry->m_nUin = nUin;
    pEntry->m_nFace = nFace;
    // Results are marked online without looking up their real state.
    pEntry->m_bOnline = 1;
    pEntry->m_nKind = CONTACT_KIND_PERSON;
    pEntry->m_bStranger = 0;
    pEntry->m_nResultMarker = 1;
    pEntry->m_bSearchResult = 1;
    m_listResults.AddEntry(pEntry);
}

void CFindFriendWnd::ShowResults()
{
    m_listResults.UpdateHeight();
    // Needed in number mode, where the scroll window starts hidden; in condition mode it is
    // visible already.
    m_scroll.SetVisible(TRUE);
    Redraw();
}

void CFindFriendWnd::OnUserInfo()
{
    KillTimer(m_hWnd, TIMER_SEARCH);
    StopSpinner();
    m_listResults.RemoveAllItems();
    {
        // The inner block ends the lock before ShowResults repaints. Each record with the searched
        // number adds a row; without a match the list stays empty.
        CSessionListLock lock(*m_pSession);
        for (const UserInfoRecord& rec : m_pSession->m_vecUserInfos) {
            if (rec.m_nUin == m_nSearchUin)
                AddResult(rec.m_nUin, rec.m_szNick, rec.m_nFace);
        }
    }
    ShowResults();
}

void CFindFriendWnd::OnSearchResult(BOOL bFound)
{
    KillTimer(m_hWnd, TIMER_SEARCH);
    StopSpinner();
    if (!bFound) {
        ShowStatus(u"无匹配!");
        Redraw();
        return;
    }
    // Runs once, at the first condition search that finds someone: the rows give way to the list
    // and are not put back. Later searches use the same three indexes.
    if (!m_bResultsInScroll) {
        m_scroll.RemoveChild(&m_rowGender);
        m_scroll.RemoveChild(&m_rowAge);
        m_scroll.RemoveChild(&m_rowProvince);
        m_scroll.AddChild(&m_listResults);
        m_bResultsInScroll = TRUE;
    }
    m_listResults.RemoveAllItems();
    for (const SearchResultEntry& entry : m_pSession->CopySearchResults())
        AddResult(entry.m_nUin, entry.m_szNick, entry.m_nFace);
    ShowResults();
}

void CFindFriendWnd::OnResultsNotify(WPARAM wParam, LPARAM lParam)
{
    // The casts keep negative coordinates negative, as when the pointer is dragged beyond the
    // upper or left edge.
    int x = static_cast<short>(LOWORD(lParam));
    int y = static_cast<short>(HIWORD(lParam));
    int nRow = m_listResults.ItemFromPoint(x, y);
    switch (HIWORD(wParam)) {
    case JX_MN_LBUTTONDOWN:
        if (!m_listResults.GetPressStoppedScroll()) {
            m_listResults.SetSel(nRow);
            m_listResults.InvalidateItem(nRow);
        }
        break;
    case JX_MN_MOUSEMOVE:
        // A move drops the highlight set by the press, as the user may be scrolling; the old row
        // is remembered because it has to be repainted.
        if (m_listResults.GetSel() >= 0) {
            int nOld = m_listResults.GetSel();
            m_listResults.SetSel(-1);
            m_listResults.InvalidateItem(nOld);
        }
        break;
    case JX_MN_LBUTTONUP:
        // Only a plain tap on a row goes on to add someone: not a drag, nor a press that stopped a
        // scroll.
        if (nRow < 0 || m_listResults.IsMoved() || m_listResults.GetPressStoppedScroll())
            break;
        // Clears the highlight without repainting; AddFromResults invalidates the row once it has
        // found its entry.
        m_listResults.SetSel(-1);
        AddFromResults(nRow);
        break;
    default:
        break;
    }
}

void CFindFriendWnd::AddFromResults(int nRow)
{
    ContactEntry* pEntry = m_listResults.GetEntry(nRow);
    if (pEntry == nullptr)
        return;
    // A condition search does not leave friends out of its results, so they are caught here before
    // a request is sent.
    if (IsFriend(pEntry->m_nUin)) {
        m_listResults.InvalidateItem(nRow);
        ShowMessageBox(m_hWnd, u"该用户已在好友列表!", 1, FALSE);
        return;
    }
    m_listResults.InvalidateItem(nRow);
    // The timer and the wait dialog before the request: the receive thread kills the one and closes the
    // other when the answer comes, however soon that is.
    SetTimer(m_hWnd, TIMER_ADD_FRIEND, TIMER_ADD_FRIEND_MS, nullptr);
    ShowWaitDialog(m_hWnd, nullptr, TRUE);
    m_pSession->AddFriend(pEntry->m_nUin);
}

void CFindFriendWnd::ChooseCondition(int nKind)
{
    // The index and the row are picked by the same kind, so one piece of code serves all three
    // conditions; any other kind is treated as the province.
    int* pnIndex = nKind == CONDITION_GENDER ? &m_nGenderIndex
                   : nKind == CONDITION_AGE  ? &m_nAgeIndex
                                             : &m_nProvinceIndex;
    UiItemButton* pRow = nKind == CONDITION_GENDER ? &m_rowGender
                         : nKind == CONDITION_AGE  ? &m_rowAge
                                                   : &m_rowProvince;
    RECT rcWork;
    GetWorkArea(&rcWork);
    auto* pDialog = new CSearchConditionDialog(m_pSession, *pnIndex, nKind);
    if (pDialog->CreatePopup(rcWork.left, rcWork.top, rcWork.right - rcWork.left, rcWork.bottom - rcWork.top,
                             m_hWnd, 0, 0) &&
        pDialog->DoModal(TRUE) == 1) {
        *pnIndex = pDialog->GetResult(nKind);
        // Reached only if the popup was created and ended with 1; otherwise both the index and the
        // row keep their old values.
        pRow->SetRightText(pDialog->GetSelectedText().GetBuffer());
        pRow->Invalidate(nullptr);
    }
    // Deleted only after its result and text have been read.
    delete pDialog;
    SetWindowText(u"查找");
}

void CFindFriendWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case FIND_ID_TOOLBAR:
        if (lParam == TOOLBAR_PART_LEFT)
            EndModal(2);
        else if (lParam == TOOLBAR_PART_RIGHT)
            Search();
        break;
    case FIND_ID_NUMBER_BOX:
        // A command from the number box empties the edit, while results already listed stay until
        // the next search.
        m_editNumber.SetText(u"");
        m_editNumber.Invalidate(nullptr);
        break;
    case FIND_ID_GENDER:
        ChooseCondition(CONDITION_GENDER);
        break;
    case FIND_ID_AGE:
        ChooseCondition(CONDITION_AGE);
        break;
    case FIND_ID_PROVINCE:
        ChooseCondition(CONDITION_PROVINCE);
        break;
    default:
        break;
    }
}

LRESULT CFindFriendWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SESSION_USER_INFO:
        // Only a search under way takes the answer; a late one after the time-out changes nothing.
        if (m_bSpinnerShown && m_nMode != FIND_BY_CONDITIONS)
            OnUserInfo();
        return 0;
    case WM_SESSION_SEARCH_RESULT:
        // The mode is tested too, so an answer meant for a search by number cannot end a condition
        // search. Only a wParam of 1 counts as found.
        if (m_bSpinnerShown && m_nMode == FIND_BY_CONDITIONS)
            OnSearchResult(wParam == 1);
        return 0;
    case JX_WM_MOUSE_NOTIFY:
        if (LOWORD(wParam) == FIND_ID_RESULTS) {
            OnResultsNotify(wParam, lParam);
            return 0;
        }
        break;
    default:
        break;
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CFindFriendWnd::OnTimer(UINT nId)
{
    switch (nId) {
    case TIMER_SEARCH:
        // A window timer repeats until it is killed, so it is stopped first and reports the
        // failure once.
        KillTimer(m_hWnd, TIMER_SEARCH);
        StopSpinner();
        ShowStatus(u"搜索好友失败!");
        Redraw();
        break;
    case TIMER_ADD_FRIEND:
        // Killed before the message box opens, so that it cannot fire again while the box is up.
        KillTimer(m_hWnd, TIMER_ADD_FRIEND);
        CloseWaitDialog();
        ShowMessageBox(m_hWnd, u"添加好友失败!", 1, FALSE);
        break;
    default:
        CJxManagerWnd::OnTimer(nId);
        break;
    }
}
