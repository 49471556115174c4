// The TVR_S members: a request object on the stack sends itself with an event as its invoker, the
// caller blocks in SendSyncRequest, and the request's decoder reads the result body.
#include "TvrSyncRequests.h"

#include <cstring>

#include "GsmCodec.h"
#include "ResultDecoders.h"
#include "TvnOsWrappers.h"
#include "TvrContext.h"
#include "TvrSync.h"

namespace {

// Adapts a callable to the virtual Send that SendSyncRequest drives, so that a TVR_S function can
// supply its asynchronous call as a lambda. The lambdas capture their function's parameters by
// reference, which holds because the request lives on the stack of SyncCall, called from the frame
// that owns them.
template <class F> class CTvrCallRequest : public CTvrSyncRequest
{
public:
    explicit CTvrCallRequest(F send) : m_send(send) {}
    int Send(HANDLE hTvr, HANDLE hEvent) override { return m_send(hTvr, hEvent); }

private:
    F m_send;
};

// Runs one blocking request in two stages. If SendSyncRequest returns 0 or less, that value goes
// back as it is and decode does not run, so the caller's outputs stay as they were. Otherwise
// decode turns the daemon's result code and body into the final return value.
template <class F, class D> int SyncCall(HANDLE hTvr, DWORD dwTimeout, F send, D decode)
{
    CTvrCallRequest<F> request(send);
    int r = SendSyncRequest(hTvr, &request, dwTimeout);
    if (r <= 0)
        return r;
    // The body is read through the request's pointer, so decoders copy what they need before the
    // request goes out of scope.
    return decode(request.m_dwResult, request.m_pData, request.m_cbData);
}

// For requests whose answer is the result code alone; a body that arrives with it is ignored.
int ResultOnly(DWORD dwResult, const BYTE*, DWORD)
{
    return int(dwResult);
}

template <class F> int SyncResultOnly(HANDLE hTvr, DWORD dwTimeout, F send)
{
    return SyncCall(hTvr, dwTimeout, send, ResultOnly);
}

// For results whose answer is the first word of the body. pdwOut is written only for result 1 with
// at least four bytes, and may be null when just the outcome matters.
template <class F> int SyncOneWord(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwOut, F send)
{
    return SyncCall(hTvr, dwTimeout, send,
                    [&](DWORD r, const BYTE* pb, DWORD cb) { return TvrDecodeOneWord(r, pb, cb, pdwOut); });
}

// The subscriber-number request has no asynchronous export; it is tracked here as the others are.
int TvrAGetSubscriberNumbers(HANDLE hTvr, DWORD dwInvokerType, LPVOID pInvoker, LPVOID pUserData)
{
    auto* ctx = static_cast<TvrContext*>(hTvr);
    if (!ctx || !ctx->m_hStub || !pInvoker)
        return -1;
    // Sending and tracking share one hold of the context lock, so other code that takes it finds
    // the request either not yet sent or already tracked.
    CMutexLock lock(ctx->m_hLock);
    int r = TVN_AGetSubscriberNumbers(ctx->m_hStub);
    // A positive return identifies the request and is handed to Track; with zero or less there is
    // nothing to track, and the value goes back to the caller.
    if (r > 0)
        ctx->Track(r, TVN_REQ_GET_SUBSCRIBER_NUMBERS, dwInvokerType, pInvoker, pUserData);
    return r;
}

// The invoker arguments of every blocking request.
#define TVR_SYNC_INVOKER TVR_INVOKER_EVENT, hEvent, nullptr

constexpr DWORD kSimCmdGetResponse = 3;
constexpr DWORD kSimCmdUpdateRecord = 5;
constexpr DWORD kFileMsisdn = 0x6F40;
constexpr DWORD kRecordAbsoluteMode = 4;
// 144 is 0x90; with a second byte of 0 it forms the status 90 00, a SIM card's normal ending of a
// command.
constexpr DWORD kStatusOk1 = 144;
constexpr DWORD kStatusOk2 = 0;
constexpr DWORD kMsisdnTailSize = 14;  // length byte, address (11 bytes), capability and extension ids
constexpr int kMsisdnAddressSize = 11; // type of address and ten bytes of digits

} // namespace

int TVR_SStartPhoneSession(HANDLE hTvr, DWORD dwTimeout)
{
    // TVR_SYNC_INVOKER expands to text that names hEvent, so every lambda using it must call its
    // second parameter hEvent. The handle comes in as h from Send.
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AStartPhoneSession(h, TVR_SYNC_INVOKER);
    });
}

int TVR_SStopPhoneSession(HANDLE hTvr, DWORD dwTimeout)
{
    return SyncResultOnly(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AStopPhoneSession(h, TVR_SYNC_INVOKER); });
}

int TVR_SPowerOffRadio(HANDLE hTvr, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout,
                          [&](HANDLE h, HANDLE hEvent) { return TVR_APowerOffRadio(h, TVR_SYNC_INVOKER); });
}

int TVR_SDial(HANDLE hTvr, LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ADial(h, pwszNumber, dwType, dwOptions, TVR_SYNC_INVOKER);
    });
}

int TVR_SAnswer(HANDLE hTvr, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout,
                          [&](HANDLE h, HANDLE hEvent) { return TVR_AAnswer(h, TVR_SYNC_INVOKER); });
}

int TVR_SHangup(HANDLE hTvr, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout,
                          [&](HANDLE h, HANDLE hEvent) { return TVR_AHangup(h, TVR_SYNC_INVOKER); });
}

int TVR_SManageCalls(HANDLE hTvr, DWORD dwCommand, DWORD dwCallId, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AManageCalls(h, dwCommand, dwCallId, TVR_SYNC_INVOKER);
    });
}

// Can be called twice: with a null pCalls to get the count, then with a buffer and *pdwCount set
// to its room. The calls may change in between, and a list that has outgrown the buffer gives -2.
int TVR_SGetCallList(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwCount, RILCALLINFO* pCalls)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetCallList(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) { return TvrDecodeCallList(r, pb, cb, pdwCount, pCalls); });
}

int TVR_SSendDTMF(HANDLE hTvr, LPCWSTR pwszChars, DWORD dwDuration, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASendDTMF(h, pwszChars, dwDuration, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetAudioDevices(HANDLE hTvr, DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetAudioDevices(h, dw1, dw2, dw3, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetAudioGain(HANDLE hTvr, DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetAudioGain(h, dw1, dw2, dw3, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetAudioMuting(HANDLE hTvr, BOOL bMute, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetAudioMuting(h, bMute, TVR_SYNC_INVOKER);
    });
}

int TVR_SSendMsgAcknowledgement(HANDLE hTvr, BOOL bSuccess, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASendMsgAcknowledgement(h, bSuccess, TVR_SYNC_INVOKER);
    });
}

// The first word of the result goes to pdwReference, which may be null. Even then a body shorter
// than four bytes turns a result of 1 into -1.
int TVR_SSendMsg(HANDLE hTvr, const RILMESSAGE* pMessage, DWORD dwOptions, DWORD dwTimeout,
                 DWORD* pdwReference)
{
    return SyncOneWord(hTvr, dwTimeout, pdwReference, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASendMsg(h, pMessage, dwOptions, TVR_SYNC_INVOKER);
    });
}

int TVR_SGetMsgConfig(HANDLE hTvr, DWORD dwTimeout, LPWSTR pwszNumber, int cchNumber)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetMsgConfig(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeMsgConfig(r, pb, cb, pwszNumber, cchNumber);
        });
}

// pdwStatus and pdwDelay may be null. They are filled after the number, so a number that does not
// fit gives -2 and leaves them as they were, even though the daemon answered.
int TVR_SGetCallForwardingSettings(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond, DWORD dwTimeout,
                                   DWORD* pdwStatus, LPWSTR pwszNumber, int cchNumber, DWORD* pdwDelay)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) {
            return TVR_AGetCallForwardingSettings(h, dwFirst, dwSecond, TVR_SYNC_INVOKER);
        },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeCallForwarding(r, pb, cb, pdwStatus, pwszNumber, cchNumber, pdwDelay);
        });
}

int TVR_SSetCallForwardingStatus(HANDLE hTvr, DWORD, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                 DWORD dwDelay, DWORD dwTimeout)
{
    // The first argument is not sent; the request carries 1 in its place.
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetCallForwardingStatus(h, 1, dwSecond, bHasNumber, pwszNumber, dwDelay,
                                            TVR_SYNC_INVOKER);
    });
}

// The unnamed second parameter has no effect: TVR_AGetCallWaitingSettings is given no such value,
// so the same query goes out whatever the caller passes.
int TVR_SGetCallWaitingSettings(HANDLE hTvr, DWORD, DWORD dwTimeout, DWORD* pdwStatus)
{
    return SyncOneWord(hTvr, dwTimeout, pdwStatus, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AGetCallWaitingSettings(h, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetCallWaitingStatus(HANDLE hTvr, DWORD dwInfoClass, DWORD dwStatus, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetCallWaitingStatus(h, dwInfoClass, dwStatus, TVR_SYNC_INVOKER);
    });
}

// SyncOneWord would return the wrong word here: the status is word 2 of a 16-byte body, which
// TvrDecodeHideId picks out.
int TVR_SGetHideIdSettings(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwStatus)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetHideIdSettings(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) { return TvrDecodeHideId(r, pb, cb, pdwStatus); });
}

int TVR_SSetHideIdStatus(HANDLE hTvr, DWORD dwStatus, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetHideIdStatus(h, dwStatus, TVR_SYNC_INVOKER);
    });
}

int TVR_SGetCallBarringStatus(HANDLE hTvr, DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword,
                              DWORD dwTimeout, DWORD* pdwStatus)
{
    return SyncOneWord(hTvr, dwTimeout, pdwStatus, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AGetCallBarringStatus(h, dwType, dwInfoClass, pwszPassword, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetCallBarringStatus(HANDLE hTvr, DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword,
                              DWORD dwStatus, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetCallBarringStatus(h, dwType, dwInfoClass, pwszPassword, dwStatus, TVR_SYNC_INVOKER);
    });
}

int TVR_SSendSupServiceData(HANDLE hTvr, LPCWSTR pwszText, DWORD dwTimeout, BYTE* pbResponse,
                            DWORD* pcbResponse)
{
    // The request keeps its own copy of the text, at most 255 characters.
    WCHAR text[256];
    // Counting stops at 256, so an unterminated or overlong text is not read further; 255
    // characters pass and 256 are refused.
    int len = 0;
    if (pwszText)
        while (len < 256 && pwszText[len])
            ++len;
    // Null or overlong text gives -1 with nothing sent, while empty text is sent as it is.
    if (!pwszText || len >= 256)
        return -1;
    std::memcpy(text, pwszText, size_t(len) * sizeof(WCHAR));
    text[len] = 0;
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) { return TVR_ASendSupServiceData(h, text, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            // Both response pointers are required, but they are checked after the daemon has
            // answered: -1 from here does not mean that the service request was not carried out.
            return TvrDecodeSupServiceData(r, pb, cb, pbResponse, pcbResponse);
        });
}

int TVR_SCancelSupServiceDataSession(HANDLE hTvr, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ACancelSupServiceDataSession(h, TVR_SYNC_INVOKER);
    });
}

int TVR_SGetPhonebookOptions(HANDLE hTvr, DWORD dwTimeout, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) { return TVR_AGetPhonebookOptions(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodePhonebookOptions(r, pb, cb, pdw1, pdw2, pdw3);
        });
}

// *pdwCount must hold the room in pEntries before the call and holds the number of entries after
// success. Unlike TVR_SGetCallList there is no count-only form: with entries in the body a null
// pEntries gives -3.
int TVR_SReadPhonebookEntries(HANDLE hTvr, DWORD dwStart, DWORD dwEnd, DWORD dwTimeout, DWORD* pdwCount,
                              TVNCONTACTRECORD* pEntries)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) {
            return TVR_AReadPhonebookEntries(h, dwStart, dwEnd, TVR_SYNC_INVOKER);
        },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodePhonebookEntries(r, pb, cb, pdwCount, pEntries);
        });
}

int TVR_SWritePhonebookEntry(HANDLE hTvr, DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName,
                             DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AWritePhonebookEntry(h, dwIndex, pwszNumber, pwszName, TVR_SYNC_INVOKER);
    });
}

int TVR_SDeletePhonebookEntry(HANDLE hTvr, DWORD dwIndex, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ADeletePhonebookEntry(h, dwIndex, TVR_SYNC_INVOKER);
    });
}

int TVR_SGetMsgServiceOptions(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwUsed, DWORD* pdwTotal)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) { return TVR_AGetMsgServiceOptions(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeMsgServiceOptions(r, pb, cb, pdwUsed, pdwTotal);
        });
}

// A null pMessage reads the status alone, and a null pdwStatus the message alone. The message is
// copied as raw bytes, without interpretation.
int TVR_SReadMsg(HANDLE hTvr, DWORD dwIndex, DWORD dwTimeout, DWORD* pdwStatus, RILMESSAGE* pMessage)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AReadMsg(h, dwIndex, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) { return TvrDecodeReadMsg(r, pb, cb, pdwStatus, pMessage); });
}

int TVR_SDeleteMsg(HANDLE hTvr, DWORD dwIndex, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ADeleteMsg(h, dwIndex, TVR_SYNC_INVOKER);
    });
}

// Sends through the local TvrAGetSubscriberNumbers. A 1 can come with the text "0", which the
// decoder writes when the result carries no address, so callers must not take 1 as proof of a
// stored number.
int TVR_SGetSubscriberNumbers(HANDLE hTvr, DWORD dwTimeout, LPWSTR pwszNumber, int cchNumber)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) { return TvrAGetSubscriberNumbers(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeSubscriberNumbers(r, pb, cb, pwszNumber, cchNumber);
        });
}

// pwszNumber is required and a null one gives -2, though only after the round trip; pdwFlag is
// optional.
int TVR_SGetVoiceMailNumber(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwFlag, LPWSTR pwszNumber, int cchNumber)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) { return TVR_AGetVoiceMailNumber(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeVoiceMailNumber(r, pb, cb, pdwFlag, pwszNumber, cchNumber);
        });
}

int TVR_SSetVoiceMailNumber(HANDLE hTvr, BOOL bFlag, LPCWSTR pwszNumber, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetVoiceMailNumber(h, bFlag, pwszNumber, TVR_SYNC_INVOKER);
    });
}

// A return of 1 means that the daemon delivered the SIM's answer, not that the SIM accepted the
// command: callers must compare the two status words, as TVR_SSetSubscriberNumbers does.
// *pcbResponse is the buffer size on entry and the response length on success; with both response
// pointers null the bytes are dropped.
int TVR_SSendRestricSimCmd(HANDLE hTvr, DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters,
                           const BYTE* pbData, DWORD cbData, DWORD dwTimeout, DWORD* pdwSw1, DWORD* pdwSw2,
                           BYTE* pbResponse, DWORD* pcbResponse)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) {
            return TVR_ASendRestricSimCmd(h, dwCommand, pParameters, pbData, cbData, TVR_SYNC_INVOKER);
        },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeSimResponse(r, pb, cb, pdwSw1, pdwSw2, pbResponse, pcbResponse);
        });
}

int TVR_SGetPhoneLockedState(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwState)
{
    return SyncOneWord(hTvr, dwTimeout, pdwState, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AGetPhoneLockedState(h, TVR_SYNC_INVOKER);
    });
}

int TVR_SGetLockingStatus(HANDLE hTvr, DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwTimeout,
                          DWORD* pdwStatus)
{
    return SyncOneWord(hTvr, dwTimeout, pdwStatus, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AGetLockingStatus(h, dwFacility, pwszPassword, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetLockingStatus(HANDLE hTvr, DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus,
                          DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetLockingStatus(h, dwFacility, pwszPassword, dwStatus, TVR_SYNC_INVOKER);
    });
}

int TVR_SChangeLockingPassword(HANDLE hTvr, DWORD dwFacility, DWORD dwOldPasswordType,
                               LPCWSTR pwszOldPassword, LPCWSTR pwszNewPassword, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AChangeLockingPassword(h, dwFacility, dwOldPasswordType, pwszOldPassword, pwszNewPassword,
                                          TVR_SYNC_INVOKER);
    });
}

// The four words of the body map one to one to pdw0 to pdw3; a null pointer skips its word.
int TVR_SGetPhoneLockCount(HANDLE hTvr, DWORD dwTimeout, DWORD* pdw0, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetPhoneLockCount(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeLockCount(r, pb, cb, pdw0, pdw1, pdw2, pdw3);
        });
}

int TVR_SUnlockPhone(HANDLE hTvr, LPCWSTR pwszPassword, LPCWSTR pwszNewPassword, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AUnlockPhone(h, pwszPassword, pwszNewPassword, TVR_SYNC_INVOKER);
    });
}

// The outputs start at word 2 of the body, not word 0, and each may be null.
int TVR_SGetEquipmentState(HANDLE hTvr, DWORD dwTimeout, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetEquipmentState(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeEquipmentState(r, pb, cb, pdw1, pdw2, pdw3);
        });
}

int TVR_SSetEquipmentState(HANDLE hTvr, DWORD dwState, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetEquipmentState(h, dwState, TVR_SYNC_INVOKER);
    });
}

// cchVersion counts the terminator. The buffer must hold one character per byte of the body's text
// plus that terminator, or the call gives -2 after the version was fetched.
int TVR_SGetRadioSWVersion(HANDLE hTvr, DWORD dwTimeout, LPWSTR pwszVersion, int cchVersion)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetRadioSWVersion(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeRadioSWVersion(r, pb, cb, pwszVersion, cchVersion);
        });
}

int TVR_SRegisterOnNetwork(HANDLE hTvr, DWORD dwMode, DWORD dwSecond, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ARegisterOnNetwork(h, dwMode, dwSecond, TVR_SYNC_INVOKER);
    });
}

int TVR_SUnregisterFromNetwork(HANDLE hTvr, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AUnregisterFromNetwork(h, TVR_SYNC_INVOKER);
    });
}

int TVR_SSetGPRSAttached(HANDLE hTvr, DWORD dwAttach, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetGPRSAttached(h, dwAttach, TVR_SYNC_INVOKER);
    });
}

int TVR_SGetRegistrationStatus(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwStatus)
{
    return SyncOneWord(hTvr, dwTimeout, pdwStatus, [&](HANDLE h, HANDLE hEvent) {
        return TVR_AGetRegistrationStatus(h, TVR_SYNC_INVOKER);
    });
}

// The list is filled whatever the daemon's result code, and that code is the return value, so a
// return other than 1 can still come with copied entries and a new *pdwCount. The caller must set
// *pdwCount to the room in pOperators first.
int TVR_SGetOperatorList(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwCount, TVNAVAILABLEPLMNRECORD* pOperators)
{
    return SyncCall(
        hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) { return TVR_AGetOperatorList(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeOperatorList(r, pb, cb, pdwCount, pOperators);
        });
}

int TVR_SSetCSPagingInGprsTran(HANDLE hTvr, DWORD dwValue, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetCSPagingInGprsTran(h, dwValue, TVR_SYNC_INVOKER);
    });
}

// pRecords comes before pdwCount here, the reverse of TVR_SGetOperatorList. As there, *pdwCount is
// the room on entry, and records are copied for any result code.
int TVR_SGetGprsTrafficCount(HANDLE hTvr, DWORD dwTimeout, TVNGPRSTRAFFICRECORD* pRecords, DWORD* pdwCount)
{
    return SyncCall(
        hTvr, dwTimeout,
        [&](HANDLE h, HANDLE hEvent) { return TVR_AGetGprsTrafficCount(h, TVR_SYNC_INVOKER); },
        [&](DWORD r, const BYTE* pb, DWORD cb) {
            return TvrDecodeGprsTraffic(r, pb, cb, pRecords, pdwCount);
        });
}

int TVR_SSetGprsTrafficCount(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond, DWORD dwThird, DWORD dwTimeout)
{
    return SyncResultOnly(hTvr, dwTimeout, [&](HANDLE h, HANDLE hEvent) {
        return TVR_ASetGprsTrafficCount(h, dwFirst, dwSecond, dwThird, TVR_SYNC_INVOKER);
    });
}

// Writes the number into record 1 of the SIM file kFileMsisdn in two commands: the first gets the
// file's response, whose last byte is the record length, and the second replaces the whole record.
// A null or empty number blanks the record. Returns 1 when the SIM accepts the update, -1 for a
// refused command or unusable length, -2 for a number that cannot be encoded, or the failing
// request's own result. dwTimeout is passed to each command separately.
int TVR_SSetSubscriberNumbers(HANDLE hTvr, LPCWSTR pwszNumber, DWORD dwTimeout)
{
    // The flag marks just the file id as set; the three parameters stay 0 until the update needs
    // them.
    RILSIMCMDPARAMETERS params{sizeof(RILSIMCMDPARAMETERS), RIL_PARAM_SCP_FILEID, kFileMsisdn, 0, 0, 0};
    DWORD sw1 = 0, sw2 = 0;
    BYTE response[512];
    DWORD cbResponse = sizeof(response);
    int r = TVR_SSendRestricSimCmd(hTvr, kSimCmdGetResponse, &params, nullptr, 0, dwTimeout, &sw1, &sw2,
                                   response, &cbResponse);
    if (r != 1)
        return r;
    // Without a response there is no record length to read.
    if (sw1 != kStatusOk1 || sw2 != kStatusOk2 || cbResponse == 0)
        return -1;
    // One byte gives the length, so it is at most 255 and fits record.
    DWORD length = response[cbResponse - 1];
    // A shorter record would put the tail before the start of the array.
    if (length < kMsisdnTailSize)
        return -1;

    BYTE record[255];
    // 0xFF is the SIM's filler for unused bytes. What is not written below stays blank, including
    // the bytes ahead of the tail and the last two ids.
    std::memset(record, 0xFF, length);
    if (pwszNumber && pwszNumber[0]) {
        // The tail sits at the end of the record: with a length of 28 its length byte is byte 14,
        // the address takes bytes 15 to 25, and bytes 26 and 27 keep 0xFF.
        BYTE* tail = record + length - kMsisdnTailSize;
        int digits = 0;
        int encoded = GSM_EncIEGsmAddr(tail + 1, kMsisdnAddressSize, &digits, pwszNumber);
        if (encoded < 0)
            return -2;
        tail[0] = BYTE(encoded);
    }

    params.dwParams =
        RIL_PARAM_SCP_FILEID | RIL_PARAM_SCP_PARAM1 | RIL_PARAM_SCP_PARAM2 | RIL_PARAM_SCP_PARAM3;
    // Record 1, addressed absolutely, with the full record length; length is also the byte count
    // of the data sent.
    params.dwParameter1 = 1;
    params.dwParameter2 = kRecordAbsoluteMode;
    params.dwParameter3 = length;
    // No response is wanted, so both pointers are null; the status words are still written on
    // success and replace those of the first command.
    r = TVR_SSendRestricSimCmd(hTvr, kSimCmdUpdateRecord, &params, record, length, dwTimeout, &sw1, &sw2,
                               nullptr, nullptr);
    if (r != 1)
        return r;
    return sw1 == kStatusOk1 && sw2 == kStatusOk2 ? 1 : -1;
}
