// The phone settings: registry values with their defaults and limits.
#include "TvnSettings.h"

#include "windows.h"

namespace {

// Both limits are inclusive. Clamp moves a value to the nearest one, while Holds just tests it,
// for setters that refuse instead of correcting.
struct CRange
{
    DWORD dwMin, dwMax;
    DWORD Clamp(DWORD v) const { return v < dwMin ? dwMin : (v > dwMax ? dwMax : v); }
    bool Holds(DWORD v) const { return v >= dwMin && v <= dwMax; }
};

constexpr CRange kLongMsgDelay{5000, 60000};
constexpr CRange kPeriodTimer{1000, 60000};
constexpr CRange kPwrOffRetry{1, 10};
constexpr CRange kPwrOffWait{1000, 60000};

// The default also replaces a value of another type or size, since ReadRegisteryDWORD fails for
// those as it does for a missing one.
DWORD ReadPhone(LPCWSTR pwszName, DWORD dwDefault)
{
    DWORD value = 0;
    return ReadRegisteryDWORD(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, pwszName, &value) ? value
                                                                                            : dwDefault;
}

int WritePhone(LPCWSTR pwszName, DWORD dwValue)
{
    return WriteRegisteryNonVolatileDWORD(HKEY_LOCAL_MACHINE, TVN_PHONE_SETTINGS_KEY, pwszName, dwValue);
}

DWORD Flag(DWORD v)
{
    return v ? 1 : 0;
}

// RegCreateKeyExW opens the key if it exists. dwOptions matters only when it is created, so an
// existing key keeps its kind. Closing comes before the result is judged, so a failed write leaves
// no handle open.
int WriteKey(HKEY hRoot, LPCWSTR pwszSubKey, DWORD dwOptions, LPCWSTR pwszValueName, DWORD dwType,
             const BYTE* pb, DWORD cb)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(hRoot, pwszSubKey, 0, nullptr, dwOptions, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    LONG r = RegSetValueExW(key, pwszValueName, 0, dwType, pb, cb);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 1 : 0;
}

} // namespace

// Only a four-byte REG_DWORD counts. *pdwValue is written on success alone, so the caller's value
// survives a failure.
int ReadRegisteryDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, DWORD* pdwValue)
{
    if (!pdwValue)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hRoot, pwszSubKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, cb = sizeof(value);
    LONG r = RegQueryValueExW(key, pwszValueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD || cb != sizeof(value))
        return 0;
    *pdwValue = value;
    return 1;
}

int ReadRegisteryString(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, LPWSTR pwszBuffer,
                        int cchBuffer)
{
    if (!pwszBuffer || cchBuffer < 1)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hRoot, pwszSubKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    // The registry counts bytes, not characters. A text longer than the buffer makes the query
    // fail.
    DWORD type = 0, cb = DWORD(cchBuffer) * sizeof(WCHAR);
    LONG r = RegQueryValueExW(key, pwszValueName, nullptr, &type, reinterpret_cast<BYTE*>(pwszBuffer), &cb);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return 0;
    // The stored text may lack its terminator: it fits only when there is room for one.
    DWORD cch = cb / sizeof(WCHAR);
    if (cch > 0 && pwszBuffer[cch - 1] == 0)
        return 1;
    // With a buffer of 4, "abc" stored without a terminator gets one below, while "abcd" is
    // refused.
    if (cch >= DWORD(cchBuffer))
        return 0;
    pwszBuffer[cch] = 0;
    return 1;
}

int WriteRegisteryNonVolatileDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, DWORD dwValue)
{
    return WriteKey(hRoot, pwszSubKey, REG_OPTION_NON_VOLATILE, pwszValueName, REG_DWORD,
                    reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

// A key created here is volatile, so Windows does not keep it across a restart.
int WriteRegisteryVolatileDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, DWORD dwValue)
{
    return WriteKey(hRoot, pwszSubKey, REG_OPTION_VOLATILE, pwszValueName, REG_DWORD,
                    reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

// This overload stores text as REG_SZ, not a number. The size is in bytes and includes the
// terminator, so "abc" takes 8.
int WriteRegisteryVolatileDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, LPCWSTR pwszText)
{
    if (!pwszText)
        return 0;
    DWORD cch = DWORD(lstrlenW(pwszText)) + 1;
    return WriteKey(hRoot, pwszSubKey, REG_OPTION_VOLATILE, pwszValueName, REG_SZ,
                    reinterpret_cast<const BYTE*>(pwszText), cch * sizeof(WCHAR));
}

// Kept under HKEY_CURRENT_USER, unlike the phone settings, and reads as 0 when absent.
DWORD TVN_SettingGetFlyMode()
{
    DWORD value = 0;
    return ReadRegisteryDWORD(HKEY_CURRENT_USER, TVN_FLYMODE_KEY, u"FlyModeFlag", &value) ? Flag(value) : 0;
}

int TVN_SettingSetFlyMode(DWORD dwValue)
{
    return WriteRegisteryNonVolatileDWORD(HKEY_CURRENT_USER, TVN_FLYMODE_KEY, u"FlyModeFlag", Flag(dwValue));
}

// The setter stores its argument as given, so the limits are applied here: a stored 1000 reads as
// 5000.
DWORD TVN_SettingGetLongMsgDelayTime()
{
    return kLongMsgDelay.Clamp(ReadPhone(u"LongMsgDelay", 30000));
}
int TVN_SettingSetLongMsgDelayTime(DWORD dwValue)
{
    return WritePhone(u"LongMsgDelay", dwValue);
}
DWORD TVN_SettingGetLongMsgReference()
{
    return ReadPhone(u"LongMsgRefer", 0);
}
int TVN_SettingSetLongMsgReference(DWORD dwValue)
{
    return WritePhone(u"LongMsgRefer", dwValue);
}
DWORD TVN_SettingGetNwkStatusLogEnabled()
{
    return Flag(ReadPhone(u"LogNetworkStatus", 0));
}
int TVN_SettingSetNwkStatusLogEnabled(DWORD dwValue)
{
    return WritePhone(u"LogNetworkStatus", Flag(dwValue));
}
// This flag reads as 1 until a 0 is stored, unlike LogNetworkStatus, which starts at 0.
DWORD TVN_SettingGetRingdeckMonitorEnabled()
{
    return Flag(ReadPhone(u"RingdeckMonitor", 1));
}
int TVN_SettingSetRingdeckMonitorEnabled(DWORD dwValue)
{
    return WritePhone(u"RingdeckMonitor", Flag(dwValue));
}
DWORD TVN_SettingGetTextdeckMonitorEnabled()
{
    return Flag(ReadPhone(u"TextdeckMonitor", 1));
}
int TVN_SettingSetTextdeckMonitorEnabled(DWORD dwValue)
{
    return WritePhone(u"TextdeckMonitor", Flag(dwValue));
}
DWORD TVN_SettingGetPeriodTimer()
{
    return kPeriodTimer.Clamp(ReadPhone(u"OAMPeriod", 10000));
}
// The limits apply on the way in as well: 500 is stored as 1000.
int TVN_SettingSetPeriodTimer(DWORD dwValue)
{
    return WritePhone(u"OAMPeriod", kPeriodTimer.Clamp(dwValue));
}

// A stored value above 2 falls back to the default 1, not to 2 as clamping would give.
DWORD TVN_SettingGetGPRSAttachOption()
{
    DWORD value = ReadPhone(u"GPRSAttach", 1);
    return value <= 2 ? value : 1;
}

int TVN_SettingSetGPRSAttachOption(DWORD dwValue)
{
    return dwValue <= 2 ? WritePhone(u"GPRSAttach", dwValue) : 0;
}

DWORD TVN_SettingGetPwrOffAtRetryCnt()
{
    return kPwrOffRetry.Clamp(ReadPhone(u"ATPWROffRetry", 5));
}

// Refuses instead of clamping: 0 or 11 returns 0, as a failed write does, and the registry stays
// as it was.
int TVN_SettingSetPwrOffAtRetryCnt(DWORD dwValue)
{
    return kPwrOffRetry.Holds(dwValue) ? WritePhone(u"ATPWROffRetry", dwValue) : 0;
}

// A stored value outside 1000 to 60000 is moved to the nearer limit, and an absent one reads as
// 3000.
DWORD TVN_SettingGetPwrOffAtWaitTime()
{
    return kPwrOffWait.Clamp(ReadPhone(u"ATPWROffWait", 3000));
}

int TVN_SettingSetPwrOffAtWaitTime(DWORD dwValue)
{
    return kPwrOffWait.Holds(dwValue) ? WritePhone(u"ATPWROffWait", dwValue) : 0;
}
