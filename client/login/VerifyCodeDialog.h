// CVerifyCodeDialog: the picture the service sent when it doubts a login, and a box for its code.
// Ends with 1 when the code went to the worker, 2 for "返回".
#pragma once

#include "ClientSession.h"
#include "controls/UiStatic.h"
#include "controls/UiToolbar.h"
#include "draw/Image.h"
#include "edit/UiEdit.h"
#include "window/JxManagerWnd.h"

constexpr int VERIFY_CODE_MAX_LENGTH = 4;
constexpr COLORREF VERIFY_TEXT_COLOR = 0x6F5046;

class CVerifyCodeDialog : public CJxManagerWnd
{
public:
    explicit CVerifyCodeDialog(CClientSession* pSession) : m_pSession(pSession) {}
    ~CVerifyCodeDialog() override = default;

    const WCHAR* GetClassName() override { return u"JxKivoVerifyCode"; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PaintContent(HDC hdcBackBuffer, const RECT* prcPaint) override;
    void OnJxCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // Whether the service's bytes made a picture.
    BOOL HasPicture() const { return m_bPicture; }

private:
    void LoadPicture();
    RECT FrameRect() const;

    CClientSession* m_pSession;
    UiToolbar m_toolbar;
    UiStatic m_line1;
    UiStatic m_line2;
    UiEdit m_editCode;
    CImage m_picture;
    BOOL m_bPicture = FALSE;
};
