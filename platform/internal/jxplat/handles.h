// Kernel handles: one table for every kind of object the layer hands out as a HANDLE (implemented in
// kernel/). Files, message queues, mappings and the like register their objects here, so CloseHandle,
// the waits and handle validation work the same for all of them.
#pragma once

#include <memory>

#include "windef.h"

namespace jxplat {

class CKernelObject
{
public:
    virtual ~CKernelObject() = default;
    // Called once when the last handle to the object is closed (CloseHandle or a kind's own close call).
    virtual void OnLastHandleClosed() {}
};

// Returns a new handle that refers to obj (never NULL, never INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<CKernelObject> obj);
std::shared_ptr<CKernelObject> LookupHandle(HANDLE h);
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}
// Removes the handle; false when it was not a live handle.
bool RemoveHandle(HANDLE h);

} // namespace jxplat
