// Score records and their sending to a listener on the loopback interface.
// The socket layer first and without its names made global: the test also uses the system's.
#define WINSOCK_LAYER_IMPLEMENTATION
#include "game/shell/files/score_submitter.h"

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/level/game_state.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/score_record.h"
#include "loopback_server.h"
#include "platform/regular_file.h"
#include "platform/system_info.h"
#include "shell_fixtures.h"

namespace {

// A listener on `host` (dotted) at an ephemeral port, with the given backlog.
int Listen(const char* host, int backlog, int* port)
{
    const int listener = ::socket(PF_INET, SOCK_STREAM, 0);
    ::sockaddr_in address = {};
    address.sin_family = PF_INET;
    address.sin_addr.s_addr = ::inet_addr(host);
    if (listener < 0 || ::bind(listener, (::sockaddr*)&address, sizeof address) != 0 || ::listen(listener, backlog) != 0)
        return -1;
    socklen_t size = sizeof address;
    getsockname(listener, (::sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
    return listener;
}

// Longest a test waits for something that comes: far beyond what a busy machine needs.
constexpr int ARRIVAL_LIMIT_MS = 10000;

std::string Scrambled(const std::string& text)
{
    char* wire = ScrambleRecord(text.data(), (int)text.size());
    std::string bytes(wire, text.size() + 4);
    free(wire);
    return bytes;
}

// Threads of this process.
int ThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

// Whether the threads of this process are back to `count` within `milliseconds` (a thread that
// has signalled its end still takes a moment to leave).
bool ThreadsBackTo(int count, int milliseconds)
{
    for (int waited = 0; ThreadCount() != count && waited < milliseconds; waited += 10)
        usleep(10000);
    return ThreadCount() == count;
}

// Polls until the condition holds or the wall-clock time is up; the condition's last value.
template <typename Condition>
bool HoldsWithin(int milliseconds, Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition() && std::chrono::steady_clock::now() < until)
        usleep(5000);
    return condition();
}

// Whether the worker last started has settled its submission (sent or failed) within
// `milliseconds`.
bool SettledWithin(int milliseconds)
{
    return HoldsWithin(milliseconds, [] { return LatestScoreSubmissionState() != SCORE_SEND_PENDING; });
}

// Waits until no thread is on its way out (up to a second): the workers an earlier test ended
// would otherwise leave while a test counts threads.
void SettleThreads()
{
    for (int count = ThreadCount(), steady = 0, waited = 0; steady < 5 && waited < 1000; waited += 10) {
        usleep(10000);
        const int now = ThreadCount();
        steady = now == count ? steady + 1 : 0;
        count = now;
    }
}

class ScoreSubmissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettleThreads();
        // Settings read afresh (none there), so the run has not yet been told anything.
        LoadScoreSettings("data/no_score_settings.ini");
        snprintf(g_ScoreKey, sizeof g_ScoreKey, "k3Y~ a!");
        snprintf(g_ScoreServerHost, SCORE_SETTING_SIZE, "127.0.0.1");
        g_ScoreServerAddress[0] = 0;
        snprintf(g_ScoreAccount, SCORE_SETTING_SIZE, "okkcum");
        snprintf(g_ScorePassword, SCORE_SETTING_SIZE, "qx481925");
        snprintf(g_ScoreGameId, SCORE_SETTING_SIZE, "vyln_ruvex");
        snprintf(g_PlayerName, PLAYER_NAME_SIZE, "Ann");
        g_ScoreConnectTimeoutMs = 3000;
        g_Score = 4321;
        SetComputerNameOverride("box");
        SetVolumeSerialOverride(1, 0x12345678);
    }
    void TearDown() override
    {
        ReleaseStalledLookups(true);
        winsock::SetHostLookupOverride(nullptr);
        SetComputerNameOverride(nullptr);
        SetVolumeSerialOverride(0, 0);
        g_ScoreServerPort = SCORE_SERVER_PORT;
    }
    std::string ExpectedText() const
    {
        return std::to_string(ComputeMachineNumber()) + "\tSZOV\tokkcum\tqx481925\t" + g_PlayerName +
            "\tvyln_ruvex\tEASY\t" + std::to_string(g_Score);
    }
};

// Each record goes out as n + 4 bytes: shifted by the key, then the byte sum little-endian;
// unscrambling gives the text back and one changed byte is refused.
TEST_F(ScoreSubmissionTest, WireFormRoundTripsAndCarriesTheSum)
{
    const std::string longName(511, 'n');
    struct Case {
        const char* name;
        int score;
        const char* expectedName;
    };
    const Case cases[] = {
        { "", 10, "" },
        { longName.c_str(), 99, longName.c_str() },
        { "Neg", -250, "Neg" },
        { "A\tB\r\nC", 7, "A B  C" }, // control characters cannot add fields
    };
    for (const Case& c : cases) {
        const std::string text = FormatScoreRecord(-5, "okkcum", "qx481925", c.name, "vyln_ruvex", c.score);
        EXPECT_EQ(text, std::string("-5\tSZOV\tokkcum\tqx481925\t") + c.expectedName + "\tvyln_ruvex\tEASY\t" +
                std::to_string(c.score));
        const std::string wire = Scrambled(text);
        ASSERT_EQ(wire.size(), text.size() + 4);
        uint32_t sum = 0;
        for (size_t i = 0; i < text.size(); i++) {
            EXPECT_EQ((uint8_t)wire[i], (uint8_t)(text[i] + g_ScoreKey[i % 7]));
            sum += (uint8_t)wire[i];
        }
        const uint32_t carried = (uint8_t)wire[text.size()] | (uint8_t)wire[text.size() + 1] << 8 |
            (uint8_t)wire[text.size() + 2] << 16 | (uint32_t)(uint8_t)wire[text.size() + 3] << 24;
        EXPECT_EQ(carried, sum);
        char* back = UnscrambleRecord(wire.data(), (int)text.size());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back), text);
        free(back);
        std::string damaged = wire;
        damaged[text.size() / 2] ^= 0x10;
        EXPECT_EQ(UnscrambleRecord(damaged.data(), (int)text.size()), nullptr);
    }
}

// The machine number in unsigned 32 bits, against the same formula in 64 bits cut to 32.
TEST_F(ScoreSubmissionTest, MachineNumberFromSerialDrivesAndName)
{
    for (const char* name : { "box", "ABCDEFGHIJKLMNO", "zzzzzzzzzzzzzzz" }) {
        SetComputerNameOverride(name);
        char upper[16] = {};
        for (int i = 0; name[i] && i < 15; i++)
            upper[i] = (char)toupper((unsigned char)name[i]);
        int64_t h = 0;
        for (const char* p = upper; *p; p++)
            h = ((h + (*p - 48) / 2) * 64) & 0xFFFFFFFF;
        const uint32_t expected = (0x12345678u & 0xFFFFF) | ((GetLogicalDrives() & 0xF) << 20) | ((((uint32_t)h >> 8) & 0x7F) << 24);
        EXPECT_EQ((uint32_t)ComputeMachineNumber(), expected) << name;
    }
}

TEST_F(ScoreSubmissionTest, RecordArrivesByteForByte)
{
    int port = 0;
    const int listener = Listen("127.0.0.1", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    {
        LoopbackRecordServer server(listener);
        EXPECT_TRUE(ScoreSubmitter());
        EXPECT_EQ(server.Records(), std::vector<std::string> { Scrambled(ExpectedText()) });
    }
    ::close(listener);
}

// A score counts as sent only when the server closed the connection after the whole record: a
// server that resets it at once, or one that never accepts it (the record waits in its queue and
// the time-out passes), did not take it, and one line says which.
TEST_F(ScoreSubmissionTest, SentOnlyWhenTheServerClosesAfterTheRecord)
{
    g_ScoreConnectTimeoutMs = 1000;
    const struct {
        const char* server;
        bool running, resetting;
        bool sent;
        const char* said;
    } cases[] = {
        { "reading the record and closing", true, false, true, "" },
        { "resetting at once", true, true, false, "score not sent" },
        { "never accepting", false, false, false, "the server did not answer" },
    };
    for (const auto& c : cases) {
        int port = 0;
        const int listener = Listen("127.0.0.1", 4, &port);
        ASSERT_GE(listener, 0);
        g_ScoreServerPort = port;
        {
            std::unique_ptr<LoopbackRecordServer> server;
            if (c.running)
                server = std::make_unique<LoopbackRecordServer>(listener, c.resetting);
            testing::internal::CaptureStderr();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(ScoreSubmitter(), c.sent) << c.server;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.server;
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.sent ? 0 : 1) << c.server << ": " << err;
            EXPECT_NE(err.find(c.said), std::string::npos) << c.server << ": " << err;
        }
        ::close(listener);
    }
}

// The host name leads nowhere (nothing listens at 127.0.0.1 on that port); the address does.
TEST_F(ScoreSubmissionTest, AddressIsTriedWhenTheHostFails)
{
    int port = 0;
    const int listener = Listen("127.0.0.2", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    snprintf(g_ScoreServerHost, SCORE_SETTING_SIZE, "localhost");
    snprintf(g_ScoreServerAddress, SCORE_SETTING_SIZE, "127.0.0.2");
    {
        LoopbackRecordServer server(listener);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ScoreSubmitter());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(server.Records(), std::vector<std::string> { Scrambled(ExpectedText()) });
    }
    ::close(listener);
}

// A refused connect ends the submission at once, not after the time-out (a long one here, so
// that a busy machine's delays stay far below it).
TEST_F(ScoreSubmissionTest, ClosedPortFailsAtOnceWithOneLine)
{
    int port = 0;
    const int listener = Listen("127.0.0.1", 4, &port);
    ::close(listener);
    g_ScoreServerPort = port;
    g_ScoreConnectTimeoutMs = 30000;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ScoreSubmitter());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("qx481925"), std::string::npos);
}

// Nothing is sent without a host, with a bad key, or to the broadcast or null address; the run
// is told once why.
TEST_F(ScoreSubmissionTest, NothingConnectsWithoutHostOrKey)
{
    int port = 0;
    const int listener = Listen("127.0.0.1", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    g_ScoreServerHost[0] = 0;
    snprintf(g_ScoreServerAddress, SCORE_SETTING_SIZE, "127.0.0.1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ScoreSubmitter());
    EXPECT_FALSE(StartScoreSubmission());
    snprintf(g_ScoreServerHost, SCORE_SETTING_SIZE, "127.0.0.1");
    for (const char* key : { "", "short", "tab\tmor", "\x7f" "234567" }) {
        snprintf(g_ScoreKey, sizeof g_ScoreKey, "%s", key);
        EXPECT_FALSE(ScoreSubmitter()) << key;
        EXPECT_FALSE(CheckScoreSubmissionConfigured()) << key;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("not configured"), std::string::npos) << err;
    EXPECT_EQ(err.find("qx481925"), std::string::npos) << "nothing secret is logged";
    EXPECT_FALSE(ConnectionQueued(listener, 100));
    ::close(listener);

    winsock::sockaddr_in address;
    EXPECT_FALSE(ResolveScoreServer("255.255.255.255", &address));
    EXPECT_FALSE(ResolveScoreServer("0.0.0.0", &address));
    EXPECT_FALSE(ResolveScoreServer(nullptr, &address));
    ASSERT_TRUE(ResolveScoreServer("127.0.0.3", &address));
    EXPECT_EQ(address.sin_addr.s_addr, ::inet_addr("127.0.0.3"));
    EXPECT_EQ(ntohs(address.sin_port), (unsigned)g_ScoreServerPort);
}

// A listener whose queue is full never answers: the worker gives up after the time-out while
// the caller goes on, and shutdown waits no longer than that: the worker has settled its
// submission by itself when shutdown returns.
TEST_F(ScoreSubmissionTest, FullBacklogTimesOutOffTheMainThread)
{
    int port = 0;
    const int listener = Listen("127.0.0.1", 0, &port);
    ASSERT_GE(listener, 0);
    ::sockaddr_in address = {};
    address.sin_family = PF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
    int held[4];
    for (int& h : held) {
        h = ::socket(PF_INET, SOCK_STREAM, 0);
        fcntl(h, F_SETFL, O_NONBLOCK);
        ::connect(h, (::sockaddr*)&address, sizeof address);
    }
    ASSERT_TRUE(ConnectionQueued(listener, ARRIVAL_LIMIT_MS)) << "the queue never filled";
    g_ScoreServerPort = port;
    g_ScoreConnectTimeoutMs = 2000;
    const int completed = CompletedScoreSubmissions();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(StartScoreSubmission());
    EXPECT_EQ(LatestScoreSubmissionState(), SCORE_SEND_PENDING) << "the caller waited for the network";
    FinishScoreSubmissions();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(LatestScoreSubmissionState(), SCORE_SEND_FAILED) << "the worker still waits on the network";
    EXPECT_EQ(CompletedScoreSubmissions(), completed);
    for (int h : held)
        ::close(h);
    ::close(listener);
}

// Neither the host nor the address answers: the worker's lookups and connects share one
// time-out, so it has ended when shutdown is done waiting.
TEST_F(ScoreSubmissionTest, ShutdownLeavesNoWorkerRunning)
{
    int port = 0;
    const int first = Listen("127.0.0.1", 0, &port);
    ASSERT_GE(first, 0);
    const int second = ::socket(PF_INET, SOCK_STREAM, 0);
    ::sockaddr_in address = {};
    address.sin_family = PF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = ::inet_addr("127.0.0.2");
    ASSERT_EQ(::bind(second, (::sockaddr*)&address, sizeof address), 0);
    ASSERT_EQ(::listen(second, 0), 0);
    std::vector<int> held;
    for (const char* host : { "127.0.0.1", "127.0.0.2" }) {
        address.sin_addr.s_addr = ::inet_addr(host);
        for (int i = 0; i < 4; i++) {
            held.push_back(::socket(PF_INET, SOCK_STREAM, 0));
            fcntl(held.back(), F_SETFL, O_NONBLOCK);
            ::connect(held.back(), (::sockaddr*)&address, sizeof address);
        }
    }
    ASSERT_TRUE(ConnectionQueued(first, ARRIVAL_LIMIT_MS) && ConnectionQueued(second, ARRIVAL_LIMIT_MS))
        << "the queues never filled";
    g_ScoreServerPort = port;
    snprintf(g_ScoreServerAddress, SCORE_SETTING_SIZE, "127.0.0.2");
    g_ScoreConnectTimeoutMs = 2000;
    const int threads = ThreadCount();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(StartScoreSubmission());
    FinishScoreSubmissions();
    const ScoreSendState settled = LatestScoreSubmissionState();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(settled, SCORE_SEND_FAILED) << "shutdown stopped waiting while the worker still ran";
    EXPECT_TRUE(ThreadsBackTo(threads, ARRIVAL_LIMIT_MS)) << "the worker still runs";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (int h : held)
        ::close(h);
    ::close(first);
    ::close(second);
}

// A name server that does not answer (until the test lets it) holds the worker no longer than
// its time-out: without an address the submission fails once its time-out is over, well before
// the socket layer's own lookup time-out of 5 s; with an address to fall back on, the host gets
// half of it and the record goes to the address.
TEST_F(ScoreSubmissionTest, HangingNameLookupIsBounded)
{
    int port = 0;
    const int listener = Listen("127.0.0.2", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    snprintf(g_ScoreServerHost, SCORE_SETTING_SIZE, "scores.example");
    ReleaseStalledLookups(false);
    winsock::SetHostLookupOverride(StalledLookup);
    const int threads = ThreadCount();
    auto server = std::make_unique<LoopbackRecordServer>(listener);
    const int completed = CompletedScoreSubmissions();
    struct Case {
        const char* address;
        int timeoutMs;
        int settledWithinMs;
        ScoreSendState outcome;
    };
    const Case cases[] = {
        { "", 1000, 4000, SCORE_SEND_FAILED },
        { "127.0.0.2", 4000, ARRIVAL_LIMIT_MS, SCORE_SEND_SENT },
    };
    for (const Case& c : cases) {
        snprintf(g_ScoreServerAddress, SCORE_SETTING_SIZE, "%s", c.address);
        g_ScoreConnectTimeoutMs = c.timeoutMs;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(StartScoreSubmission());
        EXPECT_TRUE(SettledWithin(c.settledWithinMs)) << c.address;
        FinishScoreSubmissions();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(LatestScoreSubmissionState(), c.outcome) << c.address;
    }
    EXPECT_EQ(CompletedScoreSubmissions(), completed + 1);
    EXPECT_EQ(server->Records(), std::vector<std::string> { Scrambled(ExpectedText()) });
    server.reset();
    // Once the resolver answers, the lookups left to it end too.
    ReleaseStalledLookups(true);
    EXPECT_TRUE(ThreadsBackTo(threads, ARRIVAL_LIMIT_MS));
    ::close(listener);
}

std::atomic<bool> s_LookupEntered { false };
std::atomic<bool> s_LookupLeft { false };

// The stalled resolver, telling the test once a lookup waits in it and once it has answered.
int NotedStalledLookup(const char* name, ULONG* addresses, int capacity)
{
    s_LookupEntered = true;
    const int found = StalledLookup(name, addresses, capacity);
    s_LookupLeft = true;
    return found;
}

// A submission whose deadline passes while another holds the network sends nothing and says
// that, not that it found no connection: it never tried one.
TEST_F(ScoreSubmissionTest, SubmissionOutwaitedByAnotherSaysSo)
{
    snprintf(g_ScoreServerHost, SCORE_SETTING_SIZE, "scores.example");
    ReleaseStalledLookups(false);
    s_LookupEntered = false;
    s_LookupLeft = false;
    winsock::SetHostLookupOverride(NotedStalledLookup);
    testing::internal::CaptureStderr();
    // The first holds the network in its lookup until the test releases the resolver.
    g_ScoreConnectTimeoutMs = 30000;
    ASSERT_TRUE(StartScoreSubmission());
    ASSERT_TRUE(HoldsWithin(ARRIVAL_LIMIT_MS, [] { return s_LookupEntered.load(); }));
    g_ScoreConnectTimeoutMs = 100;
    ASSERT_TRUE(StartScoreSubmission());
    // The second one is over by its own deadline, while the first still holds the network.
    EXPECT_TRUE(SettledWithin(ARRIVAL_LIMIT_MS));
    EXPECT_FALSE(s_LookupLeft) << "the second submission waited for the first to let go of the network";
    EXPECT_EQ(LatestScoreSubmissionState(), SCORE_SEND_FAILED);
    ReleaseStalledLookups(true);
    FinishScoreSubmissions();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    const std::string refused = "no connection to scores.example";
    size_t said = 0;
    for (size_t at = err.find(refused); at != std::string::npos; at = err.find(refused, at + 1))
        said++;
    EXPECT_EQ(said, 1u) << err;
    EXPECT_NE(err.find("another submission held the network"), std::string::npos) << err;
}

// A server that closes at once: the send fails or not, but no SIGPIPE ends the program.
TEST_F(ScoreSubmissionTest, PeerClosingAtOnceRaisesNoSignal)
{
    int port = 0;
    const int listener = Listen("127.0.0.1", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    snprintf(g_PlayerName, PLAYER_NAME_SIZE, "%s", std::string(511, 'x').c_str());
    std::thread server([listener] {
        for (int i = 0; i < 3 && ConnectionQueued(listener, ARRIVAL_LIMIT_MS); i++)
            ::close(::accept(listener, nullptr, nullptr));
    });
    for (int i = 0; i < 3; i++)
        ScoreSubmitter();
    server.join();
    ::close(listener);
    SUCCEED();
}

// A server on its own thread for one connection, made with the system's calls: it accepts it,
// sends `bytes` first when given, closes its sending side when `closes`, reads the client's
// record to its end, and closes the connection once told to (or at once after the read, when it
// closes).
class OneConnectionServer {
public:
    OneConnectionServer(int listener, std::string bytes, bool closes)
        : thread([this, listener, bytes, closes] {
              if (!ConnectionQueued(listener, ARRIVAL_LIMIT_MS))
                  return;
              const int connection = ::accept(listener, nullptr, nullptr);
              if (!bytes.empty())
                  ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
              if (closes)
                  ::shutdown(connection, SHUT_WR);
              answered = true;
              char block[256];
              while (::recv(connection, block, sizeof block, 0) > 0) {
              }
              recordRead = true;
              HoldsWithin(ARRIVAL_LIMIT_MS, [this, closes] { return closes || stop.load(); });
              ::close(connection);
          })
    {
    }
    ~OneConnectionServer()
    {
        stop = true;
        thread.join();
    }
    std::atomic<bool> answered { false };
    std::atomic<bool> recordRead { false };
    std::atomic<bool> stop { false };

private:
    std::thread thread;
};

// A connection of its own to 127.0.0.1 at the score port, for the close's wait.
winsock::SOCKET ConnectLoopback()
{
    winsock::sockaddr_in address;
    if (!ResolveScoreServer("127.0.0.1", &address))
        return winsock::INVALID_SOCKET;
    const winsock::SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    if (s != winsock::INVALID_SOCKET && winsock::connect(s, (const winsock::sockaddr*)&address, sizeof address) != 0) {
        winsock::closesocket(s);
        return winsock::INVALID_SOCKET;
    }
    return s;
}

// Only the server's close is its answer: a byte it sends is no close, and a close already there
// counts even when the deadline was spent as the record went out.
TEST_F(ScoreSubmissionTest, OnlyTheServersCloseIsItsAnswer)
{
    const struct {
        const char* server;
        const char* bytes;
        bool closes;
        int waitMs;
        ScoreServerAnswer answer;
    } rows[] = {
        { "closed before the wait, the deadline spent", "", true, 0, ScoreServerAnswer::CLOSED },
        { "a byte, then its close", "x", true, 2000, ScoreServerAnswer::CLOSED },
        { "a byte and no close", "x", false, 300, ScoreServerAnswer::SILENT },
        { "neither", "", false, 300, ScoreServerAnswer::SILENT },
    };
    ASSERT_TRUE(StartNetwork());
    for (const auto& row : rows) {
        int port = 0;
        const int listener = Listen("127.0.0.1", 4, &port);
        ASSERT_GE(listener, 0);
        g_ScoreServerPort = port;
        {
            OneConnectionServer server(listener, row.bytes, row.closes);
            const winsock::SOCKET s = ConnectLoopback();
            ASSERT_NE(s, winsock::INVALID_SOCKET) << row.server;
            ASSERT_TRUE(HoldsWithin(ARRIVAL_LIMIT_MS, [&server] { return server.answered.load(); })) << row.server;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(row.waitMs);
            EXPECT_EQ(AwaitScoreServerClose(s, deadline), row.answer) << row.server;
            winsock::closesocket(s);
        }
        ::close(listener);
    }
    StopNetwork();
}

// The separate steps share one connection: a refused host leaves none, the address's takes the
// record whole, and after the close nothing more is sent.
TEST_F(ScoreSubmissionTest, TheSeparateStepsSendOneRecordOverOneConnection)
{
    int port = 0;
    const int listener = Listen("127.0.0.2", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    snprintf(g_ScoreServerAddress, SCORE_SETTING_SIZE, "127.0.0.2");
    const std::string wire = Scrambled(ExpectedText());
    ASSERT_TRUE(StartNetwork());
    {
        LoopbackRecordServer server(listener);
        EXPECT_FALSE(ConnectToScoreServer("127.0.0.1")) << "nothing listens there";
        EXPECT_FALSE(SendToScoreServer(wire.data(), (int)wire.size()));
        ASSERT_TRUE(ConnectScoreServer());
        EXPECT_TRUE(SendToScoreServer(wire.data(), (int)wire.size()));
        CloseScoreConnection();
        EXPECT_FALSE(SendToScoreServer(wire.data(), (int)wire.size()));
        EXPECT_TRUE(HoldsWithin(ARRIVAL_LIMIT_MS, [&server] { return !server.Records().empty(); }));
        EXPECT_EQ(server.Records(), std::vector<std::string> { wire });
    }
    StopNetwork();
    ::close(listener);
}

// A connect of the separate steps while they hold a connection lets that one go: the server
// sees it end at once, not at the program's exit, and the record goes over the new one alone.
TEST_F(ScoreSubmissionTest, AConnectOverAHeldConnectionLetsThatOneGo)
{
    int port = 0;
    const int listener = Listen("127.0.0.1", 4, &port);
    ASSERT_GE(listener, 0);
    g_ScoreServerPort = port;
    const std::string wire = Scrambled(ExpectedText());
    ASSERT_TRUE(StartNetwork());
    ASSERT_TRUE(ConnectScoreServer());
    ASSERT_TRUE(ConnectionQueued(listener, ARRIVAL_LIMIT_MS));
    const int first = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(ConnectScoreServer());
    ::pollfd ended = { first, POLLIN, 0 };
    EXPECT_EQ(::poll(&ended, 1, ARRIVAL_LIMIT_MS), 1) << "the first connection is still open";
    char byte;
    EXPECT_EQ(::recv(first, &byte, 1, MSG_DONTWAIT), 0) << "the first connection did not end";
    EXPECT_TRUE(SendToScoreServer(wire.data(), (int)wire.size()));
    CloseScoreConnection();
    EXPECT_TRUE(AcceptAndReadAll(listener) == wire);
    StopNetwork();
    ::close(first);
    ::close(listener);
}

// A server that takes the record and never closes holds no other submission: the network is let
// go once the record is out, and the second is taken within its own time-out, before the first's.
TEST_F(ScoreSubmissionTest, ASilentServerHoldsNoOtherSubmission)
{
    int silentPort = 0, takingPort = 0;
    const int silent = Listen("127.0.0.1", 4, &silentPort);
    const int taking = Listen("127.0.0.1", 4, &takingPort);
    ASSERT_GE(silent, 0);
    ASSERT_GE(taking, 0);
    testing::internal::CaptureStderr();
    {
        OneConnectionServer server(silent, "", false);
        LoopbackRecordServer takingServer(taking);
        g_ScoreServerPort = silentPort;
        g_ScoreConnectTimeoutMs = 8000;
        ASSERT_TRUE(StartScoreSubmission());
        ASSERT_TRUE(HoldsWithin(ARRIVAL_LIMIT_MS, [&server] { return server.recordRead.load(); }));
        g_ScoreServerPort = takingPort;
        g_ScoreConnectTimeoutMs = 2000;
        ASSERT_TRUE(StartScoreSubmission());
        EXPECT_TRUE(SettledWithin(ARRIVAL_LIMIT_MS));
        EXPECT_EQ(LatestScoreSubmissionState(), SCORE_SEND_SENT);
        EXPECT_EQ(takingServer.Records().size(), 1u);
    }
    FinishScoreSubmissions();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ::close(silent);
    ::close(taking);
}

int s_SettingsOpens = 0;
void CountSettingsOpen(const char*) { s_SettingsOpens++; }

TEST(ScoreSettings, ReadFromTheIniWithDefaults)
{
    EnterNewFolder("score_settings");
    // The account, the game id and the port are the game's own: the file does not change them.
    WriteTextFile("data/scoreserver.ini", "[Score]\nHost=scores.example\nAddress=10.1.2.3\nPassword=ab123456\n"
                                          "Port=5000\nAccount=someone\nGameId=other\nKey=ABCDEFG\n");
    // The file is opened once for all its values.
    s_SettingsOpens = 0;
    SetRegularFileOpenHook(CountSettingsOpen);
    LoadScoreSettings();
    SetRegularFileOpenHook(nullptr);
    EXPECT_EQ(s_SettingsOpens, 1);
    EXPECT_STREQ(g_ScoreServerHost, "scores.example");
    EXPECT_STREQ(g_ScoreServerAddress, "10.1.2.3");
    EXPECT_STREQ(g_ScorePassword, "ab123456");
    EXPECT_STREQ(g_ScoreAccount, "okkcum");
    EXPECT_STREQ(g_ScoreGameId, "vyln_ruvex");
    EXPECT_EQ(g_ScoreServerPort, 4242);
    EXPECT_STREQ(g_ScoreKey, "ABCDEFG");
    EXPECT_EQ(ScoreKeyIsValid(), 1);

    testing::internal::CaptureStderr();
    LoadScoreSettings("data/missing.ini");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(g_ScoreServerHost, "");
    EXPECT_EQ(ScoreKeyIsValid(), 0);
    EXPECT_EQ(chdir(".."), 0);
}

} // namespace
