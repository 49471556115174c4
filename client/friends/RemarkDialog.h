// CRemarkDialog ("修改备注"): one line to edit a friend's remark. The opener sets m_strText before
// creating it; the dialog ends with 1 when a different text was saved (then in m_strText), else 2.
#pragma once

#include "controls/UiToolbar.h"
#include "edit/UiEdit.h"
#include "window/JxManagerWnd.h"

class CRemarkDialog : public CJxManagerWnd
{
public:
    CRemarkDialog() = default;
    ~CRemarkDialog() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoRemark"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    UiEdit& GetEdit() { return m_edit; }

    CWideString m_strText;

private:
    void Save();

    UiToolbar m_toolbar;
    UiEdit m_edit;
};
