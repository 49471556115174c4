// CFindFriendWnd ("查找"): finds a user by number or by gender, age band and province, shows the
// results and sends an add-friend request for a tapped result. The session reports through its
// window messages; the search and add time-outs are timers on this window.
#pragma once

#include "ClientSession.h"
#include "controls/BusySpinner.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiSelectBox.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "edit/UiEdit.h"
#include "lists/ContactList.h"
#include "window/JxManagerWnd.h"

enum FindFriendMode
{
    FIND_BY_NUMBER = 0,
    FIND_BY_CONDITIONS = 2,
};

class CFindFriendWnd : public CJxManagerWnd
{
public:
    CFindFriendWnd(CClientSession* pSession, int nMode);
    ~CFindFriendWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoFindFriend"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT nId) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    BOOL IsFriend(DWORD nUin);
    CContactList& GetResults() { return m_listResults; }
    UiEdit& GetNumberEdit() { return m_editNumber; }

private:
    void InitNumberMode(int nWidth, int nHeight);
    void InitConditionMode(int nWidth, int nHeight);
    void PlaceConditionRow(UiItemButton& row, const WCHAR* pszCaption, const WCHAR* pszValue, int nTop,
                           int nId);
    void Search();
    void SearchByNumber();
    void StartSpinner();
    void StopSpinner();
    void ShowStatus(const WCHAR* pszText);
    void AddResult(DWORD nUin, const WCHAR* pszNick, WORD nFace);
    void ShowResults();
    void OnUserInfo();
    void OnSearchResult(BOOL bFound);
    void OnResultsNotify(WPARAM wParam, LPARAM lParam);
    void AddFromResults(int nRow);
    void ChooseCondition(int nKind);
    void Redraw() { InvalidateRect(nullptr, FALSE); }
    void ShowSearching();

    int m_nMode;
    CClientSession* m_pSession;
    UiToolbar m_toolbar;
    CContactList m_listResults;
    UiScrollWin m_scroll;
    UiEdit m_editNumber;
    UiSelectBox m_boxNumber;
    UiItemButton m_rowGender;
    UiItemButton m_rowAge;
    UiItemButton m_rowProvince;
    DWORD m_nSearchUin = 0;
    int m_nAgeIndex = 2;
    int m_nGenderIndex = 0;
    int m_nProvinceIndex = 2;
    CBusySpinner m_spinner;
    UiStatic m_lblSearching; // the spinner's caption
    UiStatic m_lblStatus;
    BOOL m_bSpinnerShown = FALSE;
    BOOL m_bStatusShown = FALSE;
    BOOL m_bResultsInScroll = FALSE;
};
