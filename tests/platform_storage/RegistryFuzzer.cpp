// Feeds arbitrary text to the registry file reader; what it accepts must write back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RegistryTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    jxplat::CRegistryTree tree;
    std::string error;
    if (!jxplat::ParseRegistryText(text, &tree, &error))
        return 0;
    const std::string written = jxplat::FormatRegistryText(tree);
    jxplat::CRegistryTree again;
    if (!jxplat::ParseRegistryText(written, &again, &error) || !(again == tree))
        abort();
    return 0;
}
