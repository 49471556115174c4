// The on-screen input panel (SIP): showing and hiding it, where it stands, and which input method
// it runs. The input method's own data (SIPINFO's pvImData) is a small record each method defines.
#pragma once

#include "windef.h"

#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001
#define SIPF_DOCKED 0x00000002
#define SIPF_LOCKED 0x00000004

// The largest input-method data a panel keeps; SipSetInfo refuses more.
#define SIP_MAX_IMDATA 256

typedef struct tagSIPINFO
{
    DWORD cbSize; // sizeof(SIPINFO); other sizes are refused
    DWORD fdwFlags;
    RECT rcVisibleDesktop; // the work area less the panel while it is shown
    RECT rcSipRect;        // where the panel stands (or would stand) on the screen
    DWORD dwImDataSize;
    void* pvImData;
} SIPINFO;

BOOL WINAPI SipShowIM(DWORD dwFlag);
// With pvImData and dwImDataSize set, also copies up to that many bytes of the method's data.
BOOL WINAPI SipGetInfo(SIPINFO* pSipInfo);
// Shows or hides the panel by SIPF_ON of fdwFlags and, with pvImData, hands the data to the method.
BOOL WINAPI SipSetInfo(SIPINFO* pSipInfo);
BOOL WINAPI SipGetCurrentIM(CLSID* pClsid);
// FALSE for a method that is not installed.
BOOL WINAPI SipSetCurrentIM(CLSID* pClsid);
