// jx-device-setup set-sz <key under HKLM> <value name> <text>
// Writes one ASCII REG_SZ value into the registry of the device root that JXKIVO_DEVICE names.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Keys, names and endpoint texts are ASCII; anything else is refused rather than guessed at.
bool Wide(const char* psz, std::u16string* pOut)
{
    pOut->clear();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(psz); *p; ++p) {
        if (*p >= 0x80)
            return false;
        pOut->push_back(static_cast<char16_t>(*p));
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: jx-device-setup set-sz <key under HKLM> <value name> <text>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::strcmp(argv[1], "set-sz") != 0)
        return Usage();
    std::u16string strKey, strName, strText;
    if (!Wide(argv[2], &strKey) || !Wide(argv[3], &strName) || !Wide(argv[4], &strText))
        return Usage();
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, 0, nullptr, &hKey,
                        &dwDisposition) != ERROR_SUCCESS) {
        std::fprintf(stderr, "jx-device-setup: cannot open HKLM\\%s\n", argv[2]);
        return 1;
    }
    LONG nResult =
        RegSetValueExW(hKey, strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strText.c_str()),
                       static_cast<DWORD>((strText.size() + 1) * sizeof(char16_t)));
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS) {
        std::fprintf(stderr, "jx-device-setup: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
