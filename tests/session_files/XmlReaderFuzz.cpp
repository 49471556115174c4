// Feeds arbitrary bytes to the XML reader as a record file, in both encodings.
#include <cstddef>
#include <cstdint>
#include <string>

#include <windows.h>

#include "XmlNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    std::u16string strText;
    // Units are joined low byte first and an odd last byte is dropped: 5 bytes give two units, and
    // the odd size also selects the root name R.
    for (size_t i = 0; i + 1 < cbData; i += 2)
        strText += static_cast<char16_t>(pData[i] | pData[i + 1] << 8);
    XmlParseResult result;
    CXmlNode root = CXmlNode::ParseString(strText.c_str(), (cbData & 1) ? u"R" : nullptr, &result);
    for (int i = 0; i < root.GetChildCount(); ++i)
        root.GetChildAt(i).GetText(0);

    // CREATE_ALWAYS clears the previous input's bytes. The handle must be closed before ParseFile,
    // since share mode 0 bars a second open.
    HANDLE hFile = CreateFileW(u"\\fuzz.xml", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
        DWORD cbWritten = 0;
        WriteFile(hFile, pData, static_cast<DWORD>(cbData), &cbWritten, nullptr);
        CloseHandle(hFile);
        CXmlNode::ParseFile(u"\\fuzz.xml", u"R", &result);
    }
    return 0;
}
