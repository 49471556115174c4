// The USB function driver's stand-in: found by its interface GUID, opened by its bus name, asked for
// its state and for a window message to post when the state changes.
#include <mutex>

#include "jxplat/devices.h"
#include "jxplat/streamdevice.h"
#include "jxplat/usbfn.h"
#include "winerror.h"
#include "winuser.h"

namespace jxplat {

const WCHAR kUsbFunctionBusName[] = u"UFN1:";

namespace {

// {E2BDC372-598F-4619-BC50-54B3F7848D35}
constexpr GUID kUsbFunctionGuid = {
    0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
constexpr DWORD IOCTL_USBFN_GET_STATE = 0x220198;
constexpr DWORD IOCTL_USBFN_SET_NOTIFY = 0x22019C;

// One record serves all open handles and the control functions below, so a message registered
// through one handle stays in force after that handle is closed. Every access to the fields is
// made under lock.
struct UsbState
{
    std::mutex lock;
    bool bPresent = true;
    DWORD dwState = 1;
    UINT nNotifyMessage = 0;
    bool bQueryFails = false;
};

UsbState& State()
{
    // Allocated once and not deleted, so a call made while the process ends still finds a live
    // mutex.
    static UsbState* state = new UsbState;
    return *state;
}

// Builds the value byte by byte, lowest byte first, so the caller's buffer needs no alignment:
// bytes 01 02 00 00 give 0x0201.
DWORD ReadDword(const void* p)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}

void WriteDword(void* p, DWORD v)
{
    BYTE* b = static_cast<BYTE*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(v >> (8 * i));
}

// Holds no data of its own; each open creates a new instance, and all of them work on the shared
// UsbState.
class CUsbFunctionDevice : public CIoControlDevice
{
public:
    DWORD IoControl(DWORD dwCode, const void* pIn, DWORD cbIn, void* pOut, DWORD cbOut,
                    DWORD* pcbReturned) override
    {
        UsbState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        switch (dwCode) {
        case IOCTL_USBFN_SET_NOTIFY:
            // Bytes past the fourth are ignored. A value of 0 is accepted and turns the
            // notification off.
            if (pIn == nullptr || cbIn < 4)
                return ERROR_INVALID_PARAMETER;
            state.nNotifyMessage = ReadDword(pIn);
            return ERROR_SUCCESS;
        case IOCTL_USBFN_GET_STATE:
            // The buffer is checked before the scripted failure, so a short buffer gives
            // ERROR_INSUFFICIENT_BUFFER even while queries are set to fail.
            if (pOut == nullptr || cbOut < 4)
                return ERROR_INSUFFICIENT_BUFFER;
            if (state.bQueryFails)
                return ERROR_GEN_FAILURE;
            WriteDword(pOut, state.dwState);
            *pcbReturned = 4;
            return ERROR_SUCCESS;
        default:
            return ERROR_NOT_SUPPORTED;
        }
    }
};

// Runs with state.lock held by the caller, as does Unload. The mutex is not recursive, so neither
// may call a function that locks the state again.
void Load()
{
    AddDevice(DeviceRecord{kUsbFunctionGuid, u"UFN1:", u"Drivers\\BuiltIn\\UsbFn", u"$device\\UFN1",
                           kUsbFunctionBusName});
    RegisterStreamDevice(kUsbFunctionBusName, [](DWORD, DWORD) -> std::shared_ptr<CKernelObject> {
        return std::make_shared<CUsbFunctionDevice>();
    });
}

void Unload()
{
    RemoveDevice(kUsbFunctionBusName);
    UnregisterStreamDevice(kUsbFunctionBusName);
}

} // namespace

void InstallUsbFunctionDriver()
{
    UsbState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // An absence set before installation is kept: the driver then appears only when
    // SetUsbFunctionPresent(true) is called.
    if (state.bPresent)
        Load();
}

void SetUsbFunctionPresent(bool bPresent)
{
    UsbState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.bPresent = bPresent;
    if (bPresent)
        Load();
    else
        Unload();
}

void SetUsbFunctionState(DWORD dwState)
{
    UINT nMessage = 0;
    {
        UsbState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.dwState = dwState;
        // The message number is copied under the lock and posted after its release, so posting
        // never holds up a handle that is asking for the state.
        nMessage = state.nNotifyMessage;
    }
    if (nMessage != 0)
        PostMessageW(HWND_BROADCAST, nMessage, WPARAM(dwState), 0);
}

void SetUsbStateQueryFails(bool bFails)
{
    UsbState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Affects the state query alone; registering a message still succeeds.
    state.bQueryFails = bFails;
}

UINT GetUsbNotifyMessage()
{
    UsbState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.nNotifyMessage;
}

} // namespace jxplat
