// The input panel for text controls: shown with an input mode, hidden, its visible area, the default
// height written for its input method, the message to and from it, and the key-click setting that
// the keypads honour. Window thread only; the cached message and panel window are plain statics.
#pragma once

#include <windows.h>

// The edit boxes' input modes, handed to ShowSip as the input type. Other values go to the panel as
// they are.
enum
{
    INPUT_MODE_DEFAULT = 0, // the panel unchanged (no input-method data)
    INPUT_MODE_TEXT = 1,
    INPUT_MODE_LATIN = 2,
    INPUT_MODE_NUMPAD = 9,    // the framework's digit keypad instead of the panel
    INPUT_MODE_PHONEPAD = 10, // the framework's telephone keypad instead of the panel
};

// The input type that hides the panel.
constexpr UINT SIP_TYPE_HIDE = 0x7FFFF;

// The two input methods whose data and default height the client knows, by their CLSIDs.
extern const CLSID IM_CLSID_A; // {5B4830CB-DF11-4ffe-B430-C2F173F19BFE}, with a "SipWndClass" window
extern const CLSID IM_CLSID_B; // {7DA6EDD4-0FBB-4ed0-BAB8-6893F45FF9B5}

// Shows the panel for an input type (SIP_TYPE_HIDE hides it); nHeight -1 asks for the default.
// Returns prcOut holding the area left above the panel (nothing is written for a NULL prcOut).
RECT* ShowSip(RECT* prcOut, UINT nType, int nHeight);
void HideSip();
BOOL IsSipVisible();
// Left, top and right of the visible desktop, bottom at the panel's top.
RECT* GetSipVisibleRect(RECT* prcOut);
// Writes the current method's "DefaultHeight"; FALSE for a method other than A and B, or when the
// registry refuses.
BOOL SetSipDefaultHeight(int nHeight);
// RegisterWindowMessage("WM_P3_Z2"), once.
UINT GetSipCommandMessage();
// Method A's panel window (the first child of "SipWndClass"); looked up again once it is gone.
HWND FindSipWindow();
// Tells the panel that the clipboard has text (its paste key wakes up).
void NotifySipClipboard();
// "Key" under HKEY_CURRENT_USER\ControlPanel\Volume: 0x10000 means no clicks; a missing value is
// written as 1 (clicks on).
BOOL IsKeyClickOn();
void SetKeyClickOn(BOOL bOn);
