// CGroupPageWnd: the groups page of the main window: one row per group of the user with its receive
// switch from the account's Mask file, or a line saying the user is in no group. Window thread only.
#pragma once

#include "controls/UiScrollWin.h"
#include "controls/UiStatic.h"
#include "lists/ContactList.h"
#include "window/JxManagerWnd.h"

class CClientSession;

constexpr int GROUP_SCROLL_ID = 100;
constexpr int GROUP_LIST_ID = 101;

class CGroupPageWnd : public CJxManagerWnd
{
public:
    explicit CGroupPageWnd(CClientSession* pSession);
    ~CGroupPageWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoGroupPage"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void Fill();
    void UpdateGroup(int nIndex);
    void RefreshNames();
    void SetReceiveFlagAll(DWORD bReceive);

    CContactList* GetList() { return &m_list; }

private:
    void Repaint();
    void SendMasksOnce();

    CContactList m_list;
    CClientSession* m_pSession;
    UiScrollWin m_scroll;
    UiStatic m_lblEmpty;
    BOOL m_bMasksSent = FALSE;
};
