// The request messages: each operation builds its body behind the header and writes it.
#include "RilAddress.h"
#include "TvnStub.h"
#include "TvnWire.h"

namespace {

constexpr DWORD kBodyCapacity = TVN_MAX_MESSAGE_SIZE - TVN_MSG_HEADER_SIZE;
// Returned, despite its name, also for null pointers and a number that cannot be encoded; nothing
// has been sent then. A failed write gives 0, a sent message its positive sequence number.
constexpr int kTextTooLong = -1;

// A BOOL may hold any non-zero value; the message carries 1 for all of them.
DWORD Flag(BOOL b)
{
    return b ? 1 : 0;
}

// Writes the fields one by one, so the layout does not depend on the compiler's padding: four
// DWORDs and 256 characters, 16 + 512 = 528 bytes. The whole array is sent, including what follows
// the terminator, so the caller has to clear the structure first.
void PutAddress(CTvnBodyWriter& body, const RILADDRESS& a)
{
    body.Dword(a.cbSize);
    body.Dword(a.dwParams);
    body.Dword(a.dwType);
    body.Dword(a.dwNumPlan);
    BYTE text[sizeof(a.wszAddress)];
    for (size_t i = 0; i < 256; ++i) {
        // Low byte first: the character 0x0031 becomes 31 00.
        text[2 * i] = BYTE(a.wszAddress[i]);
        text[2 * i + 1] = BYTE(a.wszAddress[i] >> 8);
    }
    body.Bytes(text, sizeof(text));
}

void PutSimParameters(CTvnBodyWriter& body, const RILSIMCMDPARAMETERS* p)
{
    // The full block size is handed on even without parameters, because the data length and the
    // data follow it at fixed places.
    if (!p) {
        body.Bytes(nullptr, RILSIMCMDPARAMETERS_SIZE);
        return;
    }
    body.Dword(p->cbSize);
    body.Dword(p->dwParams);
    body.Dword(p->dwFileID);
    body.Dword(p->dwParameter1);
    body.Dword(p->dwParameter2);
    body.Dword(p->dwParameter3);
}

} // namespace

// TVN_BODY declares a local named body that writes into the shared message buffer, and TVN_SEND
// takes its size from that name, so the second works only in a scope with the first. An early
// return between the two sends nothing.
#define TVN_BODY CTvnBodyWriter body(Body(), kBodyCapacity)
#define TVN_SEND(code) WriteMessage(TVN_KIND_REQUEST, code, body.Size())

int CTvnProcessStub::StartPhoneSession()
{
    // A control message, as are the next two; the operations from Dial on are requests.
    return WriteEmpty(TVN_KIND_CONTROL, TVN_CTRL_START_PHONE_SESSION);
}

int CTvnProcessStub::StopPhoneSession()
{
    return WriteEmpty(TVN_KIND_CONTROL, TVN_CTRL_STOP_PHONE_SESSION);
}

int CTvnProcessStub::PowerOffRadio()
{
    TVN_BODY;
    body.Dword(0);
    return WriteMessage(TVN_KIND_CONTROL, TVN_CTRL_POWER_OFF_RADIO, body.Size());
}

// Two refusals look different to the caller: a null number gives -1, one that does not fit gives
// 0, the same value as a failed write.
int CTvnProcessStub::Dial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions)
{
    if (!pwszNumber)
        return kTextTooLong;
    TVN_BODY;
    body.Dword(dwType);
    body.Dword(dwOptions);
    if (!body.Wide(pwszNumber, 32))
        return 0; // a number that does not fit counts as not sent
    return TVN_SEND(TVN_REQ_DIAL);
}

int CTvnProcessStub::Answer()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_ANSWER);
}

int CTvnProcessStub::Hangup()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_HANGUP);
}

int CTvnProcessStub::ManageCalls(DWORD dwCommand, DWORD dwCallId)
{
    return WriteWords(TVN_REQ_MANAGE_CALLS, {dwCommand, dwCallId});
}

int CTvnProcessStub::GetCallList()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_CALL_LIST);
}

int CTvnProcessStub::SendDTMF(LPCWSTR pwszChars, DWORD dwDuration)
{
    // The limit is 31 characters although the field below is 128 wide: 31 pass, 32 are refused.
    if (!pwszChars || TvnTextLength(pwszChars) >= 32)
        return kTextTooLong;
    TVN_BODY;
    body.Dword(dwDuration);
    if (!body.Wide(pwszChars, 128))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_SEND_DTMF);
}

int CTvnProcessStub::SetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3)
{
    return WriteWords(TVN_REQ_SET_AUDIO_DEVICES, {dw1, dw2, dw3});
}

int CTvnProcessStub::SetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3)
{
    return WriteWords(TVN_REQ_SET_AUDIO_GAIN, {dw1, dw2, dw3});
}

int CTvnProcessStub::SetAudioMuting(BOOL bMute)
{
    return WriteWords(TVN_REQ_SET_AUDIO_MUTING, {Flag(bMute)});
}

int CTvnProcessStub::SendSmsAck(BOOL bSuccess)
{
    return WriteWords(TVN_REQ_SEND_SMS_ACK, {Flag(bSuccess)});
}

int CTvnProcessStub::SendMsg(const RILMESSAGE* pMessage, DWORD dwOptions)
{
    if (!pMessage)
        return kTextTooLong;
    TVN_BODY;
    body.Dword(dwOptions);
    // The raw message goes out at its full RILMESSAGE_SIZE, so the body has one length whatever
    // the message holds.
    body.Bytes(pMessage->abRaw, RILMESSAGE_SIZE);
    return TVN_SEND(TVN_REQ_SEND_MSG);
}

int CTvnProcessStub::GetMsgConfig()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_MSG_CONFIG);
}

int CTvnProcessStub::GetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond)
{
    return WriteWords(TVN_REQ_GET_CALL_FORWARDING, {dwSecond});
}

// The body is dwSecond, the flag, the number field and the delay. A number is required only with
// bHasNumber set; otherwise pwszNumber is ignored and the writer gets null.
int CTvnProcessStub::SetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber,
                                             LPCWSTR pwszNumber, DWORD dwDelay)
{
    if (bHasNumber && !pwszNumber)
        return kTextTooLong;
    TVN_BODY;
    body.Dword(dwSecond);
    body.Dword(Flag(bHasNumber));
    if (!body.Wide(bHasNumber ? pwszNumber : nullptr, 32))
        return kTextTooLong;
    body.Dword(dwDelay);
    return TVN_SEND(TVN_REQ_SET_CALL_FORWARDING);
}

int CTvnProcessStub::GetCallWaitingSettings()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_CALL_WAITING);
}

int CTvnProcessStub::SetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus)
{
    return WriteWords(TVN_REQ_SET_CALL_WAITING, {dwStatus});
}

int CTvnProcessStub::GetHideIdSettings()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_HIDE_ID);
}

int CTvnProcessStub::SetHideIdStatus(DWORD dwStatus)
{
    return WriteWords(TVN_REQ_SET_HIDE_ID, {dwStatus});
}

int CTvnProcessStub::GetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword)
{
    TVN_BODY;
    body.Dword(dwType);
    if (!body.Wide(pwszPassword, 32))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_GET_CALL_BARRING);
}

int CTvnProcessStub::SetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword,
                                          DWORD dwStatus)
{
    TVN_BODY;
    body.Dword(dwType);
    // The status goes ahead of the password, unlike the parameter order.
    body.Dword(dwStatus);
    if (!body.Wide(pwszPassword, 32))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_SET_CALL_BARRING);
}

int CTvnProcessStub::SendSupServiceData(LPCWSTR pwszText)
{
    if (!pwszText)
        return kTextTooLong;
    TVN_BODY;
    if (!body.Wide(pwszText, 256))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_SEND_SUPSERVICE_DATA);
}

int CTvnProcessStub::CancelSupServiceDataSession()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_CANCEL_SUPSERVICE);
}

int CTvnProcessStub::GetPhonebookOptions()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_PHONEBOOK_OPTIONS);
}

int CTvnProcessStub::ReadPhonebookEntries(DWORD dwStart, DWORD dwEnd)
{
    return WriteWords(TVN_REQ_READ_PHONEBOOK, {dwStart, dwEnd});
}

int CTvnProcessStub::WritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName)
{
    TVN_BODY;
    body.Dword(dwIndex);
    // The fields are 17 and 49 characters wide. If either text does not fit, the entry is not sent
    // at all, not even with the text that did fit.
    if (!body.Wide(pwszNumber, 17) || !body.Wide(pwszName, 49))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_WRITE_PHONEBOOK);
}

int CTvnProcessStub::DeletePhonebookEntry(DWORD dwIndex)
{
    return WriteWords(TVN_REQ_DELETE_PHONEBOOK, {dwIndex});
}

int CTvnProcessStub::GetMsgServiceOptions()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_MSG_SERVICE_OPTIONS);
}

int CTvnProcessStub::ReadMsg(DWORD dwIndex)
{
    return WriteWords(TVN_REQ_READ_MSG, {dwIndex});
}

int CTvnProcessStub::DeleteMsg(DWORD dwIndex)
{
    return WriteWords(TVN_REQ_DELETE_MSG, {dwIndex});
}

int CTvnProcessStub::GetSubscriberNumbers()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_SUBSCRIBER_NUMBERS);
}

int CTvnProcessStub::GetVoiceMailNumber()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_VOICEMAIL_NUMBER);
}

int CTvnProcessStub::SetVoiceMailNumber(BOOL bFlag, LPCWSTR pwszNumber)
{
    RILADDRESS address;
    // PutAddress sends the whole structure, so it must not hold leftovers from the stack; with
    // bFlag false these zeros are what goes out.
    std::memset(&address, 0, sizeof(address));
    // The number is looked at only when bFlag is set; it may be null otherwise.
    if (bFlag && (!pwszNumber || !EncodeRilTelAddress(&address, pwszNumber)))
        return kTextTooLong;
    TVN_BODY;
    body.Dword(Flag(bFlag));
    PutAddress(body, address);
    return TVN_SEND(TVN_REQ_SET_VOICEMAIL_NUMBER);
}

int CTvnProcessStub::SendRestrictedSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters,
                                          const BYTE* pbData, DWORD cbData)
{
    // Checked before anything else, because data below has room for just TVN_SIMCMD_MAX_DATA
    // bytes. This refusal reports its own code rather than kTextTooLong.
    if (cbData > TVN_SIMCMD_MAX_DATA)
        return TVN_E_SIMCMD_TOO_LONG;
    if (cbData && !pbData)
        return kTextTooLong;
    TVN_BODY;
    body.Dword(dwCommand);
    PutSimParameters(body, pParameters);
    // The true length goes in front of a block of fixed size: with cbData 3 the body holds 3, the
    // three bytes and then zeros up to TVN_SIMCMD_MAX_DATA.
    body.Dword(cbData);
    BYTE data[TVN_SIMCMD_MAX_DATA] = {};
    // With cbData 0 pbData may be null, and memcpy must not be given a null pointer.
    if (cbData)
        std::memcpy(data, pbData, cbData);
    body.Bytes(data, sizeof(data));
    return TVN_SEND(TVN_REQ_SEND_RESTRICTED_SIM_CMD);
}

int CTvnProcessStub::GetSignalQaulity()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_SIGNAL_QUALITY);
}

int CTvnProcessStub::GetPhoneLockedState()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_PHONE_LOCKED_STATE);
}

int CTvnProcessStub::GetPhoneLockCount()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_PHONE_LOCK_COUNT);
}

int CTvnProcessStub::UnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword)
{
    TVN_BODY;
    // Lock passwords go through the Ansi writer, while the call barring passwords above use Wide;
    // each has a field of 32.
    if (!body.Ansi(pwszPassword, 32) || !body.Ansi(pwszNewPassword, 32))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_UNLOCK_PHONE);
}

int CTvnProcessStub::GetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword)
{
    TVN_BODY;
    body.Dword(dwFacility);
    // Tells the receiver a missing password from an empty one, which the text field alone need not
    // show.
    body.Dword(pwszPassword ? 1 : 0);
    if (!body.Ansi(pwszPassword, 32))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_GET_LOCKING_STATUS);
}

int CTvnProcessStub::SetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus)
{
    TVN_BODY;
    body.Dword(dwFacility);
    body.Dword(pwszPassword ? 1 : 0);
    // The status sits between the presence flag and the password, so the text field comes last.
    body.Dword(dwStatus);
    if (!body.Ansi(pwszPassword, 32))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_SET_LOCKING_STATUS);
}

int CTvnProcessStub::ChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                                           LPCWSTR pwszNewPassword)
{
    TVN_BODY;
    body.Dword(dwFacility);
    body.Dword(dwOldPasswordType);
    // Both presence flags come before both texts: with an old password and no new one the body has
    // 1, 0 and then the two fields.
    body.Dword(pwszOldPassword ? 1 : 0);
    body.Dword(pwszNewPassword ? 1 : 0);
    if (!body.Ansi(pwszOldPassword, 32) || !body.Ansi(pwszNewPassword, 32))
        return kTextTooLong;
    return TVN_SEND(TVN_REQ_CHANGE_LOCKING_PASSWORD);
}

int CTvnProcessStub::GetEquipmentState()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_EQUIPMENT_STATE);
}

int CTvnProcessStub::SetEquipmentState(DWORD dwState)
{
    return WriteWords(TVN_REQ_SET_EQUIPMENT_STATE, {dwState});
}

int CTvnProcessStub::GetRadioSWVersion()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_RADIO_SW_VERSION);
}

int CTvnProcessStub::RegisterOnNetwork(DWORD dwMode, DWORD dwSecond)
{
    return WriteWords(TVN_REQ_REGISTER_ON_NETWORK, {dwMode, dwSecond});
}

int CTvnProcessStub::UnregisterFromNetwork()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_UNREGISTER_FROM_NETWORK);
}

int CTvnProcessStub::SetGPRSAttached(DWORD dwAttach)
{
    // dwAttach goes out as given; unlike the BOOL in SetAudioMuting it is not reduced to 0 or 1.
    return WriteWords(TVN_REQ_SET_GPRS_ATTACHED, {dwAttach});
}

int CTvnProcessStub::GetRegistrationStatus()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_REGISTRATION_STATUS);
}

int CTvnProcessStub::GetOperatorList()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_OPERATOR_LIST);
}

int CTvnProcessStub::SetCSPagingInGprsTran(DWORD dwValue)
{
    return WriteWords(TVN_REQ_SET_CS_PAGING, {dwValue});
}

int CTvnProcessStub::GetGprsTrafficCount()
{
    return WriteEmpty(TVN_KIND_REQUEST, TVN_REQ_GET_GPRS_TRAFFIC_COUNT);
}

int CTvnProcessStub::SetGprsTrafficCount(DWORD dwFirst, DWORD dwSecond, DWORD dwThird)
{
    // Five words are sent for three parameters, the second and third being 0: the arguments 1, 2,
    // 3 go out as 1, 0, 0, 2, 3.
    return WriteWords(TVN_REQ_SET_GPRS_TRAFFIC_COUNT, {dwFirst, 0, 0, dwSecond, dwThird});
}
