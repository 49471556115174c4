// Raw bytes of device files, for tests that check what was written.
#pragma once

#include <string>

#include <windows.h>

// UTF-8 of a wide text, for failure messages.
inline std::string Utf8(const std::u16string& str)
{
    // A UTF-16 unit needs at most three bytes in UTF-8, as a surrogate pair takes four for its two
    // units. The extra byte keeps the buffer from being empty.
    std::string strOut(str.size() * 3 + 1, '\0');
    int cb = WideCharToMultiByte(CP_UTF8, 0, str.data(), static_cast<int>(str.size()), strOut.data(),
                                 static_cast<int>(strOut.size()), nullptr, nullptr);
    strOut.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
    return strOut;
}

// A file that cannot be opened gives the same empty string as an empty file.
inline std::string ReadDeviceFile(const WCHAR* pszPath)
{
    std::string strBytes;
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return strBytes;
    DWORD cbSize = GetFileSize(hFile, nullptr);
    strBytes.resize(cbSize);
    DWORD cbRead = 0;
    if (cbSize > 0)
        ReadFile(hFile, strBytes.data(), cbSize, &cbRead, nullptr);
    // Cuts the string to what was really read; a failed read leaves it empty.
    strBytes.resize(cbRead);
    CloseHandle(hFile);
    return strBytes;
}

inline bool WriteDeviceFile(const WCHAR* pszPath, const std::string& strBytes)
{
    // Replaces whatever the file held before.
    HANDLE hFile = CreateFileW(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD cbWritten = 0;
    BOOL bOk = WriteFile(hFile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &cbWritten, nullptr);
    CloseHandle(hFile);
    return bOk && cbWritten == strBytes.size();
}

inline void EnsureDeviceFolder(const WCHAR* pszPath)
{
    std::u16string strPath(pszPath);
    // Makes one level after another, for \Disk\JxKivo first \Disk and then the whole path. Results
    // are ignored, as a level may already exist.
    for (size_t i = 1; i <= strPath.size(); ++i)
        if (i == strPath.size() || strPath[i] == u'\\')
            CreateDirectoryW(strPath.substr(0, i).c_str(), nullptr);
}
