// COM initialisation counters per thread and the in-process classes CoCreateInstance knows.
#include <objbase.h>

#include "ImagingFactory.h"

namespace {
// Nesting depth of COM initialisation on this thread; CoUninitialize keeps it from going below
// zero.
thread_local int t_nComInit = 0;
}

// The first call on a thread gives S_OK and nested calls give S_FALSE. Both raise the count, so
// each needs its own CoUninitialize.
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    return t_nComInit++ == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize()
{
    if (t_nComInit > 0)
        --t_nComInit;
}

// The classes here need no apartment, so a thread that has not initialised COM may create them too.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID iid, LPVOID* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The class must be known and the in-process bit must be among the requested contexts.
    if (!(clsContext & CLSCTX_INPROC_SERVER) || !(clsid == CLSID_ImagingFactory))
        return REGDB_E_CLASSNOTREG;
    return jxgdi::ImagingFactory()->QueryInterface(iid, out);
}

int WINAPI StringFromGUID2(REFGUID guid, LPWSTR lpsz, int cchMax)
{
    // 32 hex digits, 4 dashes, 2 braces and the terminator make 39 characters.
    constexpr int kChars = 39;
    if (!lpsz || cchMax < kChars)
        return 0;
    static const char kHex[] = "0123456789ABCDEF";
    WCHAR* p = lpsz;
    // Writes the highest nibble first, with leading zeros: 0x1F in 4 digits gives 001F.
    auto put = [&p](uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            *p++ = static_cast<WCHAR>(kHex[(value >> (i * 4)) & 0xF]);
    };
    *p++ = u'{';
    put(guid.Data1, 8);
    *p++ = u'-';
    put(guid.Data2, 4);
    *p++ = u'-';
    put(guid.Data3, 4);
    *p++ = u'-';
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    *p++ = u'-';
    for (int i = 2; i < 8; ++i)
        put(guid.Data4[i], 2);
    *p++ = u'}';
    *p = 0;
    return kChars;
}
