// A critical section the compiler can check, and the one scope that holds it: members it guards say
// GUARDED_BY, and a scope enters it on construction and leaves it on every way out.
#pragma once

#include <windows.h>

#include "jxthreadsafety.h"

class CAPABILITY("mutex") CCriticalSection
{
public:
    CCriticalSection() { InitializeCriticalSection(&m_cs); }
    ~CCriticalSection() { DeleteCriticalSection(&m_cs); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() ACQUIRE() { EnterCriticalSection(&m_cs); }
    void Leave() RELEASE() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class SCOPED_CAPABILITY CLockScope
{
public:
    explicit CLockScope(CCriticalSection& cs) ACQUIRE(cs) : m_cs(cs) { m_cs.Enter(); }
    ~CLockScope() RELEASE() { m_cs.Leave(); }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CCriticalSection& m_cs;
};
