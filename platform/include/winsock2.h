// Windows Sockets: stream and datagram sockets over the host's BSD sockets, select, host lookup.
#pragma once

#include "windef.h"

// The C library brings its own u_long, fd_set and timeval into every program (through <cstdlib>).
// They are taken in first, and the Winsock forms below are given other names behind the same words.
#include <sys/select.h>
#include <sys/types.h>
#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_ISSET
#undef FD_SET
#undef FD_CLR
#define u_long jx_u_long
#define fd_set jx_fd_set
#define timeval jx_timeval

typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef uint32_t u_long;
typedef UINT_PTR SOCKET;

#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA
{
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

struct in_addr
{
    union {
        struct
        {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct
        {
            u_short s_w1, s_w2;
        } S_un_w;
        u_long S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr
{
    u_short sa_family;
    char sa_data[14];
};
typedef sockaddr SOCKADDR;

struct sockaddr_in
{
    short sin_family;
    u_short sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};
typedef sockaddr_in SOCKADDR_IN;

struct hostent
{
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef hostent HOSTENT;

struct timeval
{
    long tv_sec;
    long tv_usec;
};

#define FD_SETSIZE 64
struct fd_set
{
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};

int __WSAFDIsSet(SOCKET s, fd_set* set);
#define FD_ZERO(set) (((fd_set*)(set))->fd_count = 0)
#define FD_ISSET(s, set) __WSAFDIsSet((SOCKET)(s), (fd_set*)(set))
#define FD_SET(s, set)                                                                                       \
    do {                                                                                                     \
        fd_set* jx_set_ = (fd_set*)(set);                                                                    \
        u_int jx_i_ = 0;                                                                                     \
        while (jx_i_ < jx_set_->fd_count && jx_set_->fd_array[jx_i_] != (SOCKET)(s))                         \
            ++jx_i_;                                                                                         \
        if (jx_i_ == jx_set_->fd_count && jx_set_->fd_count < FD_SETSIZE)                                    \
            jx_set_->fd_array[jx_set_->fd_count++] = (SOCKET)(s);                                            \
    } while (0)
#define FD_CLR(s, set)                                                                                       \
    do {                                                                                                     \
        fd_set* jx_set_ = (fd_set*)(set);                                                                    \
        for (u_int jx_i_ = 0; jx_i_ < jx_set_->fd_count; ++jx_i_) {                                          \
            if (jx_set_->fd_array[jx_i_] != (SOCKET)(s))                                                     \
                continue;                                                                                    \
            jx_set_->fd_array[jx_i_] = jx_set_->fd_array[--jx_set_->fd_count];                               \
            break;                                                                                           \
        }                                                                                                    \
    } while (0)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY ((u_long)0x00000000)
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_NONE 0xffffffff

#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_LINGER 0x0080
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define TCP_NODELAY 0x0001

#define MSG_OOB 0x1
#define MSG_PEEK 0x2

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#define FIONBIO 0x8004667Eu
#define FIONREAD 0x4004667Fu

#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);

SOCKET socket(int af, int type, int protocol);
// Safe while another thread waits in select or recv on the socket: that call returns, and the
// handle is never taken for a socket opened later.
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* name, int namelen);
int connect(SOCKET s, const sockaddr* name, int namelen);
// Never raises a signal when the peer has gone; a blocking socket sends every byte or fails.
int send(SOCKET s, const char* buf, int len, int flags);
// SO_RCVTIMEO counts on the system clock (GetTickCount): WSAETIMEDOUT when it runs out.
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int shutdown(SOCKET s, int how);
// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD of milliseconds.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int ioctlsocket(SOCKET s, long cmd, u_long* argp);
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);

u_long inet_addr(const char* cp);
// The text lives in a buffer of the calling thread until its next call.
char* inet_ntoa(in_addr in);
// The result lives in storage of the calling thread until its next call.
hostent* gethostbyname(const char* name);
int gethostname(char* name, int namelen);

u_short htons(u_short hostshort);
u_short ntohs(u_short netshort);
u_long htonl(u_long hostlong);
u_long ntohl(u_long netlong);
