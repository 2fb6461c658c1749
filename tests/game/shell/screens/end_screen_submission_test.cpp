// The online submission of a qualifying score on the end screens, to a loopback listener.
// The socket layer first and without its names made global: the test also uses the system's.
#define WINSOCK_LAYER_IMPLEMENTATION
#include "game/shell/files/score_submitter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/level/game_state.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/score_record.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/window/shell_state.h"
#include "loopback_server.h"
#include "play_shell_fixture.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"

namespace {

const int LINE_SUBMITTED = 94;

std::vector<std::string> s_Drawn;

void NoteText(const ImageFontTextDraw& draw) { s_Drawn.push_back(draw.text); }

// A socket bound to a loopback port without listening: connects there are refused, and no
// other test can take the port meanwhile.
int BoundWithoutListening(int* port)
{
    const int s = ::socket(PF_INET, SOCK_STREAM, 0);
    ::sockaddr_in address = {};
    address.sin_family = PF_INET;
    address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
    if (s < 0 || ::bind(s, (::sockaddr*)&address, sizeof address) != 0)
        return -1;
    socklen_t size = sizeof address;
    getsockname(s, (::sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
    return s;
}

class EndScreenSubmissionTest : public PlayShellTest {
protected:
    void SetUp() override
    {
        PlayShellTest::SetUp();
        savedTimeoutMs = g_ScoreConnectTimeoutMs;
        g_ImageFontTextObserver = NoteText;
        listener = ::socket(PF_INET, SOCK_STREAM, 0);
        ::sockaddr_in address = {};
        address.sin_family = PF_INET;
        address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
        ASSERT_EQ(::bind(listener, (::sockaddr*)&address, sizeof address), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        socklen_t size = sizeof address;
        getsockname(listener, (::sockaddr*)&address, &size);
        port = ntohs(address.sin_port);
        server = std::make_unique<LoopbackRecordServer>(listener);
        AddNormalLevels(2);
    }
    void TearDown() override
    {
        FinishScoreSubmissions();
        server.reset();
        ::close(listener);
        g_ImageFontTextObserver = nullptr;
        s_Drawn.clear();
        g_ScoreConnectTimeoutMs = savedTimeoutMs;
        g_ScoreServerPort = SCORE_SERVER_PORT;
        PlayShellTest::TearDown();
    }
    // A game of set `set` ends with a qualifying score; the settings point at the listener, or
    // at `serverPort` (with no host: nowhere).
    void EndGame(int set, int mode, const char* host = "127.0.0.1", int serverPort = 0)
    {
        g_LevelSetIndex = set;
        g_ScoreSubmitMode = mode;
        StartNewGame();
        snprintf(g_ScoreServerHost, SCORE_SETTING_SIZE, "%s", host);
        g_ScoreServerPort = serverPort ? serverPort : port;
        snprintf(g_ScoreKey, sizeof g_ScoreKey, "ABCDEFG");
        g_Score = 300000;
        results.push_back(2);
        GameRunPass();
        ASSERT_EQ(g_ScoreQualified, 1);
    }
    // Records the server took since the last call, once the workers ended.
    int RecordsReceived()
    {
        FinishScoreSubmissions();
        const std::vector<std::string> records = server->Records();
        int count = 0;
        for (size_t i = recordsSeen; i < records.size(); i++)
            count += records[i].size() > 4 ? 1 : 0;
        recordsSeen = records.size();
        return count;
    }
    // Whether the next pass draws the "sent" line.
    bool NextPassShowsSentLine()
    {
        s_Drawn.clear();
        GameRunPass();
        return std::find(s_Drawn.begin(), s_Drawn.end(), MenuText(LINE_SUBMITTED)) != s_Drawn.end();
    }
    // The pass after the worker ended: the end screen learns what became of the record.
    bool SentLineOnceTheWorkerEnded()
    {
        FinishScoreSubmissions();
        return NextPassShowsSentLine();
    }
    int listener = -1;
    int port = 0;
    std::unique_ptr<LoopbackRecordServer> server;
    size_t recordsSeen = 0;
    int savedTimeoutMs = 0;
};

int ScoreServerLines(const std::string& err)
{
    int count = 0;
    for (size_t at = err.find("score server:"); at != std::string::npos; at = err.find("score server:", at + 1))
        count++;
    return count;
}

// The "sent" line shows only once the server took the record: not for a port where nothing
// listens, nor for a server whose queue is full so that the connection never completes before
// the time-out; each failure says one stderr line.
TEST_F(EndScreenSubmissionTest, SentLineShowsOnlyForARecordThatWentOut)
{
    // Long enough for a busy machine to start the worker and connect on the loopback interface.
    g_ScoreConnectTimeoutMs = 2000;
    int closedPort = 0;
    const int closed = BoundWithoutListening(&closedPort);
    ASSERT_GE(closed, 0);
    unsigned short fullPort = 0;
    int held[4];
    const int full = StartFullLoopbackServer(&fullPort, held);
    ASSERT_GE(full, 0);
    struct Case {
        const char* server;
        int port;
        bool sent;
    };
    const Case cases[] = {
        { "accepting and reading", 0, true },
        { "nothing listening", closedPort, false },
        { "queue full", fullPort, false },
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EndGame(0, 0, "127.0.0.1", c.port);
        if (!c.sent) {
            EXPECT_FALSE(NextPassShowsSentLine()) << c.server << ": shown before the worker ended";
        }
        EXPECT_EQ(SentLineOnceTheWorkerEnded(), c.sent) << c.server;
        EXPECT_EQ(g_ScoreSent, c.sent ? 1 : 0) << c.server;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ScoreServerLines(err), c.sent ? 0 : 1) << c.server << ": " << err;
        EXPECT_EQ(RecordsReceived(), c.sent ? 1 : 0) << c.server;
        g_GameOverTimer = 0;
        g_GameState = GAME_STATE_MAIN_MENU;
    }
    CloseHeld(held);
    StopLoopbackServer(full);
    ::close(closed);
}

TEST_F(EndScreenSubmissionTest, ModeZeroSendsOneRecordPerEndScreenForSetZero)
{
    EndGame(0, 0);
    EXPECT_EQ(g_ScoreSubmitted, 1);
    for (int i = 0; i < 5; i++)
        GameRunPass();
    EXPECT_TRUE(SentLineOnceTheWorkerEnded());
    EXPECT_EQ(RecordsReceived(), 1);
}

TEST_F(EndScreenSubmissionTest, ModeZeroMarksSetOneSubmittedWithoutSending)
{
    EndGame(1, 0);
    EXPECT_EQ(g_ScoreSubmitted, 1);
    EXPECT_FALSE(SentLineOnceTheWorkerEnded()) << "no sent line for what was not sent";
    EXPECT_EQ(RecordsReceived(), 0);
}

// With no score server configured nothing is sent, no submit item is offered and no "sent"
// line shows; stderr says so once in the run.
TEST_F(EndScreenSubmissionTest, NoServerConfiguredSendsNothingAndSaysSoOnce)
{
    LoadScoreSettings("data/no_score_settings.ini");
    testing::internal::CaptureStderr();
    for (int mode : { 0, 1 }) {
        EndGame(0, mode, "");
        GameRunPass();
        EXPECT_EQ(g_ScoreSubmitted, 1) << mode;
        EXPECT_EQ(g_ScoreSent, 0) << mode;
        g_GameOverTimer = 0;
        g_GameState = GAME_STATE_MAIN_MENU;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("not configured"), std::string::npos) << err;
    EXPECT_EQ(RecordsReceived(), 0);
}

TEST_F(EndScreenSubmissionTest, ModeOneSendsOnAClickOfTheItem)
{
    EndGame(0, 1);
    GameRunPass();
    EXPECT_EQ(g_ScoreSubmitted, 0);
    EXPECT_EQ(RecordsReceived(), 0);
    PointAtCentredItem(MenuText(64), g_RenderContext.height - 40.0f * g_UiScaleX);
    g_Input.leftButton = 1;
    GameRunPass();
    EXPECT_EQ(g_ScoreSubmitted, 1);
    EXPECT_EQ(g_Input.leftButton, 0);
    EXPECT_EQ(g_GameState, GAME_STATE_PLAYING) << "the click was the item's, not a way out";
    EXPECT_TRUE(SentLineOnceTheWorkerEnded());
    EXPECT_EQ(RecordsReceived(), 1);
}

TEST_F(EndScreenSubmissionTest, ModeTwoAndHigherSetsSendNothing)
{
    EndGame(0, 2);
    GameRunPass();
    EXPECT_EQ(g_ScoreSubmitted, 0);
    g_GameOverTimer = 0;
    g_GameState = GAME_STATE_MAIN_MENU;
    EndGame(3, 0);
    GameRunPass();
    EXPECT_EQ(g_ScoreSubmitted, 0);
    EXPECT_EQ(RecordsReceived(), 0);
}

} // namespace
