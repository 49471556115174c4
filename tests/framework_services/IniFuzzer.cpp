// Profile files of any content: every section is listed and looked up, and a few keys are read from
// each, without a crash or an overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "services/PlatformApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        const char* pszRoot = std::getenv("JXKIVO_DEVICE");
        return std::string(pszRoot != nullptr ? pszRoot : ".") + "/fuzz.ini";
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const WCHAR* pszFile = u"\\fuzz.ini";
    int nCount = CountIniSections(pszFile);
    for (int i = 0; i < nCount && i < 64; ++i) {
        WCHAR szName[CONNECT_NODE_TEXT_LENGTH] = {};
        if (!GetIniSectionName(szName, i, pszFile))
            std::abort();
        // Every header the walk finds is found by name too, unless its name was cut.
        size_t nLength = std::char_traits<char16_t>::length(szName);
        if (nLength > 0 && nLength < CONNECT_NODE_TEXT_LENGTH - 1 && !IniHasSection(szName, pszFile))
            std::abort();
        for (const WCHAR* pszKey : {u"APN", u"PORT", u"NAME"}) {
            WCHAR* pszValue = nullptr;
            if (GetIniString(szName, pszKey, &pszValue, pszFile))
                delete[] pszValue;
            int nValue = 0;
            GetIniInt(szName, pszKey, &nValue, pszFile);
        }
    }
    return 0;
}
