// Syncing a folder after a rename in it, so the new name survives a power cut (implemented in storage/).
#pragma once

#include <functional>
#include <string>

namespace jxplat {

// Makes the entries of the host folder that holds hostPath durable; false when that failed.
bool SyncFolderOf(const std::string& hostPath);

// Test hook: called with each host folder synced (an empty function removes it).
void SetFolderSyncObserver(std::function<void(const std::string& hostFolder)> observer);

} // namespace jxplat
