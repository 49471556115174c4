// The clipboard's unicode text as the test thread sets and reads it.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

// nullptr empties the clipboard.
inline void SetClipboardText(const char16_t* pszText)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    if (pszText != nullptr) {
        // The closing zero is counted: "ab" takes (2 + 1) * 2 = 6 bytes.
        size_t nBytes = (std::char_traits<char16_t>::length(pszText) + 1) * sizeof(char16_t);
        HLOCAL hMem = LocalAlloc(LMEM_MOVEABLE, nBytes);
        std::memcpy(LocalLock(hMem), pszText, nBytes);
        LocalUnlock(hMem);
        // On success the system owns the memory, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, hMem);
    }
    CloseClipboard();
}

inline std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr))
        return u"<not open>";
    // Without unicode text the result stays empty, unlike the marker returned when the clipboard
    // cannot be opened.
    if (HANDLE hData = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const char16_t*>(LocalLock(hData));
        LocalUnlock(hData);
    }
    CloseClipboard();
    return text;
}
