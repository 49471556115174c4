// The input panel's stand-in (implemented in user/): three installed input methods, the panel's
// place, the data each method was handed, and the panel window that one of them keeps. Tests read
// what callers did through the records and drive the methods through the functions below.
#pragma once

#include <cstdint>
#include <vector>

#include "windef.h"

namespace jxplat {

// Method A keeps a window of class "SipWndClass" with one child, which takes messages from programs;
// method B has no window; the plain method knows no input-method data.
extern const CLSID kSipImClsidA; // {5B4830CB-DF11-4FFE-B430-C2F173F19BFE}
extern const CLSID kSipImClsidB; // {7DA6EDD4-0FBB-4ED0-BAB8-6893F45FF9B5}
extern const CLSID kSipImClsidPlain;

// Height of each method's keyboard; the panel stands on a bar of the method's "DefaultHeight"
// (HKEY_CLASSES_ROOT\CLSID\{method}\DefaultHeight, unnamed DWORD; 0 when missing), read at each show.
constexpr int SIP_PANEL_HEIGHT_A = 300;
constexpr int SIP_PANEL_HEIGHT_B = 260;
constexpr int SIP_PANEL_HEIGHT_PLAIN = 240;

enum class SipRecordKind
{
    Show,     // SipShowIM(SIPF_ON), or SipSetInfo that turned the panel on
    Hide,     // SipShowIM(SIPF_OFF), or SipSetInfo that turned it off
    SetIm,    // SipSetCurrentIM that switched the method
    SetImData // SipSetInfo with data the current method took
};

struct SipRecord
{
    SipRecordKind kind;
    CLSID clsid;               // the current method after the call
    bool bWasVisible;          // before the call
    std::vector<uint8_t> data; // SetImData: the bytes as handed
    RECT rcSip;                // the panel's place after the call
};

// What the panel window's child was sent or posted (every message of WM_USER and above).
struct SipPanelMessage
{
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<SipRecord> TakeSipRecords();
std::vector<SipPanelMessage> TakeSipPanelMessages();
// Waits (real time) until at least n panel messages were received and not yet taken.
bool WaitSipPanelMessages(size_t n, DWORD timeoutMs);
// Method A's window goes and a new one comes, as when the method restarts; the old handles die.
void RestartSipInputMethod();
// Back to the start: hidden, method A current, no data, records and messages dropped.
void ResetSipStandIn();
// The method posts the registered message "WM_P3_Z2" (wParam, lParam) to the focus window (else the
// active one), as the panel does when one of its keys asks the program for something.
bool PostSipCommand(WPARAM wParam, LPARAM lParam);

} // namespace jxplat
