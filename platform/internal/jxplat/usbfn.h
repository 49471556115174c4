// The USB function driver's stand-in: present from the start under its interface GUID, opened through
// its bus name. Tests set what it reports. Implemented in services/.
#pragma once

#include "windef.h"

namespace jxplat {

// The bus name CreateFile opens.
extern const WCHAR kUsbFunctionBusName[];

// Loads (the default) or unloads the driver: unloaded, device searches do not find it.
void SetUsbFunctionPresent(bool bPresent);
// The state the driver reports (0: the storage is lent to a computer; 1 at start). When a window
// message was registered with the driver, it is posted to every window of the process with the new
// state in wParam.
void SetUsbFunctionState(DWORD dwState);
// Makes the state query fail (ERROR_GEN_FAILURE) until cleared.
void SetUsbStateQueryFails(bool bFails);
// The message the last notification request handed over; 0 when none.
UINT GetUsbNotifyMessage();

} // namespace jxplat
