/*
 * Passes a window's messages, size and painting on to its control tree, which fills the client
 * area from (0, 0).
 */
#include "window/JxManagerWnd.h"

#include "window/JxMessages.h"

CJxManagerWnd::~CJxManagerWnd()
{
    // The window goes before the manager, so no message reaches a half-destroyed tree.
    Destroy();
    m_winManager.SetHostWnd(nullptr);
}

LRESULT CJxManagerWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The tree sees each message first and its result is ignored; all but JX_WM_ACTIVATE then go
    // on to the base class.
    m_winManager.DispatchMessage(msg, wParam, lParam);
    if (msg == JX_WM_ACTIVATE) {
        m_winManager.OnActivate(wParam);
        return 0;
    }
    return CJxWnd::OnMessage(msg, wParam, lParam);
}

void CJxManagerWnd::OnSize(int nWidth, int nHeight)
{
    m_winManager.SetPos(0, 0, nWidth, nHeight, 0);
}

void CJxManagerWnd::PaintContent(HDC hdcBackBuffer, const RECT* prcPaint)
{
    m_winManager.PaintWindow(hdcBackBuffer, prcPaint);
}

BOOL CJxManagerWnd::OnInitDialog()
{
    if (!CJxWnd::OnInitDialog())
        return FALSE;
    m_winManager.SetPos(0, 0, GetClientWidth(), GetClientHeight(), 0);
    m_winManager.SetHostWnd(m_hWnd);
    return TRUE;
}
