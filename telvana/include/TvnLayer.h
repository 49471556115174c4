// The library's lowest interface (TVN_): a layer client attached to the phone daemon over message
// queues. Each request writes one message and returns its sequence number; results and
// notifications come back on the client's receive thread through the two callbacks.
#pragma once

#include "TvnExport.h"
#include "TvnRil.h"
#include "windef.h"

// ---- Messages between the library and the daemon ----
#define TVN_DAEMON_QUEUE_NAME u"TVNDaemon"
#define TVN_CALL_CLIENT_NAME u"TVNCallClient"
#define TVN_SMS_CLIENT_NAME u"TVNSmsClient"
#define TVN_CALL_CLIENT_ID 1
#define TVN_SMS_CLIENT_ID 2

#define TVN_MAX_MESSAGE_SIZE 16384
#define TVN_MSG_HEADER_SIZE 20
#define TVN_QUEUE_NAME_CHARS 64

// Header kinds.
#define TVN_KIND_CONTROL 0
#define TVN_KIND_REQUEST 1
#define TVN_KIND_RESULT 3
#define TVN_KIND_NOTIFY 4

// Control codes.
#define TVN_CTRL_ATTACH 0x2008001
#define TVN_CTRL_ATTACH_RESPONSE 0x2008002
#define TVN_CTRL_DETACH 0x2008003
#define TVN_CTRL_START_PHONE_SESSION 0x2000001
#define TVN_CTRL_STOP_PHONE_SESSION 0x2000002
#define TVN_CTRL_POWER_OFF_RADIO 0x2000003

// Request classes.
#define TVN_CLASS_CALL 0x10000
#define TVN_CLASS_SMS 0x20000
#define TVN_CLASS_SUPSERVICE 0x80000
#define TVN_CLASS_MISC 0x400000
#define TVN_CLASS_SIM 0x1000000

// Request codes.
#define TVN_REQ_DIAL 0x10001
#define TVN_REQ_ANSWER 0x10002
#define TVN_REQ_HANGUP 0x10003
#define TVN_REQ_MANAGE_CALLS 0x10004
#define TVN_REQ_SEND_DTMF 0x10005
#define TVN_REQ_SET_AUDIO_DEVICES 0x10006
#define TVN_REQ_SET_AUDIO_GAIN 0x10007
#define TVN_REQ_SET_AUDIO_MUTING 0x10008
#define TVN_REQ_GET_CALL_LIST 0x10009
#define TVN_REQ_SEND_SMS_ACK 0x20001
#define TVN_REQ_SEND_MSG 0x20002
#define TVN_REQ_GET_MSG_CONFIG 0x20003
#define TVN_REQ_GET_CALL_FORWARDING 0x80001
#define TVN_REQ_SET_CALL_FORWARDING 0x80002
#define TVN_REQ_GET_CALL_WAITING 0x80005
#define TVN_REQ_SET_CALL_WAITING 0x80006
#define TVN_REQ_GET_HIDE_ID 0x80007
#define TVN_REQ_SET_HIDE_ID 0x80008
#define TVN_REQ_GET_CALL_BARRING 0x80009
#define TVN_REQ_SET_CALL_BARRING 0x8000A
#define TVN_REQ_SEND_SUPSERVICE_DATA 0x8000B
#define TVN_REQ_CANCEL_SUPSERVICE 0x8000C
#define TVN_REQ_GET_PHONEBOOK_OPTIONS 0x1000001
#define TVN_REQ_READ_PHONEBOOK 0x1000002
#define TVN_REQ_WRITE_PHONEBOOK 0x1000003
#define TVN_REQ_DELETE_PHONEBOOK 0x1000004
#define TVN_REQ_GET_MSG_SERVICE_OPTIONS 0x1000005
#define TVN_REQ_READ_MSG 0x1000006
#define TVN_REQ_DELETE_MSG 0x1000007
#define TVN_REQ_SEND_RESTRICTED_SIM_CMD 0x1000008
#define TVN_REQ_GET_SUBSCRIBER_NUMBERS 0x1000009
#define TVN_REQ_GET_VOICEMAIL_NUMBER 0x1000010
#define TVN_REQ_SET_VOICEMAIL_NUMBER 0x1000011
#define TVN_REQ_GET_PHONE_LOCKED_STATE 0x400001
#define TVN_REQ_GET_PHONE_LOCK_COUNT 0x400002
#define TVN_REQ_UNLOCK_PHONE 0x400003
#define TVN_REQ_GET_EQUIPMENT_STATE 0x400004
#define TVN_REQ_REGISTER_ON_NETWORK 0x400005
#define TVN_REQ_GET_OPERATOR_LIST 0x400006
#define TVN_REQ_SET_EQUIPMENT_STATE 0x400008
#define TVN_REQ_SET_GPRS_ATTACHED 0x400009
#define TVN_REQ_GET_REGISTRATION_STATUS 0x40000A
#define TVN_REQ_UNREGISTER_FROM_NETWORK 0x40000B
#define TVN_REQ_GET_RADIO_SW_VERSION 0x40000C
#define TVN_REQ_SET_CS_PAGING 0x40000D
#define TVN_REQ_SET_LOCKING_STATUS 0x40000F
#define TVN_REQ_GET_LOCKING_STATUS 0x400010
#define TVN_REQ_GET_SIGNAL_QUALITY 0x400011
#define TVN_REQ_CHANGE_LOCKING_PASSWORD 0x400012
#define TVN_REQ_GET_GPRS_TRAFFIC_COUNT 0x400020
#define TVN_REQ_SET_GPRS_TRAFFIC_COUNT 0x400021

// Returned by TVN_ASendRestrictedSimCmd for more than 256 bytes of data.
#define TVN_E_SIMCMD_TOO_LONG ((int)0x8100000F)
#define TVN_SIMCMD_MAX_DATA 256

// body points into the receive buffer and is valid only during the call (receive thread).
typedef void (*TvnResultCallback)(DWORD dwCode, DWORD dwSequence, const BYTE* pBody, DWORD cbBody,
                                  LPVOID pUser);
typedef void (*TvnNotifyCallback)(DWORD dwCode, const BYTE* pBody, DWORD cbBody, LPVOID pUser);

// clientName: NULL for a dynamic client, or TVN_CALL_CLIENT_NAME / TVN_SMS_CLIENT_NAME.
// 0 and the handle on success; -1 and a NULL handle on failure.
TVN_EXTERN_C TVN_API int TVN_Initialize(DWORD dwReserved, TvnResultCallback pfnResult,
                                        TvnNotifyCallback pfnNotify, DWORD dwNotifyMask, LPVOID pUser,
                                        LPCWSTR pwszClientName, HANDLE* phTvn);
// Detaches, closes the queues, waits for the receive thread and frees the client: 1, or -1 when
// the detach message could not be written (the client is freed all the same) or the handle is NULL.
// Must not be called from the client's own callbacks (refused with -1).
TVN_EXTERN_C TVN_API int TVN_Deinitialize(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_SetPriority(HANDLE hTvn, int nPriority);

// Requests: the sequence number (1..0x7FFFFFFF) of the message written; 0 when it could not be
// written; -1 when a text does not fit or a needed argument is missing. Requests of one handle
// must not run at the same time (the TVR_ interface serialises them).
TVN_EXTERN_C TVN_API int TVN_AStartPhoneSession(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AStopPhoneSession(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_APowerOffRadio(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ADial(HANDLE hTvn, LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions);
TVN_EXTERN_C TVN_API int TVN_AAnswer(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AHangup(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AManageCalls(HANDLE hTvn, DWORD dwCommand, DWORD dwCallId);
TVN_EXTERN_C TVN_API int TVN_AGetCallList(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASendDTMF(HANDLE hTvn, LPCWSTR pwszChars, DWORD dwDuration);
TVN_EXTERN_C TVN_API int TVN_ASetAudioDevices(HANDLE hTvn, DWORD dw1, DWORD dw2, DWORD dw3);
TVN_EXTERN_C TVN_API int TVN_ASetAudioGain(HANDLE hTvn, DWORD dw1, DWORD dw2, DWORD dw3);
TVN_EXTERN_C TVN_API int TVN_ASetAudioMuting(HANDLE hTvn, BOOL bMute);
TVN_EXTERN_C TVN_API int TVN_ASendSmsAck(HANDLE hTvn, BOOL bSuccess);
TVN_EXTERN_C TVN_API int TVN_ASendMsg(HANDLE hTvn, const RILMESSAGE* pMessage, DWORD dwOptions);
TVN_EXTERN_C TVN_API int TVN_AGetMsgConfig(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AGetCallForwardingSettings(HANDLE hTvn, DWORD dwFirst, DWORD dwSecond);
TVN_EXTERN_C TVN_API int TVN_ASetCallForwardingStatus(HANDLE hTvn, DWORD dwFirst, DWORD dwSecond,
                                                      BOOL bHasNumber, LPCWSTR pwszNumber, DWORD dwDelay);
TVN_EXTERN_C TVN_API int TVN_AGetCallWaitingSettings(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetCallWaitingStatus(HANDLE hTvn, DWORD dwInfoClass, DWORD dwStatus);
TVN_EXTERN_C TVN_API int TVN_AGetHideIdSettings(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetHideIdStatus(HANDLE hTvn, DWORD dwStatus);
TVN_EXTERN_C TVN_API int TVN_AGetCallBarringStatus(HANDLE hTvn, DWORD dwType, DWORD dwInfoClass,
                                                   LPCWSTR pwszPassword);
TVN_EXTERN_C TVN_API int TVN_ASetCallBarringStatus(HANDLE hTvn, DWORD dwType, DWORD dwInfoClass,
                                                   LPCWSTR pwszPassword, DWORD dwStatus);
TVN_EXTERN_C TVN_API int TVN_ASendSupServiceData(HANDLE hTvn, LPCWSTR pwszText);
TVN_EXTERN_C TVN_API int TVN_ACancelSupServiceDataSession(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AGetPhonebookOptions(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AReadPhonebookEntries(HANDLE hTvn, DWORD dwStart, DWORD dwEnd);
TVN_EXTERN_C TVN_API int TVN_AWritePhonebookEntry(HANDLE hTvn, DWORD dwIndex, LPCWSTR pwszNumber,
                                                  LPCWSTR pwszName);
TVN_EXTERN_C TVN_API int TVN_ADeletePhonebookEntry(HANDLE hTvn, DWORD dwIndex);
TVN_EXTERN_C TVN_API int TVN_AGetMsgServiceOptions(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AReadMsg(HANDLE hTvn, DWORD dwIndex);
TVN_EXTERN_C TVN_API int TVN_ADeleteMsg(HANDLE hTvn, DWORD dwIndex);
TVN_EXTERN_C TVN_API int TVN_AGetSubscriberNumbers(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AGetVoiceMailNumber(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetVoiceMailNumber(HANDLE hTvn, BOOL bFlag, LPCWSTR pwszNumber);
TVN_EXTERN_C TVN_API int TVN_ASendRestrictedSimCmd(HANDLE hTvn, DWORD dwCommand,
                                                   const RILSIMCMDPARAMETERS* pParameters, const BYTE* pbData,
                                                   DWORD cbData);
TVN_EXTERN_C TVN_API int TVN_AGetSignalQaulity(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AGetPhoneLockedState(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AGetPhoneLockCount(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AUnlockPhone(HANDLE hTvn, LPCWSTR pwszPassword, LPCWSTR pwszNewPassword);
TVN_EXTERN_C TVN_API int TVN_AGetLockingStatus(HANDLE hTvn, DWORD dwFacility, LPCWSTR pwszPassword);
TVN_EXTERN_C TVN_API int TVN_ASetLockingStatus(HANDLE hTvn, DWORD dwFacility, LPCWSTR pwszPassword,
                                               DWORD dwStatus);
TVN_EXTERN_C TVN_API int TVN_AChangeLockingPassword(HANDLE hTvn, DWORD dwFacility, DWORD dwOldPasswordType,
                                                    LPCWSTR pwszOldPassword, LPCWSTR pwszNewPassword);
TVN_EXTERN_C TVN_API int TVN_AGetEquipmentState(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetEquipmentState(HANDLE hTvn, DWORD dwState);
TVN_EXTERN_C TVN_API int TVN_AGetRadioSWVersion(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ARegisterOnNetwork(HANDLE hTvn, DWORD dwMode, DWORD dwSecond);
TVN_EXTERN_C TVN_API int TVN_AUnregisterFromNetwork(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetGPRSAttached(HANDLE hTvn, DWORD dwAttach);
TVN_EXTERN_C TVN_API int TVN_AGetRegistrationStatus(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_AGetOperatorList(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetCSPagingInGprsTran(HANDLE hTvn, DWORD dwValue);
TVN_EXTERN_C TVN_API int TVN_AGetGprsTrafficCount(HANDLE hTvn);
TVN_EXTERN_C TVN_API int TVN_ASetGprsTrafficCount(HANDLE hTvn, DWORD dwFirst, DWORD dwSecond, DWORD dwThird);
