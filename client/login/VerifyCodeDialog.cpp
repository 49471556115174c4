/*
 * Asks for the characters in a picture and hands them to the session's worker thread. LoadPicture
 * decodes a private copy of the session's bytes while the dialog is set up, and painting then
 * works from the decoded image. Edit notifications switch the confirm button on and off, and a
 * toolbar command ends the modal loop with a result that tells confirm from back.
 */
#include "login/VerifyCodeDialog.h"

#include <vector>

#include "common/PaintUtil.h"
#include "draw/DrawHelpers.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "input/InputPanel.h"
#include "SessionMessages.h"
#include "window/JxMessages.h"

namespace {
constexpr UINT RES_VERIFY_FRAME = 109;
constexpr int FRAME_EDGE = 8;
} // namespace

BOOL CVerifyCodeDialog::OnInitDialog()
{
    if (!CJxManagerWnd::OnInitDialog())
        return FALSE;
    int nWidth = GetClientWidth();
    int nHeight = GetClientHeight();
    m_toolbar.SetPos(0, nHeight - 70, nWidth, 70, 0);
    m_toolbar.SetId(100);
    m_toolbar.SetTextButton(TOOLBAR_PART_LEFT, TRUE, TRUE, u"返回");
    m_toolbar.SetTextButton(TOOLBAR_PART_RIGHT, TRUE, FALSE, u"完成");
    AddControl(&m_toolbar);

    m_line1.SetPos(0, 30, nWidth, 30, 0);
    m_line1.SetTextColor(VERIFY_TEXT_COLOR);
    m_line1.SetText(u"安全中心发现您的账号异常,");
    m_line1.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_line1);
    m_line2.SetPos(0, 60, nWidth, 30, 0);
    m_line2.SetTextColor(VERIFY_TEXT_COLOR);
    m_line2.SetText(u"请输入图中的字符后点击完成.");
    m_line2.SetTextFormat(TEXT_ONE_LINE_CENTRED);
    AddControl(&m_line2);

    m_editCode.SetPos(10, 90, nWidth - 20, 60, 0);
    m_editCode.SetId(101);
    m_editCode.SetMaxLength(VERIFY_CODE_MAX_LENGTH);
    m_editCode.SetInputMode(INPUT_MODE_LATIN, 0);
    m_editCode.SetLeftMargin(200);
    m_editCode.SetFramed(TRUE);
    AddControl(&m_editCode);
    m_editCode.SetFocus(TRUE);

    LoadPicture();
    return TRUE;
}

void CVerifyCodeDialog::LoadPicture()
{
    // A copy under the list lock: the receive thread replaces the picture when the next one comes.
    std::vector<BYTE> vecBytes;
    {
        CSessionListLock lock(*m_pSession);
        // Pointer and size are read under one lock, so they belong to the same picture. Without a
        // picture the vector stays empty, m_bPicture stays FALSE and the dialog still opens.
        if (m_pSession->m_pVerifyPicture != nullptr && m_pSession->m_cbVerifyPicture > 0)
            vecBytes.assign(m_pSession->m_pVerifyPicture,
                            m_pSession->m_pVerifyPicture + m_pSession->m_cbVerifyPicture);
    }
    // The imaging component checks the bytes; a picture that does not decode leaves an empty frame.
    if (!vecBytes.empty())
        m_bPicture =
            m_picture.LoadFromBuffer(vecBytes.data(), static_cast<UINT>(vecBytes.size()), TRUE, FALSE, FALSE);
}

RECT CVerifyCodeDialog::FrameRect() const
{
    // The frame hangs below the edit box: the box spans 90 to 150, so the frame runs from 160 to
    // 220, with 10 left free at each side.
    int nBottom = m_editCode.GetY() + m_editCode.GetHeight();
    return RECT{10, nBottom + 10, GetClientWidth() - 10, nBottom + 70};
}

void CVerifyCodeDialog::PaintContent(HDC hdc, const RECT* prcPaint)
{
    RECT rcFrame = FrameRect();
    CImage* pFrame = GetImage(GetResModule(), RES_VERIFY_FRAME, TRUE);
    if (pFrame != nullptr && pFrame->IsDCReady()) {
        RECT rcSource{0, 0, pFrame->GetWidth(), pFrame->GetHeight()};
        DrawImageNineGrid(hdc, &rcFrame, pFrame->GetMemDC(), &rcSource, SLICE_MODE_STRETCH, FRAME_EDGE,
                          FRAME_EDGE, FRAME_EDGE, FRAME_EDGE, TRUE);
    }
    if (m_bPicture)
        DrawCentredImage(hdc, &m_picture, rcFrame);
    CJxManagerWnd::PaintContent(hdc, prcPaint);
}

LRESULT CVerifyCodeDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == JX_WM_EDIT_NOTIFY && LOWORD(wParam) == 101) {
        // One character enables the confirm button and clearing the box disables it again; the
        // message still goes on to the base class.
        m_toolbar.SetPartEnabled(TOOLBAR_PART_RIGHT, m_editCode.GetText()->GetLength() > 0);
        m_toolbar.Invalidate(nullptr);
    }
    return CJxManagerWnd::OnMessage(msg, wParam, lParam);
}

void CVerifyCodeDialog::OnJxCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != 100)
        return;
    if (lParam == TOOLBAR_PART_RIGHT) {
        m_editCode.SetFocus(FALSE);
        const CWideString& strCode = *m_editCode.GetText();
        int cch = strCode.GetLength();
        // An empty code leaves the dialog open, with nothing allocated yet.
        if (cch == 0)
            return;
        // The worker frees the copy after sending it.
        WCHAR* pszCopy = new WCHAR[static_cast<size_t>(cch) + 1];
        // The buffer holds the text and a terminator: a code of 4 takes 5 elements, while wParam
        // carries 4. A copy is needed because the worker handles the message later, when the edit
        // box may be gone.
        std::copy(strCode.GetBuffer(), strCode.GetBuffer() + cch, pszCopy);
        pszCopy[cch] = 0;
        // Ownership passes with a successful post. When the post fails no thread receives the
        // pointer, so it is freed here.
        if (!PostThreadMessageW(m_pSession->m_dwWorkerThreadId, TM_SEND_VERIFY_CODE, static_cast<WPARAM>(cch),
                                reinterpret_cast<LPARAM>(pszCopy)))
            delete[] pszCopy;
        EndModal(1);
    } else if (lParam == TOOLBAR_PART_LEFT) {
        m_editCode.SetFocus(FALSE);
        EndModal(2);
    }
}
