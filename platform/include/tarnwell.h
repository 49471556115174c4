// The call-interface library Tarnwell: network status and GPRS dial-up.
#pragma once

#include "windef.h"

// Network status values for which data travels over the radio network.
#define TARNWELL_NET_GPRS 1
#define TARNWELL_NET_GPRS_PROXY 4
#define TARNWELL_NET_GPRS_DIRECT 5

// The result of a dial-up: 1 connected, anything else failed.
typedef void(CALLBACK* PFN_GPRS_DIAL_CALLBACK)(int nResult);

int QueryNetWorkStatus();
// Starts dialling the named connection profile and returns at once; TRUE when it started. The callback
// then comes exactly once, on another thread, with the result.
BOOL Dial_StartGprsConnect2(PFN_GPRS_DIAL_CALLBACK pfnCallback, int nMode, LPCWSTR pszAccessPoint);
// Ends the dial-up or data connection started for the window; a dial-up still running reports failure.
// Harmless when none runs.
BOOL Dial_StopGprsConnect2(HWND hWnd);
