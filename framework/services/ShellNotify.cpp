/*
 * Both calls differ only in the flag they pass on; a NULL window never reaches ShellNotifyWrite.
 */
#include "services/ShellNotify.h"

#include "services/PlatformApi.h"

BOOL ShellNotifySet(HWND hWnd, int nValue)
{
    return hWnd != nullptr && ShellNotifyWrite(hWnd, nValue, TRUE);
}

BOOL ShellNotifyClear(HWND hWnd, int nValue)
{
    return hWnd != nullptr && ShellNotifyWrite(hWnd, nValue, FALSE);
}
