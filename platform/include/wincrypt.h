// Data protection bound to the device: CryptProtectData and CryptUnprotectData.
#pragma once

#include "windef.h"

struct DATA_BLOB
{
    DWORD cbData;
    BYTE* pbData;
};
typedef DATA_BLOB* PDATA_BLOB;
typedef DATA_BLOB CRYPT_INTEGER_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

// The output's pbData comes from LocalAlloc; the caller frees it with LocalFree. The protected blob
// is authenticated: any change to it makes CryptUnprotectData fail.
BOOL WINAPI CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                             CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
BOOL WINAPI CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                               PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                               DATA_BLOB* pDataOut);
