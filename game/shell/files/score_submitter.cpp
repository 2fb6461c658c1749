#include "game/shell/files/score_submitter.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "game/level/game_state.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/score_record.h"
#include "platform/ini_files.h"
#include "platform/threads.h"

char g_ScoreServerHost[SCORE_SETTING_SIZE];
char g_ScoreServerAddress[SCORE_SETTING_SIZE];
char g_ScoreAccount[SCORE_SETTING_SIZE] = "okkcum";
char g_ScorePassword[SCORE_SETTING_SIZE];
char g_ScoreGameId[SCORE_SETTING_SIZE] = "vyln_ruvex";
int g_ScoreServerPort = SCORE_SERVER_PORT;
int g_ScoreConnectTimeoutMs = 3000;

namespace {

using Clock = std::chrono::steady_clock;

// The socket layer's time-outs are settings of the whole layer: one sender at a time, and none
// waits for its turn past its own deadline.
std::timed_mutex s_NetworkLock;
std::atomic<int> s_Completed { 0 };
// The submission last asked for and its state, in one value (ticket * 4 + state) so that a
// worker settles its own submission only, never one started after it.
std::atomic<long long> s_Latest { SCORE_SEND_NONE };
long long s_LastTicket = 0;
std::vector<HANDLE> s_Workers;
// When the last worker started must have ended.
Clock::time_point s_LastDeadline;
// The settings file, for the messages, and whether the run was told that nothing is sent.
std::string s_SettingsPath = "data/scoreserver.ini";
bool s_NotConfiguredSaid = false;

bool s_NetworkStarted = false;
SOCKET s_Connection = INVALID_SOCKET;

// What one submission sends, copied on the main thread so the worker reads no game state, and
// when it must be over.
struct PendingRecord {
    std::string host;
    std::string address;
    std::string text;
    int port;
    Clock::time_point deadline;
    long long ticket = 0;
};

long long TicketState(long long ticket, ScoreSendState state) { return ticket * 4 + state; }

// 255.255.255.255 is the broadcast address. 0.0.0.0 (an empty or null name's address) would
// connect to this machine itself: the record, password and all, would go to whatever local
// program listens on the score port.
bool UsableAddress(ULONG address) { return address != 0 && address != INADDR_NONE; }

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? (int)left : 0;
}

// Builds the record from the game's values; false when nothing may be sent.
bool PrepareRecord(PendingRecord* record)
{
    const int score = g_Score;
    if (!CheckScoreSubmissionConfigured())
        return false;
    record->host = g_ScoreServerHost;
    record->address = g_ScoreServerAddress;
    record->port = g_ScoreServerPort;
    record->deadline = Clock::now() + std::chrono::milliseconds(g_ScoreConnectTimeoutMs);
    record->text = FormatScoreRecord(ComputeMachineNumber(), g_ScoreAccount, g_ScorePassword, g_PlayerName,
        g_ScoreGameId, score);
    return true;
}

// Connects with TCP_NODELAY in blocking mode; INVALID_SOCKET on failure.
SOCKET ConnectToAddress(const sockaddr_in& address)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    if (connect(s, (const sockaddr*)&address, sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&on, sizeof on);
    ULONG blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    return s;
}

// Resolves and connects, the lookup and the connect each waiting no later than the deadline.
SOCKET ConnectBefore(int port, const char* name, Clock::time_point deadline)
{
    const int left = MillisecondsUntil(deadline);
    if (left <= 0)
        return INVALID_SOCKET;
    SetLookupTimeout(left);
    sockaddr_in address = {};
    if (!ResolveAddressWithPort(port, name, &address) || !UsableAddress(address.sin_addr.s_addr))
        return INVALID_SOCKET;
    const int stillLeft = MillisecondsUntil(deadline);
    if (stillLeft <= 0)
        return INVALID_SOCKET;
    SetConnectTimeout(stillLeft);
    return ConnectToAddress(address);
}

SOCKET ConnectWithPort(int port, const char* name)
{
    sockaddr_in address = {};
    if (!ResolveAddressWithPort(port, name, &address) || !UsableAddress(address.sin_addr.s_addr))
        return INVALID_SOCKET;
    return ConnectToAddress(address);
}

} // namespace

// The server's close is the one answer: bytes it sends before closing are read and dropped, and
// the wait looks at the socket at least once, so a close already there counts when the deadline
// was spent as the record went out.
ScoreServerAnswer AwaitScoreServerClose(SOCKET s, std::chrono::steady_clock::time_point deadline)
{
    if (shutdown(s, SD_SEND) != 0)
        return ScoreServerAnswer::RESET;
    char block[256];
    for (;;) {
        if (SetReceiveTimeout(s, MillisecondsUntil(deadline)) != 0)
            return ScoreServerAnswer::RESET;
        const int got = recv(s, block, sizeof block, 0);
        if (got == 0)
            return ScoreServerAnswer::CLOSED;
        if (got < 0)
            return WSAGetLastError() == WSAETIMEDOUT ? ScoreServerAnswer::SILENT : ScoreServerAnswer::RESET;
        if (MillisecondsUntil(deadline) <= 0)
            return ScoreServerAnswer::SILENT;
    }
}

namespace {

// Hands the whole record to the connection; false, with one stderr line, when it did not go out.
bool HandRecord(SOCKET s, const PendingRecord& record)
{
    const int n = (int)record.text.size();
    char* wire = ScrambleRecord(record.text.data(), n);
    if (wire == nullptr)
        return false;
    const bool handed = SendAll(s, wire, n + 4) == n + 4;
    free(wire);
    if (!handed)
        fprintf(stderr, "score server: the record did not go out in full to %s; score not sent\n", record.host.c_str());
    return handed;
}

// Waits for the server's close of a connection that took the whole record; true only when the
// server closed after it. Each other outcome says one stderr line.
bool ServerTookRecord(SOCKET s, const PendingRecord& record)
{
    switch (AwaitScoreServerClose(s, record.deadline)) {
    case ScoreServerAnswer::CLOSED:
        return true;
    case ScoreServerAnswer::RESET:
        fprintf(stderr, "score server: %s dropped the connection without taking the record; score not sent\n",
            record.host.c_str());
        return false;
    case ScoreServerAnswer::SILENT:
        break;
    }
    fprintf(stderr, "score server: the record went out to %s, but the server did not answer within the time-out; "
                    "it may not have the score\n",
        record.host.c_str());
    return false;
}

// Sends the record, done by its deadline: when there is an address to fall back on, the host
// gets half the time. A record the server did not take gets one stderr line.
bool SendRecord(const PendingRecord& record)
{
    std::unique_lock<std::timed_mutex> hold(s_NetworkLock, record.deadline);
    if (!hold.owns_lock()) {
        fprintf(stderr,
            "score server: another submission held the network past this one's deadline; score not sent\n");
        return false;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        fprintf(stderr, "score server: the network could not be started; score not sent\n");
        return false;
    }
    const Clock::time_point hostDeadline =
        record.address.empty() ? record.deadline : Clock::now() + (record.deadline - Clock::now()) / 2;
    SOCKET s = ConnectBefore(record.port, record.host.c_str(), hostDeadline);
    if (s == INVALID_SOCKET && !record.address.empty())
        s = ConnectBefore(record.port, record.address.c_str(), record.deadline);
    bool sent = false;
    if (s != INVALID_SOCKET) {
        // The wait for the server's close uses this socket's own time-out, not the layer's: the
        // next submission may have the network meanwhile.
        const bool handed = HandRecord(s, record);
        hold.unlock();
        sent = handed && ServerTookRecord(s, record);
        closesocket(s);
    } else {
        fprintf(stderr, "score server: no connection to %s; score not sent\n", record.host.c_str());
    }
    if (WSACleanup() != 0 && WSAGetLastError() == WSAEINPROGRESS) {
        WSACancelBlockingCall();
        WSACleanup();
    }
    return sent;
}

DWORD SubmissionWorker(LPVOID parameter)
{
    PendingRecord* const record = static_cast<PendingRecord*>(parameter);
    const bool sent = SendRecord(*record);
    if (sent)
        s_Completed++;
    long long pending = TicketState(record->ticket, SCORE_SEND_PENDING);
    s_Latest.compare_exchange_strong(pending, TicketState(record->ticket, sent ? SCORE_SEND_SENT : SCORE_SEND_FAILED));
    delete record;
    return 0;
}

// Releases the handles of workers that have ended.
void ReapWorkers()
{
    for (size_t i = 0; i < s_Workers.size();) {
        if (WaitForSingleObject(s_Workers[i], 0) == WAIT_OBJECT_0) {
            CloseHandle(s_Workers[i]);
            s_Workers.erase(s_Workers.begin() + (long)i);
        } else {
            i++;
        }
    }
}

} // namespace

void LoadScoreSettings(const char* path)
{
    s_SettingsPath = path;
    s_NotConfiguredSaid = false;
    // The file is read once for all its values.
    const std::string text = ReadProfileText(path);
    GetProfileValueFrom(text, "Score", "Host", "", g_ScoreServerHost, SCORE_SETTING_SIZE);
    GetProfileValueFrom(text, "Score", "Address", "", g_ScoreServerAddress, SCORE_SETTING_SIZE);
    GetProfileValueFrom(text, "Score", "Password", "", g_ScorePassword, SCORE_SETTING_SIZE);
    GetProfileValueFrom(text, "Score", "Key", "", g_ScoreKey, sizeof g_ScoreKey);
}

bool ResolveAddressWithPort(int port, const char* name, sockaddr_in* address)
{
    memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons((USHORT)port);
    if (name == nullptr || name[0] == 0)
        return false;
    ULONG resolved = inet_addr(name);
    if (resolved == INADDR_NONE) {
        const hostent* host = gethostbyname(name);
        if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
            return false;
        memcpy(&resolved, host->h_addr_list[0], sizeof resolved);
    }
    address->sin_addr.s_addr = resolved;
    return true;
}

bool ResolveScoreServer(const char* name, sockaddr_in* address)
{
    return ResolveAddressWithPort(g_ScoreServerPort, name, address) && UsableAddress(address->sin_addr.s_addr);
}

bool ConnectToScoreServer(const char* name)
{
    // The socket state holds one connection: a connection made over another would leak it.
    CloseScoreConnection();
    s_Connection = ConnectWithPort(g_ScoreServerPort, name);
    return s_Connection != INVALID_SOCKET;
}

int SendAll(SOCKET s, const char* bytes, int length)
{
    int sent = 0;
    while (sent < length) {
        const int now = send(s, bytes + sent, length - sent, 0);
        if (now <= 0)
            break;
        sent += now;
    }
    return sent;
}

bool ScoreSubmitter()
{
    PendingRecord record;
    return PrepareRecord(&record) && SendRecord(record);
}

bool CheckScoreSubmissionConfigured()
{
    const char* missing = g_ScoreServerHost[0] == 0 ? "names no Host"
        : !ScoreKeyIsValid()                         ? "has no Key of 7 printable characters"
                                                     : nullptr;
    if (missing && !s_NotConfiguredSaid) {
        s_NotConfiguredSaid = true;
        fprintf(stderr, "score server: score submission is not configured (%s %s); no score is sent\n",
            s_SettingsPath.c_str(), missing);
    }
    return missing == nullptr;
}

bool StartScoreSubmission()
{
    ReapWorkers();
    const long long ticket = ++s_LastTicket;
    PendingRecord* const record = new PendingRecord;
    if (!PrepareRecord(record)) {
        s_Latest = TicketState(ticket, SCORE_SEND_NONE);
        delete record;
        return false;
    }
    record->ticket = ticket;
    if (record->deadline > s_LastDeadline)
        s_LastDeadline = record->deadline;
    s_Latest = TicketState(ticket, SCORE_SEND_PENDING);
    const HANDLE worker = CreateThread(nullptr, 0, SubmissionWorker, record, 0, nullptr);
    if (worker == nullptr) {
        fprintf(stderr, "score server: no worker thread could be started; no score sent\n");
        s_Latest = TicketState(ticket, SCORE_SEND_FAILED);
        delete record;
        return false;
    }
    s_Workers.push_back(worker);
    return true;
}

void FinishScoreSubmissions()
{
    // Every worker is done by its deadline; the send and close after a late connect get a
    // moment more. Wall time, not the game's clock: tests and shutdown may hold that one still.
    const Clock::time_point until = s_LastDeadline + std::chrono::seconds(1);
    for (HANDLE worker : s_Workers) {
        if (WaitForSingleObject(worker, (DWORD)MillisecondsUntil(until)) != WAIT_OBJECT_0)
            fprintf(stderr, "score server: a submission did not end in time\n");
        CloseHandle(worker);
    }
    s_Workers.clear();
}

int CompletedScoreSubmissions() { return s_Completed.load(); }

ScoreSendState LatestScoreSubmissionState() { return (ScoreSendState)(s_Latest.load() % 4); }

bool StartNetwork()
{
    WSADATA data;
    s_NetworkStarted = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    return s_NetworkStarted;
}

void StopNetwork()
{
    if (!s_NetworkStarted)
        return;
    if (WSACleanup() != 0 && WSAGetLastError() == WSAEINPROGRESS) {
        WSACancelBlockingCall();
        WSACleanup();
    }
    s_NetworkStarted = false;
}

bool ConnectScoreServer() { return ConnectToScoreServer(g_ScoreServerHost) || ConnectToScoreServer(g_ScoreServerAddress); }

bool SendToScoreServer(const char* bytes, int length)
{
    return s_Connection != INVALID_SOCKET && SendAll(s_Connection, bytes, length) == length;
}

void CloseScoreConnection()
{
    if (s_Connection != INVALID_SOCKET)
        closesocket(s_Connection);
    s_Connection = INVALID_SOCKET;
}
