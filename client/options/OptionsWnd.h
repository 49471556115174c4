// COptionsWnd ("选项"): the user's own header and the options of the logged-in account: presence, own
// profile, finding friends, the sound prompt, receiving all group messages, about, and logging out.
// Run modally by the main window; ends with 1 when the user logged out, 2 otherwise.
#pragma once

#include "ClientSession.h"
#include "controls/ContactHeader.h"
#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "window/JxManagerWnd.h"

enum
{
    OPTIONS_RESULT_LOGGED_OUT = 1,
    OPTIONS_RESULT_BACK = 2,
};

class COptionsWnd : public CJxManagerWnd
{
public:
    explicit COptionsWnd(CClientSession* pSession) : m_pSession(pSession) {}
    ~COptionsWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoOptions"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void SetUpHeader(int nWidth);
    // True when the session knows the own brief information (the header then shows it).
    bool TakeOwnInfo();
    int PlaceRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId);
    int PlaceArrowRow(UiItemButton& row, const WCHAR* pszCaption, int nTop, int nId);
    int PlaceSwitchRow(UiItemButton& row, UiButton& btnSwitch, const WCHAR* pszCaption, int nTop, int nRowId,
                       int nSwitchId, DWORD bOn);
    void UpdateStatusRow();
    void OnDone();
    void ChooseStatus();
    void OpenOwnProfile();
    void OpenFind();
    void OpenAbout();
    void AskLogout();
    void OnGroupSwitch();
    void ApplyGroupSwitch();
    int RunChild(CJxManagerWnd* pWnd);

    UiToolbar m_toolbar;
    CClientSession* m_pSession;
    UiScrollWin m_scroll;
    CContactHeader m_header;
    UiItemButton m_rowStatus;
    UiItemButton m_rowProfile;
    UiItemButton m_rowFind;
    UiItemButton m_rowSound;
    UiItemButton m_rowGroups;
    UiItemButton m_rowAbout;
    UiButton m_btnSound;
    UiButton m_btnGroups;
    UiButton m_btnLogout;
    CImage* m_pArrow = nullptr;
    DWORD m_bGroupsAtOpen = 0;  // the receive-group-messages value last applied
    DWORD m_bGroupsApplied = 0; // the group switch already applied once in this visit
};
