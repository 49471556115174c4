// The client's identification values: the version word of every frame header, the client block of the
// prelogin and login requests, and the mobile-number text that service menus quote. Settings under
// HKEY_LOCAL_MACHINE\Software\Corvane\JxKivo\Protocol, each falling back to its built-in default:
//   "ClientVersion"  REG_DWORD, low 16 bits used
//   "ClientBlock"    REG_BINARY, exactly 16 bytes
//   "MobileNumber"   REG_SZ, at most 11 characters
#pragma once

#include <windef.h>

#include <cstddef>

constexpr size_t CLIENT_BLOCK_SIZE = 16;

struct ProtocolSettings
{
    WORD m_nVersion;
    BYTE m_abClientBlock[CLIENT_BLOCK_SIZE];
    WCHAR m_szMobileNumber[12];
};

extern const WCHAR PROTOCOL_SETTINGS_KEY[];

// The built-in values.
ProtocolSettings DefaultProtocolSettings();
// The registry's values where present and well-formed, else the built-in ones.
ProtocolSettings LoadProtocolSettings();
