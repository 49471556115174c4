/*
 * Makes changes to names in a folder durable by syncing the folder that holds a path, then tells
 * an optional observer.
 */
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "jxplat/foldersync.h"

namespace jxplat {
namespace {

struct ObserverState
{
    std::mutex lock;
    std::function<void(const std::string&)> observer;
};

ObserverState& Observer()
{
    static ObserverState* state = new ObserverState;
    return *state;
}

} // namespace

bool SyncFolderOf(const std::string& hostPath)
{
    // "x" gives ".", "/x" gives "/", and "/a/x" gives "/a".
    const size_t slash = hostPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : hostPath.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    ObserverState& state = Observer();
    std::lock_guard<std::mutex> guard(state.lock);
    // Runs with the lock held, so the observer must not call back into either function here. It is
    // also told when fsync failed.
    if (state.observer)
        state.observer(folder);
    return synced;
}

void SetFolderSyncObserver(std::function<void(const std::string& hostFolder)> observer)
{
    ObserverState& state = Observer();
    std::lock_guard<std::mutex> guard(state.lock);
    state.observer = std::move(observer);
}

} // namespace jxplat
