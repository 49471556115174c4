// The synchronous requests (TVR_S): each blocks its caller until the daemon's result arrives or the
// time-out (milliseconds) passes, and decodes the result into the outputs that follow the time-out.
// Results: 1 success; another positive value: the daemon's result code; 0: the request could not be
// written; -1: no event, a request that could not be built, or a body of the wrong size; -2: time-out
// or an output too small; -3: a failed copy or conversion; other negative values: the layer's errors.
// Never call one from a result callback of the same context (its receive thread would wait on itself).
#pragma once

#include "TvnRilRecords.h"
#include "TvrClient.h"

TVN_EXTERN_C TVN_API int TVR_SStartPhoneSession(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SStopPhoneSession(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SPowerOffRadio(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SDial(HANDLE hTvr, LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions,
                                   DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SAnswer(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SHangup(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SManageCalls(HANDLE hTvr, DWORD dwCommand, DWORD dwCallId, DWORD dwTimeout);
// *pdwCount: in the capacity of pCalls, out the calls; pCalls NULL only counts.
TVN_EXTERN_C TVN_API int TVR_SGetCallList(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwCount, RILCALLINFO* pCalls);
TVN_EXTERN_C TVN_API int TVR_SSendDTMF(HANDLE hTvr, LPCWSTR pwszChars, DWORD dwDuration, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSetAudioDevices(HANDLE hTvr, DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSetAudioGain(HANDLE hTvr, DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSetAudioMuting(HANDLE hTvr, BOOL bMute, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSendMsgAcknowledgement(HANDLE hTvr, BOOL bSuccess, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSendMsg(HANDLE hTvr, const RILMESSAGE* pMessage, DWORD dwOptions,
                                      DWORD dwTimeout, DWORD* pdwReference);
TVN_EXTERN_C TVN_API int TVR_SGetMsgConfig(HANDLE hTvr, DWORD dwTimeout, LPWSTR pwszNumber, int cchNumber);
TVN_EXTERN_C TVN_API int TVR_SGetCallForwardingSettings(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond,
                                                        DWORD dwTimeout, DWORD* pdwStatus, LPWSTR pwszNumber,
                                                        int cchNumber, DWORD* pdwDelay);
TVN_EXTERN_C TVN_API int TVR_SSetCallForwardingStatus(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond,
                                                      BOOL bHasNumber, LPCWSTR pwszNumber, DWORD dwDelay,
                                                      DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetCallWaitingSettings(HANDLE hTvr, DWORD dwInfoClass, DWORD dwTimeout,
                                                     DWORD* pdwStatus);
TVN_EXTERN_C TVN_API int TVR_SSetCallWaitingStatus(HANDLE hTvr, DWORD dwInfoClass, DWORD dwStatus,
                                                   DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetHideIdSettings(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwStatus);
TVN_EXTERN_C TVN_API int TVR_SSetHideIdStatus(HANDLE hTvr, DWORD dwStatus, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetCallBarringStatus(HANDLE hTvr, DWORD dwType, DWORD dwInfoClass,
                                                   LPCWSTR pwszPassword, DWORD dwTimeout, DWORD* pdwStatus);
TVN_EXTERN_C TVN_API int TVR_SSetCallBarringStatus(HANDLE hTvr, DWORD dwType, DWORD dwInfoClass,
                                                   LPCWSTR pwszPassword, DWORD dwStatus, DWORD dwTimeout);
// *pcbResponse: in the capacity of pbResponse, out the bytes of the response.
TVN_EXTERN_C TVN_API int TVR_SSendSupServiceData(HANDLE hTvr, LPCWSTR pwszText, DWORD dwTimeout,
                                                 BYTE* pbResponse, DWORD* pcbResponse);
TVN_EXTERN_C TVN_API int TVR_SCancelSupServiceDataSession(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetPhonebookOptions(HANDLE hTvr, DWORD dwTimeout, DWORD* pdw1, DWORD* pdw2,
                                                  DWORD* pdw3);
TVN_EXTERN_C TVN_API int TVR_SReadPhonebookEntries(HANDLE hTvr, DWORD dwStart, DWORD dwEnd, DWORD dwTimeout,
                                                   DWORD* pdwCount, TVNCONTACTRECORD* pEntries);
TVN_EXTERN_C TVN_API int TVR_SWritePhonebookEntry(HANDLE hTvr, DWORD dwIndex, LPCWSTR pwszNumber,
                                                  LPCWSTR pwszName, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SDeletePhonebookEntry(HANDLE hTvr, DWORD dwIndex, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetMsgServiceOptions(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwUsed,
                                                   DWORD* pdwTotal);
TVN_EXTERN_C TVN_API int TVR_SReadMsg(HANDLE hTvr, DWORD dwIndex, DWORD dwTimeout, DWORD* pdwStatus,
                                      RILMESSAGE* pMessage);
TVN_EXTERN_C TVN_API int TVR_SDeleteMsg(HANDLE hTvr, DWORD dwIndex, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetSubscriberNumbers(HANDLE hTvr, DWORD dwTimeout, LPWSTR pwszNumber,
                                                   int cchNumber);
TVN_EXTERN_C TVN_API int TVR_SGetVoiceMailNumber(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwFlag,
                                                 LPWSTR pwszNumber, int cchNumber);
TVN_EXTERN_C TVN_API int TVR_SSetVoiceMailNumber(HANDLE hTvr, BOOL bFlag, LPCWSTR pwszNumber,
                                                 DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSendRestricSimCmd(HANDLE hTvr, DWORD dwCommand,
                                                const RILSIMCMDPARAMETERS* pParameters, const BYTE* pbData,
                                                DWORD cbData, DWORD dwTimeout, DWORD* pdwSw1, DWORD* pdwSw2,
                                                BYTE* pbResponse, DWORD* pcbResponse);
TVN_EXTERN_C TVN_API int TVR_SGetPhoneLockedState(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwState);
TVN_EXTERN_C TVN_API int TVR_SGetLockingStatus(HANDLE hTvr, DWORD dwFacility, LPCWSTR pwszPassword,
                                               DWORD dwTimeout, DWORD* pdwStatus);
TVN_EXTERN_C TVN_API int TVR_SSetLockingStatus(HANDLE hTvr, DWORD dwFacility, LPCWSTR pwszPassword,
                                               DWORD dwStatus, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SChangeLockingPassword(HANDLE hTvr, DWORD dwFacility, DWORD dwOldPasswordType,
                                                    LPCWSTR pwszOldPassword, LPCWSTR pwszNewPassword,
                                                    DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetPhoneLockCount(HANDLE hTvr, DWORD dwTimeout, DWORD* pdw0, DWORD* pdw1,
                                                DWORD* pdw2, DWORD* pdw3);
TVN_EXTERN_C TVN_API int TVR_SUnlockPhone(HANDLE hTvr, LPCWSTR pwszPassword, LPCWSTR pwszNewPassword,
                                          DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetEquipmentState(HANDLE hTvr, DWORD dwTimeout, DWORD* pdw1, DWORD* pdw2,
                                                DWORD* pdw3);
TVN_EXTERN_C TVN_API int TVR_SSetEquipmentState(HANDLE hTvr, DWORD dwState, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetRadioSWVersion(HANDLE hTvr, DWORD dwTimeout, LPWSTR pwszVersion,
                                                int cchVersion);
TVN_EXTERN_C TVN_API int TVR_SRegisterOnNetwork(HANDLE hTvr, DWORD dwMode, DWORD dwSecond, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SUnregisterFromNetwork(HANDLE hTvr, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SSetGPRSAttached(HANDLE hTvr, DWORD dwAttach, DWORD dwTimeout);
TVN_EXTERN_C TVN_API int TVR_SGetRegistrationStatus(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwStatus);
// *pdwCount: in the capacity of pOperators, out the operators.
TVN_EXTERN_C TVN_API int TVR_SGetOperatorList(HANDLE hTvr, DWORD dwTimeout, DWORD* pdwCount,
                                              TVNAVAILABLEPLMNRECORD* pOperators);
TVN_EXTERN_C TVN_API int TVR_SSetCSPagingInGprsTran(HANDLE hTvr, DWORD dwValue, DWORD dwTimeout);
// *pdwCount: in the capacity of pRecords, out the records.
TVN_EXTERN_C TVN_API int TVR_SGetGprsTrafficCount(HANDLE hTvr, DWORD dwTimeout,
                                                  TVNGPRSTRAFFICRECORD* pRecords, DWORD* pdwCount);
TVN_EXTERN_C TVN_API int TVR_SSetGprsTrafficCount(HANDLE hTvr, DWORD dwFirst, DWORD dwSecond, DWORD dwThird,
                                                  DWORD dwTimeout);
// Writes the subscriber's own number (UTF-16; empty or NULL erases it) into the first record of
// the SIM's file 0x6F40 with a GET RESPONSE and an UPDATE RECORD.
TVN_EXTERN_C TVN_API int TVR_SSetSubscriberNumbers(HANDLE hTvr, LPCWSTR pwszNumber, DWORD dwTimeout);
