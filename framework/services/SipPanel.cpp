/*
 * Asks for the panel's state before changing it, so SipShowIM runs only for a real change; a
 * failed query counts as hidden.
 */
#include "services/SipPanel.h"

#include <sipapi.h>

namespace SipPanel {

BOOL IsShown()
{
    SIPINFO info = {};
    info.cbSize = sizeof(info);
    if (!SipGetInfo(&info))
        return FALSE;
    return (info.fdwFlags & SIPF_ON) != 0 ? TRUE : FALSE;
}

void Hide()
{
    if (IsShown())
        SipShowIM(SIPF_OFF);
}

void Show()
{
    if (!IsShown())
        SipShowIM(SIPF_ON);
}

} // namespace SipPanel
