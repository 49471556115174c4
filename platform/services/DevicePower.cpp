// The power manager's stand-in: each device's power state is a registry value, D0 unless set.
#include "pm.h"

#include "winerror.h"
#include "winreg.h"

namespace {

// Looks up a device's power state by name in the registry and falls back to D0 when no usable
// value is stored.
const WCHAR kPowerStateKey[] = u"System\\CurrentControlSet\\Control\\Power\\State";

} // namespace

DWORD GetDevicePower(PVOID pvDevice, DWORD dwDeviceFlags, PCEDEVICE_POWER_STATE pDx)
{
    // pvDevice is read as a name, so POWER_NAME is required.
    if (!pvDevice || !pDx || !(dwDeviceFlags & POWER_NAME))
        return ERROR_INVALID_PARAMETER;
    *pDx = D0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPowerStateKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    DWORD type = 0, value = 0, cb = sizeof(value);
    LONG r = RegQueryValueExW(key, static_cast<LPCWSTR>(pvDevice), nullptr, &type,
                              reinterpret_cast<BYTE*>(&value), &cb);
    RegCloseKey(key);
    // A wrong type, a wrong size or a number out of range leaves D0 in place and still counts as
    // success; a stored 3 gives D3.
    if (r == ERROR_SUCCESS && type == REG_DWORD && cb == sizeof(value) && value < DWORD(PwrDeviceMaximum))
        *pDx = CEDEVICE_POWER_STATE(value);
    return ERROR_SUCCESS;
}
