// The device manager's table of loaded drivers (searched by FindFirstDevice) and the kind of kernel
// object a driver returns from its stream-device opener so that DeviceIoControl reaches it.
// Implemented in services/.
#pragma once

#include <string>

#include "jxplat/handles.h"
#include "windef.h"

namespace jxplat {

class CIoControlDevice : public CKernelObject
{
public:
    // ERROR_SUCCESS, or the error DeviceIoControl reports.
    virtual DWORD IoControl(DWORD dwCode, const void* pIn, DWORD cbIn, void* pOut, DWORD cbOut,
                            DWORD* pcbReturned) = 0;
};

struct DeviceRecord
{
    GUID guidInterface;
    std::u16string strLegacyName;
    std::u16string strDeviceKey;
    std::u16string strDeviceName;
    std::u16string strBusName;
};

// Adding a device with a bus name already listed replaces it.
void AddDevice(const DeviceRecord& record);
void RemoveDevice(const std::u16string& strBusName);

} // namespace jxplat
