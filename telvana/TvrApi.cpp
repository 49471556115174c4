// The TVR_ exports: contexts, tracked asynchronous requests and the blocking delivery.
#include <cstdlib>

#include "TvnApi.h"
#include "TvnOsWrappers.h"
#include "TvrContext.h"
#include "TvrSync.h"

namespace {

// Adds to the TVN_ layer a record of who is to receive the result of each request. The handle
// given to callers is a pointer to a TvrContext, which holds the layer's handle, the list of
// requests still waiting and the list of results kept for blocking callers. The TVR_A functions
// send through TrackedRequest, which enters the request in the wait list; SendSyncRequest waits on
// an event and then collects the result from the other list. Both lists are guarded by m_hLock.
// TVR_Initialize comes first, and TVR_Deinitialize, which frees the context, comes last.
TvrContext* Context(HANDLE hTvr)
{
    return static_cast<TvrContext*>(hTvr);
}

// Refuses only the two values that stand for no handle; it does not ask whether the window exists.
bool ValidWindow(LPVOID p)
{
    return p && p != INVALID_HANDLE_VALUE;
}

// A result with no one to take it would be lost or crash the receive thread; refuse it up front.
bool ValidInvoker(DWORD dwInvokerType, LPVOID pInvoker)
{
    switch (dwInvokerType) {
    case TVR_INVOKER_FUNCTION:
    case TVR_INVOKER_EVENT:
        return pInvoker != nullptr;
    case TVR_INVOKER_WINDOW:
        return ValidWindow(pInvoker);
    default:
        return false;
    }
}

// Common path of the asynchronous requests: checks the invoker, sends, and records who gets the
// result. The caller gets back exactly what the layer returned, or -1 when the handle or the
// invoker was refused and nothing was sent.
template <class F>
int TrackedRequest(HANDLE hTvr, DWORD dwFuncType, DWORD dwInvokerType, LPVOID pInvoker, LPVOID pUserData,
                   F send)
{
    TvrContext* ctx = Context(hTvr);
    if (!ctx || !ctx->m_hStub || !ValidInvoker(dwInvokerType, pInvoker))
        return -1;
    // Held until Track has run. The answer can be read on the receive thread before send has even
    // returned, and without the lock it could be looked up before its entry exists.
    CMutexLock lock(ctx->m_hLock);
    int result = send(ctx->m_hStub);
    // Only a positive value is a sequence number. If send returns 7, an entry for 7 is made; if it
    // returns 0 or -1, no answer will come and an entry would stay in the list for good.
    if (result > 0)
        ctx->Track(result, dwFuncType, dwInvokerType, pInvoker, pUserData);
    return result;
}

} // namespace

// Returns 1 on success and a negative value on failure. On failure *phTvr is null, provided phTvr
// itself was not, and the half-built context has been deleted.
int TVR_Initialize(DWORD dwReserved, DWORD dwNotifyInvokerType, LPVOID pNotifyInvoker, DWORD dwNotifyMask,
                   UINT uMsg, LPVOID pUserValue, LPCWSTR pwszClientName, HANDLE* phTvr)
{
    if (!phTvr)
        return -1;
    *phTvr = nullptr;
    if (dwNotifyInvokerType == TVR_INVOKER_FUNCTION && !pNotifyInvoker)
        return -1;
    if (dwNotifyInvokerType == TVR_INVOKER_WINDOW && !ValidWindow(pNotifyInvoker))
        return -1;
    // Relies on TVR_INVOKER_WINDOW being the highest type allowed for notifications, so a type
    // numbered after it would need this check changed as well.
    if (dwNotifyInvokerType > TVR_INVOKER_WINDOW)
        return -1;
    // The nothrow form turns a lack of memory into the -1 below instead of an exception leaving an
    // exported function.
    auto* ctx = new (std::nothrow) TvrContext;
    if (!ctx)
        return -1;
    ctx->m_pUserValue = pUserValue;
    ctx->m_dwNotifyInvokerType = dwNotifyInvokerType;
    if (dwNotifyInvokerType == TVR_INVOKER_FUNCTION)
        ctx->m_pfnNotify = reinterpret_cast<TvrNotifyCallback>(pNotifyInvoker);
    else if (dwNotifyInvokerType == TVR_INVOKER_WINDOW)
        ctx->m_hNotifyWnd = static_cast<HWND>(pNotifyInvoker);
    // Before the receive thread starts: it posts with this number from its first message on.
    ctx->m_uMsg = uMsg;
    // Created without an owner, and before the layer is opened, because the callbacks may need the
    // lock as soon as the receive thread runs.
    ctx->m_hLock = CreateMutexW(nullptr, FALSE, nullptr);
    if (!ctx->m_hLock) {
        delete ctx;
        return -1;
    }
    // The context travels as the user pointer, which is how the static callbacks find it again. A
    // notification may arrive before this call returns, so a caller's callback can run while
    // *phTvr is still null.
    int result = TVN_Initialize(dwReserved, TvrContext::OnResult, TvrContext::OnNotify, dwNotifyMask, ctx,
                                pwszClientName, &ctx->m_hStub);
    // Zero counts as success here, and the layer's own value is not passed on: the caller sees 1.
    if (result < 0) {
        delete ctx;
        return result;
    }
    *phTvr = ctx;
    return 1;
}

// Refused on the receive thread, which would otherwise wait for its own end. After the other
// checks pass, the handle is dead whatever value comes back, so no other thread may still be using
// it.
int TVR_Deinitialize(HANDLE hTvr)
{
    TvrContext* ctx = Context(hTvr);
    if (!ctx || !ctx->m_hStub || TvnOnReceiveThread(ctx->m_hStub))
        return -1;
    // Called without taking m_hLock: the receive thread may need the lock to finish a callback,
    // while this call is waiting for that thread to end.
    int result = TVN_Deinitialize(ctx->m_hStub);
    ctx->m_hStub = nullptr;
    // The receive thread has ended: no callback can reach the context any more.
    delete ctx;
    return result;
}

// Passes straight to the layer; no entry is made, since there is no invoker to tell about a
// result.
int TVR_SetPriority(HANDLE hTvr, int nPriority)
{
    TvrContext* ctx = Context(hTvr);
    if (!ctx || !ctx->m_hStub)
        return -1;
    return TVN_SetPriority(ctx->m_hStub, nPriority);
}

// Reads both counts under one lock, so they belong to the same moment. Either pointer may be null,
// and with a null handle neither count is written.
void TVR_TestGetEntryCounts(HANDLE hTvr, DWORD* pcWaitEntries, DWORD* pcResultEntries)
{
    TvrContext* ctx = Context(hTvr);
    if (!ctx)
        return;
    CMutexLock lock(ctx->m_hLock);
    if (pcWaitEntries)
        *pcWaitEntries = ctx->m_waitList.Count();
    if (pcResultEntries)
        *pcResultEntries = ctx->m_resultList.Count();
}

// Takes the lock so that the counter does not change in the middle of a tracked request, which
// sends under the same lock.
void TVR_TestSetLastSequence(HANDLE hTvr, DWORD dwSequence)
{
    TvrContext* ctx = Context(hTvr);
    if (!ctx)
        return;
    CMutexLock lock(ctx->m_hLock);
    TvnSetLastSequenceForTest(ctx->m_hStub, dwSequence);
}

// The request owns the result data that SendSyncRequest moved into it, so the data must come from
// malloc, and a caller who needs it for longer has to copy it before the request goes.
CTvrSyncRequest::~CTvrSyncRequest()
{
    std::free(m_pData);
}

// Returns the sequence number once the result is in, -1 for a bad argument or when no event could
// be made, -2 when the wait ended without a signal, and otherwise the zero or negative value of
// the failed send. It must not be used inside a callback: the receive thread would be waiting for
// a result that only it can deliver.
int SendSyncRequest(HANDLE hTvr, CTvrSyncRequest* pRequest, DWORD dwTimeout)
{
    TvrContext* ctx = Context(hTvr);
    if (!ctx || !ctx->m_hStub || !pRequest)
        return -1;
    // Auto-reset and not signalled at first. The event belongs to this one call and is closed on
    // each way out.
    HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!hEvent)
        return -1;
    int sequence;
    {
        // Send gets the context handle, so a TVR_ request made inside it takes the same lock
        // again; a Windows mutex lets its owning thread do that. The block ends before the wait,
        // because the receive thread needs the lock to store the result.
        CMutexLock lock(ctx->m_hLock);
        sequence = pRequest->Send(hTvr, hEvent);
    }
    if (sequence <= 0) {
        CloseHandle(hEvent);
        return sequence;
    }
    DWORD wait = WaitForSingleObject(hEvent, dwTimeout);
    CMutexLock lock(ctx->m_hLock);
    // A failed wait is treated like a timeout. Say request 12 times out: if its entry is still in
    // the wait list, it is removed there. If not, the answer came in between the end of the wait
    // and the taking of the lock, so the stored result is dropped instead and the caller still
    // gets -2.
    if (wait != WAIT_OBJECT_0) {
        // Under the lock, before the event goes: a result arriving now finds no entry to signal.
        if (TvrWaitEntry* e = ctx->m_waitList.Find(DWORD(sequence)))
            ctx->RemoveWaits(e->dwSequence);
        else
            ctx->RemoveResults(DWORD(sequence));
        lock.Unlock();
        CloseHandle(hEvent);
        return -2;
    }
    if (TvrResultEntry* r = ctx->m_resultList.Find(DWORD(sequence))) {
        pRequest->m_dwResult = r->dwResult;
        pRequest->m_cbData = r->cbData;
        pRequest->m_pData = r->pData;
        // Ownership has moved to the request. Clearing the pointer keeps the RemoveResults call
        // below from releasing data the request now holds.
        r->pData = nullptr;
    }
    // Done for each finished request, or the list would grow with every blocking call.
    ctx->RemoveResults(DWORD(sequence));
    lock.Unlock();
    CloseHandle(hEvent);
    return sequence;
}

// Defines one exported function per use: the name Answer gives TVR_AAnswer. The parameter list is
// passed in its own parentheses so that its commas do not split the macro's arguments, and it must
// end with TVR_INVOKER_ARGS, which supplies dwInvokerType, pInvoker and pUserData. The call
// expression has to name the layer handle hTvn, the lambda's parameter. Capturing by reference is
// fine because TrackedRequest runs the lambda before it returns.
#define TVR_ASYNC(name, ftype, params, call)                                                                 \
    int TVR_A##name params                                                                                   \
    {                                                                                                        \
        return TrackedRequest(hTvr, ftype, dwInvokerType, pInvoker, pUserData,                               \
                              [&](HANDLE hTvn) { return call; });                                            \
    }

// Each row ties a function code to a layer call, and the compiler cannot tell whether the two
// match: a wrong code would still send the right request but record it under another type. The
// first three rows use TVN_CTRL_ codes and the others TVN_REQ_ codes. Some exported names differ
// from the layer's, so check both when searching: SendMsgAcknowledgement calls TVN_ASendSmsAck,
// and GetSignalQuality calls TVN_AGetSignalQaulity.
TVR_ASYNC(StartPhoneSession, TVN_CTRL_START_PHONE_SESSION, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AStartPhoneSession(hTvn))
TVR_ASYNC(StopPhoneSession, TVN_CTRL_STOP_PHONE_SESSION, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AStopPhoneSession(hTvn))
TVR_ASYNC(PowerOffRadio, TVN_CTRL_POWER_OFF_RADIO, (HANDLE hTvr, TVR_INVOKER_ARGS), TVN_APowerOffRadio(hTvn))
TVR_ASYNC(Dial, TVN_REQ_DIAL, (HANDLE hTvr, LPCWSTR n, DWORD t, DWORD o, TVR_INVOKER_ARGS),
          TVN_ADial(hTvn, n, t, o))
TVR_ASYNC(Answer, TVN_REQ_ANSWER, (HANDLE hTvr, TVR_INVOKER_ARGS), TVN_AAnswer(hTvn))
TVR_ASYNC(Hangup, TVN_REQ_HANGUP, (HANDLE hTvr, TVR_INVOKER_ARGS), TVN_AHangup(hTvn))
TVR_ASYNC(ManageCalls, TVN_REQ_MANAGE_CALLS, (HANDLE hTvr, DWORD c, DWORD id, TVR_INVOKER_ARGS),
          TVN_AManageCalls(hTvn, c, id))
TVR_ASYNC(SendDTMF, TVN_REQ_SEND_DTMF, (HANDLE hTvr, LPCWSTR s, DWORD d, TVR_INVOKER_ARGS),
          TVN_ASendDTMF(hTvn, s, d))
TVR_ASYNC(SetAudioDevices, TVN_REQ_SET_AUDIO_DEVICES,
          (HANDLE hTvr, DWORD a, DWORD b, DWORD c, TVR_INVOKER_ARGS), TVN_ASetAudioDevices(hTvn, a, b, c))
TVR_ASYNC(SetAudioGain, TVN_REQ_SET_AUDIO_GAIN, (HANDLE hTvr, DWORD a, DWORD b, DWORD c, TVR_INVOKER_ARGS),
          TVN_ASetAudioGain(hTvn, a, b, c))
TVR_ASYNC(SetAudioMuting, TVN_REQ_SET_AUDIO_MUTING, (HANDLE hTvr, BOOL m, TVR_INVOKER_ARGS),
          TVN_ASetAudioMuting(hTvn, m))
TVR_ASYNC(GetCallList, TVN_REQ_GET_CALL_LIST, (HANDLE hTvr, TVR_INVOKER_ARGS), TVN_AGetCallList(hTvn))
TVR_ASYNC(SendMsgAcknowledgement, TVN_REQ_SEND_SMS_ACK, (HANDLE hTvr, BOOL s, TVR_INVOKER_ARGS),
          TVN_ASendSmsAck(hTvn, s))
TVR_ASYNC(SendMsg, TVN_REQ_SEND_MSG, (HANDLE hTvr, const RILMESSAGE* m, DWORD o, TVR_INVOKER_ARGS),
          TVN_ASendMsg(hTvn, m, o))
TVR_ASYNC(GetMsgConfig, TVN_REQ_GET_MSG_CONFIG, (HANDLE hTvr, TVR_INVOKER_ARGS), TVN_AGetMsgConfig(hTvn))
TVR_ASYNC(GetCallForwardingSettings, TVN_REQ_GET_CALL_FORWARDING,
          (HANDLE hTvr, DWORD a, DWORD b, TVR_INVOKER_ARGS), TVN_AGetCallForwardingSettings(hTvn, a, b))
TVR_ASYNC(SetCallForwardingStatus, TVN_REQ_SET_CALL_FORWARDING,
          (HANDLE hTvr, DWORD a, DWORD b, BOOL h, LPCWSTR n, DWORD d, TVR_INVOKER_ARGS),
          TVN_ASetCallForwardingStatus(hTvn, a, b, h, n, d))
TVR_ASYNC(GetCallWaitingSettings, TVN_REQ_GET_CALL_WAITING, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetCallWaitingSettings(hTvn))
TVR_ASYNC(SetCallWaitingStatus, TVN_REQ_SET_CALL_WAITING, (HANDLE hTvr, DWORD c, DWORD s, TVR_INVOKER_ARGS),
          TVN_ASetCallWaitingStatus(hTvn, c, s))
TVR_ASYNC(GetHideIdSettings, TVN_REQ_GET_HIDE_ID, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetHideIdSettings(hTvn))
TVR_ASYNC(SetHideIdStatus, TVN_REQ_SET_HIDE_ID, (HANDLE hTvr, DWORD s, TVR_INVOKER_ARGS),
          TVN_ASetHideIdStatus(hTvn, s))
TVR_ASYNC(GetCallBarringStatus, TVN_REQ_GET_CALL_BARRING,
          (HANDLE hTvr, DWORD t, DWORD c, LPCWSTR p, TVR_INVOKER_ARGS),
          TVN_AGetCallBarringStatus(hTvn, t, c, p))
TVR_ASYNC(SetCallBarringStatus, TVN_REQ_SET_CALL_BARRING,
          (HANDLE hTvr, DWORD t, DWORD c, LPCWSTR p, DWORD s, TVR_INVOKER_ARGS),
          TVN_ASetCallBarringStatus(hTvn, t, c, p, s))
TVR_ASYNC(SendSupServiceData, TVN_REQ_SEND_SUPSERVICE_DATA, (HANDLE hTvr, LPCWSTR s, TVR_INVOKER_ARGS),
          TVN_ASendSupServiceData(hTvn, s))
TVR_ASYNC(CancelSupServiceDataSession, TVN_REQ_CANCEL_SUPSERVICE, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_ACancelSupServiceDataSession(hTvn))
TVR_ASYNC(GetPhonebookOptions, TVN_REQ_GET_PHONEBOOK_OPTIONS, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetPhonebookOptions(hTvn))
TVR_ASYNC(ReadPhonebookEntries, TVN_REQ_READ_PHONEBOOK, (HANDLE hTvr, DWORD s, DWORD e, TVR_INVOKER_ARGS),
          TVN_AReadPhonebookEntries(hTvn, s, e))
TVR_ASYNC(WritePhonebookEntry, TVN_REQ_WRITE_PHONEBOOK,
          (HANDLE hTvr, DWORD i, LPCWSTR n, LPCWSTR m, TVR_INVOKER_ARGS),
          TVN_AWritePhonebookEntry(hTvn, i, n, m))
TVR_ASYNC(DeletePhonebookEntry, TVN_REQ_DELETE_PHONEBOOK, (HANDLE hTvr, DWORD i, TVR_INVOKER_ARGS),
          TVN_ADeletePhonebookEntry(hTvn, i))
TVR_ASYNC(GetMsgServiceOptions, TVN_REQ_GET_MSG_SERVICE_OPTIONS, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetMsgServiceOptions(hTvn))
TVR_ASYNC(ReadMsg, TVN_REQ_READ_MSG, (HANDLE hTvr, DWORD i, TVR_INVOKER_ARGS), TVN_AReadMsg(hTvn, i))
TVR_ASYNC(DeleteMsg, TVN_REQ_DELETE_MSG, (HANDLE hTvr, DWORD i, TVR_INVOKER_ARGS), TVN_ADeleteMsg(hTvn, i))
TVR_ASYNC(SendRestricSimCmd, TVN_REQ_SEND_RESTRICTED_SIM_CMD,
          (HANDLE hTvr, DWORD c, const RILSIMCMDPARAMETERS* p, const BYTE* d, DWORD s, TVR_INVOKER_ARGS),
          TVN_ASendRestrictedSimCmd(hTvn, c, p, d, s))
TVR_ASYNC(GetVoiceMailNumber, TVN_REQ_GET_VOICEMAIL_NUMBER, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetVoiceMailNumber(hTvn))
TVR_ASYNC(SetVoiceMailNumber, TVN_REQ_SET_VOICEMAIL_NUMBER,
          (HANDLE hTvr, BOOL f, LPCWSTR n, TVR_INVOKER_ARGS), TVN_ASetVoiceMailNumber(hTvn, f, n))
TVR_ASYNC(GetSignalQuality, TVN_REQ_GET_SIGNAL_QUALITY, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetSignalQaulity(hTvn))
TVR_ASYNC(GetPhoneLockedState, TVN_REQ_GET_PHONE_LOCKED_STATE, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetPhoneLockedState(hTvn))
TVR_ASYNC(GetPhoneLockCount, TVN_REQ_GET_PHONE_LOCK_COUNT, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetPhoneLockCount(hTvn))
TVR_ASYNC(UnlockPhone, TVN_REQ_UNLOCK_PHONE, (HANDLE hTvr, LPCWSTR p, LPCWSTR n, TVR_INVOKER_ARGS),
          TVN_AUnlockPhone(hTvn, p, n))
TVR_ASYNC(GetEquipmentState, TVN_REQ_GET_EQUIPMENT_STATE, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetEquipmentState(hTvn))
TVR_ASYNC(RegisterOnNetwork, TVN_REQ_REGISTER_ON_NETWORK, (HANDLE hTvr, DWORD m, DWORD s, TVR_INVOKER_ARGS),
          TVN_ARegisterOnNetwork(hTvn, m, s))
TVR_ASYNC(GetOperatorList, TVN_REQ_GET_OPERATOR_LIST, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetOperatorList(hTvn))
TVR_ASYNC(SetEquipmentState, TVN_REQ_SET_EQUIPMENT_STATE, (HANDLE hTvr, DWORD s, TVR_INVOKER_ARGS),
          TVN_ASetEquipmentState(hTvn, s))
TVR_ASYNC(SetGPRSAttached, TVN_REQ_SET_GPRS_ATTACHED, (HANDLE hTvr, DWORD a, TVR_INVOKER_ARGS),
          TVN_ASetGPRSAttached(hTvn, a))
TVR_ASYNC(GetRegistrationStatus, TVN_REQ_GET_REGISTRATION_STATUS, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetRegistrationStatus(hTvn))
TVR_ASYNC(UnregisterFromNetwork, TVN_REQ_UNREGISTER_FROM_NETWORK, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AUnregisterFromNetwork(hTvn))
TVR_ASYNC(GetRadioSWVersion, TVN_REQ_GET_RADIO_SW_VERSION, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetRadioSWVersion(hTvn))
TVR_ASYNC(SetCSPagingInGprsTran, TVN_REQ_SET_CS_PAGING, (HANDLE hTvr, DWORD v, TVR_INVOKER_ARGS),
          TVN_ASetCSPagingInGprsTran(hTvn, v))
TVR_ASYNC(SetLockingStatus, TVN_REQ_SET_LOCKING_STATUS,
          (HANDLE hTvr, DWORD f, LPCWSTR p, DWORD s, TVR_INVOKER_ARGS), TVN_ASetLockingStatus(hTvn, f, p, s))
TVR_ASYNC(GetLockingStatus, TVN_REQ_GET_LOCKING_STATUS, (HANDLE hTvr, DWORD f, LPCWSTR p, TVR_INVOKER_ARGS),
          TVN_AGetLockingStatus(hTvn, f, p))
TVR_ASYNC(ChangeLockingPassword, TVN_REQ_CHANGE_LOCKING_PASSWORD,
          (HANDLE hTvr, DWORD f, DWORD t, LPCWSTR o, LPCWSTR n, TVR_INVOKER_ARGS),
          TVN_AChangeLockingPassword(hTvn, f, t, o, n))
TVR_ASYNC(GetGprsTrafficCount, TVN_REQ_GET_GPRS_TRAFFIC_COUNT, (HANDLE hTvr, TVR_INVOKER_ARGS),
          TVN_AGetGprsTrafficCount(hTvn))
TVR_ASYNC(SetGprsTrafficCount, TVN_REQ_SET_GPRS_TRAFFIC_COUNT,
          (HANDLE hTvr, DWORD a, DWORD b, DWORD c, TVR_INVOKER_ARGS), TVN_ASetGprsTrafficCount(hTvn, a, b, c))
