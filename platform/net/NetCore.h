// The host side of Winsock, in standard types only, so that no BSD socket header ever meets the
// Winsock names. Every function returns 0 or a Winsock error code (WSAE...), never errno.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jxplat::net {

using Handle = uintptr_t;

struct Address
{
    uint32_t nAddrNet = 0; // network order
    uint16_t nPortNet = 0; // network order
};

int Open(int af, int type, int protocol, Handle* ph);
int Close(Handle h);
int Bind(Handle h, const Address& addr);
int Connect(Handle h, const Address& addr);
int Send(Handle h, const char* p, int len, int flags, const Address* pTo, int* pcbSent);
int Recv(Handle h, char* p, int len, int flags, Address* pFrom, int* pcbRead);
int Shutdown(Handle h, int how);
int SetOption(Handle h, int level, int name, const void* pValue, int cbValue);
int GetOption(Handle h, int level, int name, void* pValue, int* pcbValue);
int SetNonBlocking(Handle h, bool bNonBlocking);
int PendingBytes(Handle h, uint32_t* pcb);
int LocalAddress(Handle h, Address* pAddr);
int PeerAddress(Handle h, Address* pAddr);

// Keeps in each vector the handles that are ready; timeoutMs < 0 waits without end.
int Select(std::vector<Handle>* pRead, std::vector<Handle>* pWrite, std::vector<Handle>* pExcept, int64_t timeoutMs,
           int* pnReady);

// See jxplat::IsNetQuiet and jxplat::NetActivity.
bool IsQuiet();
uint64_t Activity();

int ResolveIPv4(const char* pszName, std::string* pstrCanonical, std::vector<uint32_t>* pvecAddrNet);
int HostName(std::string* pstrName);

} // namespace jxplat::net
