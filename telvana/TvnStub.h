// The layer client: carries each request to the phone daemon as a message on the daemon's queue and
// hands the daemon's results and notifications, read on a receive thread, to two callbacks.
#pragma once

#include <initializer_list>

#include "TvnLayer.h"
#include "TvnOsWrappers.h"

// Sends requests to the daemon without waiting for their answers, which come back later on another
// thread. CTvnStub is the abstract set of requests and CTvnProcessStub carries them out over two
// message queues. A request's body is built in the object's one buffer, behind room for the head;
// WriteMessage then adds the head and gives back a sequence number. In the other direction the
// client thread reads the client's own queue and passes messages to Dispatch, which calls the
// callbacks given to StartWork. The sequence number is what ties an answer to its request.
class CTvnProcessStub;

// Holds two pointers it does not own. The stub has this thread as a member, so the thread must
// have ended before the stub is destroyed.
class CTvnClientThread : public CThread
{
public:
    CTvnClientThread() : CThread(u"TvnClientThread") {}
    // Must run before the thread starts, because the pointers are null until then. They are stored
    // without a lock, so they must not be changed while the thread is running.
    void Bind(MsgQueueEndpoint* pEndpoint, CTvnProcessStub* pStub)
    {
        m_pEndpoint = pEndpoint;
        m_pStub = pStub;
    }

protected:
    DWORD ThreadProc() override;

private:
    MsgQueueEndpoint* m_pEndpoint = nullptr;
    CTvnProcessStub* m_pStub = nullptr;
};

// Callers hold a client through this interface, so the destructor is virtual and deleting through
// a CTvnStub pointer reaches the destructor of the derived class.
class CTvnStub
{
public:
    virtual ~CTvnStub() = default;
    // Both callbacks run on the receive thread, not on the thread that calls StartWork. Whatever
    // pUser points to must therefore stay valid until the client has been stopped.
    virtual int StartWork(TvnResultCallback pfnResult, TvnNotifyCallback pfnNotify, LPVOID pUser,
                          DWORD dwNotifyMask, LPCWSTR pwszClientName) = 0;
    // Not to be called from inside a callback: stopping waits for the receive thread, and a
    // callback runs on that very thread, so it would wait for itself.
    virtual int StopWork() = 0;
    virtual int SetPriority(int nPriority) = 0;

    // For the requests from here on, a positive return is the sequence number of the message sent
    // and says nothing about the outcome. The outcome reaches the result callback later under the
    // same number; zero or a negative value means that no answer will follow.
    virtual int StartPhoneSession() = 0;
    virtual int StopPhoneSession() = 0;
    virtual int PowerOffRadio() = 0;
    virtual int Dial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions) = 0;
    virtual int Answer() = 0;
    virtual int Hangup() = 0;
    virtual int ManageCalls(DWORD dwCommand, DWORD dwCallId) = 0;
    virtual int GetCallList() = 0;
    virtual int SendDTMF(LPCWSTR pwszChars, DWORD dwDuration) = 0;
    virtual int SetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3) = 0;
    virtual int SetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3) = 0;
    virtual int SetAudioMuting(BOOL bMute) = 0;
    virtual int SendSmsAck(BOOL bSuccess) = 0;
    virtual int SendMsg(const RILMESSAGE* pMessage, DWORD dwOptions) = 0;
    virtual int GetMsgConfig() = 0;
    virtual int GetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond) = 0;
    virtual int SetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                        DWORD dwDelay) = 0;
    virtual int GetCallWaitingSettings() = 0;
    virtual int SetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus) = 0;
    virtual int GetHideIdSettings() = 0;
    virtual int SetHideIdStatus(DWORD dwStatus) = 0;
    virtual int GetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword) = 0;
    virtual int SetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword,
                                     DWORD dwStatus) = 0;
    virtual int SendSupServiceData(LPCWSTR pwszText) = 0;
    virtual int CancelSupServiceDataSession() = 0;
    virtual int GetPhonebookOptions() = 0;
    virtual int ReadPhonebookEntries(DWORD dwStart, DWORD dwEnd) = 0;
    virtual int WritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName) = 0;
    virtual int DeletePhonebookEntry(DWORD dwIndex) = 0;
    virtual int GetMsgServiceOptions() = 0;
    virtual int ReadMsg(DWORD dwIndex) = 0;
    virtual int DeleteMsg(DWORD dwIndex) = 0;
    virtual int GetSubscriberNumbers() = 0;
    virtual int GetVoiceMailNumber() = 0;
    virtual int SetVoiceMailNumber(BOOL bFlag, LPCWSTR pwszNumber) = 0;
    virtual int SendRestrictedSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters,
                                     const BYTE* pbData, DWORD cbData) = 0;
    virtual int GetSignalQaulity() = 0;
    virtual int GetPhoneLockedState() = 0;
    virtual int GetPhoneLockCount() = 0;
    virtual int UnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword) = 0;
    virtual int GetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword) = 0;
    virtual int SetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus) = 0;
    virtual int ChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                                      LPCWSTR pwszNewPassword) = 0;
    virtual int GetEquipmentState() = 0;
    virtual int SetEquipmentState(DWORD dwState) = 0;
    virtual int GetRadioSWVersion() = 0;
    virtual int RegisterOnNetwork(DWORD dwMode, DWORD dwSecond) = 0;
    virtual int UnregisterFromNetwork() = 0;
    virtual int SetGPRSAttached(DWORD dwAttach) = 0;
    virtual int GetRegistrationStatus() = 0;
    virtual int GetOperatorList() = 0;
    virtual int SetCSPagingInGprsTran(DWORD dwValue) = 0;
    virtual int GetGprsTrafficCount() = 0;
    virtual int SetGprsTrafficCount(DWORD dwFirst, DWORD dwSecond, DWORD dwThird) = 0;
};

class CTvnProcessStub : public CTvnStub
{
public:
    CTvnProcessStub();
    ~CTvnProcessStub() override;

    int StartWork(TvnResultCallback pfnResult, TvnNotifyCallback pfnNotify, LPVOID pUser, DWORD dwNotifyMask,
                  LPCWSTR pwszClientName) override;
    int StopWork() override;
    int SetPriority(int nPriority) override;
    // True on the client's own receive thread (where it must not be stopped).
    bool OnReceiveThread() const { return m_thread.IsCurrent(); }
    // Lets a test move the counter close to a limit without sending that many requests first.
    void SetLastSequenceForTest(DWORD dwSequence) { m_dwSequence = dwSequence; }

    int StartPhoneSession() override;
    int StopPhoneSession() override;
    int PowerOffRadio() override;
    int Dial(LPCWSTR pwszNumber, DWORD dwType, DWORD dwOptions) override;
    int Answer() override;
    int Hangup() override;
    int ManageCalls(DWORD dwCommand, DWORD dwCallId) override;
    int GetCallList() override;
    int SendDTMF(LPCWSTR pwszChars, DWORD dwDuration) override;
    int SetAudioDevices(DWORD dw1, DWORD dw2, DWORD dw3) override;
    int SetAudioGain(DWORD dw1, DWORD dw2, DWORD dw3) override;
    int SetAudioMuting(BOOL bMute) override;
    int SendSmsAck(BOOL bSuccess) override;
    int SendMsg(const RILMESSAGE* pMessage, DWORD dwOptions) override;
    int GetMsgConfig() override;
    int GetCallForwardingSettings(DWORD dwFirst, DWORD dwSecond) override;
    int SetCallForwardingStatus(DWORD dwFirst, DWORD dwSecond, BOOL bHasNumber, LPCWSTR pwszNumber,
                                DWORD dwDelay) override;
    int GetCallWaitingSettings() override;
    int SetCallWaitingStatus(DWORD dwInfoClass, DWORD dwStatus) override;
    int GetHideIdSettings() override;
    int SetHideIdStatus(DWORD dwStatus) override;
    int GetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword) override;
    int SetCallBarringStatus(DWORD dwType, DWORD dwInfoClass, LPCWSTR pwszPassword, DWORD dwStatus) override;
    int SendSupServiceData(LPCWSTR pwszText) override;
    int CancelSupServiceDataSession() override;
    int GetPhonebookOptions() override;
    int ReadPhonebookEntries(DWORD dwStart, DWORD dwEnd) override;
    int WritePhonebookEntry(DWORD dwIndex, LPCWSTR pwszNumber, LPCWSTR pwszName) override;
    int DeletePhonebookEntry(DWORD dwIndex) override;
    int GetMsgServiceOptions() override;
    int ReadMsg(DWORD dwIndex) override;
    int DeleteMsg(DWORD dwIndex) override;
    int GetSubscriberNumbers() override;
    int GetVoiceMailNumber() override;
    int SetVoiceMailNumber(BOOL bFlag, LPCWSTR pwszNumber) override;
    int SendRestrictedSimCmd(DWORD dwCommand, const RILSIMCMDPARAMETERS* pParameters, const BYTE* pbData,
                             DWORD cbData) override;
    int GetSignalQaulity() override;
    int GetPhoneLockedState() override;
    int GetPhoneLockCount() override;
    int UnlockPhone(LPCWSTR pwszPassword, LPCWSTR pwszNewPassword) override;
    int GetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword) override;
    int SetLockingStatus(DWORD dwFacility, LPCWSTR pwszPassword, DWORD dwStatus) override;
    int ChangeLockingPassword(DWORD dwFacility, DWORD dwOldPasswordType, LPCWSTR pwszOldPassword,
                              LPCWSTR pwszNewPassword) override;
    int GetEquipmentState() override;
    int SetEquipmentState(DWORD dwState) override;
    int GetRadioSWVersion() override;
    int RegisterOnNetwork(DWORD dwMode, DWORD dwSecond) override;
    int UnregisterFromNetwork() override;
    int SetGPRSAttached(DWORD dwAttach) override;
    int GetRegistrationStatus() override;
    int GetOperatorList() override;
    int SetCSPagingInGprsTran(DWORD dwValue) override;
    int GetGprsTrafficCount() override;
    int SetGprsTrafficCount(DWORD dwFirst, DWORD dwSecond, DWORD dwThird) override;

private:
    // The thread object needs this to reach Dispatch, which stays private so that other code
    // cannot feed messages to the callbacks.
    friend class CTvnClientThread;

    // Of the two ways to set up a client, only this one takes a name from the caller.
    int InitializeFixClient(DWORD dwNotifyMask, LPCWSTR pwszName);
    int InitializeDynamicClient(DWORD dwNotifyMask);
    int AttachToDaemon(bool bNoWait, DWORD dwNotifyMask);
    bool SendAttachRequest(DWORD dwNotifyMask);
    // The daemon's answer to an attach is a control message, neither a result nor a notification.
    // The cause and the new client id come back through the two pointers, while the bool tells
    // whether an answer was obtained.
    bool RecvAttachResponse(DWORD* pdwCause, DWORD* pdwClientId);
    // Fills the header in front of the body already built, writes the message and returns its
    // sequence number, or 0 when the write failed.
    int WriteMessage(DWORD dwKind, DWORD dwCode, DWORD cbBody, DWORD dwTimeout = INFINITE);
    // With no body the message is the 20-byte head alone. The default timeout applies, so the call
    // may block for as long as the daemon's queue stays full.
    int WriteEmpty(DWORD dwKind, DWORD dwCode) { return WriteMessage(dwKind, dwCode, 0); }
    // Takes no kind, unlike the two writers above, so it fits only messages of the one kind that
    // its implementation chooses.
    int WriteWords(DWORD dwCode, std::initializer_list<DWORD> words);
    // Receive thread: checks one message and hands it to the callbacks.
    void Dispatch(const BYTE* pMessage, DWORD cbMessage);
    // Closes the client's queue (which ends the receive thread's read), waits for the thread and
    // closes the daemon's queue.
    void Shutdown();
    // The body starts right behind the head, at byte 20 of the buffer. Building it in place lets
    // the head be filled in afterwards and the whole message go out in one write, without a second
    // copy.
    BYTE* Body() { return m_abBuffer + TVN_MSG_HEADER_SIZE; }

    LPVOID m_pUser = nullptr;
    TvnResultCallback m_pfnResult = nullptr;
    TvnNotifyCallback m_pfnNotify = nullptr;
    BOOL m_bFixedClient = FALSE;
    // Numbers are returned as int, zero stands for a failed write and the callers in TvrApi.cpp
    // track only positive values, so a usable number lies between 1 and 0x7FFFFFFF.
    DWORD m_dwSequence = 0;
    // Zero until the daemon has given an id. TvnReadIncoming compares it with the id in an
    // incoming head, so a stale value here would make it report the daemon's messages as foreign.
    DWORD m_dwClientId = 0;
    // The client's own queue, read by the receive thread; m_qWrite is the daemon's. Shutdown
    // closes this one first because that is what releases a blocked read.
    MsgQueueEndpoint m_qRead;
    MsgQueueEndpoint m_qWrite;
    // Holds head and body together, so a body may have at most TVN_MAX_MESSAGE_SIZE - 20 bytes. It
    // is shared by all requests of the object, which therefore have to be built and written one at
    // a time.
    BYTE m_abBuffer[TVN_MAX_MESSAGE_SIZE];
    WCHAR m_szQueueName[TVN_QUEUE_NAME_CHARS];
    // Declared after the queues and the buffer: members are destroyed in reverse order, so the
    // thread object goes before the things it works on.
    CTvnClientThread m_thread;
    bool m_bStopped = false;
};
