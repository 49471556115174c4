// The power manager's device-power query.
#pragma once

#include "windef.h"

enum CEDEVICE_POWER_STATE
{
    PwrDeviceUnspecified = -1,
    D0 = 0, // full on
    D1,
    D2,
    D3, // off, wakes on demand
    D4, // off
    PwrDeviceMaximum
};
typedef CEDEVICE_POWER_STATE* PCEDEVICE_POWER_STATE;

#define POWER_NAME 0x00000001u
#define POWER_FORCE 0x00001000u

// The state of the device named by pvDevice (with POWER_NAME, e.g. u"BKL1:"). The stand-in reads it
// from the REG_DWORD value of the device's name under HKEY_LOCAL_MACHINE\System\CurrentControlSet\
// Control\Power\State (D0 when absent), so tests and tools can set it.
DWORD GetDevicePower(PVOID pvDevice, DWORD dwDeviceFlags, PCEDEVICE_POWER_STATE pDx);
