// Any bytes as the machine-wide table of registered messages: every line kept is a number in the
// registered range with a non-empty name of at most 255 units and no zero, and the highest number
// read covers them all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "RegisteredMessageTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unordered_map<std::u16string, UINT> table;
    UINT highest = 0xC000 - 1;
    jxuser::ParseRegisteredMessageTable(std::string(reinterpret_cast<const char*>(data), size), &table,
                                        &highest);
    for (const auto& [name, id] : table) {
        if (id < 0xC000 || id > 0xFFFF || id > highest || name.empty() || name.size() > 255 ||
            name.find(u'\0') != std::u16string::npos)
            abort();
    }
    return 0;
}
