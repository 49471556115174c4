#include "ListFile.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "JxSettings.h"
#include "TextConvert.h"

namespace {

const DWORD LIST_FILE_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool WriteWholeFile(const WCHAR* pszPath, const std::string& strBytes)
{
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, CREATE_ALWAYS, LIST_FILE_ATTRIBUTES, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD cbWritten = 0;
    bool bOk = WriteFile(hFile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &cbWritten, nullptr) &&
               cbWritten == strBytes.size() && FlushFileBuffers(hFile);
    CloseHandle(hFile);
    return bOk;
}

bool ReadWholeFile(const WCHAR* pszPath, std::string* pstrBytes)
{
    // A load on one thread must not make a save on another fail: the save renames over the file.
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD cbSize = GetFileSize(hFile, nullptr);
    bool bOk = cbSize != INVALID_FILE_SIZE;
    if (bOk && cbSize > 0) {
        pstrBytes->resize(cbSize);
        DWORD cbRead = 0;
        bOk = ReadFile(hFile, pstrBytes->data(), cbSize, &cbRead, nullptr) != FALSE;
        pstrBytes->resize(bOk ? cbRead : 0);
    }
    CloseHandle(hFile);
    return bOk;
}

// Saves of one file from two threads would interleave their replace steps; list saves are rare and
// small, so one lock for all of them is enough.
std::mutex& WriteLock()
{
    static std::mutex* s_pLock = new std::mutex;
    return *s_pLock;
}

// A temporary name of this process and save alone, so no other save (of this or another process)
// writes into it or renames it away.
std::u16string TemporaryName(const WCHAR* pszPath)
{
    static std::atomic<unsigned> s_nSave{0};
    WCHAR szSuffix[40];
    swprintf(szSuffix, 40, u".new-%u-%u", GetCurrentProcessId(), ++s_nSave);
    return std::u16string(pszPath) + szSuffix;
}

} // namespace

int WriteListFileRecords(const WCHAR* pszPath, const std::vector<std::u16string>& vecRecords)
{
    if (pszPath == nullptr || pszPath[0] == 0 || !EnsureParentFolders(pszPath))
        return -1;
    std::u16string strText(1, u'\xFEFF');
    for (const std::u16string& strRecord : vecRecords) {
        strText += strRecord;
        strText += LIST_RECORD_END;
    }
    const std::string strBytes = WideToNarrow(strText, GetDefaultCodePage());
    std::lock_guard<std::mutex> guard(WriteLock());
    std::u16string strTemp = TemporaryName(pszPath);
    if (!WriteWholeFile(strTemp.c_str(), strBytes)) {
        DeleteFileW(strTemp.c_str());
        return -1;
    }
    // Write-through: the folder is synced too, so a power cut keeps the new file and not neither.
    if (!MoveFileExW(strTemp.c_str(), pszPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(strTemp.c_str());
        return -1;
    }
    return 1;
}

int ReadListFileRecords(const WCHAR* pszPath, std::vector<std::u16string>* pvecRecords)
{
    pvecRecords->clear();
    if (pszPath == nullptr || pszPath[0] == 0)
        return 0;
    std::string strBytes;
    if (!ReadWholeFile(pszPath, &strBytes))
        return 0;
    // The first byte is the start of the converted U+FEFF; what follows is the records.
    if (strBytes.size() <= 1)
        return 1;
    std::u16string strText =
        NarrowToWide(strBytes.data() + 1, static_cast<int>(strBytes.size() - 1), GetDefaultCodePage());
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find(LIST_RECORD_END, nStart);
        if (nEnd == std::u16string::npos)
            nEnd = strText.size();
        if (nEnd > nStart)
            pvecRecords->push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return 1;
}

bool TakeListField(const std::u16string& strRecord, size_t* pnPos, std::u16string* pstrField)
{
    size_t nSep = strRecord.find(LIST_FIELD_SEPARATOR, *pnPos);
    if (nSep == std::u16string::npos)
        return false;
    *pstrField = strRecord.substr(*pnPos, nSep - *pnPos);
    *pnPos = nSep + 1;
    return true;
}

std::u16string ListNumberText(DWORD nValue)
{
    WCHAR szText[16];
    swprintf(szText, 16, u"%u", nValue);
    return std::u16string(szText);
}

// Account numbers are unsigned 32-bit, beyond StringToInt's signed range, so the digits are read here.
DWORD ListTextNumber(const std::u16string& strText)
{
    size_t i = 0;
    while (i < strText.size() && (strText[i] == u' ' || strText[i] == u'\t'))
        ++i;
    bool bNegative = i < strText.size() && strText[i] == u'-';
    if (i < strText.size() && (strText[i] == u'-' || strText[i] == u'+'))
        ++i;
    uint64_t nValue = 0;
    for (; i < strText.size() && strText[i] >= u'0' && strText[i] <= u'9'; ++i)
        nValue = std::min<uint64_t>(nValue * 10 + (strText[i] - u'0'), 0xFFFFFFFFull);
    return bNegative ? static_cast<DWORD>(0u - static_cast<DWORD>(nValue)) : static_cast<DWORD>(nValue);
}

std::u16string ListFieldText(const WCHAR* pszText)
{
    std::u16string strText(pszText != nullptr ? pszText : u"");
    std::replace(strText.begin(), strText.end(), LIST_RECORD_END, u' ');
    return strText;
}
