/*
 * Copies text between the clipboard or the input method and strings of the program's own.
 * Clipboard memory is read or handed over only between OpenClipboard and CloseClipboard, and each
 * path after a successful open closes it again.
 */
#include "edit/EditClipboard.h"

#include <algorithm>

#include "input/InputPanel.h"

BOOL ReadClipboardUnicode(HWND hOwner, std::u16string* pText)
{
    if (!OpenClipboard(hOwner))
        return FALSE;
    BOOL bGot = FALSE;
    HANDLE hData = IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    if (const auto* pData = hData != nullptr ? static_cast<const WCHAR*>(LocalLock(hData)) : nullptr) {
        // The memory comes from whoever copied it: read no further than its size.
        int nMax = static_cast<int>(LocalSize(hData) / sizeof(WCHAR));
        pText->clear();
        // Ends at the first zero or at the end of the block: 6 bytes without a terminator give
        // three characters.
        for (int i = 0; i < nMax && pData[i] != 0; ++i)
            pText->push_back(pData[i]);
        LocalUnlock(hData);
        bGot = TRUE;
    }
    CloseClipboard();
    return bGot;
}

BOOL WriteClipboardUnicode(HWND hOwner, const CWideString& strText)
{
    if (!OpenClipboard(hOwner))
        return FALSE;
    int nLength = strText.GetLength();
    // Clipboard memory has to be movable. The extra character is the terminator, so 5 characters
    // take 12 bytes.
    HLOCAL hMem = LocalAlloc(LMEM_MOVEABLE, sizeof(WCHAR) * static_cast<SIZE_T>(nLength + 1));
    BOOL bTaken = FALSE;
    if (auto* pDest = hMem != nullptr ? static_cast<WCHAR*>(LocalLock(hMem)) : nullptr) {
        for (int i = 0; i < nLength; ++i)
            pDest[i] = strText.GetBuffer()[i];
        pDest[nLength] = 0;
        LocalUnlock(hMem);
        // Emptied only once there is something to put in its place.
        EmptyClipboard();
        // From here the clipboard owns the memory; when it refuses it, it is still ours.
        bTaken = SetClipboardData(CF_UNICODETEXT, hMem) != nullptr;
        if (!bTaken)
            LocalFree(hMem);
    } else if (hMem != nullptr) {
        LocalFree(hMem);
    }
    CloseClipboard();
    // Told only after CloseClipboard, when the clipboard can be opened again.
    if (bTaken)
        NotifySipClipboard();
    return bTaken;
}

std::u16string ReadImeString(HIMC hIMC, DWORD dwIndex)
{
    // Without a buffer the call returns the size in bytes; zero means no string and a negative
    // value an error.
    LONG nBytes = ImmGetCompositionStringW(hIMC, dwIndex, nullptr, 0);
    if (nBytes <= 0)
        return std::u16string();
    std::u16string str(static_cast<size_t>(nBytes) / sizeof(WCHAR), u'\0');
    LONG nRead =
        ImmGetCompositionStringW(hIMC, dwIndex, str.data(), static_cast<DWORD>(str.size() * sizeof(WCHAR)));
    // The second call may deliver less than announced or fail, so the length follows what was
    // really read.
    str.resize(nRead > 0 ? std::min(str.size(), static_cast<size_t>(nRead) / sizeof(WCHAR)) : 0);
    str.resize(std::char_traits<char16_t>::length(str.c_str()));
    return str;
}
