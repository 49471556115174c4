// The phone settings in the registry (HKEY_LOCAL_MACHINE\SOFTWARE\Corvane\Phone unless said), with
// their defaults and limits, and the small registry helpers they are read and written with.
#pragma once

#include "TvnExport.h"
#include "windef.h"

#define TVN_PHONE_SETTINGS_KEY u"SOFTWARE\\Corvane\\Phone"
#define TVN_FLYMODE_KEY u"ControlPanel\\Setting\\FlyMode" // under HKEY_CURRENT_USER

// Getters return the value (the default when it is absent or not a 4-byte REG_DWORD); setters 1
// when the value was written, 0 when it was refused or could not be written.
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetFlyMode();
TVN_EXTERN_C TVN_API int TVN_SettingSetFlyMode(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetLongMsgDelayTime();
TVN_EXTERN_C TVN_API int TVN_SettingSetLongMsgDelayTime(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetLongMsgReference();
TVN_EXTERN_C TVN_API int TVN_SettingSetLongMsgReference(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetNwkStatusLogEnabled();
TVN_EXTERN_C TVN_API int TVN_SettingSetNwkStatusLogEnabled(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetRingdeckMonitorEnabled();
TVN_EXTERN_C TVN_API int TVN_SettingSetRingdeckMonitorEnabled(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetTextdeckMonitorEnabled();
TVN_EXTERN_C TVN_API int TVN_SettingSetTextdeckMonitorEnabled(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetPeriodTimer();
TVN_EXTERN_C TVN_API int TVN_SettingSetPeriodTimer(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetGPRSAttachOption();
TVN_EXTERN_C TVN_API int TVN_SettingSetGPRSAttachOption(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetPwrOffAtRetryCnt();
TVN_EXTERN_C TVN_API int TVN_SettingSetPwrOffAtRetryCnt(DWORD dwValue);
TVN_EXTERN_C TVN_API DWORD TVN_SettingGetPwrOffAtWaitTime();
TVN_EXTERN_C TVN_API int TVN_SettingSetPwrOffAtWaitTime(DWORD dwValue);

// 1 when the value exists as a 4-byte REG_DWORD.
TVN_API int ReadRegisteryDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, DWORD* pdwValue);
// 1 when the value exists as REG_SZ and fits the buffer (cchBuffer characters, terminator included).
TVN_API int ReadRegisteryString(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, LPWSTR pwszBuffer,
                                int cchBuffer);
// Create the key when missing (lasting, or forgotten at the next restart) and set the value: 1 or 0.
TVN_API int WriteRegisteryNonVolatileDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName,
                                           DWORD dwValue);
TVN_API int WriteRegisteryVolatileDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName, DWORD dwValue);
// The text form (REG_SZ, terminator included) keeps the name the callers know.
TVN_API int WriteRegisteryVolatileDWORD(HKEY hRoot, LPCWSTR pwszSubKey, LPCWSTR pwszValueName,
                                        LPCWSTR pwszText);
