// CBuddyPageWnd: the contacts page of the main window. The user's friends by category, each category a
// collapsible header over its list (an accordion: at most one open), then the strangers section
// (people who wrote but are no friends). Built from the session's lists and the account's Stranger
// file, kept current by the session's messages and by the main window. Window thread only.
#pragma once

#include <vector>

#include "controls/CategoryHeader.h"
#include "controls/UiScrollWin.h"
#include "lists/ContactList.h"
#include "window/JxManagerWnd.h"

class CClientSession;
struct FriendRecord;

// Control ids. Category k's header is CATEGORY_HEADER_ID + k and its list CATEGORY_LIST_ID + k: ranges
// of their own, so no number of categories reaches the strangers section's ids.
constexpr int BUDDY_SCROLL_ID = 100;
constexpr int STRANGER_HEADER_ID = 200;
constexpr int STRANGER_LIST_ID = 201;
constexpr int CATEGORY_HEADER_ID = 1000;
constexpr int CATEGORY_LIST_ID = 2000;
constexpr int CATEGORY_ID_RANGE = 1000;
constexpr int CATEGORY_HEADER_HEIGHT = 72;

class CBuddyPageWnd : public CJxManagerWnd
{
public:
    explicit CBuddyPageWnd(CClientSession* pSession);
    ~CBuddyPageWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoBuddyPage"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void BuildInitial();
    void Rebuild();
    void UpdateStrangers();
    void RecountOnline();
    void CopyRemarks();
    void AddNewFriend(DWORD nUin);
    void RemoveContact(DWORD nUin);

    // The category list in which a row was last opened, and the lists the main window reads rows of.
    int GetClickedList() const { return m_nClickedList; }
    CContactList* GetCategoryList(int nIndex);
    CContactList* GetStrangerList() { return &m_listStrangers; }
    int GetCategoryCount() const { return static_cast<int>(m_vecLists.size()); }
    CCategoryHeader* GetCategoryHeader(int nIndex);
    CCategoryHeader* GetStrangerHeader() { return &m_hdrStrangers; }
    UiScrollWin* GetScroll() { return &m_scroll; }

private:
    struct HeaderSlot
    {
        CCategoryHeader* pHeader;
        BYTE nCategoryId;
    };

    void AddCategory(const WCHAR* pszName, BYTE nCategoryId);
    void SetCounts(CCategoryHeader& header, int nOnline, int nTotal);
    // Headers, lists and the strangers section in one column, each list under its header when open.
    void Layout();
    void Repaint();
    void OnFriendStatus(DWORD nUin, BYTE nPresence);
    void OnSignatures(DWORD nFirst, DWORD nCount);
    void CopyFromFriends(void (*pfnCopy)(ContactEntry&, const FriendRecord&));
    void OnNewStranger(DWORD nUin);
    void OnStrangerInfo(DWORD nUin);
    void OnRowNotify(UINT nId, UINT nCode, int x, int y);
    void OnCategoryHeader(int nIndex);
    void OnStrangerHeader();
    void CloseAll();

    int m_nClickedList = 0;
    std::vector<CContactList*> m_vecLists;
    CContactList m_listStrangers;
    UiScrollWin m_scroll;
    CClientSession* m_pSession;
    std::vector<HeaderSlot> m_vecHeaders;
    CCategoryHeader m_hdrStrangers;
};

// The row of a uin in a list, or -1.
int FindRowByUin(CContactList& list, DWORD nUin);
