// Feeds arbitrary bytes to the code page conversions: no overrun, and sizes asked for match sizes written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const UINT pages[] = {CP_ACP, CP_UTF8};
    UINT cp = pages[data[0] & 1];
    const char* text = reinterpret_cast<const char*>(data + 1);
    int n = (int)size - 1;
    if (n == 0)
        return 0;
    int wide = MultiByteToWideChar(cp, 0, text, n, nullptr, 0);
    if (wide <= 0)
        abort();
    std::vector<char16_t> w((size_t)wide);
    if (MultiByteToWideChar(cp, 0, text, n, w.data(), wide) != wide)
        abort();
    // The same bytes read as UTF-16 units (lone surrogates included) and written back as narrow text.
    std::vector<char16_t> units((size_t)n / 2 + 1);
    for (int i = 0; i + 1 < n; i += 2)
        units[(size_t)i / 2] = (char16_t)(data[1 + i] | (data[2 + i] << 8));
    int count = n / 2 ? n / 2 : 1;
    int narrow = WideCharToMultiByte(cp, 0, units.data(), count, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        abort();
    std::vector<char> out((size_t)narrow);
    if (WideCharToMultiByte(cp, 0, units.data(), count, out.data(), narrow, nullptr, nullptr) != narrow)
        abort();
    if (narrow > 1 &&
        WideCharToMultiByte(cp, 0, units.data(), count, out.data(), narrow - 1, nullptr, nullptr) != 0)
        abort();
    return 0;
}
