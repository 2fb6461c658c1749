// Start-up to the main menu, main-menu clicks and the end of the loop, headless.
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/menu_texts.h"
#include "game/level/play_view.h"
#include "game/play/play_camera.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/score_submitter.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/options_screen.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/d3d9.h"
#include "platform/messages.h"
#include "platform/shell_open.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/layer2d.h"
#include "scripts/script_codegen.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "shell_fixtures.h"
#include "tests/common/special_files.h"

namespace {

// A 24-bit TGA written bottom-up in BGR order: the pixel at (x, y) from the top.
struct Capture {
    std::string bytes;
    int width = 0, height = 0;
    void Pixel(int x, int y, int* r, int* g, int* b) const
    {
        const size_t at = 18 + ((size_t)(height - 1 - y) * width + x) * 3;
        *b = (uint8_t)bytes[at], *g = (uint8_t)bytes[at + 1], *r = (uint8_t)bytes[at + 2];
    }
    // True when some pixel of the rectangle is mostly the colour (0 red, 1 green, 2 blue).
    bool HasColour(int x0, int y0, int x1, int y1, int channel) const
    {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                int c[3];
                Pixel(x, y, &c[0], &c[1], &c[2]);
                if (c[channel] > 180 && c[(channel + 1) % 3] < 80 && c[(channel + 2) % 3] < 80)
                    return true;
            }
        }
        return false;
    }
};

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterNewFolder("game");
        WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
        WriteTextFile("data/aide0.txt", "Help\nEND\n");
        WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
        WriteMainScript();
        WriteMenuFontStrips();
        WriteSolidPicture("data/gfx/divers/mouse.png", 32, 32, 0, 0, 255); // the pointer
        WriteTextFile("data/scoreserver.ini", "[Score]\nHost=scores.example\n");
        // What a game before left behind: start-up clears it.
        g_BrickParallax[0] = 3.0f;
        g_BrickParallax[1] = 2.0f;
        g_ScoreServerHost[0] = 0;
        g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
        SetDesktopSizeOverride(1920, 1080);
        ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
        // Start-up runs the timed intro: a clock that moves 10 s a read ends it in three frames.
        UseSteppingClock(10000000);
        ASSERT_EQ(GameStartup(), 1);
        UseManualClock(1000000, 1);
        ResetFrameTimer();
    }
    void TearDown() override
    {
        if (!shutDown) {
            g_ExitCode = 1;
            GameShutdown();
        }
    }
    bool shutDown = false;
    // The centre of a main-menu row's hover box.
    void PointAtRow(int row)
    {
        const MenuItemBox box = MenuItemLayout((float)(g_RenderContext.width / 2),
            g_FontMenu0.GetTextWidth(MenuText(g_MainMenuLines[row])), MainMenuRowY(row), g_UiScaleX,
            g_FontMenu0.imageHeight);
        g_Input.mouseX = (int)box.centreX;
        g_Input.mouseY = (int)((box.top + box.bottom) / 2);
    }
};

TEST_F(GameMainTest, StartupReachesTheMainMenuWithTheUserTree)
{
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_UiScaleX, 1.0f);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(g_SavesFolder), std::string(cwd) + "/userdata/saves/");
    EXPECT_EQ(ReadTextFile(g_ConfigPath), "RESOLUTION 1\nCARTESON 1\nSOUND 1\nMUSIC 1\nVOLUME 10\nLANGUE 0\n"
                                          "AFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n");
    EXPECT_EQ(ReadTextFile(std::string(g_SavesFolder) + "config2.txt"), "Player\n0\n");
    EXPECT_EQ(ReadTextFile(g_HighScoresPath).size(), 7920u);
    EXPECT_GT(g_FontMenu0.imageHeight, 0);
    // The score service is known before any game is played.
    EXPECT_STREQ(g_ScoreServerHost, "scores.example");
    EXPECT_EQ(g_BrickParallax[0], 0.0f);
    EXPECT_EQ(g_BrickParallax[1], 0.0f);
    EXPECT_EQ(GameRunPass(), 1);
}

// Every pass shows the display setting: the layer's tilt and the play's flat-display flag, which
// the level editor may have left at 1 for its own view.
TEST_F(GameMainTest, PassesSetTheDisplayFromTheSetting)
{
    for (const int flat : { 1, 0 }) {
        g_Config.flatDisplay = (uint8_t)flat;
        g_PlayFlatDisplay = 1 - flat;
        ASSERT_EQ(GameRunPass(), 1);
        EXPECT_EQ(g_PlayFlatDisplay, flat);
        EXPECT_EQ(g_Layer2D.tilt, flat ? 0 : 1);
    }
}

TEST_F(GameMainTest, EachMainMenuItemReachesItsState)
{
    const int expected[MAIN_MENU_ROWS] = { GAME_STATE_NEW_GAME, GAME_STATE_HIGH_SCORES, GAME_STATE_HELP,
        GAME_STATE_OPTIONS, GAME_STATE_LEVEL_EDITOR, GAME_STATE_CREDITS, GAME_STATE_PRESENTATION_PAGE,
        GAME_STATE_QUIT_CONFIRM };
    for (int row = 0; row < MAIN_MENU_ROWS; row++) {
        g_GameState = GAME_STATE_MAIN_MENU;
        PointAtRow(row);
        g_Input.leftButton = 1;
        ASSERT_EQ(GameRunPass(), 1);
        EXPECT_EQ(g_GameState, expected[row]) << "row " << row;
        EXPECT_EQ(g_Input.leftButton, 0);
    }

    // The exact top edge of an item does not hover it; the click is still consumed.
    g_GameState = GAME_STATE_MAIN_MENU;
    const MenuItemBox box = MenuItemLayout((float)(g_RenderContext.width / 2), g_FontMenu0.GetTextWidth(MenuText(0)),
        MainMenuRowY(0), g_UiScaleX, g_FontMenu0.imageHeight);
    ASSERT_EQ(box.top, (float)(int)box.top);
    g_Input.mouseX = (int)box.centreX;
    g_Input.mouseY = (int)box.top;
    EXPECT_FALSE(MenuItemHovered(box, g_Input.mouseX, g_Input.mouseY));
    EXPECT_TRUE(MenuItemHovered(box, g_Input.mouseX, g_Input.mouseY + 1));
    // Strict on the sides too: exactly at the left edge is out, a hair inside is in.
    EXPECT_FALSE(MenuItemHovered(MenuItemBox { 100, 10, 0, 50 }, 90, 25));
    EXPECT_TRUE(MenuItemHovered(MenuItemBox { 100, 10, 0, 50 }, 91, 25));
    g_Input.leftButton = 1;
    GameRunPass();
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_Input.leftButton, 0);
}

// Page Up held two seconds at 60 passes a second tilts the layer up to 30 and no further; Page
// Down held as long stops at 5.
TEST_F(GameMainTest, PageUpAndDownHeldStopAtTheTiltBounds)
{
    g_Layer2D.tiltAngle = 20.0f;
    for (const int key : { VK_PRIOR, VK_NEXT }) {
        g_Input.keyDown[key] = 1;
        for (int pass = 0; pass < 120; pass++)
            ASSERT_EQ(GameRunPass(), 1);
        g_Input.keyDown[key] = 0;
        EXPECT_EQ(g_Layer2D.tiltAngle, key == VK_PRIOR ? 30.0f : 5.0f);
    }
}

// While the data medium is gone a pass shows only the notice: the screen's click waits.
TEST_F(GameMainTest, WithTheMediumGoneAPassOnlyShowsTheNotice)
{
    g_GameState = GAME_STATE_MAIN_MENU;
    PointAtRow(0);
    g_Input.leftButton = 1;
    g_Input.mediaRemoved = 1;
    ASSERT_EQ(GameRunPass(), 1);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(g_Input.leftButton, 1);
    g_Input.mediaRemoved = 0;
    ASSERT_EQ(GameRunPass(), 1);
    EXPECT_EQ(g_GameState, GAME_STATE_NEW_GAME);
}

// On a slow machine the pointer runs ahead of the one message a pass takes: the player moved to
// row 1, clicked it and moved on to row 2 before the game took the move. Each message acts at
// its own place: the pointer stays on row 1 until the move to row 2 is taken, and row 1 is chosen.
TEST_F(GameMainTest, AClickTakenLateActsWhereItWasMade)
{
    PointAtRow(1);
    const int clickX = g_Input.mouseX, clickY = g_Input.mouseY;
    PointAtRow(2);
    const int laterX = g_Input.mouseX, laterY = g_Input.mouseY;
    g_Input.mouseX = g_Input.mouseY = 0;
    QueueMouseMotion(clickX - 40, clickY + 30);
    QueueMouseMotion(clickX, clickY);
    PushShellClick(clickX, clickY);
    QueueMouseMotion(laterX, laterY);
    ASSERT_EQ(PendingMessageCount(), 4) << "a move, the press, the release and the move on";
    POINT now;
    GetCursorPos(&now);
    ASSERT_EQ(now.x, laterX);
    ASSERT_EQ(now.y, laterY);
    for (int pass = 0; pass < 3; pass++) {
        ASSERT_EQ(GameRunPass(), 1);
        EXPECT_EQ(g_Input.mouseX, clickX) << "pass " << pass;
        EXPECT_EQ(g_Input.mouseY, clickY) << "pass " << pass;
    }
    EXPECT_EQ(g_GameState, GAME_STATE_HIGH_SCORES);
    ASSERT_EQ(GameRunPass(), 1);
    EXPECT_EQ(g_Input.mouseX, laterX);
    EXPECT_EQ(g_Input.mouseY, laterY);
    EXPECT_EQ(g_GameState, GAME_STATE_HIGH_SCORES);
}

// F9 in a pass with the mouse on the first item: the capture shows that item in the second menu
// font, the next one in the first, and the pointer at the mouse.
TEST_F(GameMainTest, ScreenshotShowsTheHoveredItemAndThePointer)
{
    PointAtRow(0);
    g_Input.keyDown[VK_F9] = 1;
    ASSERT_EQ(GameRunPass(), 1);
    EXPECT_EQ(g_Input.keyDown[VK_F9], 0);
    Capture capture;
    capture.bytes = ReadTextFile(std::string(g_CapturesFolder) + "screenshot0000.tga");
    ASSERT_GT(capture.bytes.size(), 18u);
    capture.width = (uint8_t)capture.bytes[12] | (uint8_t)capture.bytes[13] << 8;
    capture.height = (uint8_t)capture.bytes[14] | (uint8_t)capture.bytes[15] << 8;
    ASSERT_EQ(capture.bytes.size(), 18u + (size_t)capture.width * capture.height * 3);
    const int mx = g_Input.mouseX, my = g_Input.mouseY;
    const int row = (int)MenuRowHeight();
    const int top0 = (int)MainMenuRowY(0) - 20;
    EXPECT_TRUE(capture.HasColour(mx - 200, top0, mx - 1, top0 + row, 1)) << "hovered item in the second font";
    EXPECT_FALSE(capture.HasColour(mx - 200, top0, mx - 1, top0 + row, 0));
    EXPECT_TRUE(capture.HasColour(mx - 200, top0 + row, mx + 200, top0 + 2 * row, 0)) << "next item in the first font";
    EXPECT_TRUE(capture.HasColour(mx + 4, my + 4, mx + 28, my + 28, 2)) << "pointer";
}

TEST_F(GameMainTest, EscapeThenQuitEndsWithCodeTwoAndKeepsConfig)
{
    g_Input.keyDown[VK_ESCAPE] = 1;
    GameRunPass();
    EXPECT_EQ(g_GameState, GAME_STATE_QUIT_CONFIRM);
    EXPECT_EQ(g_MenuExitCode, 2);
    g_GameState = GAME_STATE_QUIT;
    g_Config.volume = 3;
    EXPECT_EQ(GameRunPass(), 0);
    EXPECT_EQ(g_ExitCode, 2);
    GameShutdown();
    shutDown = true;
    EXPECT_NE(ReadTextFile(g_ConfigPath).find("VOLUME 10"), std::string::npos);
}

TEST(GameStartupFailure, MissingDataSetIsOneLineAndNoStart)
{
    EnterNewFolder("nodata");
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameStartup(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("data set is missing"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

} // namespace

namespace {

TEST(TroubleshootingPage, NamesTheAdapterTwiceAsText)
{
    EnterNewFolder("trouble");
    WriteTroubleshootingPage();
    const std::string page = ReadTextFile("troubleshooting.html");
    ASSERT_NE(page, "<missing>");
    const std::string name = GetDisplayAdapterName();
    const size_t first = page.find("<I>" + name + "</I>");
    ASSERT_NE(first, std::string::npos) << name;
    EXPECT_NE(page.find("<I>" + name + "</I>", first + 1), std::string::npos);
    for (const char* text : { "TroubleShooting", "DirectX End-User Runtimes (June 2010)",
             "(D3DX9_43.LIB or D3DCompiler_43.LIB missing)" })
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

// The page is saved as every file of the program is: a FIFO in its place is neither waited for
// (an open for writing would wait for a reader) nor replaced, and the failed save is said in one
// line. Run in a child that an alarm ends.
TEST(TroubleshootingPage, AFifoInItsPlaceIsLeftWithoutWaiting)
{
    EnterNewFolder("trouble_fifo");
    ASSERT_TRUE(MakeFifo("troubleshooting.html"));
    RunInChildWithAlarm("the page's save over a FIFO", 10, [] {
        testing::internal::CaptureStderr();
        WriteTroubleshootingPage();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("troubleshooting.html: not saved: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    });
    struct stat status;
    EXPECT_TRUE(stat("troubleshooting.html", &status) == 0 && S_ISFIFO(status.st_mode));
}

} // namespace

namespace {

TEST_F(GameMainTest, SpriteGridDrawsWithoutTiles)
{
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    DrawSpriteGrid();
    g_RenderContext.EndFrame();
    EXPECT_EQ(g_Layer2D.scaleX, 1.0f);
    EXPECT_EQ(g_Layer2D.width, (float)g_RenderContext.GetTargetWidth());
}

// Each cell draws the tile its table entry names. With the quad batch on, binding another texture
// sends the batch, so the draws count the runs of equal slots in drawing order (rows, then
// columns): a grid that drew one slot everywhere would send only what fills the batch.
TEST_F(GameMainTest, SpriteGridCellsDrawTheirOwnTiles)
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    for (int slot : { 1710, 1711, 1712 }) g_RenderContext.CreateSquareTextureInSlot(slot, 16, pixels.data(), 16, 1);
    g_RenderContext.SetState(27, 1);
    // Flat sprites go through the quad batch; a start-up earlier in the run may have left the
    // layer tilted, where each sprite is a 3D quad of its own.
    const uint8_t tiltBefore = g_Layer2D.tilt;
    g_Layer2D.tilt = 0;
    const struct {
        const char* name;
        int (*slotOf)(int c, int r);
        int runs;
    } cases[] = {
        { "a tile a row", [](int, int r) { return 1710 + r % 3; }, 20 },
        { "four tiles a row", [](int c, int r) { return 1710 + (c / 4 + r) % 3; }, 80 },
        { "a tile a column", [](int c, int) { return c < 15 ? 1710 + c % 2 : 1712; }, 320 },
    };
    for (const auto& k : cases) {
        for (int c = 0; c < 16; ++c) {
            for (int r = 0; r < 20; ++r) g_MenuBackdropTiles[c][r] = k.slotOf(c, r);
        }
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        ResetDrawCounters();
        DrawSpriteGrid();
        g_RenderContext.FlushQuadBatch();
        g_RenderContext.EndFrame();
        EXPECT_EQ(ReadDrawCounters().drawCalls, k.runs) << k.name;
    }
    g_RenderContext.SetState(27, 0);
    g_Layer2D.tilt = tiltBefore;
    for (int slot : { 1710, 1711, 1712 }) g_RenderContext.FreeTexture(slot);
}

} // namespace

namespace {

// Every pass writes the music's volume and mode from the settings, whether or not the sound
// engine runs: the options screen stops it and starts it again, and a volume chosen meanwhile is
// the one the music then plays at.
TEST_F(GameMainTest, EveryPassWritesTheMusicSettings)
{
    for (const bool running : { true, false }) {
        if (!running)
            StopSoundEngine();
        const struct {
            int volume, music, mode;
        } settings[] = { { 3, 1, MUSIC_FULL }, { 7, 0, MUSIC_MUTE } };
        for (const auto& s : settings) {
            g_Config.volume = s.volume, g_Config.music = s.music;
            g_MusicVolumeCeiling = -1.0f, g_MusicFadeMode = 0;
            ASSERT_EQ(GameRunPass(), 1);
            EXPECT_FLOAT_EQ(g_MusicVolumeCeiling.load(), (float)s.volume / 10.0f) << (running ? "running" : "stopped");
            // A running mixer takes the mode at its next chunk and leaves -1.
            if (!running) {
                EXPECT_EQ(g_MusicFadeMode.load(), s.mode);
            }
        }
    }
}

// The game ended from the quit box, whose music threads stand suspended with a chunk asked of
// the mixer: shutdown leaves no request standing for a mixer that is gone.
TEST_F(GameMainTest, ShutdownLeavesNoChunkAskedOfTheMixer)
{
    if (g_SoundRunning == 0)
        GTEST_SKIP() << "no sound engine";
    SuspendMusicThreads();
    g_ChunkRequest = 1;
    g_ExitCode = 1;
    GameShutdown();
    shutDown = true;
    EXPECT_EQ(g_ChunkRequest.load(), 0);
}

// F12 through the window procedure ends the loop with code 1 and saves what was changed once the
// closing page is left with Enter.
TEST_F(GameMainTest, F12SavesTheChangedSettings)
{
    g_Config.volume = 4;
    g_Config.flatDisplay = 1;
    SendMessageA(g_MainWindow, WM_KEYDOWN, VK_F12, 0);
    int passes = 0;
    while (GameRunPass() && passes < 10)
        passes++;
    EXPECT_EQ(g_ExitCode, 1);
    // Every entry of the scripts' string pool is in use: shutdown frees the pool, so a later
    // start begins with a fresh one.
    while (PoolTake() != nullptr) {
    }
    PushShellKey(SDL_SCANCODE_RETURN, false);
    GameShutdown();
    shutDown = true;
    EXPECT_NE(PoolTake(), nullptr) << "the pool was kept through shutdown";
    PoolFree();
    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    LoadCONFIG();
    EXPECT_EQ(g_Config.volume, 4);
    EXPECT_EQ(g_Config.flatDisplay, 1);
    EXPECT_NE(ReadTextFile(g_ConfigPath).find("AFFICHAGE3D 0\n"), std::string::npos);
}

// At exit the game's own page is opened, named from the start folder: the default
// ".\\html\\index.html" is html/index.html there. A viewer that writes down what it was given
// stands in for the desktop's.
TEST_F(GameMainTest, ExitOpensTheGamesOwnPage)
{
    mkdir("html", 0755);
    WriteTextFile("html/index.html", "<HTML></HTML>\n");
    WriteTextFile("viewer.sh", "#!/bin/sh\nprintf '%s' \"$1\" > opened.tmp && mv opened.tmp opened.txt\n");
    chmod("viewer.sh", 0755);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    SetShellOpenProgram((std::string(cwd) + "/viewer.sh").c_str());
    SetShellOpenEnabled(1);
    g_ExitCode = 1;
    GameShutdown();
    shutDown = true;
    SetShellOpenEnabled(0);
    SetShellOpenProgram(nullptr);
    std::string opened = "<missing>";
    for (int wait = 0; wait < 1000 && opened == "<missing>"; wait++) {
        opened = ReadTextFile("opened.txt");
        if (opened == "<missing>")
            SDL_Delay(10);
    }
    EXPECT_EQ(opened, std::string(cwd) + "/html/index.html");
}

// A sound engine that cannot start leaves the run silent but CARTESON as configured, and says
// once which audio driver failed.
TEST(GameStartupAudio, FailedAudioKeepsTheSoundCardSetting)
{
    EnterNewFolder("noaudio");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteMainScript();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    g_Config = GameConfig { 1, 1, 1, 1, 10, 0, 0, 0, 0 };
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    UseSteppingClock(10000000);
    testing::internal::CaptureStderr();
    ASSERT_EQ(GameStartup(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    size_t audioLines = 0;
    for (size_t at = err.find("audio"); at != std::string::npos; at = err.find("audio", at + 1))
        audioLines++;
    EXPECT_EQ(audioLines, 1u) << err;
    const size_t line = err.find("no-such-driver");
    ASSERT_NE(line, std::string::npos) << err;
    EXPECT_EQ(err.rfind('\n', line), err.rfind('\n', err.find("audio"))) << "the driver is named on that line";
    EXPECT_EQ(g_SoundRunning, 0);
    EXPECT_EQ(g_Config.soundCard, 1);
    g_ExitCode = 1;
    GameShutdown();
    EXPECT_NE(ReadTextFile(g_ConfigPath).find("CARTESON 1\n"), std::string::npos);
}

} // namespace

namespace {

// No graphics device: the troubleshooting page is written, start-up stops and nothing is saved.
TEST(GameStartupDevice, FailedDeviceLeavesThePageAndSavesNothing)
{
    EnterNewFolder("nodevice");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteMainScript();
    WriteTextFile("userdata/saves/config.txt", "RESOLUTION 1\nCARTESON 0\nSOUND 1\nMUSIC 1\nVOLUME 4\nLANGUE 0\n"
                                               "AFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n");
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    SimulateDeviceCreationFailure(1);
    EXPECT_EQ(GameStartup(), 0);
    SimulateDeviceCreationFailure(0);
    EXPECT_NE(ReadTextFile("troubleshooting.html"), "<missing>");
    EXPECT_NE(ReadTextFile(g_ConfigPath).find("VOLUME 4\n"), std::string::npos);
    EXPECT_EQ(ReadTextFile(std::string(g_SavesFolder) + "config2.txt"), "<missing>");
}

// A LANGUE the language list lacks (the list damaged or missing, or the number out of it) is
// said as every other line about config.txt is, with the file's path and the line; the run uses
// language 0's texts, and the exit saves the setting back as it was read.
// A score file gone while the settings stay: start-up shows the default tables, as a first run
// writes them, not entries of 0 without names.
TEST(GameStartupScores, AMissingScoreFileGivesTheDefaultTables)
{
    EnterNewFolder("missing_scores");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteMainScript();
    WriteTextFile("userdata/saves/config.txt", "RESOLUTION 1\nCARTESON 0\nSOUND 1\nMUSIC 1\nVOLUME 4\nLANGUE 0\n"
                                               "AFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n");
    memset(g_HighScores, 0, sizeof g_HighScores);
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    SimulateDeviceCreationFailure(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameStartup(), 0);
    testing::internal::GetCapturedStderr();
    SimulateDeviceCreationFailure(0);
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        EXPECT_EQ(g_HighScores[t][0].score, 250000) << t;
        EXPECT_EQ(g_HighScores[t][9].score, 25000) << t;
        EXPECT_STREQ(g_HighScores[t][9].name, "Z.O.V.") << t;
    }
    ASSERT_EQ(chdir(".."), 0);
}

TEST(GameStartupLanguage, UnlistedLanguageRunsAsZeroAndIsSavedAsRead)
{
    const struct {
        const char* list; // null: no languages.txt
        int language;
    } cases[] = {
        { "2 Fr En\n", 7 },
        { "2 Fr\n", 1 },
        { "x\n", 1 },
        { nullptr, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "no list");
        EnterNewFolder("unlisted_language" + std::to_string(&c - cases));
        WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
        WriteTextFile("data/textes1.txt", MenuTextFile("Other"));
        if (c.list)
            WriteTextFile("data/scripts/languages.txt", c.list);
        WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
        WriteMainScript();
        const std::string settings = "RESOLUTION 1\nCARTESON 0\nSOUND 1\nMUSIC 1\nVOLUME 4\nLANGUE " +
            std::to_string(c.language) + "\nAFFICHAGE3D 1\nCOLLISION 0\nTEKNO 0\n";
        WriteTextFile("userdata/saves/config.txt", settings);
        SetDesktopSizeOverride(640, 480);
        ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
        SimulateDeviceCreationFailure(1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GameStartup(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        SimulateDeviceCreationFailure(0);
        const std::string language = std::to_string(c.language);
        EXPECT_NE(err.find(std::string(g_ConfigPath) + ":6: LANGUE " + language +
                      " is not in the language list; this run uses 0 and the file keeps " + language + "\n"),
            std::string::npos)
            << err;
        EXPECT_STREQ(MenuText(0), "Item 0");
        SaveCONFIG(); // as the exit does
        EXPECT_EQ(ReadTextFile(g_ConfigPath), settings);
        ASSERT_EQ(chdir(".."), 0);
    }
}

} // namespace
