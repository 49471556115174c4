// Feeds arbitrary bytes to the list-file readers.
#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "ListFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    HANDLE hFile = CreateFileW(u"\\fuzz.list", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    DWORD cbWritten = 0;
    WriteFile(hFile, pData, static_cast<DWORD>(cbData), &cbWritten, nullptr);
    CloseHandle(hFile);
    // The readers all parse the same bytes, and their results are ignored: refusing a file is as
    // good an outcome as loading it.
    CContactListFile contacts;
    contacts.Load(u"\\fuzz.list");
    CKeyTextListFile texts;
    texts.Load(u"\\fuzz.list");
    // Uses the same object, so this load starts from whatever the one before left.
    texts.LoadWithFlag(u"\\fuzz.list");
    CSettingListFile settings;
    settings.Load(u"\\fuzz.list");
    return 0;
}
