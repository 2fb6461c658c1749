// A loopback TCP listener made with the system's own calls, for the socket layer's tests.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_types.h"

// Listens on 127.0.0.1; returns the listening descriptor and sets the port, or -1.
int StartLoopbackServer(unsigned short* port);
// Accepts one connection and reads it to its end.
std::string AcceptAndReadAll(int listener);
// Accepts one connection and closes it at once.
void AcceptAndClose(int listener);
void StopLoopbackServer(int listener);
// A listener whose queue of waiting connections is already full, so that a further connect
// gets no answer; `held` receives the connections that fill it (close them afterwards).
int StartFullLoopbackServer(unsigned short* port, int held[4]);
void CloseHeld(int held[4]);

// A score server on a listener, on a thread of its own: it accepts each connection, reads it to
// the client's close of its sending side and then closes it, the record kept. `resetting`: it
// resets each connection as soon as it accepts it, reading nothing.
class LoopbackRecordServer {
public:
    explicit LoopbackRecordServer(int listener, bool resetting = false);
    ~LoopbackRecordServer();
    // What arrived so far, one string a connection, in order; a record is kept before its
    // connection is closed.
    std::vector<std::string> Records();

private:
    std::mutex lock;
    std::vector<std::string> records;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Whether a connection waits in the listener's queue within `milliseconds`. With a backlog of 0
// one waiting connection fills the queue, so that a further connect gets no answer.
bool ConnectionQueued(int listener, int milliseconds);

// A resolver for SetHostLookupOverride that answers nothing until ReleaseStalledLookups(true);
// ReleaseStalledLookups(false) makes the next ones stall again. It gives up by itself after
// STALLED_LOOKUP_BACKSTOP_S, far beyond any time-out a test waits for, so that a test failing
// before its release leaves no thread behind for good.
constexpr int STALLED_LOOKUP_BACKSTOP_S = 60;
int StalledLookup(const char* name, ULONG* addresses, int capacity);
void ReleaseStalledLookups(bool release);
