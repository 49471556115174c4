// CAboutWnd ("关于"): the service's forum address, the client's name and version, and the legal notice.
#pragma once

#include "controls/UiButton.h"
#include "controls/UiScrollWin.h"
#include "controls/UiToolbar.h"
#include "window/JxManagerWnd.h"

class CAboutWnd : public CJxManagerWnd
{
public:
    CAboutWnd() = default;
    ~CAboutWnd() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoAbout"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    void PlaceRow(UiItemButton& row, const WCHAR* pszCaption, const WCHAR* pszSecond, int nIndex);

    UiToolbar m_toolbar;
    UiItemButton m_rowForum;
    UiItemButton m_rowVersion;
    UiItemButton m_rowNotice;
    UiScrollWin m_scroll;
};
