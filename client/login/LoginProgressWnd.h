// CLoginProgressWnd: the screen of a login under way, over the form: logo, spinner, the account, the
// service's legal lines and "取消".
#pragma once

#include "controls/BusySpinner.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "window/JxManagerWnd.h"
#include "WideString.h"

constexpr COLORREF LOGIN_GREY_TEXT = 0x958E82;
extern const WCHAR LOGIN_LEGAL_LINE1[];
extern const WCHAR LOGIN_LEGAL_LINE2[];

class CLoginProgressWnd : public CJxManagerWnd
{
public:
    explicit CLoginProgressWnd(const WCHAR* pszAccount);
    ~CLoginProgressWnd() override;

    const WCHAR* GetClassName() override { return u"JxKivoLoginProgress"; }
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    const CBusySpinner& GetSpinner() const { return m_spinner; }

private:
    CWideString m_strAccount;
    UiToolbar m_toolbar;
    UiStatic m_number;
    CBusySpinner m_spinner;
    UiImageStatic m_logo;
    UiStatic m_status;
    UiStatic m_legal1;
    UiStatic m_legal2;
};
