/*
 * Builds a small data folder for each test, starts the game in it and replaces play's four stage
 * calls with scripted ones. SetUp writes the texts, fonts and pictures before it opens the window
 * and runs start-up, then resets the globals and counters that outlive a test. From there a test
 * queues results, and each scripted update takes one from the front while the other calls count or
 * record what play asked for. TearDown puts the real stage calls back before it shuts the game
 * down.
 */
#include "play_shell_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/level_file.h"
#include "game/level/level_sequence.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

// The stage calls are plain functions with no fixture object to reach, so what they record is
// static and SetUp has to clear it for each test.
std::vector<std::string> PlayShellTest::started;
int PlayShellTest::unloads = 0;
int PlayShellTest::frozenFrames = 0;
int PlayShellTest::updates = 0;
std::deque<int> PlayShellTest::results;
int PlayShellTest::pointsPerUpdate = 0;

void WriteSolidPicture(const std::string& path, int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    WriteTextFile(path + ".keep", "");
    Image image = {};
    image.width = width;
    image.height = height;
    image.hasAlpha = 1;
    image.pixels = static_cast<uint8_t*>(calloc((size_t)width * height, 4));
    for (int i = 0; i < width * height; i++) {
        // Pixel i takes the four bytes from i * 4: for i = 2 red is byte 8 and alpha byte 11, at
        // 255 so that the picture is opaque.
        image.pixels[i * 4] = r, image.pixels[i * 4 + 1] = g, image.pixels[i * 4 + 2] = b, image.pixels[i * 4 + 3] = 255;
    }
    SavePngFile(path.c_str(), &image, 0);
    free(image.pixels);
}

namespace {

int ScriptedStart(const char* name)
{
    // Folder and name are joined without a separator, so g_LevelFolder must end in a slash, as
    // SetUp leaves it.
    const std::string path = std::string(g_LevelFolder) + name;
    std::unique_ptr<LevelData> level(new LevelData);
    if (LoadLevelFile(level.get(), fopen(path.c_str(), "rb"), path.c_str()) == 0)
        return 0;
    PlayShellTest::started.push_back(name);
    return 1;
}
void ScriptedUnload() { PlayShellTest::unloads++; }
// The frozen frame frees the mouse, as the real one does.
void ScriptedFrozen()
{
    PlayShellTest::frozenFrames++;
    g_Input.captureMouse = 0;
}

} // namespace

// The scripted update is a member's friend in spirit: it reads the queue through the statics.
static int ScriptedUpdate()
{
    PlayShellTest::updates++;
    // Play holds the mouse, as the real frame does.
    g_Input.captureMouse = 1;
    // The points are added before the result is returned, so play finds them already pending when
    // it acts on that result.
    g_PendingScore += PlayShellTest::pointsPerUpdate;
    // An empty queue answers 0, so a test queues results only up to the one it needs: with 0, 0, 1
    // queued, the third update returns 1 and later ones 0.
    if (PlayShellTest::results.empty())
        return 0;
    const int result = PlayShellTest::results.front();
    PlayShellTest::results.pop_front();
    return result;
}

void PlayShellTest::SetUp()
{
    EnterNewFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("data/aide0.txt", "Help\nEND\n");
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteMainScript();
    WriteTextFile("data/gfx/fontes/.keep", "");
    // A font source that lists no characters gets a strip of the capitals A to Z.
    for (const ImageFontSource& source : g_ImageFontSources)
        WriteFontStrip(source.path, source.characters ? source.characters : "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 255, 255,
                       255);
    WriteSolidPicture("data/gfx/divers/phong.png", 16, 16, 200, 100, 50);
    WriteSolidPicture("data/gfx/divers/mouse.png", 32, 32, 0, 0, 255); // the pointer
    WriteTextFile("data/niveaux/.keep", "");
    g_Config = GameConfig { 1, 0, 1, 1, 10, 0, 0, 0, 0 };
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    // Start-up runs the timed intro: a clock that moves 10 s a read ends it in a few frames.
    UseSteppingClock(10000000);
    ASSERT_EQ(GameStartup(), 1);
    // The stepping clock serves start-up only; left on, it would move the tests' own passes 10 s
    // at each read.
    UseManualClock(1000000, 1);
    snprintf(g_LevelFolder, sizeof g_LevelFolder, "data/niveaux/");
    // Play's globals outlive a test when several run in one process.
    g_GameOverTimer = g_GameCompleteTimer = 0;
    g_InGameQuitBox = g_Paused = g_LevelPending = g_NewGameRequested = g_StartFromCode = 0;
    g_ScoreQualified = g_ScoreSubmitted = g_ScoreSent = 0;
    g_LevelSetIndex = 0;
    g_Input = InputState {};
    started.clear();
    results.clear();
    unloads = frozenFrames = updates = pointsPerUpdate = 0;
    g_StagePlayCalls = { ScriptedStart, ScriptedUnload, ScriptedUpdate, ScriptedFrozen };
}

void PlayShellTest::TearDown()
{
    UseRealStagePlayCalls();
    // Whatever exit code the test ended with, shutdown runs with code 1.
    g_ExitCode = 1;
    GameShutdown();
    // Leaves the folder that SetUp entered, so the next test does not make its own inside it.
    ASSERT_EQ(chdir(".."), 0);
}

void PlayShellTest::AddLevelFile(const std::string& name, bool cut)
{
    const std::string path = "data/niveaux/" + name;
    std::unique_ptr<LevelData> level(new LevelData);
    memset(level.get(), 0, sizeof(LevelData));
    // The cells are marked empty one by one, so the level does not depend on a zeroed cell meaning
    // no brick.
    for (BrickCell& cell : level->cells)
        cell.idAndType = EMPTY_CELL;
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(level.get(), 1, cut ? sizeof(LevelData) / 2 : sizeof(LevelData), file);
    fclose(file);
}

void PlayShellTest::AddNormalLevels(int count)
{
    for (int i = 1; i <= count; i++)
        AddLevelFile("niveau" + std::to_string(i) + ".niv");
}

void PlayShellTest::StartNewGame()
{
    // Sets the request and the state directly, without going through the new-game screen. A failed
    // assertion here returns only from this helper, not from the test that called it.
    g_NewGameRequested = 1;
    g_GameState = GAME_STATE_PLAYING;
    ASSERT_EQ(GameRunPass(), 1);
}

void PlayShellTest::PointAtItem(const char* text, float x, float y)
{
    PointAtCentredItem(text, y);
    // The centred version has set the height; only x is replaced. Text from x = 200, 80 wide at
    // scale 0.5, gives 200 + 20 = 220.
    g_Input.mouseX = (int)(x + g_FontMenu0.GetTextWidth(text) * g_UiScaleX / 2.0f);
}

void PlayShellTest::PointAtCentredItem(const char* text, float y)
{
    const MenuItemBox box = MenuItemLayout((float)(g_RenderContext.width / 2), g_FontMenu0.GetTextWidth(text), y,
        g_UiScaleX, g_FontMenu0.imageHeight);
    g_Input.mouseX = (int)box.centreX;
    g_Input.mouseY = (int)((box.top + box.bottom) / 2);
}
