// Feeds arbitrary bytes to the chat record's repair-point search and entry reader: an entry appended
// where the search says is always the last entry the reader finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <windows.h>

#include "ChatRecord.h"
#include "TextConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    const std::string_view bytes(reinterpret_cast<const char*>(pData), cbData);
    int nDamaged = 0;
    CXmlNode old = ReadChatRecordBytes(bytes, &nDamaged);
    for (int i = 0; i < old.GetChildCount(); ++i)
        old.GetChildAt(i).GetChildNode(u"s", 0).GetText(0);

    bool bNeedHeader = false;
    const size_t nPos = FindChatRecordWritePosition(bytes, &bNeedHeader);
    if (nPos > cbData)
        abort();
    SYSTEMTIME st{};
    std::string strRecord(bytes.substr(0, nPos));
    if (bNeedHeader)
        strRecord += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n";
    strRecord += WideToNarrow(BuildChatRecordEntry(u's', u"last <&>", st).GetBuffer(), CP_UTF8) + "</R>\n";
    CXmlNode root = ReadChatRecordBytes(strRecord, &nDamaged);
    const int nCount = root.GetChildCount();
    const WCHAR* pszLast =
        nCount > 0 ? root.GetChildAt(nCount - 1).GetChildNode(u"s", 0).GetText(0) : nullptr;
    if (pszLast == nullptr || std::u16string_view(pszLast) != u"last <&>")
        abort();
    return 0;
}
