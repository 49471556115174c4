// CTvnClient: the library's exported client class. A program derives from it, overrides the On*
// callbacks it cares about, and forwards every uMsg its window receives to ProcTvnPostMessage;
// results of the A* requests and the daemon's notifications then end in the callbacks, on that
// window's thread. The S* requests block their caller with a time-out (the last parameter).
#pragma once

#include <atomic>

#include "TvnRilRecords.h"
#include "TvrClient.h"
#include "windef.h"

// An A* request is tracked with its user data and sequence; the receive thread posts the result as
// a heap record to the window, and ProcTvnPostMessage passes it through the private Proc* members
// to an On* callback. The class is exported with its virtual table and data layout, so adding,
// removing or reordering virtual members or fields requires derived programs to be rebuilt.
class TVN_API CTvnClient
{
public:
    CTvnClient();
    // Virtual, so that a derived client can be deleted through a CTvnClient pointer. The derived
    // part is already destroyed when this body runs, so a callback made from then on would reach
    // the versions of this class and not the overrides.
    virtual ~CTvnClient();
    // One client owns its handle: a copy would deinitialise it twice.
    CTvnClient(const CTvnClient&) = delete;
    CTvnClient& operator=(const CTvnClient&) = delete;

protected:
    // Result callbacks: the A* member's user data, the decoded result (1, the daemon's code or a
    // decoder's error; the further arguments are zero when decoding failed) and the sequence.
    virtual void OnStartPhoneSession(LPVOID pUserData, int nResult);
    // Like OnStartPhoneSession and OnPowerOffRadio, this callback gets no sequence number, so
    // overlapping requests can be told apart only by pUserData.
    virtual void OnEndPhoneSession(LPVOID pUserData, int nResult);
    virtual void OnPowerOffRadio(LPVOID pUserData, int nResult);
    // dwSequence is the number ADial returned. When ADial is called on the window's own thread,
    // the caller can store that number before this runs, because the result waits in the message
    // queue until the thread dispatches messages again.
    virtual void OnDial(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnAnswer(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnHangup(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnManageCalls(LPVOID pUserData, int nResult, DWORD dwSequence);
    // pCalls is an array of dwCount elements. After a failed decoding the count is 0 and the
    // pointer null, so check nResult first. The posted record is freed after dispatch, so copy
    // whatever has to outlive the call.
    virtual void OnGetCallList(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwCount,
                               const RILCALLINFO* pCalls);
    virtual void OnSendDTMF(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnSetAudioDevices(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnSetAudioGain(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnSetAudioMuting(LPVOID pUserData, int nResult, DWORD dwSequence);
    // dwReference is also 0 when decoding failed, so nResult and not the reference tells whether
    // the message was accepted.
    virtual void OnSendMsg(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwReference);
    virtual void OnSendMsgAck(LPVOID pUserData, int nResult, DWORD dwSequence);
    // The text pointer is null when decoding failed, so an override must check nResult before
    // reading it. The same holds for the other callbacks that take a number or a message.
    virtual void OnGetMsgConfig(LPVOID pUserData, int nResult, DWORD dwSequence, LPCWSTR pwszServiceCentre);
    virtual void OnGetForwardingSettings(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus,
                                         LPCWSTR pwszNumber, DWORD dwDelay);
    virtual void OnSetForwardingStatus(LPVOID pUserData, int nResult, DWORD dwSequence);
    // A dwStatus of 0 means something only when nResult is 1, since a failed decoding passes 0 as
    // well. This applies to the other status callbacks too.
    virtual void OnGetCallWaitingSettings(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus);
    virtual void OnSetCallWaitingStatus(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetHideIdSettings(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus,
                                     DWORD dwReserved);
    virtual void OnSetHideIdStatus(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetCallBarringStatus(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus);
    virtual void OnSetCallBarringStatus(LPVOID pUserData, int nResult, DWORD dwSequence);
    // The answer is raw bytes counted by cbData. Do not treat it as a terminated string.
    virtual void OnSendSupServiceData(LPVOID pUserData, int nResult, DWORD dwSequence, const BYTE* pbData,
                                      DWORD cbData);
    virtual void OnCancelSupServiceDataSession(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetPhoneBookOptions(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dw1, DWORD dw2,
                                       DWORD dw3);
    virtual void OnReadPhonebookEntries(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwCount,
                                        const TVNCONTACTRECORD* pEntries);
    virtual void OnWritePhonebookEntry(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnDeletePhonebookEntry(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetMsgServiceOptions(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwUsed,
                                        DWORD dwTotal);
    virtual void OnReadMsg(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus,
                           const RILMESSAGE* pMessage);
    virtual void OnDeleteMsg(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetSubscriberNumbers(LPVOID pUserData, int nResult, DWORD dwSequence, LPCWSTR pwszNumber);
    virtual void OnGetVoiceMailNumber(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwFlag,
                                      LPCWSTR pwszNumber);
    virtual void OnSetVoiceMailNumber(LPVOID pUserData, int nResult, DWORD dwSequence);
    // nResult covers the request and its decoding, while dwSw1 and dwSw2 are the status bytes of
    // the card itself. A request can therefore succeed with nResult 1 although the card refused
    // the command, and both have to be checked.
    virtual void OnSendRestricSimCmd(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwSw1,
                                     DWORD dwSw2, const BYTE* pbResponse, DWORD cbResponse);
    // By default hands the values to OnNotifySignalQuality.
    virtual void OnGetSignalQuality(LPVOID pUserData, int nResult, DWORD dwSequence, int nStrength,
                                    DWORD dwBitErrorRate);
    virtual void OnGetPhoneLockedState(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwState);
    virtual void OnGetPhoneLockCount(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dw0, DWORD dw1,
                                     DWORD dw2, DWORD dw3);
    virtual void OnUnlockPhone(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetLockingStatus(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus);
    virtual void OnSetLockingStatus(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnChangeLockingPassword(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnSetEquipmentState(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetOperatorList(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwCount,
                                   const TVNAVAILABLEPLMNRECORD* pOperators);
    virtual void OnRegisterOnNetwork(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnUnRegisterFromNetwork(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnSetGPRSAttached(LPVOID pUserData, int nResult, DWORD dwSequence);
    virtual void OnGetRegisterationStatus(LPVOID pUserData, int nResult, DWORD dwSequence, DWORD dwStatus);

    // Notification callbacks; the pointers are valid only during the call.
    virtual void OnNotifyRing();
    // Notification callbacks get neither user data nor a sequence number, because no request
    // stands behind them. A derived class keeps the state it needs in its own members.
    virtual void OnNotifyDialing(const RILDIALINFO* pInfo);
    // Neither this callback nor OnNotifyDisconnect says which call is meant; with several calls,
    // AGetCallList gives the current picture.
    virtual void OnNotifyConnect();
    virtual void OnNotifyDisconnect();
    virtual void OnNotifyCallProgressInfo(const RILCALLINFO* pInfo);
    virtual void OnNotifyCallActiveStatus(DWORD dwCallId, const TVNCALLACTIVESTAT* pStat);
    virtual void OnNotifyDeliverMessage(const RILMESSAGE* pMessage);
    virtual void OnNotifyStatusMessage(const RILMESSAGE* pMessage);
    // Only the place of the message is passed, not its content, which has to be read separately,
    // as AReadMsg does by index.
    virtual void OnNotifySimMessage(DWORD dwStorage, DWORD dwIndex);
    virtual void OnNotifyCallerId(const RILREMOTEPARTYINFO* pInfo);
    virtual void OnNotifyCallWaiting(const RILCALLWAITINGINFO* pInfo);
    virtual void OnNotifyIntermediatSS(const RILINTERMEDIATESSINFO* pInfo);
    virtual void OnNotifyUnsolicitedSS(const RILUNSOLICITEDSSINFO* pInfo);
    // As with the result of ASendSupServiceData, the data is bytes with a length. Copy them if
    // they are needed after the call.
    virtual void OnNotifySupServiceData(DWORD dwStatus, const BYTE* pbData, DWORD cbData);
    virtual void OnNotifySignalLevel(DWORD dw1, DWORD dw2);
    // Reached by notifications and, through the default OnGetSignalQuality, by results of signal
    // requests, so one override serves both. A class that overrides OnGetSignalQuality as well
    // must call the base version to keep that link.
    virtual void OnNotifySignalQuality(int nStrength, DWORD dwBitErrorRate);
    virtual void OnNotifySimStatusChanged(DWORD dwStatus);
    virtual void OnNotifySimAccessible(DWORD dwValue);
    virtual void OnNotifyRegisterStatus(DWORD dwStatus);
    virtual void OnNotifyGprsRegisterStatus(DWORD dwStatus);
    virtual void OnNotifyGprsConnectionStatus(DWORD dw1, DWORD dw2);
    virtual void OnNotifySystemTypeChanged(DWORD dwType);
    virtual void OnNotifyCurOperatorChanged(DWORD dwOperator);
    virtual void OnNotifyLocationUpdated(DWORD dw1, DWORD dw2, DWORD dw3);
    virtual void OnNotifyEquipmentStateChanged(DWORD dw1, DWORD dw2);
    virtual void OnNotifyRadioPresenceChanged(DWORD dwPresence);
    virtual void OnNotifyRadioReset();
    virtual void OnNotifyRadioFrameError();

    // Asks for the signal quality unless the display backlight "BKL1:" is off (D3): the sequence,
    // 0 when no request was made, or a negative error.
    int AGetDetailSignalQualityInfo();

public:
    // Notifications are posted to hWnd with uMsg as the results are. 1, or a negative value.
    int Initialize(DWORD dwNotifyMask, HWND hWnd, UINT uMsg, LPVOID pUserValue, LPCWSTR pwszClientName);
    // 1 when no client is held; else TVR_Deinitialize's result. Records arriving later are dropped.
    int Deinitialize();
    // 1 when the receive thread took the priority, else 0.
    int SetPriority(int nPriority);
    // The owner window calls it for every uMsg: lParam is the record, wParam its total length. The
    // record is freed in every case.
    void ProcTvnPostMessage(WPARAM wParam, LPARAM lParam);

    // Asynchronous requests: the sequence number, 0 when not written, or a negative error.
    int AStartPhoneSession(LPVOID pUserData);
    // pUserData travels as a bare pointer and comes back in the callback, so what it points to
    // must live until then. Records that arrive after Deinitialize are dropped without a callback,
    // so the owner also needs another way to release it.
    int AStopPhoneSession(LPVOID pUserData);
    int APowerOffRadio(LPVOID pUserData);
    // A positive return, say 57, comes back as dwSequence 57 in OnDial. After 0 or a negative
    // value no result is on its way, so the caller must clean up its user data itself.
    int ADial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions, LPVOID pUserData);
    int AAnswer(LPVOID pUserData);
    int AHangup(LPVOID pUserData);
    int AManageCalls(DWORD dwCommand, DWORD dwCallId, LPVOID pUserData);
    // This class has no blocking form of this request; the list arrives only through
    // OnGetCallList.
    int AGetCallList(LPVOID pUserData);
    int ASendDTMF(LPCWSTR pwszChars, DWORD dwDuration, LPVOID pUserData);
    int ASetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3, LPVOID pUserData);
    int ASetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3, LPVOID pUserData);
    int ASetAudioMuting(BOOL bMute, LPVOID pUserData);
    int AGetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond, LPVOID pUserData);
    int ASetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                 DWORD dwDelay, LPVOID pUserData);
    // Takes no information class, unlike SGetCallWaitingSettings, so switching between the two
    // forms can change what is asked.
    int AGetCallWaitingSettings(LPVOID pUserData);
    int ASetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus, LPVOID pUserData);
    int AGetHideIdSettings(LPVOID pUserData);
    int ASetHideIdStatus(DWORD dwStatus, LPVOID pUserData);
    int AGetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, LPVOID pUserData);
    int ASetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD dwStatus,
                              LPVOID pUserData);
    // The request takes text, but its answer reaches OnSendSupServiceData as bytes.
    int ASendSupServiceData(LPCWSTR pwszText, LPVOID pUserData);
    int ACancelSupServiceDataSession(LPVOID pUserData);
    // No parameter names the message being acknowledged, so settle one received message before
    // turning to the next.
    int ASendMsgAcknowledgement(BOOL bSuccess, LPVOID pUserData);
    int ASendMsg(const RILMESSAGE* pMessage, DWORD dwOptions, LPVOID pUserData);
    int AGetMsgConfig(LPVOID pUserData);
    int AGetPhonebookOptions(LPVOID pUserData);
    int AReadPhonebookEntries(DWORD dwStart, DWORD dwEnd, LPVOID pUserData);
    int AWritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName, LPVOID pUserData);
    int ADeletePhonebookEntry(DWORD dwIndex, LPVOID pUserData);
    int AGetMsgServiceOptions(LPVOID pUserData);
    int AReadMsg(DWORD dwIndex, LPVOID pUserData);
    int ADeleteMsg(DWORD dwIndex, LPVOID pUserData);
    // The spelling is part of the exported symbol. Correcting it here or in the similar names
    // below would break programs already linked to the library.
    int AGetVocieMailNumber(LPVOID pUserData);
    int ASetVocieMailNumber(BOOL bFlag, LPCWSTR pwszNumber, LPVOID pUserData);
    int ASendRestricSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters, const BYTE* pbData,
                           DWORD cbData, LPVOID pUserData);
    int AGetSignalQuality(LPVOID pUserData);
    int AGetPhoneLockedState(LPVOID pUserData);
    int AGetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, LPVOID pUserData);
    int ASetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus, LPVOID pUserData);
    int AChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                               LPCWSTR pwszNewPassword, LPVOID pUserData);
    int AGetPhoneLockCount(LPVOID pUserData);
    int AUnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword, LPVOID pUserData);
    int AGetEquipmentState(LPVOID pUserData);
    int ASetEquipmentState(DWORD dwState, LPVOID pUserData);
    int ARegisterOnNetwork(DWORD dwMode, DWORD dwSecond, LPVOID pUserData);
    int ASetGPRSAttached(DWORD dwAttach, LPVOID pUserData);
    int AGetOperatorList(LPVOID pUserData);

    // Synchronous requests (see TvrSyncRequests.h for the results).
    int SStartPhoneSession(DWORD dwTimeout);
    // The result of a blocking request takes the event route of TvrContext: it is stored in the
    // result list and the event is set, so no On* callback runs for it. Calling an S* member on
    // the window's thread holds up its message handling, and posted results and notifications wait
    // until the call returns.
    int SStopPhoneSession(DWORD dwTimeout);
    int SPowerOffRadio(DWORD dwTimeout);
    // A time-out ends only the waiting. A request already written is not recalled by it, so the
    // call may still be placed.
    int SDial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions, DWORD dwTimeout);
    int SAnswer(DWORD dwTimeout);
    int SHangup(DWORD dwTimeout);
    int SManageCalls(DWORD dwCommand, DWORD dwCallId, DWORD dwTimeout);
    int SSendDTMF(LPCWSTR pwszChars, DWORD dwDuration, DWORD dwTimeout);
    int SSetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout);
    int SSetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout);
    int SSetAudioMuting(BOOL bMute, DWORD dwTimeout);
    int SSendMsgAcknwoledge(BOOL bSuccess, DWORD dwTimeout);
    // After a time-out the message may still have gone out, so repeating the call blindly can send
    // it twice.
    int SSendMsg(const RILMESSAGE* pMessage, DWORD dwOptions, DWORD* pdwReference, DWORD dwTimeout);
    // cchNumber counts characters, not bytes: for a WCHAR[32] buffer pass 32, not its sizeof of
    // 64.
    int SGetMsgConfig(LPWSTR pwszNumber, int cchNumber, DWORD dwTimeout);
    int SGetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond, DWORD* pdwStatus, LPWSTR pwszNumber,
                                   int cchNumber, DWORD* pdwDelay, DWORD dwTimeout);
    int SSetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                 DWORD dwDelay, DWORD dwTimeout);
    int SGetCallWaitingSettings(DWORD dwInfoClass, DWORD* pdwStatus, DWORD dwTimeout);
    int SSetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus, DWORD dwTimeout);
    int SGetHideIdSettings(DWORD* pdwStatus, DWORD dwTimeout);
    int SSetHideIdStatus(DWORD dwStatus, DWORD dwTimeout);
    int SGetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD* pdwStatus,
                              DWORD dwTimeout);
    int SSetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD dwStatus,
                              DWORD dwTimeout);
    // No parameter other than pcbResponse can describe the size of the response buffer, so check
    // its meaning on entry before passing a small one.
    int SSendSupServiceData(LPCWSTR pwszText, BYTE* pbResponse, DWORD* pcbResponse, DWORD dwTimeout);
    int SCancelSupServiceDataSession(DWORD dwTimeout);
    int SGetPhonebookOptions(DWORD* pdw1, DWORD* pdw2, DWORD* pdw3, DWORD dwTimeout);
    int SReadPhonebookEntries(DWORD dwStart, DWORD dwEnd, DWORD* pdwCount, TVNCONTACTRECORD* pEntries,
                              DWORD dwTimeout);
    int SWritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName, DWORD dwTimeout);
    int SDeletePhonebookEntry(DWORD dwIndex, DWORD dwTimeout);
    int SGetMsgServiceOptions(DWORD* pdwUsed, DWORD* pdwTotal, DWORD dwTimeout);
    int SReadMsg(DWORD dwIndex, DWORD* pdwStatus, RILMESSAGE* pMessage, DWORD dwTimeout);
    int SDeleteMsg(DWORD dwIndex, DWORD dwTimeout);
    int SGetVocieMailNumber(DWORD* pdwFlag, LPWSTR pwszNumber, int cchNumber, DWORD dwTimeout);
    int SSetVocieMailNumber(BOOL bFlag, LPCWSTR pwszNumber, DWORD dwTimeout);
    int SSendRestricSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters, const BYTE* pbData,
                           DWORD cbData, DWORD* pdwSw1, DWORD* pdwSw2, BYTE* pbResponse, DWORD* pcbResponse,
                           DWORD dwTimeout);
    int SGetPhoneLockedState(DWORD* pdwState, DWORD dwTimeout);
    int SGetPhoneLockCount(DWORD* pdw0, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3, DWORD dwTimeout);
    int SUnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword, DWORD dwTimeout);
    int SGetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD* pdwStatus, DWORD dwTimeout);
    int SSetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus, DWORD dwTimeout);
    int SChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                               LPCWSTR pwszNewPassword, DWORD dwTimeout);
    int SGetEquipmentState(DWORD* pdw1, DWORD* pdw2, DWORD* pdw3, DWORD dwTimeout);
    int SSetEquipmentState(DWORD dwState, DWORD dwTimeout);
    int SRegisterOnNetwork(DWORD dwMode, DWORD dwSecond, DWORD dwTimeout);
    int SSetGPRSAttached(DWORD dwAttach, DWORD dwTimeout);
    // A search for networks can take minutes, far longer than most requests, so dwTimeout has to
    // allow for it.
    int SGetOperatorkList(DWORD* pdwCount, TVNAVAILABLEPLMNRECORD* pOperators, DWORD dwTimeout);
    // Neither reading nor setting the subscriber number has an A* form in this class.
    int SGetSubscriberNumbers(LPWSTR pwszNumber, int cchNumber, DWORD dwTimeout);
    int SSetSubscriberNumbers(LPCWSTR pwszNumber, DWORD dwTimeout);

private:
    // wParam is the header size plus cbData, so with 64-bit pointers an 8-byte body arrives as 32
    // + 8 = 40. A length below the header or one that disagrees with cbData means the body must
    // not be read. The record is only borrowed; ProcTvnPostMessage frees it.
    void ProcTvnResultPostMessage(WPARAM wParam, const TVNPOSTRESULTMSG* pRecord);
    // The notification header is smaller, 24 bytes with 64-bit pointers, and holds a code in place
    // of function type, sequence and result. Checking it against the result header's size would
    // reject short notifications.
    void ProcTvnNotifyPostMessage(WPARAM wParam, const TVNPOSTNOTIFYMSG* pRecord);
    // The result handlers depend on dwFuncType, which TvrContext copies from the wait entry into
    // the record, because the sequence number alone does not say which decoder fits the body. A
    // new request type needs a handler and a callback to match.
    void ProcOamResult(const TVNPOSTRESULTMSG* pRecord);
    void ProcCallCtrlResult(const TVNPOSTRESULTMSG* pRecord);
    void ProcSmsMsgResult(const TVNPOSTRESULTMSG* pRecord);
    void ProcSupServiceResult(const TVNPOSTRESULTMSG* pRecord);
    void ProcMiscResult(const TVNPOSTRESULTMSG* pRecord);
    void ProcSimCardResult(const TVNPOSTRESULTMSG* pRecord);
    // The notification handlers get the code and body instead of the whole record. The body comes
    // from the daemon and may be empty, so cb has to be checked against the size a decoder reads.
    // Pointers into pb end with the dispatch.
    void ProcCallCtrlNotify(DWORD dwCode, const BYTE* pb, DWORD cb);
    void ProcMessageNotify(DWORD dwCode, const BYTE* pb, DWORD cb);
    void ProcNetworkNotify(DWORD dwCode, const BYTE* pb, DWORD cb);
    void ProcSupServiceNotify(DWORD dwCode, const BYTE* pb, DWORD cb);
    void DispatchMiscNotify(DWORD dwCode, const BYTE* pb, DWORD cb);
    void ProcRadioStateNotify(DWORD dwCode, const BYTE* pb, DWORD cb);

    // Read by the window's thread while another thread may end the client.
    std::atomic<HANDLE> m_hTvr;
    // The window that posted records go to. If it is destroyed while requests are in flight,
    // posting fails, TvrContext frees the record and the callback for that request never runs.
    HWND m_hWnd;
};
