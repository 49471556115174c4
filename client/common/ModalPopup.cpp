/*
 * Sizes a window to the work area, then runs it modally until it closes.
 */
#include "common/ModalPopup.h"

#include "JxSettings.h"

int RunOverWorkArea(CJxManagerWnd& wnd, HWND hOwner)
{
    RECT rc;
    GetWorkArea(&rc);
    if (!wnd.CreatePopup(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hOwner, 0, 0))
        return 0;
    return wnd.DoModal(TRUE);
}
