// CFriendProfileWnd ("好友资料"): one user's profile (gender, age, full name, city, address, the
// personal page and the description), asked from the service when the session does not hold it yet.
// Opened for a contact (with its entry) or for the user's own number (without). The personal-page
// row starts the web browser with the page's address. Ends with 2.
#pragma once

#include "ClientSession.h"
#include "controls/AutoSizeButton.h"
#include "controls/ContactHeader.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "lists/ListEntries.h"
#include "window/JxManagerWnd.h"

// The browser that shows web pages, started with the address as its whole command line.
extern const WCHAR BROWSER_PROGRAM_PATH[];

class CFriendProfileWnd : public CJxManagerWnd
{
public:
    // pEntry: the contact's entry, which takes a nickname it lacks; null for the own profile.
    CFriendProfileWnd(CClientSession* pSession, DWORD nUin, ContactEntry* pEntry);
    ~CFriendProfileWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoFriendProfile"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // Fills the rows from the session's profile of the number, or asks the service for it.
    void ShowProfile();

    CContactHeader& GetHeader() { return m_header; }
    int GetPageRowBottom() const { return m_rowPage.GetY() + m_rowPage.GetHeight(); }
    int GetDescriptionTop() const { return m_rowDescription.GetY(); }
    int GetDescriptionHeight() const { return m_rowDescription.GetHeight(); }

private:
    void SetUpHeader(int nWidth);
    // The own profile's header: the best name and face the session knows of the own account now.
    void ShowOwnName();
    void PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop);
    // False when the session holds no profile of the number yet.
    bool FillRows();
    void OpenPersonalPage();
    void Leave();

    UiToolbar m_toolbar;
    CContactHeader m_header;
    UiItemButton m_rowAge;
    UiItemButton m_rowGender;
    UiItemButton m_rowRealName;
    CAutoSizeButton m_rowDescription;
    UiItemButton m_rowAddress;
    UiItemButton m_rowCity;
    CAutoSizeButton m_rowPage;
    UiScrollWin m_scroll;
    CClientSession* m_pSession;
    DWORD m_nUin;
    ContactEntry* m_pEntry;
};
