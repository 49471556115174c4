/*
 * Produces the list of service endpoints and the gateway: the built-in table is filled in first,
 * then each registry text that parses replaces its entry. Text goes from the registry through an
 * ASCII check to ParseEndpointText, which validates host and port before anything is stored. An
 * entry that fails at any stage keeps its built-in host and port together.
 */
#include "ServerSettings.h"

#include <windows.h>

#include <cstdlib>

const WCHAR SERVER_SETTINGS_KEY[] = u"Software\\Corvane\\JxKivo\\Servers";

namespace {

// Documentation addresses: a device without settings reaches no real host by accident.
const char* const kBuiltinHosts[BUILTIN_SERVER_COUNT] = {"203.0.113.11", "203.0.113.12", "203.0.113.13",
                                                         "203.0.113.14", "203.0.113.15", "203.0.113.16"};
// Paired by index with kBuiltinHosts. Each is also the port for a registry value that names none:
// Server2 given as a bare host name gets 14000.
const DWORD kBuiltinPorts[BUILTIN_SERVER_COUNT] = {13001, 14000, 14000, 14000, 13001, 14000};
const char kBuiltinGateway[] = "192.0.2.172";

bool IsHostChar(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
           ch == '-';
}

bool ReadText(HKEY hKey, const WCHAR* pszName, std::string* pstrOut)
{
    WCHAR szValue[128] = {};
    // Leaves the last character out of the offered size, so the loop below finds a zero even if
    // the stored text has none.
    DWORD nType = 0, cbValue = sizeof(szValue) - sizeof(WCHAR);
    if (RegQueryValueEx(hKey, pszName, nullptr, &nType, reinterpret_cast<BYTE*>(szValue), &cbValue) !=
            ERROR_SUCCESS ||
        nType != REG_SZ)
        return false;
    pstrOut->clear();
    for (const WCHAR* p = szValue; *p; ++p) {
        // Refused before the narrowing cast, which would otherwise turn 0x0131 into 0x31, the
        // digit 1, and let it pass as a host character.
        if (*p > 0x7F)
            return false;
        pstrOut->push_back(static_cast<char>(*p));
    }
    return true;
}

// The entry must already hold its default, because its port is passed on as the fallback. Parsing
// goes to a separate object, and the entry changes only on success.
void ReadEndpoint(HKEY hKey, const WCHAR* pszName, EndpointSetting* pSetting)
{
    std::string strText;
    EndpointSetting parsed;
    if (ReadText(hKey, pszName, &strText) && ParseEndpointText(strText, pSetting->m_nPort, &parsed))
        *pSetting = parsed;
}

} // namespace

bool ParseEndpointText(const std::string& strText, DWORD nDefaultPort, EndpointSetting* pOut)
{
    size_t nColon = strText.find(':');
    // Without a colon nColon is npos, and substr then takes the whole text as the host.
    std::string strHost = strText.substr(0, nColon);
    if (strHost.empty() || strHost.size() > 100)
        return false;
    for (char ch : strHost)
        if (!IsHostChar(ch))
            return false;
    DWORD nPort = nDefaultPort;
    if (nColon != std::string::npos) {
        std::string strPort = strText.substr(nColon + 1);
        // Five digits at most keep atoi within range (99999). The digit test also refuses a second
        // colon, and the range test below turns down 0 and 70000.
        if (strPort.empty() || strPort.size() > 5)
            return false;
        for (char ch : strPort)
            if (ch < '0' || ch > '9')
                return false;
        nPort = static_cast<DWORD>(std::atoi(strPort.c_str()));
        if (nPort == 0 || nPort > 65535)
            return false;
    }
    // Written only after all checks, so a refused text leaves pOut as it was.
    pOut->m_strHost = strHost;
    pOut->m_nPort = nPort;
    return true;
}

ServerSettings DefaultServerSettings()
{
    ServerSettings settings;
    for (size_t i = 0; i < BUILTIN_SERVER_COUNT; ++i)
        settings.m_aServers[i] = EndpointSetting{kBuiltinHosts[i], kBuiltinPorts[i]};
    settings.m_gateway = EndpointSetting{kBuiltinGateway, GATEWAY_PORT};
    return settings;
}

ServerSettings LoadServerSettings()
{
    // The defaults come first because ReadEndpoint takes its fallback port from them, and they are
    // the whole result when the key cannot be opened.
    ServerSettings settings = DefaultServerSettings();
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SERVER_SETTINGS_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return settings;
    static const WCHAR* const kNames[BUILTIN_SERVER_COUNT] = {u"Server1", u"Server2", u"Server3",
                                                              u"Server4", u"Server5", u"Server6"};
    for (size_t i = 0; i < BUILTIN_SERVER_COUNT; ++i)
        ReadEndpoint(hKey, kNames[i], &settings.m_aServers[i]);
    ReadEndpoint(hKey, u"Gateway", &settings.m_gateway);
    RegCloseKey(hKey);
    return settings;
}
