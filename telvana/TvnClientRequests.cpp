// CTvnClient's requests: A* members deliver their results to the owner window, S* members block.
#include "TvnClient.h"

#include "TvrSyncRequests.h"

// Expands to three arguments, not one, so it must stand last in a TVR_A* argument list and can't
// be wrapped in parentheses. ADial, for example, writes five arguments, but TVR_ADial receives
// seven: m_hTvr, the number, dwType, dwOptions, then TVR_INVOKER_WINDOW, m_hWnd and pUserData. It
// picks up m_hWnd and pUserData by name from the place of use, so it works only inside a
// CTvnClient member whose context parameter is called pUserData; renaming that parameter breaks
// the build.
#define TVN_WINDOW_INVOKER TVR_INVOKER_WINDOW, m_hWnd, pUserData

// Sets the pattern for the A* members: forward the arguments behind m_hTvr, add the window
// invoker, and return the TVR function's int unchanged. m_hTvr and m_hWnd are read at the moment
// of the call and not checked here, so a request uses whatever handle and window the object holds
// then. pUserData isn't dereferenced here; it is only passed along.
int CTvnClient::AStartPhoneSession(LPVOID pUserData)
{
    return TVR_AStartPhoneSession(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::AStopPhoneSession(LPVOID pUserData)
{
    return TVR_AStopPhoneSession(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::APowerOffRadio(LPVOID pUserData)
{
    return TVR_APowerOffRadio(m_hTvr, TVN_WINDOW_INVOKER);
}

// The number goes on as the caller's own pointer; no copy is made and no null or length check
// happens at this level. The same holds for the other string, structure and byte arguments in
// these wrappers.
int CTvnClient::ADial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions, LPVOID pUserData)
{
    return TVR_ADial(m_hTvr, pwszNumber, dwType, dwOptions, TVN_WINDOW_INVOKER);
}

int CTvnClient::AAnswer(LPVOID pUserData)
{
    return TVR_AAnswer(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::AHangup(LPVOID pUserData)
{
    return TVR_AHangup(m_hTvr, TVN_WINDOW_INVOKER);
}

// The command comes before the call id. Both are DWORDs, so swapping them would still compile.
int CTvnClient::AManageCalls(DWORD dwCommand, DWORD dwCallId, LPVOID pUserData)
{
    return TVR_AManageCalls(m_hTvr, dwCommand, dwCallId, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetCallList(LPVOID pUserData)
{
    return TVR_AGetCallList(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASendDTMF(LPCWSTR pwszChars, DWORD dwDuration, LPVOID pUserData)
{
    return TVR_ASendDTMF(m_hTvr, pwszChars, dwDuration, TVN_WINDOW_INVOKER);
}

// The three values are forwarded by position and none is interpreted here. As they share one type,
// the compiler can't catch a change of order; keep it the same as in SSetAudioDevices.
int CTvnClient::ASetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3, LPVOID pUserData)
{
    return TVR_ASetAudioDevices(m_hTvr, dw1, dw2, dw3, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3, LPVOID pUserData)
{
    return TVR_ASetAudioGain(m_hTvr, dw1, dw2, dw3, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetAudioMuting(BOOL bMute, LPVOID pUserData)
{
    return TVR_ASetAudioMuting(m_hTvr, bMute, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond, LPVOID pUserData)
{
    return TVR_AGetCallForwardingSettings(m_hTvr, dwFirst, dwSecond, TVN_WINDOW_INVOKER);
}

// bHasNumber and pwszNumber travel as two independent arguments. Nothing here derives the flag
// from the pointer or checks that they agree, so the caller has to set both.
int CTvnClient::ASetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                         DWORD dwDelay, LPVOID pUserData)
{
    return TVR_ASetCallForwardingStatus(m_hTvr, dwFirst, dwSecond, bHasNumber, pwszNumber, dwDelay,
                                        TVN_WINDOW_INVOKER);
}

// Takes no information class, unlike SGetCallWaitingSettings, which needs dwInfoClass to pick the
// one status it returns. Code moved from one form to the other has to account for this difference.
int CTvnClient::AGetCallWaitingSettings(LPVOID pUserData)
{
    return TVR_AGetCallWaitingSettings(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus, LPVOID pUserData)
{
    return TVR_ASetCallWaitingStatus(m_hTvr, dwInfoClass, dwStatus, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetHideIdSettings(LPVOID pUserData)
{
    return TVR_AGetHideIdSettings(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetHideIdStatus(DWORD dwStatus, LPVOID pUserData)
{
    return TVR_ASetHideIdStatus(m_hTvr, dwStatus, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, LPVOID pUserData)
{
    return TVR_AGetCallBarringStatus(m_hTvr, dwType, dwInfoClass, pwszPassword, TVN_WINDOW_INVOKER);
}

// The new status follows the password here, while in ASetCallWaitingStatus it directly follows the
// information class. The password is passed through as given, null included.
int CTvnClient::ASetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD dwStatus,
                                      LPVOID pUserData)
{
    return TVR_ASetCallBarringStatus(m_hTvr, dwType, dwInfoClass, pwszPassword, dwStatus, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASendSupServiceData(LPCWSTR pwszText, LPVOID pUserData)
{
    return TVR_ASendSupServiceData(m_hTvr, pwszText, TVN_WINDOW_INVOKER);
}

int CTvnClient::ACancelSupServiceDataSession(LPVOID pUserData)
{
    return TVR_ACancelSupServiceDataSession(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASendMsgAcknowledgement(BOOL bSuccess, LPVOID pUserData)
{
    return TVR_ASendMsgAcknowledgement(m_hTvr, bSuccess, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASendMsg(const RILMESSAGE* pMessage, DWORD dwOptions, LPVOID pUserData)
{
    return TVR_ASendMsg(m_hTvr, pMessage, dwOptions, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetMsgConfig(LPVOID pUserData)
{
    return TVR_AGetMsgConfig(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetPhonebookOptions(LPVOID pUserData)
{
    return TVR_AGetPhonebookOptions(m_hTvr, TVN_WINDOW_INVOKER);
}

// Both bounds are forwarded untouched: there is no check that dwStart is not above dwEnd, and no
// adjustment of either end of the range.
int CTvnClient::AReadPhonebookEntries(DWORD dwStart, DWORD dwEnd, LPVOID pUserData)
{
    return TVR_AReadPhonebookEntries(m_hTvr, dwStart, dwEnd, TVN_WINDOW_INVOKER);
}

int CTvnClient::AWritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName, LPVOID pUserData)
{
    return TVR_AWritePhonebookEntry(m_hTvr, dwIndex, pwszNumber, pwszName, TVN_WINDOW_INVOKER);
}

int CTvnClient::ADeletePhonebookEntry(DWORD dwIndex, LPVOID pUserData)
{
    return TVR_ADeletePhonebookEntry(m_hTvr, dwIndex, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetMsgServiceOptions(LPVOID pUserData)
{
    return TVR_AGetMsgServiceOptions(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::AReadMsg(DWORD dwIndex, LPVOID pUserData)
{
    return TVR_AReadMsg(m_hTvr, dwIndex, TVN_WINDOW_INVOKER);
}

int CTvnClient::ADeleteMsg(DWORD dwIndex, LPVOID pUserData)
{
    return TVR_ADeleteMsg(m_hTvr, dwIndex, TVN_WINDOW_INVOKER);
}

// The member and the TVR function it calls are spelled differently, so a text search for one name
// won't find the other. Callers have to use the spelling declared in the class.
int CTvnClient::AGetVocieMailNumber(LPVOID pUserData)
{
    return TVR_AGetVoiceMailNumber(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetVocieMailNumber(BOOL bFlag, LPCWSTR pwszNumber, LPVOID pUserData)
{
    return TVR_ASetVoiceMailNumber(m_hTvr, bFlag, pwszNumber, TVN_WINDOW_INVOKER);
}

// cbData is the only statement of how many bytes pbData holds, and it is forwarded without being
// compared with anything in pParameters. The SIM's answer has no output parameters here; the
// blocking form returns it through four pointers.
int CTvnClient::ASendRestricSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters,
                                   const BYTE* pbData, DWORD cbData, LPVOID pUserData)
{
    return TVR_ASendRestricSimCmd(m_hTvr, dwCommand, pParameters, pbData, cbData, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetSignalQuality(LPVOID pUserData)
{
    return TVR_AGetSignalQuality(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetPhoneLockedState(LPVOID pUserData)
{
    return TVR_AGetPhoneLockedState(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, LPVOID pUserData)
{
    return TVR_AGetLockingStatus(m_hTvr, dwFacility, pwszPassword, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus, LPVOID pUserData)
{
    return TVR_ASetLockingStatus(m_hTvr, dwFacility, pwszPassword, dwStatus, TVN_WINDOW_INVOKER);
}

// dwOldPasswordType sits directly before the old password, and the new password comes after both.
// The two passwords have the same type, so exchanging them would compile without a warning.
int CTvnClient::AChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                                       LPCWSTR pwszNewPassword, LPVOID pUserData)
{
    return TVR_AChangeLockingPassword(m_hTvr, dwFacility, dwOldPasswordType, pwszOldPassword, pwszNewPassword,
                                      TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetPhoneLockCount(LPVOID pUserData)
{
    return TVR_AGetPhoneLockCount(m_hTvr, TVN_WINDOW_INVOKER);
}

// Both strings are LPCWSTR and are told apart only by position: the current password first, the
// new one second.
int CTvnClient::AUnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword, LPVOID pUserData)
{
    return TVR_AUnlockPhone(m_hTvr, pwszPassword, pwszNewPassword, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetEquipmentState(LPVOID pUserData)
{
    return TVR_AGetEquipmentState(m_hTvr, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetEquipmentState(DWORD dwState, LPVOID pUserData)
{
    return TVR_ASetEquipmentState(m_hTvr, dwState, TVN_WINDOW_INVOKER);
}

int CTvnClient::ARegisterOnNetwork(DWORD dwMode, DWORD dwSecond, LPVOID pUserData)
{
    return TVR_ARegisterOnNetwork(m_hTvr, dwMode, dwSecond, TVN_WINDOW_INVOKER);
}

int CTvnClient::ASetGPRSAttached(DWORD dwAttach, LPVOID pUserData)
{
    return TVR_ASetGPRSAttached(m_hTvr, dwAttach, TVN_WINDOW_INVOKER);
}

int CTvnClient::AGetOperatorList(LPVOID pUserData)
{
    return TVR_AGetOperatorList(m_hTvr, TVN_WINDOW_INVOKER);
}

// Sets the pattern for the S* members: no window and no user data are involved, and a timeout
// takes their place. The timeout is forwarded in the caller's own unit with no default or
// clamping, and the TVR function's int is returned as it is.
int CTvnClient::SStartPhoneSession(DWORD dwTimeout)
{
    return TVR_SStartPhoneSession(m_hTvr, dwTimeout);
}

int CTvnClient::SStopPhoneSession(DWORD dwTimeout)
{
    return TVR_SStopPhoneSession(m_hTvr, dwTimeout);
}

int CTvnClient::SPowerOffRadio(DWORD dwTimeout)
{
    return TVR_SPowerOffRadio(m_hTvr, dwTimeout);
}

int CTvnClient::SDial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions, DWORD dwTimeout)
{
    return TVR_SDial(m_hTvr, pwszNumber, dwType, dwOptions, dwTimeout);
}

int CTvnClient::SAnswer(DWORD dwTimeout)
{
    return TVR_SAnswer(m_hTvr, dwTimeout);
}

int CTvnClient::SHangup(DWORD dwTimeout)
{
    return TVR_SHangup(m_hTvr, dwTimeout);
}

int CTvnClient::SManageCalls(DWORD dwCommand, DWORD dwCallId, DWORD dwTimeout)
{
    return TVR_SManageCalls(m_hTvr, dwCommand, dwCallId, dwTimeout);
}

int CTvnClient::SSendDTMF(LPCWSTR pwszChars, DWORD dwDuration, DWORD dwTimeout)
{
    return TVR_SSendDTMF(m_hTvr, pwszChars, dwDuration, dwTimeout);
}

// All four parameters are DWORDs, so a call that leaves the timeout anywhere but last still
// compiles and sends it as a device value.
int CTvnClient::SSetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout)
{
    return TVR_SSetAudioDevices(m_hTvr, dw1, dw2, dw3, dwTimeout);
}

int CTvnClient::SSetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3, DWORD dwTimeout)
{
    return TVR_SSetAudioGain(m_hTvr, dw1, dw2, dw3, dwTimeout);
}

int CTvnClient::SSetAudioMuting(BOOL bMute, DWORD dwTimeout)
{
    return TVR_SSetAudioMuting(m_hTvr, bMute, dwTimeout);
}

int CTvnClient::SSendMsgAcknwoledge(BOOL bSuccess, DWORD dwTimeout)
{
    return TVR_SSendMsgAcknowledgement(m_hTvr, bSuccess, dwTimeout);
}

// The argument order changes on the way down. The S* members take the timeout last, but the TVR
// functions with outputs expect it after the inputs and before the output pointers. SSendMsg(pMsg,
// 0, &ref, 5000) therefore becomes TVR_SSendMsg(m_hTvr, pMsg, 0, 5000, &ref). Keep this reordering
// when adding a request that returns data.
int CTvnClient::SSendMsg(const RILMESSAGE* pMessage, DWORD dwOptions, DWORD* pdwReference, DWORD dwTimeout)
{
    return TVR_SSendMsg(m_hTvr, pMessage, dwOptions, dwTimeout, pdwReference);
}

// cchNumber describes the caller's buffer and is forwarded as a signed int without a check for
// zero or negative values. With no inputs besides the handle, the timeout moves up to second
// place.
int CTvnClient::SGetMsgConfig(LPWSTR pwszNumber, int cchNumber, DWORD dwTimeout)
{
    return TVR_SGetMsgConfig(m_hTvr, dwTimeout, pwszNumber, cchNumber);
}

// Three results come back: the status, the number text and the delay. Only the text needs a size,
// so cchNumber stays next to pwszNumber after the timeout has been moved ahead of the outputs.
int CTvnClient::SGetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond, DWORD* pdwStatus, LPWSTR pwszNumber,
                                           int cchNumber, DWORD* pdwDelay, DWORD dwTimeout)
{
    return TVR_SGetCallForwardingSettings(m_hTvr, dwFirst, dwSecond, dwTimeout, pdwStatus, pwszNumber,
                                          cchNumber, pdwDelay);
}

// There are no output pointers, so the timeout stays last in both signatures and no reordering is
// needed. The same goes for the other setters below.
int CTvnClient::SSetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                         DWORD dwDelay, DWORD dwTimeout)
{
    return TVR_SSetCallForwardingStatus(m_hTvr, dwFirst, dwSecond, bHasNumber, pwszNumber, dwDelay,
                                        dwTimeout);
}

int CTvnClient::SGetCallWaitingSettings(DWORD dwInfoClass, DWORD* pdwStatus, DWORD dwTimeout)
{
    return TVR_SGetCallWaitingSettings(m_hTvr, dwInfoClass, dwTimeout, pdwStatus);
}

int CTvnClient::SSetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus, DWORD dwTimeout)
{
    return TVR_SSetCallWaitingStatus(m_hTvr, dwInfoClass, dwStatus, dwTimeout);
}

int CTvnClient::SGetHideIdSettings(DWORD* pdwStatus, DWORD dwTimeout)
{
    return TVR_SGetHideIdSettings(m_hTvr, dwTimeout, pdwStatus);
}

int CTvnClient::SSetHideIdStatus(DWORD dwStatus, DWORD dwTimeout)
{
    return TVR_SSetHideIdStatus(m_hTvr, dwStatus, dwTimeout);
}

// Differs from the setter in that the status is a pointer placed after the timeout, whereas
// SSetCallBarringStatus passes it by value before the timeout.
int CTvnClient::SGetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD* pdwStatus,
                                      DWORD dwTimeout)
{
    return TVR_SGetCallBarringStatus(m_hTvr, dwType, dwInfoClass, pwszPassword, dwTimeout, pdwStatus);
}

int CTvnClient::SSetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD dwStatus,
                                      DWORD dwTimeout)
{
    return TVR_SSetCallBarringStatus(m_hTvr, dwType, dwInfoClass, pwszPassword, dwStatus, dwTimeout);
}

// There is no separate capacity argument for pbResponse; the pointer pcbResponse is the only size
// that accompanies it, and this wrapper neither sets nor reads the value behind it.
int CTvnClient::SSendSupServiceData(LPCWSTR pwszText, BYTE* pbResponse, DWORD* pcbResponse, DWORD dwTimeout)
{
    return TVR_SSendSupServiceData(m_hTvr, pwszText, dwTimeout, pbResponse, pcbResponse);
}

int CTvnClient::SCancelSupServiceDataSession(DWORD dwTimeout)
{
    return TVR_SCancelSupServiceDataSession(m_hTvr, dwTimeout);
}

int CTvnClient::SGetPhonebookOptions(DWORD* pdw1, DWORD* pdw2, DWORD* pdw3, DWORD dwTimeout)
{
    return TVR_SGetPhonebookOptions(m_hTvr, dwTimeout, pdw1, pdw2, pdw3);
}

// pEntries is storage supplied by the caller, and no element capacity is passed with it. The only
// related values sent down are the two range bounds and pdwCount, so the caller alone is in a
// position to match the array to the range.
int CTvnClient::SReadPhonebookEntries(DWORD dwStart, DWORD dwEnd, DWORD* pdwCount, TVNCONTACTRECORD* pEntries,
                                      DWORD dwTimeout)
{
    return TVR_SReadPhonebookEntries(m_hTvr, dwStart, dwEnd, dwTimeout, pdwCount, pEntries);
}

int CTvnClient::SWritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName, DWORD dwTimeout)
{
    return TVR_SWritePhonebookEntry(m_hTvr, dwIndex, pwszNumber, pwszName, dwTimeout);
}

int CTvnClient::SDeletePhonebookEntry(DWORD dwIndex, DWORD dwTimeout)
{
    return TVR_SDeletePhonebookEntry(m_hTvr, dwIndex, dwTimeout);
}

int CTvnClient::SGetMsgServiceOptions(DWORD* pdwUsed, DWORD* pdwTotal, DWORD dwTimeout)
{
    return TVR_SGetMsgServiceOptions(m_hTvr, dwTimeout, pdwUsed, pdwTotal);
}

// The message index is the sole input; the status and the message body return through separate
// pointers, both owned by the caller.
int CTvnClient::SReadMsg(DWORD dwIndex, DWORD* pdwStatus, RILMESSAGE* pMessage, DWORD dwTimeout)
{
    return TVR_SReadMsg(m_hTvr, dwIndex, dwTimeout, pdwStatus, pMessage);
}

int CTvnClient::SDeleteMsg(DWORD dwIndex, DWORD dwTimeout)
{
    return TVR_SDeleteMsg(m_hTvr, dwIndex, dwTimeout);
}

// The flag comes back as a DWORD through pdwFlag, while the matching setter takes it as a BOOL.
int CTvnClient::SGetVocieMailNumber(DWORD* pdwFlag, LPWSTR pwszNumber, int cchNumber, DWORD dwTimeout)
{
    return TVR_SGetVoiceMailNumber(m_hTvr, dwTimeout, pdwFlag, pwszNumber, cchNumber);
}

int CTvnClient::SSetVocieMailNumber(BOOL bFlag, LPCWSTR pwszNumber, DWORD dwTimeout)
{
    return TVR_SSetVoiceMailNumber(m_hTvr, bFlag, pwszNumber, dwTimeout);
}

// The sent and received lengths are passed differently: cbData by value for the command bytes,
// pcbResponse by pointer for the reply. The timeout is moved between them, so the lower call reads
// as command, parameters, data, cbData, timeout, pdwSw1, pdwSw2, response, pcbResponse.
int CTvnClient::SSendRestricSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters,
                                   const BYTE* pbData, DWORD cbData, DWORD* pdwSw1, DWORD* pdwSw2,
                                   BYTE* pbResponse, DWORD* pcbResponse, DWORD dwTimeout)
{
    return TVR_SSendRestricSimCmd(m_hTvr, dwCommand, pParameters, pbData, cbData, dwTimeout, pdwSw1, pdwSw2,
                                  pbResponse, pcbResponse);
}

int CTvnClient::SGetPhoneLockedState(DWORD* pdwState, DWORD dwTimeout)
{
    return TVR_SGetPhoneLockedState(m_hTvr, dwTimeout, pdwState);
}

// The four outputs are forwarded in index order, 0 to 3. They share one type, so a mix-up would
// put values in the wrong variables without a compile error.
int CTvnClient::SGetPhoneLockCount(DWORD* pdw0, DWORD* pdw1, DWORD* pdw2, DWORD* pdw3, DWORD dwTimeout)
{
    return TVR_SGetPhoneLockCount(m_hTvr, dwTimeout, pdw0, pdw1, pdw2, pdw3);
}

int CTvnClient::SUnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword, DWORD dwTimeout)
{
    return TVR_SUnlockPhone(m_hTvr, pwszPassword, pwszNewPassword, dwTimeout);
}

int CTvnClient::SGetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD* pdwStatus, DWORD dwTimeout)
{
    return TVR_SGetLockingStatus(m_hTvr, dwFacility, pwszPassword, dwTimeout, pdwStatus);
}

int CTvnClient::SSetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus, DWORD dwTimeout)
{
    return TVR_SSetLockingStatus(m_hTvr, dwFacility, pwszPassword, dwStatus, dwTimeout);
}

// Same argument order as AChangeLockingPassword, with the timeout standing where the window
// invoker is.
int CTvnClient::SChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                                       LPCWSTR pwszNewPassword, DWORD dwTimeout)
{
    return TVR_SChangeLockingPassword(m_hTvr, dwFacility, dwOldPasswordType, pwszOldPassword, pwszNewPassword,
                                      dwTimeout);
}

int CTvnClient::SGetEquipmentState(DWORD* pdw1, DWORD* pdw2, DWORD* pdw3, DWORD dwTimeout)
{
    return TVR_SGetEquipmentState(m_hTvr, dwTimeout, pdw1, pdw2, pdw3);
}

int CTvnClient::SSetEquipmentState(DWORD dwState, DWORD dwTimeout)
{
    return TVR_SSetEquipmentState(m_hTvr, dwState, dwTimeout);
}

// Mode, second value and timeout are all DWORDs, so only their position distinguishes them.
int CTvnClient::SRegisterOnNetwork(DWORD dwMode, DWORD dwSecond, DWORD dwTimeout)
{
    return TVR_SRegisterOnNetwork(m_hTvr, dwMode, dwSecond, dwTimeout);
}

int CTvnClient::SSetGPRSAttached(DWORD dwAttach, DWORD dwTimeout)
{
    return TVR_SSetGPRSAttached(m_hTvr, dwAttach, dwTimeout);
}

// As with the phonebook read, the record array comes from the caller and only pdwCount goes with
// it; no capacity is passed. Here the request has no range to size the array from either. The
// member's spelling also differs from that of the TVR function.
int CTvnClient::SGetOperatorkList(DWORD* pdwCount, TVNAVAILABLEPLMNRECORD* pOperators, DWORD dwTimeout)
{
    return TVR_SGetOperatorList(m_hTvr, dwTimeout, pdwCount, pOperators);
}

// The subscriber number requests appear here only in blocking form, so the calling thread waits
// for them. The number is written to the caller's buffer, with cchNumber passed on as its size.
int CTvnClient::SGetSubscriberNumbers(LPWSTR pwszNumber, int cchNumber, DWORD dwTimeout)
{
    return TVR_SGetSubscriberNumbers(m_hTvr, dwTimeout, pwszNumber, cchNumber);
}

int CTvnClient::SSetSubscriberNumbers(LPCWSTR pwszNumber, DWORD dwTimeout)
{
    return TVR_SSetSubscriberNumbers(m_hTvr, pwszNumber, dwTimeout);
}
