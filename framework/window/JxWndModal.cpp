// CJxWnd's nested modal loop on its thread's shared message record.
#include "window/JxWnd.h"

#include "DebugZone.h"
#include "window/JxWndInternal.h"
#include "window/MessageLoop.h"

using jxwnd::HandleValue;

void CJxWnd::EndModal(int nResult)
{
    m_nModalResult.store(nResult);
    m_dwModalFlags.fetch_and(~JXWND_MODAL_WANTED);
    PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

int CJxWnd::DoModal(BOOL bDisableParent)
{
    JxTraceZone(ZONE_JXWND, u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, enter...\n", HandleValue(m_hWnd));
    if (!m_hWnd)
        return -1;
    m_dwModalFlags.fetch_or(JXWND_MODAL_WANTED);
    ReleaseCapture();
    BeginTapFilter();
    if (m_nShowAnimation != 0) {
        JxTraceZone(ZONE_JXWND,
                    u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, AnimateWindow(nAnim=%d, true)...\n",
                    HandleValue(m_hWnd), m_nShowAnimation);
        AnimateWindow(m_nShowAnimation, TRUE);
    }
    Show(TRUE, FALSE);
    // A window made never to take the activation (the wait dialog) leaves it where it is: made active
    // here, hiding it would hand the activation to its owner, raised over a dialog opened meanwhile.
    if ((GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) == 0)
        SetForegroundWindow(m_hWnd);
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
    HWND hParent = GetParent();
    bool bParentDisabled = hParent && bDisableParent;
    if (bParentDisabled)
        EnableWindow(hParent, FALSE);
    m_dwModalFlags.fetch_or(JXWND_MODAL_RUNNING);
    StampTapFilter();

    // The quit flag is tested before each read: a dialog opened after a WM_QUIT was read must not wait
    // for messages that will never come.
    MessageLoopState* pState = GetMessageLoopState();
    while (!pState->bQuit && (m_dwModalFlags.load() & JXWND_MODAL_WANTED)) {
        if (!ReadLoopMessage(pState))
            break;
        DispatchLoopMessage(pState);
    }

    BeginTapFilter();
    m_dwModalFlags.fetch_and(~JXWND_MODAL_RUNNING);
    if (bParentDisabled)
        EnableWindow(hParent, TRUE);
    if (m_nHideAnimation != 0 && !pState->bQuit && GetForegroundWindow() == m_hWnd) {
        JxTraceZone(ZONE_JXWND,
                    u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, AnimateWindow(nAnim=%d, false)...\n",
                    HandleValue(m_hWnd), m_nHideAnimation);
        AnimateWindow(m_nHideAnimation, FALSE);
    }
    Show(FALSE, FALSE);
    StampTapFilter();
    JxTraceZone(ZONE_JXWND, u"**ZONE_JXWND** CJxWnd::DoModal: m_hWnd=0x%X, exit...\n", HandleValue(m_hWnd));
    return m_nModalResult.load();
}
