// CTvnClient: requests through the client interface, and the decoding and dispatch of the records
// posted to the owner window, on that window's thread.
#include "TvnClient.h"

#include <cstdlib>

#include "ResultDecoders.h"
#include "TvnTrace.h"
#include "TvnWire.h"
#include "TvrSyncRequests.h"
#include "pm.h"
#include "windows.h"

namespace {

// The upper 16 bits of a code select the class and with it the handler; the lower 16 tell the
// codes of that class apart. For example 0x408001 gives 0x400000 and goes to DispatchMiscNotify.
constexpr DWORD kClassMask = 0xFFFF0000;
constexpr int kNumberChars = 33; // up to 32 characters and the terminator
// The capacity of the array that ProcSimCardResult keeps on its stack; the decoder is told the
// same number through count.
constexpr DWORD kMaxContacts = 25;
constexpr DWORD kMaxOperators = 16;
constexpr DWORD kMaxSimResponse = 256;
// Three words in front of the data. The last of them, word 2 at bytes 8 to 11, is the status
// handed to the callback.
constexpr DWORD kSupServiceHeader = 12;
// A length in bytes despite the name: three words of 4 bytes, just enough for word 2 to be read.
constexpr DWORD kSignalLevelWords = 12;
constexpr DWORD kSignalQualitySize = 32;
// This bit and the next are tested in word 1 of a signal-quality notification.
constexpr DWORD kStrengthPresent = 0x1;
constexpr DWORD kBitErrorRatePresent = 0x8;

// The index counts 4-byte words, so index 3 reads bytes 12 to 15. The length of the body is
// unknown here; callers must have checked it with FixedBody, MinimumBody or a test of their own.
DWORD Word(const BYTE* pb, int index)
{
    return TvnGetDword(pb + 4 * index);
}

// A notification of a fixed length: true when the body has it, else the trace with the name.
bool FixedBody(const char* pszName, DWORD cb, DWORD cbNeeded)
{
    // An empty body has its own trace text, to keep it apart from one of the wrong size. Either
    // way the caller skips its callback.
    if (cb == 0) {
        TvnTrace("CTvnClient::ProcNotify%s:W: null data pointer!\n", pszName);
        return false;
    }
    // The match is exact: a longer body is refused just as a shorter one is.
    if (cb != cbNeeded) {
        TvnTrace("CTvnClient::ProcNotify%s:W: wrong data length = 0x%08x\n", pszName, unsigned(cb));
        return false;
    }
    return true;
}

// A notification that needs at least some bytes.
bool MinimumBody(const char* pszName, DWORD cb, DWORD cbNeeded)
{
    if (cb == 0) {
        TvnTrace("CTvnClient::ProcNotify%s:W: null data pointer!\n", pszName);
        return false;
    }
    // A longer body passes, so a caller with data of variable length must work out the rest from
    // cb itself.
    if (cb < cbNeeded) {
        TvnTrace("CTvnClient::ProcNotify%s:W: wrong data length = 0x%08x\n", pszName, unsigned(cb));
        return false;
    }
    return true;
}

// Nothing is copied or checked. The result points into the posted record, which ProcTvnPostMessage
// frees after the dispatch, so a callback must copy whatever it wants to keep.
template <class T> const T* As(const BYTE* pb)
{
    return reinterpret_cast<const T*>(pb);
}

} // namespace

// Expands to the first three callback arguments and needs locals named pRecord and r. Since r is
// read where the macro stands, a decoder's verdict must be stored in r before the callback line.
#define TVN_RECORD_ARGS pRecord->pUserData, r, pRecord->dwSequence

CTvnClient::CTvnClient() : m_hTvr(nullptr), m_hWnd(nullptr) {}

// Ends a client that is still running; if Deinitialize was called earlier, this second call finds
// no handle and does nothing.
CTvnClient::~CTvnClient()
{
    Deinitialize();
}

// Returns what TVR_Initialize returns, or -1 if this object already has a client. After
// Deinitialize the object can be initialized again.
int CTvnClient::Initialize(DWORD dwNotifyMask, HWND hWnd, UINT uMsg, LPVOID pUserValue,
                           LPCWSTR pwszClientName)
{
    // A second client would leave the first one running with no one to end it.
    if (m_hTvr)
        return -1;
    m_hWnd = hWnd;
    // m_hTvr has an exchange operation and is no plain HANDLE to be filled through a pointer, so a
    // local receives the handle. It starts as null, which leaves m_hTvr null if the call fails
    // without writing one.
    HANDLE hTvr = nullptr;
    int r =
        TVR_Initialize(1, TVR_INVOKER_WINDOW, hWnd, dwNotifyMask, uMsg, pUserValue, pwszClientName, &hTvr);
    m_hTvr = hTvr;
    return r;
}

// Returns 1 when there is nothing to end, otherwise the result of TVR_Deinitialize.
int CTvnClient::Deinitialize()
{
    // Taking and clearing the handle in one step means that two calls cannot both end the same
    // client. It is cleared before the shutdown begins, so ProcTvnPostMessage drops notifications
    // from this point on.
    HANDLE hTvr = m_hTvr.exchange(nullptr);
    if (!hTvr)
        return 1;
    return TVR_Deinitialize(hTvr);
}

// Turns the layer's convention into a yes or no: 0 and above become 1, a negative code becomes 0.
int CTvnClient::SetPriority(int nPriority)
{
    return TVR_SetPriority(m_hTvr, nPriority) >= 0 ? 1 : 0;
}

int CTvnClient::AGetDetailSignalQualityInfo()
{
    // The result of GetDevicePower is not looked at. Starting from D0 means that a query which
    // fails and writes nothing still lets the request go out.
    CEDEVICE_POWER_STATE state = D0;
    GetDevicePower(const_cast<char16_t*>(u"BKL1:"), POWER_NAME, &state);
    // With the display off nobody sees the bars: no request.
    if (state == D3)
        return 0;
    return AGetSignalQuality(nullptr);
}

// ---- Posted records ----

void CTvnClient::ProcTvnPostMessage(WPARAM wParam, LPARAM lParam)
{
    // lParam carries the record itself and with it the ownership: each path below for a non-null
    // record ends in the free. wParam carries the length that the two dispatchers check.
    void* pRecord = reinterpret_cast<void*>(lParam);
    if (!pRecord)
        return;
    // Both kinds of record begin with the type word, so it can be read before it is known which
    // structure applies.
    DWORD type = *static_cast<const DWORD*>(pRecord);
    // Results are dispatched even after Deinitialize; the test of m_hTvr applies to notifications
    // alone.
    if (type == TVN_POST_TYPE_RESULT) {
        ProcTvnResultPostMessage(wParam, static_cast<const TVNPOSTRESULTMSG*>(pRecord));
    } else if (type == TVN_POST_TYPE_NOTIFY) {
        // The client has ended: what the daemon announced since is no longer ours to act on.
        if (m_hTvr)
            ProcTvnNotifyPostMessage(wParam, static_cast<const TVNPOSTNOTIFYMSG*>(pRecord));
        else
            TvnTrace("CTvnClient::ProcTvnPostMessage: notification dropped after Deinitialize\n");
    } else {
        TvnTrace("CTvnClient::ProcTvnPostMessage: unknown message type = %d\n", int(type));
    }
    // Records must come from malloc or its relatives to match this call. It has to follow the
    // dispatch, because callbacks are given pointers into the record.
    std::free(pRecord);
}

// Checks the length, then hands the record to the handler of its class, which decodes the body and
// makes the callback.
void CTvnClient::ProcTvnResultPostMessage(WPARAM wParam, const TVNPOSTRESULTMSG* pRecord)
{
    // The posted length must be exactly the header plus the body: with a 4-byte body, the header
    // size plus 4. From here on the handlers go by cbData alone.
    if (wParam != WPARAM(TVNPOSTRESULTMSG_HEADER_SIZE) + pRecord->cbData) {
        TvnTrace(
            "CTvnClient::ProcTvnResultPostMessage: message length not right dwMsgLen = %d, cbData = %d\n",
            int(wParam), int(pRecord->cbData));
        // The callback for this request is not made, so whoever waits for it hears nothing; the
        // trace is the only sign. The record is still freed by the caller.
        return;
    }
    switch (pRecord->dwFuncType & kClassMask) {
    case 0x2000000:
        ProcOamResult(pRecord);
        break;
    case TVN_CLASS_CALL:
        ProcCallCtrlResult(pRecord);
        break;
    case TVN_CLASS_SMS:
        ProcSmsMsgResult(pRecord);
        break;
    case TVN_CLASS_SUPSERVICE:
        ProcSupServiceResult(pRecord);
        break;
    case TVN_CLASS_MISC:
        ProcMiscResult(pRecord);
        break;
    case TVN_CLASS_SIM:
        ProcSimCardResult(pRecord);
        break;
    // A result of an unknown class is dropped without a trace, unlike an unknown code within a
    // known class.
    default:
        break;
    }
}

void CTvnClient::ProcOamResult(const TVNPOSTRESULTMSG* pRecord)
{
    // Read as signed, so that error codes with the top bit set reach the callback as negative
    // numbers.
    int r = int(pRecord->dwResult);
    switch (pRecord->dwFuncType) {
    // The three session callbacks take the user pointer and the result but no sequence number,
    // hence no TVN_RECORD_ARGS here.
    case TVN_CTRL_START_PHONE_SESSION:
        OnStartPhoneSession(pRecord->pUserData, r);
        break;
    case TVN_CTRL_STOP_PHONE_SESSION:
        OnEndPhoneSession(pRecord->pUserData, r);
        break;
    case TVN_CTRL_POWER_OFF_RADIO:
        OnPowerOffRadio(pRecord->pUserData, r);
        break;
    default:
        TvnTrace("CTvnClient::ProcTvnOamPostMessage: message dwFuncType = 0x%08x is skipped\n",
                 unsigned(pRecord->dwFuncType));
        break;
    }
}

void CTvnClient::ProcCallCtrlResult(const TVNPOSTRESULTMSG* pRecord)
{
    // This raw result goes straight to the callbacks of requests that return no data. Where there
    // is a body to decode, the decoder's return value replaces it.
    int r = int(pRecord->dwResult);
    switch (pRecord->dwFuncType) {
    case TVN_REQ_DIAL:
        OnDial(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_ANSWER:
        OnAnswer(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_HANGUP:
        OnHangup(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_MANAGE_CALLS:
        OnManageCalls(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SEND_DTMF:
        OnSendDTMF(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SET_AUDIO_DEVICES:
        OnSetAudioDevices(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SET_AUDIO_GAIN:
        OnSetAudioGain(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SET_AUDIO_MUTING:
        OnSetAudioMuting(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_CALL_LIST: {
        DWORD count = 0;
        // With a null output the decoder delivers only its verdict and the count; the callback
        // then reads the entries in place, inside the record.
        r = TvrDecodeCallList(pRecord->dwResult, pRecord->abData, pRecord->cbData, &count, nullptr);
        bool ok = r == 1;
        // An empty list and a failure both arrive as count 0 with a null pointer; r tells them
        // apart, being 1 for the empty list.
        OnGetCallList(TVN_RECORD_ARGS, ok ? count : 0,
                      ok && count ? As<RILCALLINFO>(pRecord->abData) : nullptr);
        break;
    }
    default:
        TvnTrace("CTvnClient::ProcCallCtrlResult: ingored dwFuncType = 0x%08x\n",
                 unsigned(pRecord->dwFuncType));
        break;
    }
}

void CTvnClient::ProcSmsMsgResult(const TVNPOSTRESULTMSG* pRecord)
{
    int r = int(pRecord->dwResult);
    switch (pRecord->dwFuncType) {
    case TVN_REQ_SEND_MSG: {
        DWORD reference = 0;
        // The decoder gets the original result as well as the body, and r takes over its verdict.
        // Unless that is 1, the callback sees reference 0.
        r = TvrDecodeOneWord(pRecord->dwResult, pRecord->abData, pRecord->cbData, &reference);
        OnSendMsg(TVN_RECORD_ARGS, r == 1 ? reference : 0);
        break;
    }
    case TVN_REQ_SEND_SMS_ACK:
        OnSendMsgAck(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_MSG_CONFIG: {
        WCHAR number[kNumberChars] = {};
        // The buffer is emptied again on failure, so the callback gets an empty string, not a null
        // pointer or a partial number.
        r = TvrDecodeMsgConfig(pRecord->dwResult, pRecord->abData, pRecord->cbData, number, kNumberChars);
        if (r != 1)
            number[0] = 0;
        OnGetMsgConfig(TVN_RECORD_ARGS, number);
        break;
    }
    default:
        TvnTrace("CTvnClient::ProcSmsMsgResult: ingored dwFuncType = 0x%08x\n",
                 unsigned(pRecord->dwFuncType));
        break;
    }
}

void CTvnClient::ProcSupServiceResult(const TVNPOSTRESULTMSG* pRecord)
{
    int r = int(pRecord->dwResult);
    const BYTE* pb = pRecord->abData;
    DWORD cb = pRecord->cbData;
    // Shared by the cases that decode a single word. Each passes it on only when r is 1, and 0
    // otherwise.
    DWORD word = 0;
    switch (pRecord->dwFuncType) {
    case TVN_REQ_GET_CALL_FORWARDING: {
        WCHAR number[kNumberChars] = {};
        DWORD status = 0, delay = 0;
        r = TvrDecodeCallForwarding(pRecord->dwResult, pb, cb, &status, number, kNumberChars, &delay);
        // All three values are reset together, so that nothing the decoder may have written before
        // it failed reaches the callback.
        if (r != 1)
            number[0] = 0, status = 0, delay = 0;
        OnGetForwardingSettings(TVN_RECORD_ARGS, status, number, delay);
        break;
    }
    case TVN_REQ_SET_CALL_FORWARDING:
        OnSetForwardingStatus(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_CALL_WAITING:
        r = TvrDecodeOneWord(pRecord->dwResult, pb, cb, &word);
        OnGetCallWaitingSettings(TVN_RECORD_ARGS, r == 1 ? word : 0);
        break;
    case TVN_REQ_SET_CALL_WAITING:
        OnSetCallWaitingStatus(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_HIDE_ID:
        r = TvrDecodeHideId(pRecord->dwResult, pb, cb, &word);
        // Only one word is decoded; the last argument is a constant 0 and carries no information
        // from the record.
        OnGetHideIdSettings(TVN_RECORD_ARGS, r == 1 ? word : 0, 0);
        break;
    case TVN_REQ_SET_HIDE_ID:
        OnSetHideIdStatus(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_CALL_BARRING:
        r = TvrDecodeOneWord(pRecord->dwResult, pb, cb, &word);
        OnGetCallBarringStatus(TVN_RECORD_ARGS, r == 1 ? word : 0);
        break;
    case TVN_REQ_SET_CALL_BARRING:
        OnSetCallBarringStatus(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SEND_SUPSERVICE_DATA:
        // The body is handed on undecoded with the raw result. An empty body becomes a null
        // pointer with length 0, and otherwise the pointer is good only during the callback.
        OnSendSupServiceData(TVN_RECORD_ARGS, cb ? pb : nullptr, cb);
        break;
    case TVN_REQ_CANCEL_SUPSERVICE:
        OnCancelSupServiceDataSession(TVN_RECORD_ARGS);
        break;
    default:
        TvnTrace("CTvnClient::ProcSupServiceResult: ingored dwFuncType = 0x%08x\n",
                 unsigned(pRecord->dwFuncType));
        break;
    }
}

void CTvnClient::ProcMiscResult(const TVNPOSTRESULTMSG* pRecord)
{
    int r = int(pRecord->dwResult);
    const BYTE* pb = pRecord->abData;
    DWORD cb = pRecord->cbData;
    DWORD word = 0;
    switch (pRecord->dwFuncType) {
    case TVN_REQ_GET_SIGNAL_QUALITY: {
        DWORD strength = 0, rate = 0;
        r = TvrDecodeSignalQuality(pRecord->dwResult, pb, cb, &strength, &rate);
        if (r != 1)
            strength = 0, rate = 0;
        // All ones, which is -1 as an int, means that there is no strength to report, and then no
        // callback is made at all. A failed decode does reach the callback, with 0 for both values
        // and r telling of the failure.
        if (strength != 0xFFFFFFFF)
            OnGetSignalQuality(TVN_RECORD_ARGS, int(strength), rate);
        break;
    }
    case TVN_REQ_GET_PHONE_LOCKED_STATE:
        r = TvrDecodeOneWord(pRecord->dwResult, pb, cb, &word);
        OnGetPhoneLockedState(TVN_RECORD_ARGS, r == 1 ? word : 0);
        break;
    case TVN_REQ_GET_PHONE_LOCK_COUNT: {
        DWORD w[4] = {};
        // The four counts are handed on in the order in which the decoder fills them, and all
        // become 0 if r is not 1.
        r = TvrDecodeLockCount(pRecord->dwResult, pb, cb, &w[0], &w[1], &w[2], &w[3]);
        if (r != 1)
            w[0] = w[1] = w[2] = w[3] = 0;
        OnGetPhoneLockCount(TVN_RECORD_ARGS, w[0], w[1], w[2], w[3]);
        break;
    }
    case TVN_REQ_UNLOCK_PHONE:
        OnUnlockPhone(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_LOCKING_STATUS:
        r = TvrDecodeOneWord(pRecord->dwResult, pb, cb, &word);
        OnGetLockingStatus(TVN_RECORD_ARGS, r == 1 ? word : 0);
        break;
    case TVN_REQ_SET_LOCKING_STATUS:
        OnSetLockingStatus(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_CHANGE_LOCKING_PASSWORD:
        OnChangeLockingPassword(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SET_EQUIPMENT_STATE:
        OnSetEquipmentState(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_OPERATOR_LIST: {
        TVNAVAILABLEPLMNRECORD ops[kMaxOperators];
        // Goes in as the capacity of ops and comes back as the number of entries filled.
        DWORD count = kMaxOperators;
        r = TvrDecodeOperatorList(pRecord->dwResult, pb, cb, &count, ops);
        // Any r of 0 or more is accepted here, while the other decoders in these handlers must
        // return exactly 1. A callback may therefore get a list with an r other than 1.
        bool ok = r >= 0;
        OnGetOperatorList(TVN_RECORD_ARGS, ok ? count : 0, ok && count ? ops : nullptr);
        break;
    }
    case TVN_REQ_REGISTER_ON_NETWORK:
        OnRegisterOnNetwork(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_UNREGISTER_FROM_NETWORK:
        OnUnRegisterFromNetwork(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SET_GPRS_ATTACHED:
        OnSetGPRSAttached(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_REGISTRATION_STATUS:
        r = TvrDecodeOneWord(pRecord->dwResult, pb, cb, &word);
        OnGetRegisterationStatus(TVN_RECORD_ARGS, r == 1 ? word : 0);
        break;
    default:
        TvnTrace("CTvnClient::ProcMiscResult: ingored dwFuncType = 0x%08x\n", unsigned(pRecord->dwFuncType));
        break;
    }
}

void CTvnClient::ProcSimCardResult(const TVNPOSTRESULTMSG* pRecord)
{
    int r = int(pRecord->dwResult);
    const BYTE* pb = pRecord->abData;
    DWORD cb = pRecord->cbData;
    switch (pRecord->dwFuncType) {
    case TVN_REQ_GET_PHONEBOOK_OPTIONS: {
        DWORD w[3] = {};
        // Three separate outputs, passed on in the same order; a failure turns all of them into 0.
        r = TvrDecodePhonebookOptions(pRecord->dwResult, pb, cb, &w[0], &w[1], &w[2]);
        if (r != 1)
            w[0] = w[1] = w[2] = 0;
        OnGetPhoneBookOptions(TVN_RECORD_ARGS, w[0], w[1], w[2]);
        break;
    }
    case TVN_REQ_READ_PHONEBOOK: {
        TVNCONTACTRECORD entries[kMaxContacts];
        // In: room for 25 entries. Out: how many were decoded. The array itself is not
        // initialized, so it is passed on only if the count is not 0.
        DWORD count = kMaxContacts;
        r = TvrDecodePhonebookEntries(pRecord->dwResult, pb, cb, &count, entries);
        bool ok = r == 1;
        OnReadPhonebookEntries(TVN_RECORD_ARGS, ok ? count : 0, ok && count ? entries : nullptr);
        break;
    }
    case TVN_REQ_WRITE_PHONEBOOK:
        OnWritePhonebookEntry(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_DELETE_PHONEBOOK:
        OnDeletePhonebookEntry(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_MSG_SERVICE_OPTIONS: {
        DWORD used = 0, total = 0;
        r = TvrDecodeMsgServiceOptions(pRecord->dwResult, pb, cb, &used, &total);
        if (r != 1)
            used = total = 0;
        OnGetMsgServiceOptions(TVN_RECORD_ARGS, used, total);
        break;
    }
    case TVN_REQ_READ_MSG: {
        DWORD status = 0;
        r = TvrDecodeReadMsg(pRecord->dwResult, pb, cb, &status, nullptr);
        bool ok = r == 1;
        // The message is not copied: it starts 16 bytes into the body, behind four words, and is
        // read in place. As() checks no length, so the decoder's verdict of 1 is what guards this
        // pointer.
        OnReadMsg(TVN_RECORD_ARGS, ok ? status : 0, ok ? As<RILMESSAGE>(pb + 16) : nullptr);
        break;
    }
    case TVN_REQ_DELETE_MSG:
        OnDeleteMsg(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_GET_SUBSCRIBER_NUMBERS: {
        WCHAR number[kNumberChars] = {};
        r = TvrDecodeSubscriberNumbers(pRecord->dwResult, pb, cb, number, kNumberChars);
        if (r != 1)
            number[0] = 0;
        OnGetSubscriberNumbers(TVN_RECORD_ARGS, number);
        break;
    }
    case TVN_REQ_GET_VOICEMAIL_NUMBER: {
        WCHAR number[kNumberChars] = {};
        DWORD flag = 0;
        r = TvrDecodeVoiceMailNumber(pRecord->dwResult, pb, cb, &flag, number, kNumberChars);
        // The flag is cleared along with the number, so a failure cannot look like a valid setting
        // with an empty number.
        if (r != 1)
            number[0] = 0, flag = 0;
        OnGetVoiceMailNumber(TVN_RECORD_ARGS, flag, number);
        break;
    }
    case TVN_REQ_SET_VOICEMAIL_NUMBER:
        OnSetVoiceMailNumber(TVN_RECORD_ARGS);
        break;
    case TVN_REQ_SEND_RESTRICTED_SIM_CMD: {
        BYTE response[kMaxSimResponse];
        // cbResponse tells the decoder how much room there is, 256 bytes, and comes back as the
        // length of the response.
        DWORD cbResponse = kMaxSimResponse, sw1 = 0, sw2 = 0;
        r = TvrDecodeSimResponse(pRecord->dwResult, pb, cb, &sw1, &sw2, response, &cbResponse);
        bool ok = r == 1;
        // A command may succeed with no response bytes: the callback then gets a null pointer and
        // length 0, but still the real sw1 and sw2.
        OnSendRestricSimCmd(TVN_RECORD_ARGS, ok ? sw1 : 0, ok ? sw2 : 0,
                            ok && cbResponse ? response : nullptr, ok ? cbResponse : 0);
        break;
    }
    default:
        TvnTrace("CTvnClient::ProcSimCardResult: ingored dwFuncType = 0x%08x\n",
                 unsigned(pRecord->dwFuncType));
        break;
    }
}

void CTvnClient::ProcTvnNotifyPostMessage(WPARAM wParam, const TVNPOSTNOTIFYMSG* pRecord)
{
    // The same rule as for results, measured against the notification header. A record that fails
    // it is dropped before its code is looked at.
    if (wParam != WPARAM(TVNPOSTNOTIFYMSG_HEADER_SIZE) + pRecord->cbData) {
        TvnTrace(
            "CTvnClient::ProcTvnNotifyPostMessage: message length not right dwMsgLen = %d, cbData = %d\n",
            int(wParam), int(pRecord->cbData));
        return;
    }
    DWORD code = pRecord->dwCode;
    const BYTE* pb = pRecord->abData;
    DWORD cb = pRecord->cbData;
    // The class bits choose the handler, which then compares the full code: 0x40F08 gives 0x40000
    // and goes to ProcNetworkNotify.
    switch (code & kClassMask) {
    case 0x10000:
        ProcCallCtrlNotify(code, pb, cb);
        break;
    case 0x20000:
        ProcMessageNotify(code, pb, cb);
        break;
    case 0x40000:
        ProcNetworkNotify(code, pb, cb);
        break;
    case 0x80000:
        ProcSupServiceNotify(code, pb, cb);
        break;
    case 0x400000:
        DispatchMiscNotify(code, pb, cb);
        break;
    case 0x800000:
        ProcRadioStateNotify(code, pb, cb);
        break;
    default:
        TvnTrace("CTvnClient::ProcTvnNotifyPostMessage: message dwCode = 0x%08x is skipped\n",
                 unsigned(code));
        break;
    }
}

void CTvnClient::ProcCallCtrlNotify(DWORD dwCode, const BYTE* pb, DWORD cb)
{
    switch (dwCode) {
    // The 32 bytes are required although none of them is passed on; a ring with another length is
    // traced and ignored.
    case 0x10001:
        if (FixedBody("Ring", cb, 32))
            OnNotifyRing();
        break;
    case 0x1000A:
        if (FixedBody("Dialing", cb, RILDIALINFO_SIZE))
            OnNotifyDialing(As<RILDIALINFO>(pb));
        break;
    case 0x10002:
        if (FixedBody("Connect", cb, 16))
            OnNotifyConnect();
        break;
    // The body is not read, so its length does not matter and an empty one is accepted.
    case 0x10003:
        OnNotifyDisconnect();
        break;
    case 0x1000B:
        // The pointer leads into the record and covers exactly one structure, as the length check
        // has established.
        if (FixedBody("CallProgressInfo", cb, RILCALLINFO_SIZE))
            OnNotifyCallProgressInfo(As<RILCALLINFO>(pb));
        break;
    default:
        TvnTrace("CTvnClient::ProcCallCtrlNotify: ingored dwCode = 0x%08x\n", unsigned(dwCode));
        break;
    }
}

void CTvnClient::ProcMessageNotify(DWORD dwCode, const BYTE* pb, DWORD cb)
{
    switch (dwCode) {
    case 0x20001:
        if (FixedBody("DeliverMessage", cb, RILMESSAGE_SIZE))
            OnNotifyDeliverMessage(As<RILMESSAGE>(pb));
        break;
    case 0x20003:
        if (FixedBody("StatusMessage", cb, RILMESSAGE_SIZE))
            OnNotifyStatusMessage(As<RILMESSAGE>(pb));
        break;
    // Four words, of which the last two, bytes 8 to 15, are passed on; the first two are skipped.
    case 0x20007:
        if (FixedBody("InSIMMessage", cb, 16))
            OnNotifySimMessage(Word(pb, 2), Word(pb, 3));
        break;
    default:
        TvnTrace("CTvnClient::ProcMessageNotify: ingored dwCode = 0x%08x\n", unsigned(dwCode));
        break;
    }
}

void CTvnClient::ProcNetworkNotify(DWORD dwCode, const BYTE* pb, DWORD cb)
{
    switch (dwCode) {
    case 0x40001:
        if (FixedBody("RegStatus", cb, 4))
            OnNotifyRegisterStatus(Word(pb, 0));
        break;
    case 0x40004:
        if (FixedBody("GprsRegStatus", cb, 4))
            OnNotifyGprsRegisterStatus(Word(pb, 0));
        break;
    case 0x40006:
        if (FixedBody("GprsConnStatus", cb, 16))
            OnNotifyGprsConnectionStatus(Word(pb, 2), Word(pb, 3));
        break;
    case 0x40005:
        if (FixedBody("SystemChanged", cb, 4))
            OnNotifySystemTypeChanged(Word(pb, 0));
        break;
    case 0x40F08:
        if (FixedBody("CurrOperator", cb, 4))
            OnNotifyCurOperatorChanged(Word(pb, 0));
        break;
    // Words 1 and 2 become the first and third arguments. The middle one is filled with 0xFFFFFFFF
    // instead of a value from the body.
    case 0x40008:
        if (FixedBody("LocationUpdated", cb, 12))
            OnNotifyLocationUpdated(Word(pb, 1), 0xFFFFFFFF, Word(pb, 2));
        break;
    default:
        TvnTrace("CTvnClient::ProcNetworkNotify: ingored dwCode = 0x%08x\n", unsigned(dwCode));
        break;
    }
}

void CTvnClient::ProcSupServiceNotify(DWORD dwCode, const BYTE* pb, DWORD cb)
{
    switch (dwCode) {
    case 0x80001:
        if (FixedBody("CallerId", cb, RILREMOTEPARTYINFO_SIZE))
            OnNotifyCallerId(As<RILREMOTEPARTYINFO>(pb));
        break;
    case 0x80003:
        if (FixedBody("CallWaiting", cb, RILCALLWAITINGINFO_SIZE))
            OnNotifyCallWaiting(As<RILCALLWAITINGINFO>(pb));
        break;
    case 0x80005:
        if (FixedBody("IntermediatSS", cb, RILINTERMEDIATESSINFO_SIZE))
            OnNotifyIntermediatSS(As<RILINTERMEDIATESSINFO>(pb));
        break;
    case 0x80006:
        if (FixedBody("UnsolicitedSS", cb, RILUNSOLICITEDSSINFO_SIZE))
            OnNotifyUnsolicitedSS(As<RILUNSOLICITEDSSINFO>(pb));
        break;
    // With cb 20 the callback gets 8 bytes starting at offset 12; with cb 12 it gets a null
    // pointer and length 0. The minimum check must come first, or the subtraction would wrap for a
    // shorter body.
    case 0x80004:
        // The status word and the data behind it are bounded by the body.
        if (MinimumBody("SupServiceData", cb, kSupServiceHeader))
            OnNotifySupServiceData(Word(pb, 2), cb > kSupServiceHeader ? pb + kSupServiceHeader : nullptr,
                                   cb - kSupServiceHeader);
        break;
    default:
        TvnTrace("CTvnClient::ProcSupServiceNotify: ingored dwCode = 0x%08x\n", unsigned(dwCode));
        break;
    }
}

void CTvnClient::DispatchMiscNotify(DWORD dwCode, const BYTE* pb, DWORD cb)
{
    switch (dwCode) {
    case 0x408001:
        // Words 1 and 2 are read: a shorter body is refused rather than read past.
        if (!MinimumBody("SignalLevel", cb, kSignalLevelWords))
            break;
        // A change of level also asks for the full quality. The answer comes later as a posted
        // result of its own, so OnNotifySignalLevel below runs before it is handled.
        AGetSignalQuality(nullptr);
        OnNotifySignalLevel(Word(pb, 1), Word(pb, 2));
        break;
    case 0x400005: {
        if (!FixedBody("SignalQuality", cb, kSignalQualitySize))
            break;
        // The flags say which fields of the body are filled in, so they are read before any value
        // is used.
        DWORD flags = Word(pb, 1);
        int strength = int(Word(pb, 2));
        if (!(flags & kStrengthPresent) || strength == -1) {
            TvnTrace("CTvnClient::ProcNotifySignalQuality:W: no signal strength report\n");
            break;
        }
        // With flags 0x9, strength -70 and 3 in word 5, the callback gets (-70, 3). With flags 0x1
        // it gets (-70, 0xFFFFFFFF), where all ones stand for a missing error rate. Flags 0x8
        // alone have already ended in the trace above.
        OnNotifySignalQuality(strength, (flags & kBitErrorRatePresent) ? Word(pb, 5) : 0xFFFFFFFF);
        break;
    }
    case 0x40000A:
        if (FixedBody("SimStatusChanged", cb, 4))
            OnNotifySimStatusChanged(Word(pb, 0));
        break;
    // The argument is a constant 0; whatever body comes with this code is ignored.
    case 0x400001:
        OnNotifySimAccessible(0);
        break;
    default:
        TvnTrace("CTvnClient::DispatchMiscNotify: ingored dwCode = 0x%08x\n", unsigned(dwCode));
        break;
    }
}

void CTvnClient::ProcRadioStateNotify(DWORD dwCode, const BYTE* pb, DWORD cb)
{
    switch (dwCode) {
    // Five words are required, and the last two, bytes 12 to 19, are passed on.
    case 0x800001:
        if (FixedBody("EquipmentState", cb, 20))
            OnNotifyEquipmentStateChanged(Word(pb, 3), Word(pb, 4));
        break;
    // The length is tested directly here, so a body of another size is dropped without the trace
    // that FixedBody would write.
    case 0x800002:
        if (cb == 4)
            OnNotifyRadioPresenceChanged(Word(pb, 0));
        break;
    // This code and the next one count as events by themselves: their bodies are neither checked
    // nor read.
    case 0x800003:
        OnNotifyRadioReset();
        break;
    case 0x808001:
        OnNotifyRadioFrameError();
        break;
    default:
        TvnTrace("CTvnClient::ProcRadioStateNotify: ingored dwCode = 0x%08x\n", unsigned(dwCode));
        break;
    }
}

// ---- Default callbacks: nothing, except that a signal-quality result is shown as a notification ----

void CTvnClient::OnStartPhoneSession(LPVOID, int) {}
void CTvnClient::OnEndPhoneSession(LPVOID, int) {}
void CTvnClient::OnPowerOffRadio(LPVOID, int) {}
void CTvnClient::OnDial(LPVOID, int, DWORD) {}
void CTvnClient::OnAnswer(LPVOID, int, DWORD) {}
void CTvnClient::OnHangup(LPVOID, int, DWORD) {}
void CTvnClient::OnManageCalls(LPVOID, int, DWORD) {}
// An override must test the pointer or the count, since the pointer is null for a failure and for
// an empty list alike.
void CTvnClient::OnGetCallList(LPVOID, int, DWORD, DWORD, const RILCALLINFO*) {}
void CTvnClient::OnSendDTMF(LPVOID, int, DWORD) {}
void CTvnClient::OnSetAudioDevices(LPVOID, int, DWORD) {}
void CTvnClient::OnSetAudioGain(LPVOID, int, DWORD) {}
void CTvnClient::OnSetAudioMuting(LPVOID, int, DWORD) {}
void CTvnClient::OnSendMsg(LPVOID, int, DWORD, DWORD) {}
void CTvnClient::OnSendMsgAck(LPVOID, int, DWORD) {}
void CTvnClient::OnGetMsgConfig(LPVOID, int, DWORD, LPCWSTR) {}
void CTvnClient::OnGetForwardingSettings(LPVOID, int, DWORD, DWORD, LPCWSTR, DWORD) {}
void CTvnClient::OnSetForwardingStatus(LPVOID, int, DWORD) {}
void CTvnClient::OnGetCallWaitingSettings(LPVOID, int, DWORD, DWORD) {}
void CTvnClient::OnSetCallWaitingStatus(LPVOID, int, DWORD) {}
void CTvnClient::OnGetHideIdSettings(LPVOID, int, DWORD, DWORD, DWORD) {}
void CTvnClient::OnSetHideIdStatus(LPVOID, int, DWORD) {}
void CTvnClient::OnGetCallBarringStatus(LPVOID, int, DWORD, DWORD) {}
void CTvnClient::OnSetCallBarringStatus(LPVOID, int, DWORD) {}
void CTvnClient::OnSendSupServiceData(LPVOID, int, DWORD, const BYTE*, DWORD) {}
void CTvnClient::OnCancelSupServiceDataSession(LPVOID, int, DWORD) {}
void CTvnClient::OnGetPhoneBookOptions(LPVOID, int, DWORD, DWORD, DWORD, DWORD) {}
// The entries lie in an array on the dispatcher's stack and are gone once the callback returns.
void CTvnClient::OnReadPhonebookEntries(LPVOID, int, DWORD, DWORD, const TVNCONTACTRECORD*) {}
void CTvnClient::OnWritePhonebookEntry(LPVOID, int, DWORD) {}
void CTvnClient::OnDeletePhonebookEntry(LPVOID, int, DWORD) {}
void CTvnClient::OnGetMsgServiceOptions(LPVOID, int, DWORD, DWORD, DWORD) {}
void CTvnClient::OnReadMsg(LPVOID, int, DWORD, DWORD, const RILMESSAGE*) {}
void CTvnClient::OnDeleteMsg(LPVOID, int, DWORD) {}
void CTvnClient::OnGetSubscriberNumbers(LPVOID, int, DWORD, LPCWSTR) {}
void CTvnClient::OnGetVoiceMailNumber(LPVOID, int, DWORD, DWORD, LPCWSTR) {}
void CTvnClient::OnSetVoiceMailNumber(LPVOID, int, DWORD) {}
void CTvnClient::OnSendRestricSimCmd(LPVOID, int, DWORD, DWORD, DWORD, const BYTE*, DWORD) {}
void CTvnClient::OnGetSignalQuality(LPVOID, int, DWORD, int nStrength, DWORD dwBitErrorRate)
{
    // Brings requested and announced quality together, so an override of OnNotifySignalQuality
    // sees both. The user pointer, result and sequence are dropped on the way; an override of
    // OnGetSignalQuality that does not call this version cuts that path.
    OnNotifySignalQuality(nStrength, dwBitErrorRate);
}
void CTvnClient::OnGetPhoneLockedState(LPVOID, int, DWORD, DWORD) {}
void CTvnClient::OnGetPhoneLockCount(LPVOID, int, DWORD, DWORD, DWORD, DWORD, DWORD) {}
void CTvnClient::OnUnlockPhone(LPVOID, int, DWORD) {}
void CTvnClient::OnGetLockingStatus(LPVOID, int, DWORD, DWORD) {}
void CTvnClient::OnSetLockingStatus(LPVOID, int, DWORD) {}
void CTvnClient::OnChangeLockingPassword(LPVOID, int, DWORD) {}
void CTvnClient::OnSetEquipmentState(LPVOID, int, DWORD) {}
void CTvnClient::OnGetOperatorList(LPVOID, int, DWORD, DWORD, const TVNAVAILABLEPLMNRECORD*) {}
void CTvnClient::OnRegisterOnNetwork(LPVOID, int, DWORD) {}
void CTvnClient::OnUnRegisterFromNetwork(LPVOID, int, DWORD) {}
void CTvnClient::OnSetGPRSAttached(LPVOID, int, DWORD) {}
void CTvnClient::OnGetRegisterationStatus(LPVOID, int, DWORD, DWORD) {}

void CTvnClient::OnNotifyRing() {}
void CTvnClient::OnNotifyDialing(const RILDIALINFO*) {}
void CTvnClient::OnNotifyConnect() {}
void CTvnClient::OnNotifyDisconnect() {}
void CTvnClient::OnNotifyCallProgressInfo(const RILCALLINFO*) {}
void CTvnClient::OnNotifyCallActiveStatus(DWORD, const TVNCALLACTIVESTAT*) {}
void CTvnClient::OnNotifyDeliverMessage(const RILMESSAGE*) {}
void CTvnClient::OnNotifyStatusMessage(const RILMESSAGE*) {}
void CTvnClient::OnNotifySimMessage(DWORD, DWORD) {}
void CTvnClient::OnNotifyCallerId(const RILREMOTEPARTYINFO*) {}
void CTvnClient::OnNotifyCallWaiting(const RILCALLWAITINGINFO*) {}
void CTvnClient::OnNotifyIntermediatSS(const RILINTERMEDIATESSINFO*) {}
void CTvnClient::OnNotifyUnsolicitedSS(const RILUNSOLICITEDSSINFO*) {}
void CTvnClient::OnNotifySupServiceData(DWORD, const BYTE*, DWORD) {}
void CTvnClient::OnNotifySignalLevel(DWORD, DWORD) {}
// The rate is 0xFFFFFFFF when a notification came without one, so an override should test for that
// before using it as a number.
void CTvnClient::OnNotifySignalQuality(int, DWORD) {}
void CTvnClient::OnNotifySimStatusChanged(DWORD) {}
void CTvnClient::OnNotifySimAccessible(DWORD) {}
void CTvnClient::OnNotifyRegisterStatus(DWORD) {}
void CTvnClient::OnNotifyGprsRegisterStatus(DWORD) {}
void CTvnClient::OnNotifyGprsConnectionStatus(DWORD, DWORD) {}
void CTvnClient::OnNotifySystemTypeChanged(DWORD) {}
void CTvnClient::OnNotifyCurOperatorChanged(DWORD) {}
void CTvnClient::OnNotifyLocationUpdated(DWORD, DWORD, DWORD) {}
void CTvnClient::OnNotifyEquipmentStateChanged(DWORD, DWORD) {}
void CTvnClient::OnNotifyRadioPresenceChanged(DWORD) {}
void CTvnClient::OnNotifyRadioReset() {}
void CTvnClient::OnNotifyRadioFrameError() {}
