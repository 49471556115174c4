// The client interface (TVR_) to the phone daemon: requests tracked by sequence number whose results
// are delivered by callback (on the receive thread), by a record posted to a window, or by an event.
#pragma once

#include <cstddef>

#include "TvnLayer.h"
#include "windef.h"

// How a result or notification is delivered.
#define TVR_INVOKER_NONE 0
#define TVR_INVOKER_FUNCTION 1
#define TVR_INVOKER_WINDOW 2
#define TVR_INVOKER_EVENT 3

#define TVN_POST_TYPE_RESULT 0
#define TVN_POST_TYPE_NOTIFY 1

// Posted with the context's message number: wParam = TVNPOSTRESULTMSG_HEADER_SIZE + cbData,
// lParam = the record, allocated with malloc; the receiving window frees it with free.
struct TVNPOSTRESULTMSG
{
    DWORD dwType; // TVN_POST_TYPE_RESULT
    LPVOID pUserData;
    DWORD dwFuncType;
    DWORD dwSequence;
    DWORD dwResult;
    DWORD cbData;
    BYTE abData[1]; // cbData bytes
};
// 32 on this 64-bit build: the user-data pointer is pointer-sized and aligned.
#define TVNPOSTRESULTMSG_HEADER_SIZE ((DWORD)offsetof(TVNPOSTRESULTMSG, abData))

// wParam = TVNPOSTNOTIFYMSG_HEADER_SIZE + cbData.
struct TVNPOSTNOTIFYMSG
{
    DWORD dwType; // TVN_POST_TYPE_NOTIFY
    LPVOID pUserData;
    DWORD dwCode;
    DWORD cbData;
    BYTE abData[1]; // cbData bytes
};
// 24 on this 64-bit build.
#define TVNPOSTNOTIFYMSG_HEADER_SIZE ((DWORD)offsetof(TVNPOSTNOTIFYMSG, abData))

// data points into the receive buffer and is valid only during the call; runs on the receive
// thread with the context's lock held (a new request on the same context may be made from it).
typedef void (*TvrResultCallback)(LPVOID pUserData, DWORD dwSequence, DWORD dwResult, const BYTE* pData,
                                  DWORD cbData);
typedef void (*TvrNotifyCallback)(LPVOID pUserValue, DWORD dwCode, const BYTE* pData, DWORD cbData);

// notifyInvokerType 0 (none), 1 (a TvrNotifyCallback) or 2 (a window handle). Returns 1 and the
// handle, or a negative value and a NULL handle.
TVN_EXTERN_C TVN_API int TVR_Initialize(DWORD dwReserved, DWORD dwNotifyInvokerType, LPVOID pNotifyInvoker,
                                        DWORD dwNotifyMask, UINT uMsg, LPVOID pUserValue,
                                        LPCWSTR pwszClientName, HANDLE* phTvr);
// Stops the layer client (its receive thread has ended when this returns) and frees the context:
// the handle is no longer valid afterwards. Must not be called from a callback of the context.
TVN_EXTERN_C TVN_API int TVR_Deinitialize(HANDLE hTvr);
TVN_EXTERN_C TVN_API int TVR_SetPriority(HANDLE hTvr, int nPriority);

// Asynchronous requests: the request's arguments, then (invokerType 1 function, 2 window, 3 event;
// invoker; userData). The sequence number (above 0), 0 when not written, or a negative error.
#define TVR_INVOKER_ARGS DWORD dwInvokerType, LPVOID pInvoker, LPVOID pUserData
TVN_EXTERN_C TVN_API int TVR_AStartPhoneSession(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AStopPhoneSession(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_APowerOffRadio(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ADial(HANDLE hTvr, LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions,
                                   TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AAnswer(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AHangup(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AManageCalls(HANDLE hTvr, DWORD dwCommand, DWORD dwCallId, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASendDTMF(HANDLE hTvr, LPCWSTR pwszChars, DWORD dwDuration, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetAudioDevices(HANDLE hTvr, DWORD dw1, DWORD dw2, DWORD dw3, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetAudioGain(HANDLE hTvr, DWORD dw1, DWORD dw2, DWORD dw3, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetAudioMuting(HANDLE hTvr, BOOL bMute, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetCallList(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASendMsgAcknowledgement(HANDLE hTvr, BOOL bSuccess, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASendMsg(HANDLE hTvr, const RILMESSAGE* pMessage, DWORD dwOptions,
                                      TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetMsgConfig(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetCallForwardingSettings(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond,
                                                        TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetCallForwardingStatus(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond,
                                                      BOOL bHasNumber, LPCWSTR pwszNumber, DWORD dwDelay,
                                                      TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetCallWaitingSettings(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetCallWaitingStatus(HANDLE hTvr, DWORD dwInfoClass, DWORD dwStatus,
                                                   TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetHideIdSettings(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetHideIdStatus(HANDLE hTvr, DWORD dwStatus, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetCallBarringStatus(HANDLE hTvr, DWORD dwType, DWORD dwInfoClass,
                                                   LPCWSTR pwszPassword, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetCallBarringStatus(HANDLE hTvr, DWORD dwType, DWORD dwInfoClass,
                                                   LPCWSTR pwszPassword, DWORD dwStatus, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASendSupServiceData(HANDLE hTvr, LPCWSTR pwszText, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ACancelSupServiceDataSession(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetPhonebookOptions(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AReadPhonebookEntries(HANDLE hTvr, DWORD dwStart, DWORD dwEnd, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AWritePhonebookEntry(HANDLE hTvr, DWORD dwIndex, LPCWSTR pwszNumber,
                                                  LPCWSTR pwszName, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ADeletePhonebookEntry(HANDLE hTvr, DWORD dwIndex, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetMsgServiceOptions(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AReadMsg(HANDLE hTvr, DWORD dwIndex, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ADeleteMsg(HANDLE hTvr, DWORD dwIndex, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASendRestricSimCmd(HANDLE hTvr, DWORD dwCommand,
                                                const RILSIMCMDPARAMETERS* pParameters, const BYTE* pbData,
                                                DWORD cbData, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetVoiceMailNumber(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetVoiceMailNumber(HANDLE hTvr, BOOL bFlag, LPCWSTR pwszNumber,
                                                 TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetSignalQuality(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetPhoneLockedState(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetPhoneLockCount(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AUnlockPhone(HANDLE hTvr, LPCWSTR pwszPassword, LPCWSTR pwszNewPassword,
                                          TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetEquipmentState(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ARegisterOnNetwork(HANDLE hTvr, DWORD dwMode, DWORD dwSecond, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetOperatorList(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetEquipmentState(HANDLE hTvr, DWORD dwState, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetGPRSAttached(HANDLE hTvr, DWORD dwAttach, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetRegistrationStatus(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AUnregisterFromNetwork(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetRadioSWVersion(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetCSPagingInGprsTran(HANDLE hTvr, DWORD dwValue, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetLockingStatus(HANDLE hTvr, DWORD dwFacility, LPCWSTR pwszPassword,
                                               DWORD dwStatus, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetLockingStatus(HANDLE hTvr, DWORD dwFacility, LPCWSTR pwszPassword,
                                               TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AChangeLockingPassword(HANDLE hTvr, DWORD dwFacility, DWORD dwOldPasswordType,
                                                    LPCWSTR pwszOldPassword, LPCWSTR pwszNewPassword,
                                                    TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_AGetGprsTrafficCount(HANDLE hTvr, TVR_INVOKER_ARGS);
TVN_EXTERN_C TVN_API int TVR_ASetGprsTrafficCount(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond, DWORD dwThird,
                                                  TVR_INVOKER_ARGS);
