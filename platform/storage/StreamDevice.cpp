/*
 * Keeps a process-wide table from device names to the openers that serve them, with names folded
 * on insert, erase and lookup so that case does not matter, and one mutex held around each access.
 */
#include <map>
#include <mutex>

#include "StorageDevices.h"
#include "StorageText.h"
#include "jxplat/streamdevice.h"

namespace jxplat {

namespace {

struct DeviceTable
{
    std::mutex lock;
    std::map<std::u16string, StreamDeviceOpener> openers; // keyed by the folded name
};

DeviceTable& Devices()
{
    // Never destroyed, so the table can still be used while other static objects are torn down at
    // exit.
    static DeviceTable* table = new DeviceTable;
    return *table;
}

std::u16string Folded(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& ch : folded)
        ch = char16_t(FoldCase(ch));
    return folded;
}

} // namespace

void RegisterStreamDevice(const std::u16string& name, StreamDeviceOpener opener)
{
    DeviceTable& table = Devices();
    std::lock_guard<std::mutex> guard(table.lock);
    // A second registration under the same folded name replaces the first opener.
    table.openers[Folded(name)] = std::move(opener);
}

void UnregisterStreamDevice(const std::u16string& name)
{
    DeviceTable& table = Devices();
    std::lock_guard<std::mutex> guard(table.lock);
    table.openers.erase(Folded(name));
}

bool FindStreamDevice(std::u16string_view name, StreamDeviceOpener* opener)
{
    DeviceTable& table = Devices();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.openers.find(Folded(name));
    if (it == table.openers.end())
        return false;
    *opener = it->second;
    return true;
}

} // namespace jxplat
