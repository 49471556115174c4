/*
 * Deletes a folder depth first: files and subfolders go before the folder that holds them, because
 * RemoveDirectoryW takes only an empty one. Failures inside are not reported one by one; whatever
 * stays behind makes its parents fail too, up to the result of the first call.
 */
#include "login/AccountFolder.h"

#include "WideString.h"

namespace {

bool IsSafeEntryName(const WCHAR* pszName)
{
    CWideString strName(pszName);
    // Entering "." would list the same folder again without end, and ".." would lead into the
    // parent.
    if (strName.GetLength() == 0 || strName.EqualsText(u".") || strName.EqualsText(u".."))
        return false;
    for (const WCHAR* p = pszName; *p; ++p) {
        if (*p == u'\\' || *p == u'/')
            return false;
    }
    return true;
}

} // namespace

int DeleteFolderTree(const WCHAR* pszPath)
{
    if (pszPath == nullptr || pszPath[0] == 0)
        return 0;
    CWideString strPattern(pszPath);
    strPattern += u"\\*.*";
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW(strPattern.GetBuffer(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (!IsSafeEntryName(data.cFileName))
                continue;
            CWideString strChild(pszPath);
            strChild += u"\\";
            strChild += data.cFileName;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderTree(strChild.GetBuffer());
            } else {
                // DeleteFileW refuses a read-only file, so its attributes are cleared first.
                SetFileAttributesW(strChild.GetBuffer(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(strChild.GetBuffer()); // a file that stays only keeps its folder
            }
        } while (FindNextFileW(hFind, &data));
        // Closed before the removal below, as an open search can hold the folder.
        FindClose(hFind);
    }
    return RemoveDirectoryW(pszPath) ? 1 : 0;
}
