// Scripting the Tarnwell stand-in (implemented in services/).
// Without a script the values come from HKEY_LOCAL_MACHINE "Software\JxPlatform\Tarnwell":
// NetworkStatus (default 0: no radio network in use), DialResult (default 1: connected) and
// DialDelayMs (default 500), read at each call.
#pragma once

#include <string>

#include "windef.h"

namespace jxplat {

struct TarnwellScript
{
    int nNetworkStatus = 0;
    int nDialResult = 1;
    DWORD dwDialDelayMs = 500; // on the platform clock, so a manual clock makes it exact
};

// A script replaces the registry values until ClearTarnwellScript.
void SetTarnwellScript(const TarnwellScript& script);
void ClearTarnwellScript();

struct TarnwellStats
{
    int nDialsStarted = 0;
    int nCallbacks = 0; // callbacks already made
    int nStops = 0;
    int nPending = 0; // dial-ups whose callback has not come yet
    std::u16string strLastAccessPoint;
    HWND hLastStopWindow = nullptr;
};
TarnwellStats GetTarnwellStats();

} // namespace jxplat
