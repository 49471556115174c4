// Feeds arbitrary text to the registry file reader; what it keeps must write back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RegistryTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An input with an odd first byte gets the file's first line, so the search spends its time on keys and
    // values.
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1))
        text = "JXKIVO-REGISTRY 1\n" + text.substr(1);
    jxplat::CRegistryTree tree;
    std::string error;
    std::string boot;
    // What was kept of a damaged text is written back whole and read again unchanged.
    jxplat::ParseRegistryText(text, &tree, &boot, &error);
    const std::string written = jxplat::FormatRegistryText(tree, boot);
    jxplat::CRegistryTree again;
    std::string bootAgain;
    if (!jxplat::ParseRegistryText(written, &again, &bootAgain, &error) || !(again == tree) ||
        bootAgain != boot)
        abort();
    return 0;
}
