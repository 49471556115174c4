// Named events and mutexes (machine-wide sharing follows; for now within the process).
#include <map>
#include <string>

#include "SyncObjects.h"
#include "winbase.h"

namespace jxplat {
namespace {

std::mutex& NamesLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::map<std::u16string, std::weak_ptr<CKernelObject>>& Names()
{
    static auto* names = new std::map<std::u16string, std::weak_ptr<CKernelObject>>;
    return *names;
}

} // namespace

HANDLE CreateNamedEvent(bool bManual, bool bInitialState, const WCHAR* name)
{
    std::lock_guard<std::mutex> lock(NamesLock());
    auto& slot = Names()[u"event:" + std::u16string(name)];
    if (auto existing = std::dynamic_pointer_cast<CEvent>(slot.lock())) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return InsertHandle(existing);
    }
    auto ev = std::make_shared<CEvent>(bManual, bInitialState);
    slot = ev;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(ev);
}

HANDLE CreateNamedMutex(bool bInitialOwner, const WCHAR* name)
{
    std::lock_guard<std::mutex> lock(NamesLock());
    auto& slot = Names()[u"mutex:" + std::u16string(name)];
    if (auto existing = std::dynamic_pointer_cast<CMutex>(slot.lock())) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return InsertHandle(existing);
    }
    auto mutex = std::make_shared<CMutex>();
    if (bInitialOwner) {
        std::lock_guard<std::mutex> waitLock(WaitLock());
        mutex->TryTake(CurrentThreadId());
    }
    slot = mutex;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(mutex);
}

} // namespace jxplat
