/*
 * Keeps the zone mask in one atomic variable and sends formatted trace text to the debug output.
 * JxTrace writes whatever the mask says, while JxTraceZone checks it first.
 */
#include <atomic>
#include <cstdarg>

#include "DebugZone.h"

#include <tchar.h>

namespace {

std::atomic<DWORD> g_dwDebugZones{0};

void TraceV(const WCHAR* pszFormat, va_list args)
{
    WCHAR sz[1024];
    if (_vsnwprintf(sz, sizeof(sz) / sizeof(sz[0]), pszFormat, args) < 0)
        sz[sizeof(sz) / sizeof(sz[0]) - 1] = 0;
    OutputDebugStringW(sz);
}

} // namespace

DWORD GetDebugZones()
{
    // Relaxed order is enough because the mask guards no other data.
    return g_dwDebugZones.load(std::memory_order_relaxed);
}

void SetDebugZones(DWORD dwMask)
{
    g_dwDebugZones.store(dwMask, std::memory_order_relaxed);
}

void JxTrace(const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    TraceV(pszFormat, args);
    va_end(args);
}

void JxTraceZone(DWORD dwZone, const WCHAR* pszFormat, ...)
{
    // Tested before formatting, so a zone that is off costs one load and a bit test.
    if (!IsDebugZoneOn(dwZone))
        return;
    va_list args;
    va_start(args, pszFormat);
    TraceV(pszFormat, args);
    va_end(args);
}
