/*
 * Shows a login in progress and offers one way out of it, the cancel button. OnInitDialog stacks
 * the controls down the client area and starts the spinner on the window handle, so the base class
 * has to succeed first. A tap on the toolbar's left part stops the spinner, destroys the window
 * and then reports the cancel to the parent.
 */
#include "login/LoginProgressWnd.h"

#include "common/ClientImages.h"
#include "common/ClientMessages.h"
#include "common/PaintUtil.h"
#include "window/JxMessages.h"

const WCHAR LOGIN_LEGAL_LINE1[] = u"使用Kivo即表示您同意Kivo服务条款";
const WCHAR LOGIN_LEGAL_LINE2[] = u"Copyright © Kivo. All Rights Reserved";

namespace {
constexpr UINT PIC_LOGIN_LOGO = 112;
constexpr int STATUS_FONT_SIZE = 22;
constexpr int LEGAL_FONT_SIZE = 20;
} // namespace

CLoginProgressWnd::CLoginProgressWnd(const WCHAR* pszAccount) : m_strAccount(pszAccount) {}

CLoginProgressWnd::~CLoginProgressWnd()
{
    // A cancel has already stopped the spinner, and a failed OnInitDialog never started it, so
    // Stop has to accept an idle spinner.
    m_spinner.Stop();
}

BOOL CLoginProgressWnd::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - 70, nWidth, 70, 0);
    m_toolbar.SetId(100);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"取消");
    AddControl(&m_toolbar);

    m_logo.SetPos(0, 0, nWidth, 231, 0);
    m_logo.LoadImage(GetProgramModule(), RT_RCDATA, PIC_LOGIN_LOGO, TRUE);
    AddControl(&m_logo);

    m_spinner.SetPos(0, 250, nWidth, 60, 0);
    AddControl(&m_spinner);
    m_spinner.Start(m_hWnd);

    CWideString strNumber(u"号码");
    strNumber += m_strAccount.GetBuffer();
    m_number.SetPos(0, 320, nWidth, 30, 0);
    m_number.SetText(strNumber.GetBuffer());
    m_number.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_number);

    m_status.SetPos(0, 360, nWidth, 30, 0);
    m_status.SetText(u"正在登录...");
    m_status.SetFontSize(STATUS_FONT_SIZE);
    m_status.SetTextColor(LOGIN_GREY_TEXT);
    m_status.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_status);

    UiStatic* apLegal[] = {&m_legal1, &m_legal2};
    const WCHAR* apszLegal[] = {LOGIN_LEGAL_LINE1, LOGIN_LEGAL_LINE2};
    for (int i = 0; i < 2; ++i) {
        // Both lines hang from the bottom edge: at a client height of 640 they sit at 470 and 500
        // and end at 530, 40 above the toolbar at 570. Below a height of 560 the first would run
        // into the status text, which ends at 390.
        apLegal[i]->SetPos(0, nHeight - 170 + 30 * i, nWidth, 30, 0);
        apLegal[i]->SetText(apszLegal[i]);
        apLegal[i]->SetFontSize(LEGAL_FONT_SIZE);
        apLegal[i]->SetTextColor(LOGIN_GREY_TEXT);
        apLegal[i]->SetTextFormat(TEXT_ONE_LINE_CENTRED);
        AddControl(apLegal[i]);
    }
    SetWindowText(u"登录");
    return TRUE;
}

void CLoginProgressWnd::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != 100 || lParam != TOOLBAR_PART_LEFT)
        return;
    m_spinner.Stop();
    // The window goes first and the object is not touched after the send: the login window deletes
    // it when it likes, even while handling the cancel.
    HWND hParent = GetParent();
    // The parent handle is read before this call because GetParent needs the window that Destroy
    // takes away.
    Destroy();
    ::SendMessageW(hParent, WM_CLIENT_CANCEL_LOGIN, 0, 0);
}
