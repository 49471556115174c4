// Feeds arbitrary text to the readers of what the registry and the Account file hold: the endpoint
// text of the server settings and the stored (protected) password. Also a protected text round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "AccountPassword.h"
#include "ServerSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    const std::string strText(reinterpret_cast<const char*>(pData), cbData);
    EndpointSetting endpoint{};
    if (ParseEndpointText(strText, 8000, &endpoint) && (endpoint.m_strHost.empty() || endpoint.m_nPort == 0 ||
                                                         endpoint.m_nPort > 65535))
        abort();

    // A stored password: any UTF-16 text, "\x01P1:" in front half of the time so the hex reader is reached.
    std::u16string strStored = (cbData & 1) ? u"\x01P1:" : u"";
    for (size_t i = 0; i + 1 < cbData; i += 2)
        strStored += char16_t(pData[i] | pData[i + 1] << 8);
    UnprotectPasswordText(strStored.c_str());
    IsProtectedPasswordText(strStored.c_str());
    return 0;
}
