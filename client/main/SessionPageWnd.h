// CSessionPageWnd: the sessions page of the main window: the conversations of this login (people,
// groups and the system notices) with their unread counts, most unread first. Rows come from the
// session's pending messages; a conversation stays until the chat window closes it. Window thread only.
#pragma once

#include "controls/UiScrollWin.h"
#include "lists/ContactList.h"
#include "window/JxManagerWnd.h"

class CClientSession;

constexpr int SESSION_LIST_ID = 100;
constexpr int SESSION_SCROLL_ID = 101;

class CSessionPageWnd : public CJxManagerWnd
{
public:
    explicit CSessionPageWnd(CClientSession* pSession);
    ~CSessionPageWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoSessionPage"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void Rebuild();
    void CountUnread();
    void RefreshNames();
    void RefreshPresence();
    // The chat window's first message sent to a peer that has no conversation yet.
    void AddSession(const ContactEntry& entry);
    void RemoveSession(DWORD nUin);
    void UpdateSession(DWORD nUin);

    CContactList* GetList() { return &m_list; }

private:
    int FindRow(DWORD nKind, DWORD nSubKind, DWORD nKey);
    ContactEntry* MakePersonRow(DWORD nUin);
    void OnUserInfo(DWORD nUin);
    void OnRowTap(UINT nCode, int x, int y);
    void Repaint();

    CContactList m_list;
    CClientSession* m_pSession;
    UiScrollWin m_scroll;
};
