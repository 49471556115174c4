// The protected form of the passwords saved in the Account file.
// A protected text is a marker (U+0001 "P1:", which a typed password can never hold) followed by the
// device-bound protected blob in hexadecimal digits: no "/" and no U+000C, so it fits a list record.
#pragma once

#include <windows.h>

#include "WideString.h"

// An empty text stays empty; otherwise the protected form, or an empty text when protection failed.
CWideString ProtectPasswordText(const WCHAR* pszPassword);
// The password of a stored text: a protected text is turned back; any other text is an old plain
// entry and is the password itself. A protected text that no longer opens (another device) gives "".
CWideString UnprotectPasswordText(const WCHAR* pszStored);
BOOL IsProtectedPasswordText(const WCHAR* pszStored);
