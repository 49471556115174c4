// The kernel handle table.
#include "jxplat/handles.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace jxplat {
namespace {

// Maps handle values to shared kernel objects. Inserting, looking up and removing share one table
// under a reader-writer lock, and each object counts its own open handles.
struct CHandleTable
{
    std::shared_mutex m_mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<CKernelObject>> m_objects;
    uintptr_t m_nNext = 0x100;
};

CHandleTable& Table()
{
    static CHandleTable* table = new CHandleTable;
    return *table;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<CKernelObject> obj)
{
    if (!obj)
        return nullptr;
    CHandleTable& t = Table();
    obj->m_nHandles.fetch_add(1);
    std::unique_lock<std::shared_mutex> lock(t.m_mutex);
    uintptr_t value = t.m_nNext;
    // Values only grow, 0x100, 0x104 and so on, so a closed handle does not soon name another
    // object.
    t.m_nNext += 4;
    t.m_objects.emplace(value, std::move(obj));
    return (HANDLE)value;
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE h)
{
    CHandleTable& t = Table();
    std::shared_lock<std::shared_mutex> lock(t.m_mutex);
    auto it = t.m_objects.find((uintptr_t)h);
    // The returned copy keeps the object alive even if another thread closes the handle.
    return it == t.m_objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE h)
{
    CHandleTable& t = Table();
    std::shared_ptr<CKernelObject> obj;
    {
        std::unique_lock<std::shared_mutex> lock(t.m_mutex);
        auto it = t.m_objects.find((uintptr_t)h);
        if (it == t.m_objects.end())
            return false;
        obj = std::move(it->second);
        t.m_objects.erase(it);
    }
    // fetch_sub returns the count before the change, so 1 means the last handle. This runs
    // unlocked, so the callback may use the table.
    if (obj->m_nHandles.fetch_sub(1) == 1)
        obj->OnLastHandleClosed();
    return true;
}

} // namespace jxplat
