// The service endpoints and the carrier gateway, as settings. Values under
// HKEY_LOCAL_MACHINE\Software\Corvane\JxKivo\Servers, each REG_SZ:
//   "Server1" .. "Server6"  an address in dotted form or a host name, optionally ":port"
//   "Gateway"               the same for the WAP gateway
// Without ":port" an endpoint keeps its built-in port (13001 or 14000; 80 for the gateway).
#pragma once

#include <windef.h>

#include <string>

constexpr size_t BUILTIN_SERVER_COUNT = 6;
constexpr DWORD GATEWAY_PORT = 80;

extern const WCHAR SERVER_SETTINGS_KEY[];

struct EndpointSetting
{
    std::string m_strHost; // dotted address or host name
    DWORD m_nPort;
};

struct ServerSettings
{
    EndpointSetting m_aServers[BUILTIN_SERVER_COUNT];
    EndpointSetting m_gateway;
};

ServerSettings DefaultServerSettings();
// The registry's values where present and well-formed, else the built-in ones.
ServerSettings LoadServerSettings();
// "host" keeps nDefaultPort; "host:port" (port 1 to 65535) takes that port. False for an empty host,
// a bad port or characters that no host name holds.
bool ParseEndpointText(const std::string& strText, DWORD nDefaultPort, EndpointSetting* pOut);
