// The device manager's stand-in: a table of loaded drivers searched by GUID or name, and
// DeviceIoControl, which hands a control code to the driver behind an opened device handle.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "devmgr.h"
#include "jxplat/devices.h"
#include "winbase.h"
#include "winerror.h"

namespace jxplat {

// Keeps one process-wide table of device records, which AddDevice and RemoveDevice change and
// FindFirstDevice searches. The first search installs the built-in driver, so searches reach the
// table through Devices() and changes through Table(). A search copies its matches under the
// table's lock, reports the first and returns a handle to the object that holds them.
// DeviceIoControl does not use the table: it gets the driver's object from an open handle.
void InstallUsbFunctionDriver();

namespace {

struct DeviceTable
{
    std::mutex lock;
    std::vector<DeviceRecord> records;
};

DeviceTable& Table()
{
    static DeviceTable* table = new DeviceTable;
    return *table;
}

// The table as searches see it: with the drivers a handset loads at start, which add themselves.
DeviceTable& Devices()
{
    static std::once_flag loaded;
    // AddDevice must not come through here: during the installation it would enter this call_once
    // again and could deadlock. The table's lock must be free as well, since AddDevice takes it.
    std::call_once(loaded, [] { InstallUsbFunctionDriver(); });
    return Table();
}

// Ignores case for ASCII only; other characters must be equal. "USB1:" matches "usb1:", but "USB1"
// does not, because both lengths must agree. b must not be null.
bool SameText(const std::u16string& a, const WCHAR* b)
{
    size_t n = 0;
    for (; b[n] != 0; ++n) {
        if (n >= a.size())
            return false;
        char16_t x = a[n], y = b[n];
        if (x < 0x80 && y < 0x80 && std::tolower(x) != std::tolower(y))
            return false;
        if ((x >= 0x80 || y >= 0x80) && x != y)
            return false;
    }
    return n == a.size();
}

// pvParam is a GUID or a NUL-terminated name, depending on type. Names must match whole, without
// wildcards, and other search types match nothing.
bool Matches(const DeviceRecord& record, DeviceSearchType type, LPCVOID pvParam)
{
    switch (type) {
    case DeviceSearchByGuid:
        return std::memcmp(&record.guidInterface, pvParam, sizeof(GUID)) == 0;
    case DeviceSearchByLegacyName:
        return SameText(record.strLegacyName, static_cast<const WCHAR*>(pvParam));
    case DeviceSearchByDeviceName:
        return SameText(record.strDeviceName, static_cast<const WCHAR*>(pvParam));
    case DeviceSearchByBusName:
        return SameText(record.strBusName, static_cast<const WCHAR*>(pvParam));
    default:
        return false;
    }
}

// Cuts a long name to fit and always terminates it: with cchTo 8, at most 7 characters are kept.
// cchTo must be at least 1, or cchTo - 1 wraps around.
void CopyName(const std::u16string& from, WCHAR* to, size_t cchTo)
{
    size_t n = std::min(from.size(), cchTo - 1);
    std::copy_n(from.data(), n, to);
    to[n] = 0;
}

void FillInformation(const DeviceRecord& record, PDEVMGR_DEVICE_INFORMATION pdi)
{
    pdi->hDevice = nullptr;
    pdi->hParentDevice = nullptr;
    CopyName(record.strLegacyName, pdi->szLegacyName, DEVICENAMESIZE);
    CopyName(record.strDeviceKey, pdi->szDeviceKey, MAX_PATH);
    CopyName(record.strDeviceName, pdi->szDeviceName, MAX_PATH);
    CopyName(record.strBusName, pdi->szBusName, MAX_PATH);
}

// A search keeps the matches found when it began.
class CDeviceSearch : public CKernelObject
{
public:
    std::vector<DeviceRecord> matches;
};

} // namespace

void AddDevice(const DeviceRecord& record)
{
    DeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // The bus name is the key, compared without ASCII case. Replacing a record in place keeps its
    // position, and with it which match a search reports first.
    for (auto it = table.records.begin(); it != table.records.end(); ++it) {
        if (SameText(it->strBusName, record.strBusName.c_str())) {
            *it = record;
            return;
        }
    }
    table.records.push_back(record);
}

void RemoveDevice(const std::u16string& strBusName)
{
    DeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    std::erase_if(table.records,
                  [&](const DeviceRecord& r) { return SameText(r.strBusName, strBusName.c_str()); });
}

} // namespace jxplat

using namespace jxplat;

HANDLE WINAPI FindFirstDevice(DeviceSearchType searchType, LPCVOID pvSearchParam,
                              PDEVMGR_DEVICE_INFORMATION pdi)
{
    // The caller must set dwSize before the call; a smaller structure is refused before anything
    // is written to it.
    if (pvSearchParam == nullptr || pdi == nullptr || pdi->dwSize < sizeof(DEVMGR_DEVICE_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<CDeviceSearch>();
    {
        // Devices() has to run before the lock is taken, because installing the driver adds
        // records under that same lock.
        DeviceTable& table = Devices();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const DeviceRecord& record : table.records) {
            if (Matches(record, searchType, pvSearchParam))
                search->matches.push_back(record);
        }
    }
    if (search->matches.empty()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return INVALID_HANDLE_VALUE;
    }
    FillInformation(search->matches[0], pdi);
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(search);
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuf, DWORD nInBufSize,
                            LPVOID lpOutBuf, DWORD nOutBufSize, LPDWORD lpBytesReturned, LPOVERLAPPED)
{
    auto device = LookupHandleAs<CIoControlDevice>(hDevice);
    if (!device) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD cbReturned = 0;
    // A null buffer is passed with size 0, whatever size the caller gave.
    DWORD dwError = device->IoControl(dwIoControlCode, lpInBuf, lpInBuf ? nInBufSize : 0, lpOutBuf,
                                      lpOutBuf ? nOutBufSize : 0, &cbReturned);
    // The count is handed over on failure too, and is 0 if the driver never set it.
    if (lpBytesReturned != nullptr)
        *lpBytesReturned = cbReturned;
    // The driver's code becomes the last error even on success, which clears an older one.
    SetLastError(dwError);
    return dwError == ERROR_SUCCESS;
}
