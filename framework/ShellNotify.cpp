/*
 * Both calls just report whether the window handle is non-null.
 */
#include "ShellNotify.h"

BOOL ShellNotifySet(HWND hWnd, int nValue)
{
    return hWnd != nullptr;
}

BOOL ShellNotifyClear(HWND hWnd, int nValue)
{
    return hWnd != nullptr;
}
