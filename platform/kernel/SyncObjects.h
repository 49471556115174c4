// The kernel's synchronisation objects (local ones here; named ones in NamedObjects.cpp).
#pragma once

#include "KernelThreadState.h"

namespace jxplat {

class CEventBase : public CWaitableObject
{
public:
    // Under WaitLock().
    virtual void Set() = 0;
    virtual void Reset() = 0;
    virtual void Pulse() = 0;
};

class CEvent : public CEventBase
{
public:
    CEvent(bool bManual, bool bSignaled) : m_bManual(bManual), m_bSignaled(bSignaled) {}

    bool IsSignaled(DWORD tid) override;
    Take TryTake(DWORD tid) override;
    void Untake(DWORD tid) override;
    void Set() override
    {
        m_bSignaled = true;
        NoteSetter();
        NotifyWaiters(this);
    }
    void Reset() override { m_bSignaled = false; }
    void Pulse() override;
    CSpinHistory* SpinHistory() override { return &m_spin; }
    std::shared_ptr<CThreadObject> SpinPeer() const override { return m_pSetter; }

private:
    void NoteSetter();

    const bool m_bManual;
    bool m_bSignaled;
    CSpinHistory m_spin;
    std::shared_ptr<CThreadObject> m_pSetter; // guarded by WaitLock()
};

class CMutexBase : public COwnableObject
{
public:
    // Under WaitLock(): false when tid does not own the mutex.
    virtual bool Release(DWORD tid) = 0;
};

class CMutex : public CMutexBase
{
public:
    bool IsSignaled(DWORD tid) override;
    Take TryTake(DWORD tid) override;
    void Untake(DWORD tid) override;
    bool Release(DWORD tid) override;
    void AbandonBy(DWORD tid) override;
    // A mutex is mostly held for moments: its waits spin from the first one on.
    CSpinHistory* SpinHistory() override { return &m_spin; }
    std::shared_ptr<CThreadObject> SpinPeer() const override { return m_pOwner; }

private:
    // Guarded by WaitLock().
    DWORD m_dwOwner = 0;
    DWORD m_nCount = 0;
    bool m_bAbandoned = false;
    std::shared_ptr<CThreadObject> m_pOwner;
    CSpinHistory m_spin{0};
};

class CSemaphore : public CWaitableObject
{
public:
    CSemaphore(LONG count, LONG maximum) : m_nCount(count), m_nMaximum(maximum) {}

    bool IsSignaled(DWORD tid) override;
    Take TryTake(DWORD tid) override;
    void Untake(DWORD tid) override;

    // Guarded by WaitLock().
    LONG m_nCount;
    const LONG m_nMaximum;
};

// Machine-wide objects (NamedObjects.cpp); they set the last error (ERROR_ALREADY_EXISTS or success).
HANDLE CreateNamedEvent(bool bManual, bool bInitialState, const WCHAR* name);
HANDLE CreateNamedMutex(bool bInitialOwner, const WCHAR* name);
// ERROR_FILE_NOT_FOUND when no process holds the name.
HANDLE OpenNamedEvent(const WCHAR* name);
HANDLE OpenNamedMutex(const WCHAR* name);

// Under WaitLock(): gives the threads waiting on obj now (all, or only the first) one satisfied wait each.
void PulseWaiters(CWaitableObject* obj, bool all);

} // namespace jxplat
