// COM initialisation counters per thread and the in-process classes CoCreateInstance knows.
#include <objbase.h>

#include "ImagingFactory.h"

namespace {
thread_local int t_nComInit = 0;
}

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
    if (!(clsContext & CLSCTX_INPROC_SERVER) || !(clsid == CLSID_ImagingFactory))
        return REGDB_E_CLASSNOTREG;
    return jxgdi::ImagingFactory()->QueryInterface(iid, out);
}
