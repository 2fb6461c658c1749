#include "loopback_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

int StartLoopbackServer(unsigned short* port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, (sockaddr*)&address, sizeof(address)) != 0 || listen(listener, 4) != 0) {
        return -1;
    }
    // The address was bound with port 0, so the system chose a free port; it has to be asked for
    // before a client can connect.
    socklen_t size = sizeof(address);
    getsockname(listener, (sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
    return listener;
}

namespace {

std::string ReadToEnd(int connection)
{
    std::string received;
    char block[256];
    ssize_t got;
    // Ends when the peer closes its side, but also on an error or a receive timeout; what arrived
    // until then is returned.
    while ((got = recv(connection, block, sizeof(block), 0)) > 0) {
        received.append(block, (size_t)got);
    }
    return received;
}

} // namespace

std::string AcceptAndReadAll(int listener)
{
    const int connection = accept(listener, nullptr, nullptr);
    const std::string received = ReadToEnd(connection);
    close(connection);
    return received;
}

LoopbackRecordServer::LoopbackRecordServer(int listener, bool resetting)
{
    thread = std::thread([this, listener, resetting] {
        while (!stop) {
            // Waits in steps of 20 ms, so the thread notices stop soon even when no client comes;
            // a plain accept could block for good.
            if (!ConnectionQueued(listener, 20))
                continue;
            const int connection = accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            if (resetting) {
                // Lingering switched on with a time of zero makes close send a reset instead of an
                // orderly end.
                const linger abort = { 1, 0 };
                setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            } else {
                // Bounded, so that a client that never ends its record cannot hold the server.
                const timeval limit = { 10, 0 };
                setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                // Read before the lock is taken, so a slow client does not hold up Records. The
                // record is stored before the connection is closed, so a client that has seen the
                // close can count on it being there.
                const std::string record = ReadToEnd(connection);
                const std::lock_guard<std::mutex> hold(lock);
                records.push_back(record);
            }
            close(connection);
        }
    });
}

LoopbackRecordServer::~LoopbackRecordServer()
{
    // The join can take as long as a running receive, up to its 10 second limit. The listener
    // stays open and must not be closed before this returns.
    stop = true;
    thread.join();
}

std::vector<std::string> LoopbackRecordServer::Records()
{
    // Returns a copy made under the lock, which the caller can read while the thread goes on
    // adding.
    const std::lock_guard<std::mutex> hold(lock);
    return records;
}

void AcceptAndClose(int listener) { close(accept(listener, nullptr, nullptr)); }

void StopLoopbackServer(int listener) { close(listener); }

int StartFullLoopbackServer(unsigned short* port, int held[4])
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, (sockaddr*)&address, sizeof(address)) != 0 || listen(listener, 0) != 0) {
        return -1;
    }
    socklen_t size = sizeof(address);
    getsockname(listener, (sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
    // With a backlog of 0, these four connections fill the queue and nobody accepts them, so a
    // later client is left waiting. They are non-blocking because connect would otherwise wait
    // here itself. The caller keeps them open for as long as the queue must stay full, then calls
    // CloseHeld.
    for (int i = 0; i < 4; i++) {
        held[i] = socket(AF_INET, SOCK_STREAM, 0);
        fcntl(held[i], F_SETFL, O_NONBLOCK);
        connect(held[i], (sockaddr*)&address, sizeof(address));
    }
    if (!ConnectionQueued(listener, 10000)) {
        CloseHeld(held);
        close(listener);
        return -1;
    }
    return listener;
}

bool ConnectionQueued(int listener, int milliseconds)
{
    // For a listening socket, readable means that a connection waits to be accepted; it stays in
    // the queue.
    pollfd waiting = { listener, POLLIN, 0 };
    return poll(&waiting, 1, milliseconds) == 1;
}

void CloseHeld(int held[4])
{
    for (int i = 0; i < 4; i++) {
        close(held[i]);
    }
}

namespace {
// Shared by all stalled lookups in the process and atomic, since they may run on other threads
// than the test that releases them.
std::atomic<bool> s_Released { false };
}

int StalledLookup(const char*, ULONG*, int)
{
    // The time limit ends the wait even if a test never releases it; the steady clock is not moved
    // by changes to the system time.
    const auto backstop = std::chrono::steady_clock::now() + std::chrono::seconds(STALLED_LOOKUP_BACKSTOP_S);
    while (!s_Released && std::chrono::steady_clock::now() < backstop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// The flag stays set after a release, so later lookups return at once until false is passed.
void ReleaseStalledLookups(bool release) { s_Released = release; }
