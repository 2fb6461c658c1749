// Windows sockets over POSIX. This file includes the layer's header before the system's, and
// names the system's calls with :: so the two sets never mix.
#define WINSOCK_LAYER_IMPLEMENTATION
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#undef htons
#undef htonl
#undef ntohs
#undef ntohl

namespace {

// Counts successful WSAStartup calls not yet matched by WSACleanup; the socket calls are refused
// while it is 0.
std::atomic<int> s_StartCount { 0 };
// Each thread has its own last error, so a failure on one does not overwrite the code another is
// about to read. Success does not clear it.
thread_local int t_LastError = 0;
std::atomic<int> s_ConnectTimeoutMs { 5000 };
std::atomic<int> s_LookupTimeoutMs { 5000 };
// Null selects the system resolver.
std::atomic<winsock::HostLookup> s_LookupOverride { nullptr };

// Sizes the lookup buffers here and in gethostbyname alike; LookupWithin copies up to this many
// addresses into its caller's array.
constexpr int ADDRESS_LIMIT = 8;

// The system resolver: the distinct IPv4 addresses of a name.
int SystemLookup(const char* name, ULONG* addresses, int capacity)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address again for every type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &results) != 0 || results == nullptr) {
        return 0;
    }
    int count = 0;
    for (const addrinfo* entry = results; entry != nullptr && count < capacity; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(::sockaddr_in)) {
            continue;
        }
        // Stays in network byte order, as sin_addr expects it.
        const ULONG address = (ULONG)((const ::sockaddr_in*)entry->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (int i = 0; i < count; i++) {
            seen = seen || addresses[i] == address;
        }
        if (!seen) {
            addresses[count++] = address;
        }
    }
    freeaddrinfo(results);
    return count;
}

// One lookup, shared by the thread that asks and the thread that waits for the resolver, so
// that either may be the last to let go of it.
struct PendingLookup {
    // Guards done, count and addresses. The name is set before the thread starts and not changed
    // afterwards, so it is read without the lock.
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    int count = 0;
    ULONG addresses[ADDRESS_LIMIT] = {};
    std::string name;
};

// The addresses of a name, waiting at most the lookup time-out; -1 when no answer came in time.
int LookupWithin(const char* name, ULONG* addresses)
{
    const winsock::HostLookup lookup = s_LookupOverride.load() ? s_LookupOverride.load() : SystemLookup;
    // Both threads hold a share of this record. If the wait times out, the resolver thread still
    // has valid memory to write its late answer to, and the record is freed when that thread ends.
    std::shared_ptr<PendingLookup> pending = std::make_shared<PendingLookup>();
    pending->name = name;
    try {
        // A system lookup cannot be cut short, so it runs on a detached thread that may outlast
        // the caller's wait. The lookup itself runs without the lock; holding it would keep the
        // waiting side from returning on time.
        std::thread([pending, lookup] {
            ULONG found[ADDRESS_LIMIT];
            const int count = lookup(pending->name.c_str(), found, ADDRESS_LIMIT);
            std::lock_guard<std::mutex> hold(pending->lock);
            // An override may return any number, so the count is brought into range before it
            // sizes the copy: -1 becomes 0 and 12 becomes 8.
            pending->count = count < 0 ? 0 : count > ADDRESS_LIMIT ? ADDRESS_LIMIT : count;
            memcpy(pending->addresses, found, sizeof(ULONG) * (size_t)pending->count);
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // When no thread can be started the caller sees the same result as for a time-out, a
        // failure worth trying again.
        return -1;
    }
    std::unique_lock<std::mutex> hold(pending->lock);
    // The condition is checked before waiting and after each wake-up, so an answer that came early
    // is not missed and a spurious wake-up does not end the wait.
    if (!pending->answered.wait_for(hold, std::chrono::milliseconds(s_LookupTimeoutMs.load()),
            [&] { return pending->done; })) {
        return -1;
    }
    memcpy(addresses, pending->addresses, sizeof(ULONG) * (size_t)pending->count);
    return pending->count;
}

// Stores the code for WSAGetLastError and returns SOCKET_ERROR, so a caller can record and report
// a failure in one statement.
int Fail(int code)
{
    t_LastError = code;
    return winsock::SOCKET_ERROR;
}

// Several system errors share one Windows code: a broken pipe and a reset both read as a lost
// connection. A value without a case here becomes WSAEINVAL.
int ErrorFromErrno(int error)
{
    switch (error) {
    case EINTR:
        return winsock::WSAEINTR;
    case EFAULT:
        return winsock::WSAEFAULT;
    case EAGAIN:
        return winsock::WSAEWOULDBLOCK;
    case EINPROGRESS:
        return winsock::WSAEINPROGRESS;
    case EBADF:
    case ENOTSOCK:
        return winsock::WSAENOTSOCK;
    case ENETUNREACH:
        return winsock::WSAENETUNREACH;
    case EPIPE:
    case ECONNRESET:
        return winsock::WSAECONNRESET;
    case ENOTCONN:
        return winsock::WSAENOTCONN;
    case ETIMEDOUT:
        return winsock::WSAETIMEDOUT;
    case ECONNREFUSED:
        return winsock::WSAECONNREFUSED;
    case EHOSTUNREACH:
        return winsock::WSAEHOSTUNREACH;
    default:
        return winsock::WSAEINVAL;
    }
}

// Sets the last error itself when it fails, so callers only return their own failure value.
bool Started()
{
    if (s_StartCount > 0) {
        return true;
    }
    t_LastError = winsock::WSANOTINITIALISED;
    return false;
}

int DescriptorOf(winsock::SOCKET s)
{
    // Handles are system descriptors under another type. The invalid handle and values too large
    // for an int become -1, which callers report as WSAENOTSOCK.
    return s == winsock::INVALID_SOCKET || s > 0x7FFFFFFF ? -1 : (int)s;
}

} // namespace

namespace winsock {

// Returns its error code directly instead of through WSAGetLastError. The major version is in the
// low byte: 0x0101 asks for 1.1 and gets it, while 2.0 or 3.0 is answered with 2.2. Versions below
// 1.1 are refused and do not raise the start count.
int WSAStartup(WORD versionRequested, WSADATA* data)
{
    const int major = versionRequested & 0xFF;
    const int minor = versionRequested >> 8 & 0xFF;
    if (data == nullptr) {
        return WSAEFAULT;
    }
    if (major < 1 || (major == 1 && minor < 1)) {
        return WSAVERNOTSUPPORTED;
    }
    memset(data, 0, sizeof(*data));
    data->wVersion = MAKEWORD(major > 2 ? 2 : major, major >= 2 ? 2 : minor);
    data->wHighVersion = MAKEWORD(2, 2);
    snprintf(data->szDescription, sizeof(data->szDescription), "POSIX sockets");
    snprintf(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
    s_StartCount++;
    return 0;
}

int WSACleanup()
{
    if (!Started()) {
        return SOCKET_ERROR;
    }
    // Starts nest, so sockets stay usable until the last matching cleanup.
    s_StartCount--;
    return 0;
}

int WSAGetLastError() { return t_LastError; }

int WSACancelBlockingCall() { return 0; }

ULONG inet_addr(const char* text)
{
    if (text == nullptr) {
        return INADDR_NONE;
    }
    // The system's function also answers INADDR_NONE for text that is not an address, so null and
    // malformed text look the same to the caller.
    return (ULONG)::inet_addr(text);
}

// The result lives in storage of the calling thread: the caller must not free it, and the next
// successful call on the same thread overwrites it. Copy whatever has to last longer.
hostent* gethostbyname(const char* name)
{
    thread_local char s_Name[256];
    thread_local ULONG s_Addresses[ADDRESS_LIMIT];
    // One place more than the addresses, for the null pointer that ends the list.
    thread_local char* s_AddressList[ADDRESS_LIMIT + 1];
    thread_local char* s_NoAliases[1] = { nullptr };
    thread_local hostent s_Host;
    if (!Started()) {
        return nullptr;
    }
    if (name == nullptr) {
        t_LastError = WSAEFAULT;
        return nullptr;
    }
    const int count = LookupWithin(name, s_Addresses);
    if (count <= 0) {
        // A negative count means no answer in time, which may pass; 0 means the resolver answered
        // but had no address for the name.
        t_LastError = count < 0 ? WSATRY_AGAIN : WSAHOST_NOT_FOUND;
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        s_AddressList[i] = (char*)&s_Addresses[i];
    }
    s_AddressList[count] = nullptr;
    snprintf(s_Name, sizeof(s_Name), "%s", name);
    s_Host.h_name = s_Name;
    s_Host.h_aliases = s_NoAliases;
    s_Host.h_addrtype = AF_INET;
    s_Host.h_length = 4;
    s_Host.h_addr_list = s_AddressList;
    return &s_Host;
}

// Swaps the two bytes, which suits a little-endian machine: port 8080 is 0x1F90 and becomes
// 0x901F. The cast drops the bits shifted past 16. Swapping twice restores the value, so ntohs can
// reuse it.
USHORT htons(USHORT value) { return (USHORT)(value << 8 | value >> 8); }
USHORT ntohs(USHORT value) { return htons(value); }
ULONG htonl(ULONG value) { return __builtin_bswap32(value); }
ULONG ntohl(ULONG value) { return htonl(value); }

SOCKET socket(int family, int type, int protocol)
{
    if (!Started()) {
        return INVALID_SOCKET;
    }
    if (family != AF_INET || type != SOCK_STREAM) {
        t_LastError = WSAEINVAL;
        return INVALID_SOCKET;
    }
    // Close-on-exec keeps a program started from this one from inheriting the connection.
    const int descriptor = ::socket(PF_INET, ::SOCK_STREAM | SOCK_CLOEXEC, protocol);
    if (descriptor < 0) {
        t_LastError = ErrorFromErrno(errno);
        return INVALID_SOCKET;
    }
    return (SOCKET)descriptor;
}

int connect(SOCKET s, const sockaddr* address, int length)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    if (address == nullptr || length < (int)sizeof(sockaddr_in)) {
        return Fail(WSAEFAULT);
    }
    const sockaddr_in* const wanted = (const sockaddr_in*)address;
    ::sockaddr_in target = {};
    // The layer has its own address type, so the system's is filled field by field. Port and
    // address are already in network order and are copied unchanged.
    target.sin_family = PF_INET;
    target.sin_port = wanted->sin_port;
    target.sin_addr.s_addr = wanted->sin_addr.s_addr;

    // Connect without blocking, then wait at most the time-out for the outcome.
    const int flags = fcntl(descriptor, F_GETFL);
    const bool wasNonBlocking = (flags & O_NONBLOCK) != 0;
    fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(descriptor, (const ::sockaddr*)&target, sizeof(target));
    int error = result == 0 ? 0 : errno;
    // Only a blocking socket waits here. One that was already non-blocking returns at once with
    // WSAEINPROGRESS, and its owner must watch for the outcome.
    if (result != 0 && error == EINPROGRESS && !wasNonBlocking) {
        pollfd waiting = { descriptor, POLLOUT, 0 };
        const int ready = poll(&waiting, 1, s_ConnectTimeoutMs);
        if (ready == 0) {
            error = ETIMEDOUT;
        } else if (ready < 0) {
            error = errno;
        } else {
            // Becoming writable only says that the attempt is over. SO_ERROR holds the outcome and
            // replaces EINPROGRESS in error, with 0 for a connection made.
            socklen_t size = sizeof(error);
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size);
        }
    }
    // Puts the caller's blocking mode back on success and failure alike, before the result is
    // examined.
    fcntl(descriptor, F_SETFL, flags);
    if (error != 0) {
        return Fail(ErrorFromErrno(error));
    }
    return 0;
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    if (value == nullptr || length < (int)sizeof(int)) {
        return Fail(WSAEFAULT);
    }
    // TCP_NODELAY is the one option accepted; others fail with WSAENOPROTOOPT instead of being
    // silently ignored.
    if (level != IPPROTO_TCP || option != TCP_NODELAY) {
        return Fail(WSAENOPROTOOPT);
    }
    int enabled = 0;
    memcpy(&enabled, value, sizeof(enabled));
    enabled = enabled != 0;
    if (::setsockopt(descriptor, ::IPPROTO_TCP, TCP_NODELAY, &enabled, sizeof(enabled)) != 0) {
        return Fail(ErrorFromErrno(errno));
    }
    return 0;
}

int ioctlsocket(SOCKET s, long command, ULONG* argument)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    if (argument == nullptr) {
        return Fail(WSAEFAULT);
    }
    if (command != FIONBIO) {
        return Fail(WSAEINVAL);
    }
    const int flags = fcntl(descriptor, F_GETFL);
    // A non-zero argument makes the socket non-blocking, 0 makes it blocking; the other status
    // flags are kept.
    fcntl(descriptor, F_SETFL, *argument ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
    return 0;
}

int send(SOCKET s, const char* bytes, int length, int)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    if (bytes == nullptr || length < 0) {
        return Fail(WSAEFAULT);
    }
    // A peer that went away gives an error here, not a signal that ends the program.
    const ssize_t sent = ::send(descriptor, bytes, (size_t)length, MSG_NOSIGNAL);
    if (sent < 0) {
        return Fail(ErrorFromErrno(errno));
    }
    // May be less than length, above all on a non-blocking socket, so the caller must send the
    // rest itself.
    return (int)sent;
}

int recv(SOCKET s, char* bytes, int length, int)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    if (bytes == nullptr || length < 0) {
        return Fail(WSAEFAULT);
    }
    const ssize_t got = ::recv(descriptor, bytes, (size_t)length, 0);
    if (got < 0) {
        // A blocking socket says "would block" only when its receive time-out ran out.
        const bool timedOut = errno == EAGAIN && (fcntl(descriptor, F_GETFL) & O_NONBLOCK) == 0;
        return Fail(timedOut ? WSAETIMEDOUT : ErrorFromErrno(errno));
    }
    // For a non-zero length, 0 means the peer has closed its sending side and no more data will
    // come.
    return (int)got;
}

int shutdown(SOCKET s, int how)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    // Translates the Windows numbers by name instead of passing them through; any other value ends
    // as -1 and is refused before the system is called.
    const int side = how == 0 ? SHUT_RD : how == SD_SEND ? SHUT_WR : how == 2 ? SHUT_RDWR : -1;
    if (side < 0) {
        return Fail(WSAEINVAL);
    }
    if (::shutdown(descriptor, side) != 0) {
        return Fail(ErrorFromErrno(errno));
    }
    return 0;
}

int closesocket(SOCKET s)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0 || ::close(descriptor) != 0) {
        return Fail(WSAENOTSOCK);
    }
    return 0;
}

int SetReceiveTimeout(SOCKET s, int milliseconds)
{
    const int descriptor = DescriptorOf(s);
    if (!Started()) {
        return SOCKET_ERROR;
    }
    if (descriptor < 0) {
        return Fail(WSAENOTSOCK);
    }
    // 0 would mean no limit to the system.
    const int wait = milliseconds > 0 ? milliseconds : 1;
    // Splits the time into whole seconds and microseconds: 1500 ms gives 1 s and 500000 us. When
    // it runs out, recv on a blocking socket fails with WSAETIMEDOUT.
    const timeval limit = { (time_t)(wait / 1000), (suseconds_t)(wait % 1000 * 1000) };
    if (::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) != 0) {
        return Fail(ErrorFromErrno(errno));
    }
    return 0;
}

// Raised to at least 1 ms because poll would take a negative time as waiting without end. The
// limit is shared by all sockets and threads.
void SetConnectTimeout(int milliseconds) { s_ConnectTimeoutMs = milliseconds > 0 ? milliseconds : 1; }

void SetLookupTimeout(int milliseconds) { s_LookupTimeoutMs = milliseconds > 0 ? milliseconds : 1; }

// The function given runs on the lookup thread, not the caller's, and must fill in no more
// addresses than the capacity it is passed. Null returns to the system resolver.
void SetHostLookupOverride(HostLookup lookup) { s_LookupOverride = lookup; }

} // namespace winsock
