// The web addresses a profile opens: a user's personal page, and the carrier network's forwarding page
// for a user. Both are templates in the settings, with one "%d" that takes an account number:
// HKEY_LOCAL_MACHINE\Software\Corvane\JxKivo\Pages
//   "PersonalPageAddress"  REG_SZ, the number as the first label of the host ("http://%d.host/...")
//   "ForwardPageAddress"   REG_SZ, the number in the path or query ("http://host:8080/...%d...")
// A template that is missing or not of that shape (characters outside printable ASCII, a space, a
// quote, any other '%', another scheme) gives the built-in one, so what reaches the browser is always
// one plain address.
#pragma once

#include <windows.h>

#include "WideString.h"

extern const WCHAR PAGE_SETTINGS_KEY[];

enum PageKind
{
    PAGE_PERSONAL = 0,
    PAGE_FORWARD = 1,
};

// The template of the kind if it has the kind's shape, else the built-in one.
CWideString ChoosePageTemplate(PageKind kind, const WCHAR* pszSetting);
// The kind's template from the registry (or the built-in one) with nUin in place of its "%d".
CWideString BuildPageAddress(PageKind kind, DWORD nUin);
// The template with the account's decimal digits in place of its "%d".
CWideString FillPageTemplate(const CWideString& strTemplate, DWORD nUin);
