// The TVN_ exports: each forwards to the layer client behind the handle.
#include <new>

#include "TvnApi.h"
#include "TvnStub.h"

namespace {

// The handle is the address of the stub itself, as handed out by TVN_Initialize, so a cast is
// enough to get it back. Nothing is checked here: the functions below test for null before they
// call it, and a handle must not be used once TVN_Deinitialize has deleted the stub.
CTvnProcessStub* Stub(HANDLE hTvn)
{
    return static_cast<CTvnProcessStub*>(hTvn);
}

} // namespace

// A null handle gives false, so a caller that must tell "no client" from "another thread" tests
// the handle itself, as TVN_Deinitialize does.
bool TvnOnReceiveThread(HANDLE hTvn)
{
    return hTvn && Stub(hTvn)->OnReceiveThread();
}

void TvnSetLastSequenceForTest(HANDLE hTvn, DWORD dwSequence)
{
    if (hTvn)
        Stub(hTvn)->SetLastSequenceForTest(dwSequence);
}

// Returns 0 or -1. The out parameter is cleared first and filled last, so after a failure the
// caller holds null and not a half-started client. dwReserved is ignored.
int TVN_Initialize(DWORD dwReserved, TvnResultCallback pfnResult, TvnNotifyCallback pfnNotify,
                   DWORD dwNotifyMask, LPVOID pUser, LPCWSTR pwszClientName, HANDLE* phTvn)
{
    if (!phTvn)
        return -1;
    *phTvn = nullptr;
    // The nothrow form turns a failed allocation into a null pointer, and so into -1, instead of
    // an exception leaving an exported function.
    auto* stub = new (std::nothrow) CTvnProcessStub;
    if (!stub)
        return -1;
    // Only a negative value counts as failure; a positive one is not passed on, the caller gets 0.
    // The stub is deleted here because no handle to it has been given out yet.
    if (stub->StartWork(pfnResult, pfnNotify, pUser, dwNotifyMask, pwszClientName) < 0) {
        delete stub;
        return -1;
    }
    *phTvn = stub;
    return 0;
}

// A refused call leaves the client running and its handle usable. Otherwise the handle is dead on
// return, even if StopWork reported an error.
int TVN_Deinitialize(HANDLE hTvn)
{
    // The receive thread cannot wait for itself; stopping from a callback is refused.
    if (!hTvn || TvnOnReceiveThread(hTvn))
        return -1;
    // The work is stopped before the delete, since the receive thread belongs to the stub, and the
    // result is kept because the stub is gone by the time it is returned.
    int result = Stub(hTvn)->StopWork();
    delete Stub(hTvn);
    return result;
}

int TVN_SetPriority(HANDLE hTvn, int nPriority)
{
    return hTvn ? Stub(hTvn)->SetPriority(nPriority) : -1;
}

// Pastes the name twice: Dial defines TVN_ADial, which calls the stub's Dial. params and args
// bring their own parentheses, so that their commas do not split the macro arguments. The handle
// parameter must be called hTvn, because the body uses that name.
#define TVN_FORWARD(name, params, args)                                                                      \
    int TVN_A##name params                                                                                   \
    {                                                                                                        \
        return hTvn ? Stub(hTvn)->name args : -1;                                                            \
    }

// In each entry args repeats params without the handle, in the order the stub's method takes them.
// The name must be spelled as that method is, since one token makes both the export and the call.
TVN_FORWARD(StartPhoneSession, (HANDLE hTvn), ())
TVN_FORWARD(StopPhoneSession, (HANDLE hTvn), ())
TVN_FORWARD(PowerOffRadio, (HANDLE hTvn), ())
TVN_FORWARD(Dial, (HANDLE hTvn, LPCWSTR n, DWORD t, DWORD o), (n, t, o))
TVN_FORWARD(Answer, (HANDLE hTvn), ())
TVN_FORWARD(Hangup, (HANDLE hTvn), ())
TVN_FORWARD(ManageCalls, (HANDLE hTvn, DWORD c, DWORD id), (c, id))
TVN_FORWARD(GetCallList, (HANDLE hTvn), ())
TVN_FORWARD(SendDTMF, (HANDLE hTvn, LPCWSTR s, DWORD d), (s, d))
TVN_FORWARD(SetAudioDevices, (HANDLE hTvn, DWORD a, DWORD b, DWORD c), (a, b, c))
TVN_FORWARD(SetAudioGain, (HANDLE hTvn, DWORD a, DWORD b, DWORD c), (a, b, c))
TVN_FORWARD(SetAudioMuting, (HANDLE hTvn, BOOL m), (m))
TVN_FORWARD(SendSmsAck, (HANDLE hTvn, BOOL s), (s))
TVN_FORWARD(SendMsg, (HANDLE hTvn, const RILMESSAGE* m, DWORD o), (m, o))
TVN_FORWARD(GetMsgConfig, (HANDLE hTvn), ())
TVN_FORWARD(GetCallForwardingSettings, (HANDLE hTvn, DWORD a, DWORD b), (a, b))
TVN_FORWARD(SetCallForwardingStatus, (HANDLE hTvn, DWORD a, DWORD b, BOOL h, LPCWSTR n, DWORD d),
            (a, b, h, n, d))
TVN_FORWARD(GetCallWaitingSettings, (HANDLE hTvn), ())
TVN_FORWARD(SetCallWaitingStatus, (HANDLE hTvn, DWORD c, DWORD s), (c, s))
TVN_FORWARD(GetHideIdSettings, (HANDLE hTvn), ())
TVN_FORWARD(SetHideIdStatus, (HANDLE hTvn, DWORD s), (s))
TVN_FORWARD(GetCallBarringStatus, (HANDLE hTvn, DWORD t, DWORD c, LPCWSTR p), (t, c, p))
TVN_FORWARD(SetCallBarringStatus, (HANDLE hTvn, DWORD t, DWORD c, LPCWSTR p, DWORD s), (t, c, p, s))
TVN_FORWARD(SendSupServiceData, (HANDLE hTvn, LPCWSTR s), (s))
TVN_FORWARD(CancelSupServiceDataSession, (HANDLE hTvn), ())
TVN_FORWARD(GetPhonebookOptions, (HANDLE hTvn), ())
TVN_FORWARD(ReadPhonebookEntries, (HANDLE hTvn, DWORD s, DWORD e), (s, e))
TVN_FORWARD(WritePhonebookEntry, (HANDLE hTvn, DWORD i, LPCWSTR n, LPCWSTR m), (i, n, m))
TVN_FORWARD(DeletePhonebookEntry, (HANDLE hTvn, DWORD i), (i))
TVN_FORWARD(GetMsgServiceOptions, (HANDLE hTvn), ())
TVN_FORWARD(ReadMsg, (HANDLE hTvn, DWORD i), (i))
TVN_FORWARD(DeleteMsg, (HANDLE hTvn, DWORD i), (i))
TVN_FORWARD(GetSubscriberNumbers, (HANDLE hTvn), ())
TVN_FORWARD(GetVoiceMailNumber, (HANDLE hTvn), ())
TVN_FORWARD(SetVoiceMailNumber, (HANDLE hTvn, BOOL f, LPCWSTR n), (f, n))
TVN_FORWARD(SendRestrictedSimCmd,
            (HANDLE hTvn, DWORD c, const RILSIMCMDPARAMETERS* p, const BYTE* d, DWORD s), (c, p, d, s))
TVN_FORWARD(GetSignalQaulity, (HANDLE hTvn), ())
TVN_FORWARD(GetPhoneLockedState, (HANDLE hTvn), ())
TVN_FORWARD(GetPhoneLockCount, (HANDLE hTvn), ())
TVN_FORWARD(UnlockPhone, (HANDLE hTvn, LPCWSTR p, LPCWSTR n), (p, n))
TVN_FORWARD(GetLockingStatus, (HANDLE hTvn, DWORD f, LPCWSTR p), (f, p))
TVN_FORWARD(SetLockingStatus, (HANDLE hTvn, DWORD f, LPCWSTR p, DWORD s), (f, p, s))
TVN_FORWARD(ChangeLockingPassword, (HANDLE hTvn, DWORD f, DWORD t, LPCWSTR o, LPCWSTR n), (f, t, o, n))
TVN_FORWARD(GetEquipmentState, (HANDLE hTvn), ())
TVN_FORWARD(SetEquipmentState, (HANDLE hTvn, DWORD s), (s))
TVN_FORWARD(GetRadioSWVersion, (HANDLE hTvn), ())
TVN_FORWARD(RegisterOnNetwork, (HANDLE hTvn, DWORD m, DWORD s), (m, s))
TVN_FORWARD(UnregisterFromNetwork, (HANDLE hTvn), ())
TVN_FORWARD(SetGPRSAttached, (HANDLE hTvn, DWORD a), (a))
TVN_FORWARD(GetRegistrationStatus, (HANDLE hTvn), ())
TVN_FORWARD(GetOperatorList, (HANDLE hTvn), ())
TVN_FORWARD(SetCSPagingInGprsTran, (HANDLE hTvn, DWORD v), (v))
TVN_FORWARD(GetGprsTrafficCount, (HANDLE hTvn), ())
TVN_FORWARD(SetGprsTrafficCount, (HANDLE hTvn, DWORD a, DWORD b, DWORD c), (a, b, c))
