// The device manager: searching the loaded drivers by interface, and I/O controls on an opened device.
#pragma once

#include "fileapi.h"
#include "windef.h"

enum DeviceSearchType
{
    DeviceSearchByLegacyName = 0,
    DeviceSearchByDeviceName = 1,
    DeviceSearchByBusName = 2,
    DeviceSearchByGuid = 3,
    DeviceSearchByParent = 4,
};

#define DEVICENAMESIZE 6

// dwSize must be set to sizeof(DEVMGR_DEVICE_INFORMATION) by the caller.
struct DEVMGR_DEVICE_INFORMATION
{
    DWORD dwSize;
    HANDLE hDevice;
    HANDLE hParentDevice;
    WCHAR szLegacyName[DEVICENAMESIZE];
    WCHAR szDeviceKey[MAX_PATH];
    WCHAR szDeviceName[MAX_PATH];
    WCHAR szBusName[MAX_PATH]; // the name CreateFile opens
};
typedef DEVMGR_DEVICE_INFORMATION* PDEVMGR_DEVICE_INFORMATION;

// The first device that matches (for DeviceSearchByGuid pvSearchParam is the interface's GUID*). The
// search handle is closed with CloseHandle. INVALID_HANDLE_VALUE when nothing matches
// (ERROR_NO_MORE_ITEMS) or on bad arguments.
HANDLE WINAPI FindFirstDevice(DeviceSearchType searchType, LPCVOID pvSearchParam,
                              PDEVMGR_DEVICE_INFORMATION pdi);

// A control code of the device's driver; ERROR_INVALID_HANDLE for a handle that is not a device,
// ERROR_NOT_SUPPORTED for a code the driver does not know.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuf, DWORD nInBufSize,
                            LPVOID lpOutBuf, DWORD nOutBufSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped);
