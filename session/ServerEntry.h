// One service endpoint of the server list.
#pragma once

#include <windef.h>

struct ServerEntry
{
    DWORD m_nIp; // IPv4, host order
    DWORD m_nPort;
    DWORD m_bTried;
};
