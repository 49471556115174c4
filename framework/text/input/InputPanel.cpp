/*
 * Controls the system's soft input panel through the SIP functions and the registry. ShowSip
 * writes the default height, hands the input type to the current input method, shows the panel if
 * it is not up and reports the area left above it. What is written depends on which input method
 * is current, so the helpers ask for its CLSID on each call and leave methods other than A and B
 * alone. The rest finds and messages method A's window and keeps the key-click setting in the
 * registry.
 */
#include "input/InputPanel.h"

#include <objbase.h>
#include <sipapi.h>

#include <cstdint>

#include "services/SipPanel.h"

const CLSID IM_CLSID_A = {0x5B4830CB, 0xDF11, 0x4FFE, {0xB4, 0x30, 0xC2, 0xF1, 0x73, 0xF1, 0x9B, 0xFE}};
const CLSID IM_CLSID_B = {0x7DA6EDD4, 0x0FBB, 0x4ED0, {0xBA, 0xB8, 0x68, 0x93, 0xF4, 0x5F, 0xF9, 0xB5}};

namespace {

constexpr int SIP_DEFAULT_HEIGHT = 68;
constexpr LONG LANDSCAPE_WORK_WIDTH = 720;
constexpr DWORD KEY_CLICK_ON = 1;
constexpr DWORD KEY_CLICK_OFF = 0x10000;
constexpr WCHAR VOLUME_KEY[] = u"ControlPanel\\Volume";

HWND g_hWndSip = nullptr;

bool CurrentIm(CLSID* pClsid)
{
    return SipGetCurrentIM(pClsid) != FALSE;
}

int DefaultHeightForScreen()
{
    RECT rcWork = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    // A work area exactly 720 wide gives 0, any other width 68. If the query fails, the rectangle
    // stays zero and the answer is 68.
    return rcWork.right - rcWork.left == LANDSCAPE_WORK_WIDTH ? 0 : SIP_DEFAULT_HEIGHT;
}

// Layout of method B for each input type.
uint32_t LayoutForType(UINT nType)
{
    switch (nType) {
    case 2:
        return 5;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
    case 6:
        return 4;
    case 7:
        return 6;
    case 9:
    case 10:
        return 7;
    default:
        return 1;
    }
}

// Passes the input type to the current method in the block that method expects; for another
// method, or when a query fails, nothing is sent.
void SetInputMethodData(UINT nType)
{
    CLSID clsid = {};
    if (!CurrentIm(&clsid))
        return;
    uint32_t data[4] = {};
    DWORD cbData = 0;
    // Method A gets the type unchanged in four values (16 bytes). Method B gets a layout number in
    // three (12 bytes): type 9 is sent as 9 to A but as layout 7 to B.
    if (clsid == IM_CLSID_A) {
        data[0] = 0xFFFF0008u;
        data[1] = 1;
        data[2] = nType;
        data[3] = 0;
        cbData = 16;
    } else if (clsid == IM_CLSID_B) {
        data[0] = 0x8888FFFFu;
        data[1] = LayoutForType(nType);
        data[2] = 0;
        cbData = 12;
    } else {
        return;
    }
    // The current settings are read first, so SipSetInfo writes them back with just the
    // input-method data replaced.
    SIPINFO info = {};
    info.cbSize = sizeof(info);
    if (!SipGetInfo(&info))
        return;
    info.dwImDataSize = cbData;
    info.pvImData = data;
    SipSetInfo(&info);
}

} // namespace

RECT* ShowSip(RECT* prcOut, UINT nType, int nHeight)
{
    if (nType == SIP_TYPE_HIDE) {
        HideSip();
        return GetSipVisibleRect(prcOut);
    }
    if (nHeight == -1)
        nHeight = DefaultHeightForScreen();
    // The height is written before the panel is shown. A failure here does not stop the panel from
    // appearing.
    SetSipDefaultHeight(nHeight);
    if (nType != INPUT_MODE_DEFAULT)
        SetInputMethodData(nType);
    if (!IsSipVisible())
        SipShowIM(SIPF_ON);
    return GetSipVisibleRect(prcOut);
}

void HideSip()
{
    SipPanel::Hide();
}

BOOL IsSipVisible()
{
    return SipPanel::IsShown();
}

RECT* GetSipVisibleRect(RECT* prcOut)
{
    if (prcOut == nullptr)
        return nullptr;
    SIPINFO info = {};
    info.cbSize = sizeof(info);
    // When the query fails the caller gets an empty rectangle, not old contents.
    if (!SipGetInfo(&info)) {
        SetRectEmpty(prcOut);
        return prcOut;
    }
    prcOut->left = info.rcVisibleDesktop.left;
    prcOut->top = info.rcVisibleDesktop.top;
    prcOut->right = info.rcVisibleDesktop.right;
    prcOut->bottom = info.rcSipRect.top;
    return prcOut;
}

BOOL SetSipDefaultHeight(int nHeight)
{
    CLSID clsid = {};
    if (!CurrentIm(&clsid))
        return FALSE;
    HKEY hClsidRoot = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, 0, &hClsidRoot) != ERROR_SUCCESS) {
        OutputDebugStringW(u"Failed to create the CLSID key");
        return FALSE;
    }
    BOOL bWritten = FALSE;
    if (clsid == IM_CLSID_A || clsid == IM_CLSID_B) {
        // A CLSID in text form takes 38 characters and a zero, so 40 is enough; StringFromGUID2
        // includes the braces, as the key names under CLSID do.
        WCHAR szClsid[40] = {};
        StringFromGUID2(clsid, szClsid, 40);
        HKEY hIm = nullptr;
        if (RegOpenKeyExW(hClsidRoot, szClsid, 0, 0, &hIm) == ERROR_SUCCESS) {
            HKEY hHeight = nullptr;
            DWORD dwDisposition = 0;
            WCHAR szClass[] = u"REG_DWORD";
            // DefaultHeight is a subkey, not a value: it is created when absent, and the height
            // goes into its unnamed value as a DWORD.
            if (RegCreateKeyExW(hIm, u"DefaultHeight", 0, szClass, 0, KEY_WRITE, nullptr, &hHeight,
                                &dwDisposition) == ERROR_SUCCESS) {
                DWORD dwHeight = static_cast<DWORD>(nHeight);
                bWritten =
                    RegSetValueExW(hHeight, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwHeight),
                                   sizeof(dwHeight)) == ERROR_SUCCESS;
                RegCloseKey(hHeight);
            }
            RegCloseKey(hIm);
        }
    }
    RegCloseKey(hClsidRoot);
    return bWritten;
}

UINT GetSipCommandMessage()
{
    // Registration gives the same number to every program that uses this string, which lets the
    // panel and this program agree on it without a shared constant.
    static const UINT s_nMessage = RegisterWindowMessageW(u"WM_P3_Z2");
    return s_nMessage;
}

HWND FindSipWindow()
{
    CLSID clsid = {};
    // The method is checked before the cached window is used, so after a switch to another method
    // the caller gets NULL even while the old window still exists.
    if (!CurrentIm(&clsid) || !(clsid == IM_CLSID_A))
        return nullptr;
    // The method may have restarted since: its old window is gone.
    if (g_hWndSip != nullptr && IsWindow(g_hWndSip))
        return g_hWndSip;
    g_hWndSip = nullptr;
    // When no panel window is found the cache stays NULL, and the next call searches again.
    if (HWND hPanel = FindWindowW(u"SipWndClass", nullptr))
        g_hWndSip = GetWindow(hPanel, GW_CHILD);
    return g_hWndSip;
}

void NotifySipClipboard()
{
    HWND hWnd = FindSipWindow();
    UINT nMessage = GetSipCommandMessage();
    // Posted, not sent, so the caller does not wait for the panel's window to handle it.
    if (hWnd != nullptr && nMessage != 0)
        PostMessageW(hWnd, nMessage, 3, 0);
}

BOOL IsKeyClickOn()
{
    HKEY hKey = nullptr;
    DWORD dwValue = 0;
    bool bRead = false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VOLUME_KEY, 0, 0, &hKey) == ERROR_SUCCESS) {
        DWORD dwType = 0;
        DWORD cbValue = sizeof(dwValue);
        // Only a DWORD of the full size counts as read; a value of another type is treated like a
        // missing one.
        bRead = RegQueryValueExW(hKey, u"Key", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue),
                                 &cbValue) == ERROR_SUCCESS &&
                dwType == REG_DWORD && cbValue == sizeof(dwValue);
        RegCloseKey(hKey);
    }
    // The default is written back, so the next call normally finds a value.
    if (!bRead) {
        SetKeyClickOn(TRUE);
        return TRUE;
    }
    // Anything but 0x10000 means on, 0 included.
    return dwValue != KEY_CLICK_OFF ? TRUE : FALSE;
}

void SetKeyClickOn(BOOL bOn)
{
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VOLUME_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                        &dwDisposition) != ERROR_SUCCESS)
        return;
    DWORD dwValue = bOn ? KEY_CLICK_ON : KEY_CLICK_OFF;
    RegSetValueExW(hKey, u"Key", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    RegCloseKey(hKey);
}
