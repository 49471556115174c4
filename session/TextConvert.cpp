/*
 * Converts text between code pages and UTF-16, prints times, and looks up or prepares paths on
 * disk. Both conversions measure with a first API call, allocate, then convert with a second; a
 * failure in either yields an empty string rather than an error code.
 */
#include "TextConvert.h"

std::string WideToNarrow(const WCHAR* pszText, UINT nCodePage)
{
    if (pszText == nullptr || pszText[0] == 0)
        return std::string();
    return WideToNarrow(std::u16string(pszText), nCodePage);
}

std::string WideToNarrow(const std::u16string& strText, UINT nCodePage)
{
    if (strText.empty())
        return std::string();
    int cchText = static_cast<int>(strText.size());
    // The explicit length keeps a terminator out of the count, so strOut gets exactly the text.
    int cbNeeded = WideCharToMultiByte(nCodePage, 0, strText.data(), cchText, nullptr, 0, nullptr, nullptr);
    if (cbNeeded <= 0)
        return std::string();
    std::string strOut(static_cast<size_t>(cbNeeded), '\0');
    int cbDone =
        WideCharToMultiByte(nCodePage, 0, strText.data(), cchText, strOut.data(), cbNeeded, nullptr, nullptr);
    strOut.resize(cbDone > 0 ? static_cast<size_t>(cbDone) : 0);
    return strOut;
}

std::u16string NarrowToWide(const char* pBytes, int cbBytes, UINT nCodePage)
{
    // A length of -1, which the API would take to mean zero-terminated text, is turned away here
    // too.
    if (pBytes == nullptr || cbBytes <= 0)
        return std::u16string();
    int cchNeeded = MultiByteToWideChar(nCodePage, 0, pBytes, cbBytes, nullptr, 0);
    if (cchNeeded <= 0)
        return std::u16string();
    std::u16string strOut(static_cast<size_t>(cchNeeded), u'\0');
    int cchDone = MultiByteToWideChar(nCodePage, 0, pBytes, cbBytes, strOut.data(), cchNeeded);
    strOut.resize(cchDone > 0 ? static_cast<size_t>(cchDone) : 0);
    return strOut;
}

CWideString FormatRecordTime(const SYSTEMTIME& st)
{
    // Five WORD values of up to five digits, four separators and the terminator need at most 30
    // characters.
    WCHAR szText[48];
    swprintf(szText, 48, u"%d-%d %d:%02d:%02d", st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return CWideString(szText);
}

CWideString FormatClockTime(const SYSTEMTIME& st)
{
    WCHAR szText[32];
    swprintf(szText, 32, u"%d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    return CWideString(szText);
}

DWORD QueryFileSize(const WCHAR* pszPath)
{
    if (pszPath == nullptr || pszPath[0] == 0)
        return 0;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW(pszPath, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(hFind);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return fd.nFileSizeLow;
}

BOOL EnsureParentFolders(const WCHAR* pszPath)
{
    if (pszPath == nullptr)
        return FALSE;
    std::u16string strPath(pszPath);
    for (size_t i = 1; i < strPath.size(); ++i) {
        if (strPath[i] != u'\\' && strPath[i] != u'/')
            continue;
        std::u16string strFolder = strPath.substr(0, i);
        DWORD dwAttr = GetFileAttributesW(strFolder.c_str());
        if (dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // A folder that appeared between the check and this call counts as success.
        if (!CreateDirectoryW(strFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return TRUE;
}
