// The clipboard's text and the input method's strings as the edit boxes read and write them.
#pragma once

#include <windows.h>

#include <imm.h>

#include <string>

#include "WideString.h"

// The clipboard's unicode text, as stored (line breaks kept), read no further than its memory block;
// FALSE when the clipboard cannot be opened or holds no text. The clipboard is closed again.
BOOL ReadClipboardUnicode(HWND hOwner, std::u16string* pText);
// Empties the clipboard and hands it the text; TRUE when it took it (the input panel is then told).
// FALSE when it cannot be opened or the memory cannot be had: nothing else changed hands.
BOOL WriteClipboardUnicode(HWND hOwner, const CWideString& strText);
// A composition or result string of the input context, up to its first zero; empty when it has none.
std::u16string ReadImeString(HIMC hIMC, DWORD dwIndex);
