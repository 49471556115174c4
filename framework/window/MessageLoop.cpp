/*
 * Reads, filters and dispatches the messages of a thread's loops through one thread-local record.
 * ReadLoopMessage fills the record and DispatchLoopMessage then works on whatever it holds, so the
 * two are called in that order. BeginTapFilter and StampTapFilter bracket a slow step such as a
 * transition, and IsStaleTap drops the taps made before its end.
 */
#include "window/MessageLoop.h"

namespace {

thread_local MessageLoopState t_state = {{}, 1, 0, FALSE, FALSE, 0};

bool IsPointerMessage(UINT msg)
{
    return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}

} // namespace

MessageLoopState* GetMessageLoopState()
{
    return &t_state;
}

void BeginTapFilter()
{
    t_state.bArmed = TRUE;
    t_state.dwStamp = 0;
    t_state.nMode = 0;
}

void StampTapFilter()
{
    t_state.dwStamp = GetTickCount();
    t_state.nMode = 1;
}

BOOL IsStaleTap(const MSG* pMsg)
{
    if (!t_state.bArmed || !pMsg || !IsPointerMessage(pMsg->message))
        return FALSE;
    if (t_state.nMode != 1)
        return TRUE;
    // Signed difference: the tick count wraps after 49.7 days.
    if (static_cast<LONG>(pMsg->time - t_state.dwStamp) < 0)
        return TRUE;
    t_state.bArmed = FALSE;
    return FALSE;
}

BOOL ReadLoopMessage(MessageLoopState* pState)
{
    BOOL bResult = GetMessageW(&pState->msg, nullptr, 0, 0);
    if (bResult > 0)
        return TRUE;
    // -1 cannot happen without a window filter; treat it as the end rather than spin on it.
    int nCode = bResult == 0 ? static_cast<int>(pState->msg.wParam) : -1;
    // Only the first end is recorded, so a later read cannot replace the exit code.
    if (!pState->bQuit) {
        pState->bQuit = TRUE;
        pState->nExitCode = nCode;
    }
    return FALSE;
}

void DispatchLoopMessage(MessageLoopState* pState)
{
    if (IsStaleTap(&pState->msg))
        return;
    TranslateMessage(&pState->msg);
    DispatchMessageW(&pState->msg);
}
