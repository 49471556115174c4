// Phone state shared by every process that loads the library, under the machine-wide lock
// "TVN_SHARE_LOCK": operator, call counts, model, IMEI, IMSI, the SIM PIN cache (kept only
// enciphered), the power-off flag and the SIM status. Each call returns 1, or 0 when a text does
// not fit (or the record could not be reached).
#pragma once

#include "TvnExport.h"
#include "windef.h"

#define TVN_SHARE_LOCK_NAME u"TVN_SHARE_LOCK"
#define TVN_SHARE_DATA_NAME u"TvnShareData"

// The record's byte layout (little-endian), as every process sees it.
#define TVN_SHARE_DATA_SIZE 172
#define TVN_SHARE_OFF_OPERATOR 0
#define TVN_SHARE_OFF_EXISTED_CALLS 4
#define TVN_SHARE_OFF_MISSED_CALLS 8
#define TVN_SHARE_OFF_MODEL 12 // WCHAR[32]
#define TVN_SHARE_OFF_IMEI 76  // WCHAR[16]
#define TVN_SHARE_OFF_IMSI 108 // WCHAR[20]
#define TVN_SHARE_OFF_PIN 148  // 16 bytes, enciphered
#define TVN_SHARE_OFF_POWER_OFF 164
#define TVN_SHARE_OFF_SIM_STATUS 168
#define TVN_PIN_CACHE_SIZE 16
#define TVN_PIN_MAX_CHARS 7

TVN_EXTERN_C TVN_API int TVN_SGetCurrentOperator(DWORD* pdwValue);
TVN_EXTERN_C TVN_API int TVN_SSetCurrentOperator(DWORD dwValue);
TVN_EXTERN_C TVN_API int TVN_SGetExistedCallCnt(DWORD* pdwValue);
TVN_EXTERN_C TVN_API int TVN_SSetExistedCallCnt(DWORD dwValue);
TVN_EXTERN_C TVN_API int TVN_SGetMissedCallCnt(DWORD* pdwValue);
TVN_EXTERN_C TVN_API int TVN_SSetMissedCallCnt(DWORD dwValue);
TVN_EXTERN_C TVN_API int TVN_SGetSIMStatus(DWORD* pdwValue);
TVN_EXTERN_C TVN_API int TVN_SSetSIMStatus(DWORD dwValue);

// Getters: cchBuffer in characters, terminator included. Setters: at most 31, 15 and 19 characters.
TVN_EXTERN_C TVN_API int TVN_SGetPhoneModel(LPWSTR pwszBuffer, int cchBuffer);
TVN_EXTERN_C TVN_API int TVN_SSetPhoneModel(LPCWSTR pwszText);
TVN_EXTERN_C TVN_API int TVN_SGetPhoneIMEI(LPWSTR pwszBuffer, int cchBuffer);
TVN_EXTERN_C TVN_API int TVN_SSetPhoneIMEI(LPCWSTR pwszText);
TVN_EXTERN_C TVN_API int TVN_SGetPhoneIMSI(LPWSTR pwszBuffer, int cchBuffer);
TVN_EXTERN_C TVN_API int TVN_SSetPhoneIMSI(LPCWSTR pwszText);

// The SIM PIN cache: at most 7 characters, stored enciphered with a key bound to the device.
TVN_EXTERN_C TVN_API int TVN_SGetPinPassword(LPWSTR pwszBuffer, int cchBuffer);
TVN_EXTERN_C TVN_API int TVN_SSetPinPassword(LPCWSTR pwszPin);

TVN_EXTERN_C TVN_API DWORD TVN_SGetPowerOffFlag();
TVN_EXTERN_C TVN_API int TVN_SSetPowerOffFlag();
TVN_EXTERN_C TVN_API int TVN_SClrPowerOffFlag();

// 0 for -1 (unknown), else 1 plus the thresholds (-104, -96, -90, -82 dBm) reached: 1 to 5.
TVN_EXTERN_C TVN_API int TVN_SConvertSignalStrengthToLevel(int nStrength);

// Ids for the events with which programs report how an operation ended; no two calls on the
// device get the same id. The names: "TVNOAMSUCCEV%08x" and "TVNOAMFAILEV%08x" (1, or 0 when the
// buffer is too small).
TVN_EXTERN_C TVN_API int TVN_GenerateOamEventUniqueId(DWORD* pdwId);
TVN_EXTERN_C TVN_API int TVN_GenerateOamSuccEventName(LPWSTR pwszBuffer, int cchBuffer, DWORD dwId);
TVN_EXTERN_C TVN_API int TVN_GenerateOamFailEventName(LPWSTR pwszBuffer, int cchBuffer, DWORD dwId);
