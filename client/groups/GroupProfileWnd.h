// CGroupProfileWnd ("群组资料"): the group's number, name and notice.
#pragma once

#include "ClientSession.h"
#include "controls/AutoSizeButton.h"
#include "controls/ContactHeader.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "lists/ListEntries.h"
#include "window/JxManagerWnd.h"

// Reads its data once, in OnInitDialog; a notice that changes later shows when the window is next
// opened.
class CGroupProfileWnd : public CJxManagerWnd
{
public:
    CGroupProfileWnd(CClientSession* pSession, const ContactEntry& entry);
    ~CGroupProfileWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoGroupProfile"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // Meaningful only after OnInitDialog has placed the row.
    int GetNoticeHeight() const { return m_rowNotice.GetHeight(); }

private:
    CWideString FindMemo();

    UiToolbar m_toolbar;
    CContactHeader m_header;
    UiItemButton m_rowNumber;
    CAutoSizeButton m_rowName;
    CAutoSizeButton m_rowNotice;
    // Not owned; FindMemo locks it and reads its group records.
    CClientSession* m_pSession;
    // A copy, so the window does not depend on the opener's entry staying alive.
    ContactEntry m_entry;
    UiScrollWin m_scroll;
};
