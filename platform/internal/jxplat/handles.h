// Kernel handles: one table for every kind of object the layer hands out as a HANDLE (implemented in
// kernel/). Files, message queues, mappings and the like register their objects here, so CloseHandle,
// the waits and handle validation work the same for all of them.
#pragma once

#include <atomic>
#include <memory>

#include "windef.h"

namespace jxplat {

class CKernelObject
{
public:
    virtual ~CKernelObject() = default;
    // Called once when the last handle to the object is closed (CloseHandle or a kind's own close call),
    // outside the table's lock. The object itself lives on while someone still holds a shared_ptr.
    virtual void OnLastHandleClosed() {}

private:
    friend HANDLE InsertHandle(std::shared_ptr<CKernelObject> obj);
    friend bool RemoveHandle(HANDLE h);
    std::atomic<int> m_nHandles{0};
};

// Returns a new handle that refers to obj (never NULL, never INVALID_HANDLE_VALUE, never a pseudo-handle).
// Handle values are multiples of 4 counted up from 0x100 and never reused; they stay below 2^32 in any real
// run (a billion handles), so a record that keeps a handle in 32 bits still holds it whole.
HANDLE InsertHandle(std::shared_ptr<CKernelObject> obj);
std::shared_ptr<CKernelObject> LookupHandle(HANDLE h);
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}
// Removes the handle; false when it was not a live handle. Calls OnLastHandleClosed when it was the last.
bool RemoveHandle(HANDLE h);

// The pseudo-handles of GetCurrentProcess and GetCurrentThread (not in the table).
inline HANDLE CurrentProcessPseudoHandle()
{
    return (HANDLE)(LONG_PTR)-1;
}
inline HANDLE CurrentThreadPseudoHandle()
{
    return (HANDLE)(LONG_PTR)-2;
}

} // namespace jxplat
