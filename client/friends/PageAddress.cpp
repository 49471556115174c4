/*
 * Turns an account number into a web address in three steps: read a template from the registry,
 * keep it only if it passes a strict shape check, and put the number in place of its "%d". A
 * failed read yields an empty string, which the check refuses like a malformed value, so the
 * built-in template covers both cases. The number goes in by plain string replacement; the
 * template is not used as a printf format.
 */
#include "friends/PageAddress.h"

#include <string>

#include "common/ClientText.h"

const WCHAR PAGE_SETTINGS_KEY[] = u"Software\\Corvane\\JxKivo\\Pages";

namespace {

// Documentation hosts: a device without settings reaches no real host by accident.
const WCHAR DEFAULT_PERSONAL[] = u"http://%d.home.kivo.example.com/";
const WCHAR DEFAULT_FORWARD[] = u"http://wap.carrier.example.net:8080/forward?uin=%d";
constexpr size_t TEMPLATE_MAX = 200;

bool IsPlainUrlChar(WCHAR ch)
{
    return ch > 0x20 && ch < 0x7F && ch != u'"' && ch != u'\'' && ch != u'\\' && ch != u'<' && ch != u'>' &&
           ch != u'`';
}

// Where the host starts after "http://" or "https://"; npos for another scheme.
size_t HostStart(const std::u16string& str)
{
    for (const char16_t* pszScheme : {u"http://", u"https://"}) {
        std::u16string strScheme(pszScheme);
        if (str.compare(0, strScheme.size(), strScheme) == 0)
            return strScheme.size();
    }
    return std::u16string::npos;
}

bool HasShape(PageKind kind, const std::u16string& str)
{
    if (str.size() > TEMPLATE_MAX)
        return false;
    for (char16_t ch : str)
        if (!IsPlainUrlChar(ch))
            return false;
    // Exactly one '%' may occur and it must begin "%d". The second search starts one past the
    // first hit, so "%d%d" and "%d%20" are both refused.
    size_t nPercent = str.find(u'%');
    if (nPercent == std::u16string::npos || str.compare(nPercent, 2, u"%d") != 0 ||
        str.find(u'%', nPercent + 1) != std::u16string::npos)
        return false;
    size_t nHost = HostStart(str);
    if (nHost == std::u16string::npos)
        return false;
    size_t nPathStart = str.find_first_of(u"/?#", nHost);
    if (kind == PAGE_PERSONAL)
        return nPercent == nHost && str.size() > nHost + 3 && str[nHost + 2] == u'.' &&
               (nPathStart == std::u16string::npos || nPathStart > nHost + 3);
    return nPathStart != std::u16string::npos && nPathStart > nHost && nPercent > nPathStart;
}

std::u16string ReadSetting(const WCHAR* pszName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, PAGE_SETTINGS_KEY, 0, 0, &hKey) != ERROR_SUCCESS)
        return std::u16string();
    WCHAR szValue[TEMPLATE_MAX + 2] = {};
    // One WCHAR of the zeroed buffer is held back, since registry text need not be terminated. The
    // 201 offered hold a template of 200 and its terminator; a longer value makes the query fail.
    DWORD nType = 0, cbValue = sizeof(szValue) - sizeof(WCHAR);
    LONG nResult =
        RegQueryValueEx(hKey, pszName, nullptr, &nType, reinterpret_cast<BYTE*>(szValue), &cbValue);
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS || nType != REG_SZ)
        return std::u16string();
    return std::u16string(szValue);
}

} // namespace

CWideString ChoosePageTemplate(PageKind kind, const WCHAR* pszSetting)
{
    if (pszSetting != nullptr && HasShape(kind, pszSetting))
        return CWideString(pszSetting);
    return CWideString(kind == PAGE_PERSONAL ? DEFAULT_PERSONAL : DEFAULT_FORWARD);
}

CWideString FillPageTemplate(const CWideString& strTemplate, DWORD nUin)
{
    std::u16string str(strTemplate.GetBuffer());
    size_t nAt = str.find(u"%d");
    if (nAt != std::u16string::npos)
        str.replace(nAt, 2, UintToString(nUin).GetBuffer());
    return CWideString(str.c_str());
}

CWideString BuildPageAddress(PageKind kind, DWORD nUin)
{
    std::u16string strSetting =
        ReadSetting(kind == PAGE_PERSONAL ? u"PersonalPageAddress" : u"ForwardPageAddress");
    return FillPageTemplate(ChoosePageTemplate(kind, strSetting.c_str()), nUin);
}
