// The shared phone-state record: a named mapping made by the first process that loads the library
// and kept by every process that has it loaded; each access holds "TVN_SHARE_LOCK", one field at a time.
#include "TvnShareData.h"

#include <cstring>

#include "TvnOsWrappers.h"
#include "TvnPinCipher.h"
#include "TvnWire.h"
#include "dllentry.h"
#include "windows.h"

namespace {

// Set once by the load hook, before any other code of the library runs in the process.
HANDLE g_hShareLock;
HANDLE g_hShareMapping;
// Null when the mapping failed or after unload; the field accessors test it and return 0 in that
// case.
BYTE* g_pShareData;

// All fields start at zero except the operator, which starts at 0xFFFFFFFF. The zeroed PIN block
// is what TVN_SGetPinPassword reads as no PIN stored.
void InitialiseRecord(BYTE* p)
{
    std::memset(p, 0, TVN_SHARE_DATA_SIZE);
    TvnPutDword(p + TVN_SHARE_OFF_OPERATOR, 0xFFFFFFFF);
}

void AttachShareData()
{
    g_hShareLock = CreateMutexW(nullptr, FALSE, TVN_SHARE_LOCK_NAME);
    // Under the lock: a second process never sees the record before its first initialised it.
    CMutexLock lock(g_hShareLock);
    g_hShareMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         TVN_SHARE_DATA_SIZE, TVN_SHARE_DATA_NAME);
    if (!g_hShareMapping)
        return;
    // Read right after CreateFileMappingW, because MapViewOfFile may change the last error. A
    // record that already existed holds state in use by other processes and must not be reset.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    g_pShareData =
        static_cast<BYTE*>(MapViewOfFile(g_hShareMapping, FILE_MAP_ALL_ACCESS, 0, 0, TVN_SHARE_DATA_SIZE));
    if (g_pShareData && !existed)
        InitialiseRecord(g_pShareData);
}

// The named record outlives this process while another still has it open; when the last one lets
// go, its contents are gone.
void DetachShareData()
{
    if (g_pShareData)
        UnmapViewOfFile(g_pShareData);
    if (g_hShareMapping)
        CloseHandle(g_hShareMapping);
    if (g_hShareLock)
        CloseHandle(g_hShareLock);
    g_pShareData = nullptr;
    g_hShareMapping = nullptr;
    g_hShareLock = nullptr;
}

int GetDword(size_t offset, DWORD* pdwValue)
{
    if (!g_pShareData || !pdwValue)
        return 0;
    CMutexLock lock(g_hShareLock);
    *pdwValue = TvnGetDword(g_pShareData + offset);
    return 1;
}

int SetDword(size_t offset, DWORD dwValue)
{
    if (!g_pShareData)
        return 0;
    CMutexLock lock(g_hShareLock);
    TvnPutDword(g_pShareData + offset, dwValue);
    return 1;
}

// A text field of cchField characters, little-endian; the stored text is always terminated.
int GetText(size_t offset, int cchField, LPWSTR pwszBuffer, int cchBuffer)
{
    if (!g_pShareData || !pwszBuffer || cchBuffer < 1)
        return 0;
    CMutexLock lock(g_hShareLock);
    const BYTE* p = g_pShareData + offset;
    int len = 0;
    // The scan stops at the last slot, so a field of 16 yields at most 15 characters.
    while (len < cchField - 1 && (p[2 * len] | p[2 * len + 1]))
        ++len;
    // A short buffer fails instead of receiving cut text: 15 characters need a cchBuffer of 16.
    if (len + 1 > cchBuffer)
        return 0;
    for (int i = 0; i < len; ++i)
        pwszBuffer[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    pwszBuffer[len] = 0;
    return 1;
}

// A null text clears the field. Text must leave room for the terminator: 31 characters fit a field
// of 32, while 32 are refused and the old text is kept.
int SetText(size_t offset, int cchField, LPCWSTR pwszText)
{
    if (!g_pShareData)
        return 0;
    int len = 0;
    if (pwszText)
        while (len < cchField && pwszText[len])
            ++len;
    if (len >= cchField)
        return 0;
    CMutexLock lock(g_hShareLock);
    BYTE* p = g_pShareData + offset;
    // Clearing the whole field supplies the terminator and removes the rest of a longer earlier
    // text.
    std::memset(p, 0, size_t(cchField) * 2);
    for (int i = 0; i < len; ++i) {
        p[2 * i] = BYTE(pwszText[i]);
        p[2 * i + 1] = BYTE(pwszText[i] >> 8);
    }
    return 1;
}

// Writes through a volatile pointer, since a compiler may drop a plain memset of a buffer that is
// not read again.
void Wipe(void* p, size_t cb)
{
    volatile BYTE* q = static_cast<volatile BYTE*>(p);
    while (cb--)
        *q++ = 0;
}

bool IsEmptyBlock(const BYTE* p)
{
    for (int i = 0; i < TVN_PIN_CACHE_SIZE; ++i)
        if (p[i])
            return false;
    return true;
}

// Loading succeeds even when the record could not be mapped; the field accessors then return 0.
BOOL WINAPI DllMain(HANDLE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        AttachShareData();
    else if (dwReason == DLL_PROCESS_DETACH)
        DetachShareData();
    return TRUE;
}

} // namespace

JX_DLL_ENTRY_POINT(DllMain)

int TVN_SGetCurrentOperator(DWORD* pdwValue)
{
    return GetDword(TVN_SHARE_OFF_OPERATOR, pdwValue);
}
int TVN_SSetCurrentOperator(DWORD dwValue)
{
    return SetDword(TVN_SHARE_OFF_OPERATOR, dwValue);
}
int TVN_SGetExistedCallCnt(DWORD* pdwValue)
{
    return GetDword(TVN_SHARE_OFF_EXISTED_CALLS, pdwValue);
}
int TVN_SSetExistedCallCnt(DWORD dwValue)
{
    return SetDword(TVN_SHARE_OFF_EXISTED_CALLS, dwValue);
}
int TVN_SGetMissedCallCnt(DWORD* pdwValue)
{
    return GetDword(TVN_SHARE_OFF_MISSED_CALLS, pdwValue);
}
int TVN_SSetMissedCallCnt(DWORD dwValue)
{
    return SetDword(TVN_SHARE_OFF_MISSED_CALLS, dwValue);
}
int TVN_SGetSIMStatus(DWORD* pdwValue)
{
    return GetDword(TVN_SHARE_OFF_SIM_STATUS, pdwValue);
}
int TVN_SSetSIMStatus(DWORD dwValue)
{
    return SetDword(TVN_SHARE_OFF_SIM_STATUS, dwValue);
}

int TVN_SGetPhoneModel(LPWSTR pwszBuffer, int cchBuffer)
{
    return GetText(TVN_SHARE_OFF_MODEL, 32, pwszBuffer, cchBuffer);
}
int TVN_SSetPhoneModel(LPCWSTR pwszText)
{
    return SetText(TVN_SHARE_OFF_MODEL, 32, pwszText);
}
int TVN_SGetPhoneIMEI(LPWSTR pwszBuffer, int cchBuffer)
{
    return GetText(TVN_SHARE_OFF_IMEI, 16, pwszBuffer, cchBuffer);
}
int TVN_SSetPhoneIMEI(LPCWSTR pwszText)
{
    return SetText(TVN_SHARE_OFF_IMEI, 16, pwszText);
}
int TVN_SGetPhoneIMSI(LPWSTR pwszBuffer, int cchBuffer)
{
    return GetText(TVN_SHARE_OFF_IMSI, 20, pwszBuffer, cchBuffer);
}
int TVN_SSetPhoneIMSI(LPCWSTR pwszText)
{
    return SetText(TVN_SHARE_OFF_IMSI, 20, pwszText);
}

int TVN_SSetPinPassword(LPCWSTR pwszPin)
{
    if (!g_pShareData || !pwszPin)
        return 0;
    int len = 0;
    // Counts one past the limit, so that a PIN of exactly TVN_PIN_MAX_CHARS is told from a longer
    // one without reading further.
    while (len <= TVN_PIN_MAX_CHARS && pwszPin[len])
        ++len;
    if (len > TVN_PIN_MAX_CHARS)
        return 0;
    BYTE block[TVN_PIN_CACHE_SIZE] = {};
    for (int i = 0; i < len; ++i) {
        block[2 * i] = BYTE(pwszPin[i]);
        block[2 * i + 1] = BYTE(pwszPin[i] >> 8);
    }
    // The PIN never reaches the record in clear: without the key nothing is stored.
    if (!TvnPinEncipher(block)) {
        Wipe(block, sizeof(block));
        return 0;
    }
    // The cipher runs before the lock is taken, so other processes wait only for the copy.
    CMutexLock lock(g_hShareLock);
    std::memcpy(g_pShareData + TVN_SHARE_OFF_PIN, block, sizeof(block));
    return 1;
}

int TVN_SGetPinPassword(LPWSTR pwszBuffer, int cchBuffer)
{
    if (!g_pShareData || !pwszBuffer || cchBuffer < 1)
        return 0;
    BYTE block[TVN_PIN_CACHE_SIZE];
    {
        CMutexLock lock(g_hShareLock);
        std::memcpy(block, g_pShareData + TVN_SHARE_OFF_PIN, sizeof(block));
    }
    // A zeroed block is tested before deciphering and means that no PIN was stored: the caller
    // gets empty text and success.
    if (IsEmptyBlock(block)) {
        pwszBuffer[0] = 0;
        return 1;
    }
    if (!TvnPinDecipher(block))
        return 0;
    int len = 0;
    while (len <= TVN_PIN_MAX_CHARS && (block[2 * len] | block[2 * len + 1]))
        ++len;
    // A block that does not decipher to a terminated PIN was written with another key.
    int result = 0;
    // len goes past TVN_PIN_MAX_CHARS when no terminator was found; the second test refuses a
    // buffer that cannot hold the PIN and its terminator.
    if (len <= TVN_PIN_MAX_CHARS && len + 1 <= cchBuffer) {
        for (int i = 0; i < len; ++i)
            pwszBuffer[i] = char16_t(block[2 * i] | (block[2 * i + 1] << 8));
        pwszBuffer[len] = 0;
        result = 1;
    }
    // Reached whether or not the PIN was delivered, so the deciphered block does not stay on the
    // stack in either case.
    Wipe(block, sizeof(block));
    return result;
}

// An unset flag and an unmapped record both read as 0, because value starts at 0 and GetDword's
// result is dropped.
DWORD TVN_SGetPowerOffFlag()
{
    DWORD value = 0;
    GetDword(TVN_SHARE_OFF_POWER_OFF, &value);
    return value;
}

int TVN_SSetPowerOffFlag()
{
    SetDword(TVN_SHARE_OFF_POWER_OFF, 1);
    return 1;
}

int TVN_SClrPowerOffFlag()
{
    SetDword(TVN_SHARE_OFF_POWER_OFF, 0);
    return 1;
}

int TVN_SConvertSignalStrengthToLevel(int nStrength)
{
    static const int kThresholds[] = {-104, -96, -90, -82};
    if (nStrength == -1)
        return 0;
    // Each threshold reached adds one, so levels run from 1 to 5: -110 gives 1, -100 reaches only
    // -104 and gives 2, -82 and above give 5. The -1 handled above would otherwise come out as 5.
    int level = 1;
    for (int t : kThresholds)
        if (nStrength >= t)
            ++level;
    return level;
}

int TVN_GenerateOamEventUniqueId(DWORD* pdwId)
{
    if (!pdwId)
        return 0;
    CMutexLock lock(g_hShareLock);
    *pdwId = GetTickCount();
    // Holding the lock past the next tick keeps the next caller, in any process, from the same id.
    Sleep(10);
    return 1;
}

namespace {

int FormatOamEventName(LPWSTR pwszBuffer, int cchBuffer, LPCWSTR pwszFormat, DWORD dwId)
{
    if (!pwszBuffer || cchBuffer < 1)
        return 0;
    // The names take 21 characters: 12 of prefix, eight hex digits and the terminator. Id 0x1A2B
    // becomes TVNOAMSUCCEV00001a2b, and the failure name differs in its prefix alone.
    return swprintf(pwszBuffer, size_t(cchBuffer), pwszFormat, unsigned(dwId)) < 0 ? 0 : 1;
}

} // namespace

int TVN_GenerateOamSuccEventName(LPWSTR pwszBuffer, int cchBuffer, DWORD dwId)
{
    return FormatOamEventName(pwszBuffer, cchBuffer, u"TVNOAMSUCCEV%08x", dwId);
}

int TVN_GenerateOamFailEventName(LPWSTR pwszBuffer, int cchBuffer, DWORD dwId)
{
    return FormatOamEventName(pwszBuffer, cchBuffer, u"TVNOAMFAILEV%08x", dwId);
}
