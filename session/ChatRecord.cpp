#include "ChatRecord.h"

#include <cstring>
#include <mutex>
#include <string>

#include "TextConvert.h"

namespace {

const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n";
const char kClosing[] = "</R>\n";
const char kEntryEnd[] = "</m>\n";
const char kRootOpen[] = "<R>\n";
const DWORD kClosingSize = sizeof(kClosing) - 1;

// The receive thread and the window thread may append to the same record at once.
std::mutex& AppendLock()
{
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

bool ReadAt(HANDLE hFile, DWORD nOffset, DWORD cb, std::string* pstrOut)
{
    pstrOut->assign(cb, '\0');
    if (SetFilePointer(hFile, static_cast<LONG>(nOffset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD cbRead = 0;
    return cb == 0 || (ReadFile(hFile, pstrOut->data(), cb, &cbRead, nullptr) && cbRead == cb);
}

bool WriteBytes(HANDLE hFile, const char* pBytes, size_t cb)
{
    DWORD cbWritten = 0;
    return WriteFile(hFile, pBytes, static_cast<DWORD>(cb), &cbWritten, nullptr) && cbWritten == cb;
}

// Where the next entry goes. A whole record ends in the closing tag, which the entry overwrites. A
// record cut short keeps everything up to its last complete entry; without any, it starts again.
bool FindWritePosition(HANDLE hFile, DWORD cbSize, DWORD* pnPos, bool* pbNeedHeader)
{
    *pbNeedHeader = false;
    std::string strTail;
    if (cbSize >= kClosingSize && ReadAt(hFile, cbSize - kClosingSize, kClosingSize, &strTail) &&
        strTail == kClosing) {
        *pnPos = cbSize - kClosingSize;
        return true;
    }
    std::string strAll;
    if (!ReadAt(hFile, 0, cbSize, &strAll))
        return false;
    size_t nEntryEnd = strAll.rfind(kEntryEnd);
    if (nEntryEnd != std::string::npos) {
        *pnPos = static_cast<DWORD>(nEntryEnd + sizeof(kEntryEnd) - 1);
        return true;
    }
    size_t nRoot = strAll.find(kRootOpen);
    if (strAll.compare(0, 5, "<?xml") == 0 && nRoot != std::string::npos) {
        *pnPos = static_cast<DWORD>(nRoot + sizeof(kRootOpen) - 1);
        return true;
    }
    *pnPos = 0;
    *pbNeedHeader = true;
    return true;
}

bool AppendEntry(HANDLE hFile, const std::string& strEntry)
{
    DWORD cbSize = GetFileSize(hFile, nullptr);
    if (cbSize == INVALID_FILE_SIZE)
        return false;
    DWORD nPos = 0;
    bool bNeedHeader = true;
    if (cbSize > 0 && !FindWritePosition(hFile, cbSize, &nPos, &bNeedHeader))
        return false;
    if (SetFilePointer(hFile, static_cast<LONG>(nPos), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    if (bNeedHeader && !WriteBytes(hFile, kHeader, sizeof(kHeader) - 1))
        return false;
    if (!WriteBytes(hFile, strEntry.data(), strEntry.size()) || !WriteBytes(hFile, kClosing, kClosingSize))
        return false;
    return SetEndOfFile(hFile) != FALSE;
}

} // namespace

CWideString ChatRecordPath(DWORD nOwnUin, DWORD nPeerUin)
{
    WCHAR szPath[MAX_PATH];
    swprintf(szPath, MAX_PATH, u"\\Disk\\JxKivo\\%u\\Record\\%u", nOwnUin, nPeerUin);
    return CWideString(szPath);
}

CWideString EscapeChatRecordText(const WCHAR* pszText)
{
    std::u16string strOut;
    for (const WCHAR* p = pszText; p != nullptr && *p != 0; ++p) {
        switch (*p) {
        case u'&': strOut += u"&amp;"; break;
        case u'<': strOut += u"&lt;"; break;
        case u'>': strOut += u"&gt;"; break;
        case u'"': strOut += u"&quot;"; break;
        case u'\'': strOut += u"&apos;"; break;
        default: strOut += *p; break;
        }
    }
    return CWideString(strOut.c_str());
}

CWideString BuildChatRecordEntry(WCHAR chDirection, const WCHAR* pszText, const SYSTEMTIME& st)
{
    std::u16string strEntry = u"<m>\n<i>";
    strEntry += chDirection;
    strEntry += u"</i>\n<s>";
    strEntry += EscapeChatRecordText(pszText).GetBuffer();
    strEntry += u"</s>\n<t>";
    strEntry += FormatRecordTime(st).GetBuffer();
    strEntry += u"</t>\n</m>\n";
    return CWideString(strEntry.c_str());
}

int AppendChatRecord(DWORD nOwnUin, DWORD nPeerUin, const WCHAR* pszEntry)
{
    CWideString strPath = ChatRecordPath(nOwnUin, nPeerUin);
    std::string strEntry = WideToNarrow(pszEntry, CP_UTF8);
    std::lock_guard<std::mutex> guard(AppendLock());
    if (!EnsureParentFolders(strPath.GetBuffer()))
        return -1;
    HANDLE hFile = CreateFileW(strPath.GetBuffer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    bool bOk = AppendEntry(hFile, strEntry);
    CloseHandle(hFile);
    return bOk ? 1 : -1;
}
