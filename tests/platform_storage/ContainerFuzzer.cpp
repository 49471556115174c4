// Feeds arbitrary bytes to the container loader and reads every resource and string it accepts.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ResourceContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader reads containers from 8-aligned storage.
    std::unique_ptr<uint64_t[]> storage(new uint64_t[size / 8 + 1]);
    memcpy(storage.get(), data, size);
    auto* bytes = reinterpret_cast<uint8_t*>(storage.get());
    // With the first byte even the total size is made right, so the search spends its time on the table.
    if (size >= 16 && (data[0] & 1) == 0) {
        for (int i = 0; i < 4; ++i)
            bytes[12 + i] = uint8_t(size >> (8 * i));
    }
    std::vector<jxplat::CResourceEntry> entries;
    std::string error;
    if (!jxplat::ParseResourceContainer(bytes, size, &entries, &error))
        return 0;
    unsigned sum = 0;
    for (const jxplat::CResourceEntry& entry : entries) {
        for (DWORD i = 0; i < entry.m_cbData; ++i)
            sum += entry.m_pData[i];
        if (entry.m_type.m_nId != jxplat::kResourceTypeString)
            continue;
        for (UINT index = 0; index < 16; ++index) {
            const char16_t* text = nullptr;
            size_t length = 0;
            if (jxplat::FindStringInBlock(entry.m_pData, entry.m_cbData, index, &text, &length))
                for (size_t i = 0; i < length; ++i)
                    sum += text[i];
        }
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
