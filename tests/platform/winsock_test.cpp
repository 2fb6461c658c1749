/*
 * Runs the Winsock-style calls against small loopback servers and against replaced name resolvers,
 * checking both results and the codes from WSAGetLastError. Each test brackets its socket work
 * with WSAStartup and WSACleanup, because one start is balanced by one cleanup. The time-outs and
 * the resolver override are set through global functions, so they act on the calls that come after
 * them.
 */
#include "platform/winsock.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "loopback_server.h"

static sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

TEST(Winsock, OneRecordOverALoopbackConnection)
{
    unsigned short port = 0;
    const int listener = StartLoopbackServer(&port);
    ASSERT_GE(listener, 0);
    std::string received;
    // The reader runs beside the test because one thread cannot both accept and connect in turn
    // here. It writes received, which the test reads only after join.
    std::thread reader([&] { received = AcceptAndReadAll(listener); });

    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    const sockaddr_in address = Loopback(port);
    ASSERT_EQ(connect(s, (const sockaddr*)&address, sizeof(address)), 0);
    const int on = 1;
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&on, sizeof(on)), 0);
    ULONG blocking = 0;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &blocking), 0);
    const std::string record = "123\tSZOV\tname";
    EXPECT_EQ(send(s, record.data(), (int)record.size(), 0), (int)record.size());
    // Closing before the join ends the stream, which is what a reader that takes everything up to
    // the end waits for.
    EXPECT_EQ(closesocket(s), 0);
    reader.join();
    StopLoopbackServer(listener);
    EXPECT_EQ(received, record);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "one cleanup per start";
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Winsock, FailuresAreResultsNotSignalsOrHangs)
{
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);

    // Nobody listens on a port that was just closed.
    unsigned short closedPort = 0;
    // The server is started only to learn a port number, then stopped so that a connect to it is
    // refused.
    StopLoopbackServer(StartLoopbackServer(&closedPort));
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(closedPort);
    EXPECT_EQ(connect(s, (const sockaddr*)&address, sizeof(address)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);

    // Writing to a peer that has gone gives an error instead of ending the program.
    unsigned short port = 0;
    const int listener = StartLoopbackServer(&port);
    s = socket(AF_INET, SOCK_STREAM, 0);
    address = Loopback(port);
    ASSERT_EQ(connect(s, (const sockaddr*)&address, sizeof(address)), 0);
    AcceptAndClose(listener);
    const std::string block(65536, 'x');
    int result = 0;
    // The first sends can succeed because the system buffers them before the loss of the peer is
    // noticed. The loop stops at the first negative result and gives up after 50 blocks, 3,276,800
    // bytes.
    for (int i = 0; i < 50 && result >= 0; i++) {
        result = send(s, block.data(), (int)block.size(), 0);
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    closesocket(s);
    StopLoopbackServer(listener);

    // A server that does not answer makes the connect give up after the time-out.
    int held[4];
    const int full = StartFullLoopbackServer(&port, held);
    ASSERT_GE(full, 0);
    SetConnectTimeout(300);
    s = socket(AF_INET, SOCK_STREAM, 0);
    address = Loopback(port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connect(s, (const sockaddr*)&address, sizeof(address)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    // The limit is 300 ms, so three seconds leaves room for a slow machine yet still catches a
    // connect that ignores it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    closesocket(s);
    CloseHeld(held);
    StopLoopbackServer(full);
    WSACleanup();
}

TEST(Winsock, AddressesAndNames)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(inet_addr("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(inet_addr("no address"), INADDR_NONE);
    // The broadcast address has the same bits as INADDR_NONE, so the result cannot be told from a
    // failure.
    EXPECT_EQ(inet_addr("255.255.255.255"), INADDR_NONE);
    // 4242 is 0x1092; on a little-endian machine network order swaps the two bytes to 0x9210.
    EXPECT_EQ(htons(4242), 0x9210);
    const hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_length, 4);
    ULONG first;
    // The entry is a char pointer to four raw bytes, so it is copied rather than read through a
    // ULONG pointer.
    memcpy(&first, host->h_addr_list[0], 4);
    EXPECT_EQ(ntohl(first) >> 24, 127u);
    EXPECT_EQ(gethostbyname("name.that.does.not.resolve.invalid"), nullptr);
    EXPECT_EQ(socket(AF_INET, 2, 0), INVALID_SOCKET);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    WSACleanup();
}

namespace {

// Writes addresses in network order and returns how many it wrote; 0 makes gethostbyname fail with
// WSAHOST_NOT_FOUND, as the lookup of the other name shows.
int OneAddressLookup(const char* name, ULONG* addresses, int capacity)
{
    if (capacity < 1 || strcmp(name, "scores.example") != 0)
        return 0;
    addresses[0] = htonl(0x7F000005);
    return 1;
}

} // namespace

// A resolver that does not answer holds gethostbyname no longer than the lookup time-out.
TEST(Winsock, NameLookupsGiveUpAfterTheirTimeOut)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    SetHostLookupOverride(OneAddressLookup);
    const hostent* host = gethostbyname("scores.example");
    ASSERT_NE(host, nullptr);
    ULONG first;
    memcpy(&first, host->h_addr_list[0], 4);
    EXPECT_EQ(first, htonl(0x7F000005));
    EXPECT_EQ(host->h_addr_list[1], nullptr);
    EXPECT_EQ(gethostbyname("other.example"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

    ReleaseStalledLookups(false);
    SetHostLookupOverride(StalledLookup);
    SetLookupTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(gethostbyname("scores.example"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSATRY_AGAIN);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Ten milliseconds below the 200 ms limit, to allow for timer rounding.
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_LT(waited, std::chrono::seconds(3)) << "the lookup waited for the resolver, which never answers";
    // Lets the held lookup go, then puts the resolver and the time-out back so that this test's
    // settings do not carry over.
    ReleaseStalledLookups(true);
    SetHostLookupOverride(nullptr);
    SetLookupTimeout(5000);
    WSACleanup();
}
