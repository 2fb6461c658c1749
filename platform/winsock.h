// Windows sockets, version 1.1 shape, over POSIX sockets. Sends never raise SIGPIPE, and a
// blocking connect and a name lookup give up after their time-outs instead of stalling the
// caller indefinitely.
// The names live in their own namespace (made visible below) so they never collide with the
// system's own socket functions.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace winsock {

typedef uintptr_t SOCKET;
constexpr SOCKET INVALID_SOCKET = ~(SOCKET)0;
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_TCP = 6;
constexpr int TCP_NODELAY = 0x0001;
constexpr long FIONBIO = (long)0x8004667E;
constexpr int SD_SEND = 1;
constexpr ULONG INADDR_NONE = 0xFFFFFFFF;
constexpr ULONG INADDR_ANY = 0;

constexpr int WSAEINTR = 10004;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;

struct in_addr {
    ULONG s_addr;
};

struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    USHORT sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16, "an IPv4 socket address is 16 bytes");

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
int WSACancelBlockingCall();

// Dotted IPv4 text to an address in network order; INADDR_NONE when it is not one.
ULONG inet_addr(const char* text);
// The IPv4 addresses of a host name; null when it does not resolve (WSAHOST_NOT_FOUND) or no
// answer came within the lookup time-out (WSATRY_AGAIN). A lookup that times out is left to the
// system resolver on a thread of its own, which holds nothing of the caller's and ends when the
// resolver answers. The record is kept per thread and reused by the thread's next call.
hostent* gethostbyname(const char* name);
USHORT htons(USHORT value);
ULONG htonl(ULONG value);
USHORT ntohs(USHORT value);
ULONG ntohl(ULONG value);

SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const sockaddr* address, int length);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int ioctlsocket(SOCKET s, long command, ULONG* argument);
int send(SOCKET s, const char* bytes, int length, int flags);
// 0 once the peer closed its sending side; SOCKET_ERROR with WSAECONNRESET for a connection the
// peer reset, WSAETIMEDOUT when the receive time-out of a blocking socket ran out.
int recv(SOCKET s, char* bytes, int length, int flags);
// SD_SEND closes the sending side: the peer reads the end of the stream.
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

// How long a blocking recv on s waits before failing with WSAETIMEDOUT (milliseconds, at least
// 1), as the system's SO_RCVTIMEO option sets it.
int SetReceiveTimeout(SOCKET s, int milliseconds);
// How long a blocking connect waits before failing with WSAETIMEDOUT (milliseconds).
void SetConnectTimeout(int milliseconds);
// How long gethostbyname waits for the system resolver (milliseconds).
void SetLookupTimeout(int milliseconds);

// For tests: the blocking lookup gethostbyname runs in place of the system resolver (null: the
// system's). It writes up to capacity IPv4 addresses in network order and returns their count,
// 0 when the name does not resolve.
typedef int (*HostLookup)(const char* name, ULONG* addresses, int capacity);
void SetHostLookupOverride(HostLookup lookup);

} // namespace winsock

// The layer's own implementation sees both its names and the system's, so it leaves them
// qualified.
#ifndef WINSOCK_LAYER_IMPLEMENTATION
using namespace winsock;
#endif

#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | ((WORD)((BYTE)(high))) << 8))
#endif
