// The level editor driven headless: mouse buttons and keys go through the window procedure,
// the pointer is placed on cells of the field, and each pass is one call of the screen.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "editor_fixtures.h"
#include "foundation/image.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_grid.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_random.h"
#include "game/level/game_resources.h"
#include "game/level/level_file.h"
#include "game/level/level_start.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "game/level/play_view.h"
#include "game/level/screen_metrics.h"
#include "game/level/shadow_map.h"
#include "game/scene/scene_state.h"
#include "game/shell/editor/level_editor.h"
#include "game/shell/editor/text_entry.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "game/shell/window/window_input.h"
#include "mesh/object3d.h"
#include "models/simple_mesh.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "shell_fixtures.h"
#include "tests/common/special_files.h"

namespace {

constexpr int WIDTH = EDITOR_TEST_WIDTH, HEIGHT = EDITOR_TEST_HEIGHT;

const char* const BRICK_TYPES = "DEFSPRITE\n{\n   TEXTURE=\"briques.png\"\n"
                                "   BOX:0\n   {\n      DEF=(0,0),(32,16)\n      COLOR=(1,1,1,1)\n   }\n"
                                "   BOX:3\n   {\n      DEF=(0,16),(64,32)\n      COLOR=(1,1,1,1)\n   }\n}\n";

std::vector<uint8_t> FileBytes(const std::string& path)
{
    const std::string text = ReadTextFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> LevelBytes()
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&g_Level);
    return std::vector<uint8_t>(p, p + sizeof(LevelData));
}

int BrickCells()
{
    int n = 0;
    for (const BrickCell& cell : g_Level.cells)
        n += cell.idAndType != EMPTY_CELL;
    return n;
}

class LevelEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterNewFolder(std::string("editor_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        OpenEditorDevice();
        WriteTextFile("data/scripts/BRIQUES.TXT", BRICK_TYPES);
        WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
        ASSERT_EQ(LoadMenuTexts("data/textes0.txt"), 1);
        snprintf(g_EditorFilePrefix, sizeof g_EditorFilePrefix, "NIV");
        // Every glyph 10 pixels wide, so the buttons' hover boxes have a known size.
        for (ImageFontGlyph& glyph : g_FontMain.glyphs)
            glyph.width = 10;
        g_FontMain.widthDivisor = 1.0f;
        g_FontMain.spacing = 0;
        g_FontMain.spaceWidth = 5;
        g_UiScaleX = WIDTH / 1920.0f;
        for (int i = 0; i < 3; i++) {
            snprintf(g_PersonalFolders[i], sizeof g_PersonalFolders[i], "personal %d/", i + 1);
            mkdir(g_PersonalFolders[i], 0755);
        }
        g_MainScript.enemyTypeCount = 4;
        g_MainScript.bossCount = 0;
        memset(&g_Input, 0, sizeof g_Input);
        LoadEditorResources();
        ASSERT_EQ(g_BrickTypeList[0], 0);
        ASSERT_EQ(g_BrickTypeList[1], 3);
    }
    void TearDown() override
    {
        // A boss chosen or an enemy type loaded by a test goes with it.
        if (g_EditorBoss > 0)
            EditorChangeBoss(0);
        UnloadEnemyType(0);
        UnloadEditorResources();
        UnloadBrickTypes();
    }

    void Pass(int frames = 1)
    {
        for (int i = 0; i < frames; i++)
            LevelEditorScreen();
    }
    // The pointer over a point of the field in level units.
    void PointAtLevel(float x, float y)
    {
        g_Input.mouseX = (int)((x + 0.5f) * WIDTH / EDITOR_VIEW_DEPTH);
        g_Input.mouseY = (int)((y - g_Scroll) * HEIGHT / EDITOR_VIEW_DEPTH);
    }
    void PointAtCell(int column, int row) { PointAtLevel((column + 0.5f) * CELL_WIDTH, (row + 0.5f) / 30.0f); }
    void Press() { SendButtonAtPointer(WM_LBUTTONDOWN); }
    void Release() { SendButtonAtPointer(WM_LBUTTONUP); }
    // A press and a release, one pass each.
    void Click()
    {
        Press();
        Pass();
        Release();
        Pass();
    }
    void ClickPanel(int referenceY)
    {
        g_Input.mouseX = 195;
        g_Input.mouseY = referenceY + 10;
        Click();
    }
    void Key(int code)
    {
        WindowProc(nullptr, WM_KEYDOWN, (WPARAM)code, 0);
        Pass();
        WindowProc(nullptr, WM_KEYUP, (WPARAM)code, 0);
    }
    void TypeName(const char* text)
    {
        for (const char* p = text; *p; p++)
            Key((unsigned char)*p);
        Key(VK_RETURN);
    }
    // The dialog box's point (a, b) in box units.
    void PointAtBox(float a, float b)
    {
        g_Input.mouseX = (int)(WIDTH / 2 - 128 + a * g_UiScaleX);
        g_Input.mouseY = (int)(HEIGHT / 2 - 128 + b * g_UiScaleX);
    }
    const BrickCell& Cell(int column, int row) { return g_Level.cells[column * GRID_ROWS + row]; }
    // The pixels of a pass of the main loop's editor state; the loop starts a frame with the
    // depth test on, as the pointer leaves it. Empty when no frame was drawn.
    std::vector<uint8_t> Frame()
    {
        Image image = {};
        if (!g_RenderContext.BeginFrame())
            return std::vector<uint8_t>();
        g_RenderContext.ClearFrame();
        g_RenderContext.SetState(1, 1);
        LevelEditorState();
        g_RenderContext.FlushQuadBatch();
        g_RenderContext.CaptureToImage(&image);
        g_RenderContext.EndFrame();
        std::vector<uint8_t> pixels;
        if (image.pixels != nullptr && image.width == WIDTH && image.height == HEIGHT)
            pixels.assign(image.pixels, image.pixels + (size_t)WIDTH * HEIGHT * 4);
        free(image.pixels);
        return pixels;
    }
};

TEST_F(LevelEditorTest, ClicksPaintRaiseAndHardenBricks)
{
    const BrickSize size = BrickTypeSize(0, BRICK_SIZE_PLACE);
    ASSERT_GT(size.widthCells, 0);
    PointAtCell(10, 5);
    Click();
    EXPECT_EQ(CellType(Cell(10, 5).idAndType), 0);
    EXPECT_EQ(Cell(10, 5).value, 1);
    EXPECT_EQ(Cell(10 + size.widthCells - 1, 5 + size.heightCells - 1).idAndType, Cell(10, 5).idAndType);
    EXPECT_EQ(BrickCells(), size.widthCells * size.heightCells);

    // After the double-click time a second click raises the value once.
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    Click();
    EXPECT_EQ(Cell(10, 5).value, 2);

    // Two quick clicks on an empty cell: an unbreakable brick.
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    PointAtCell(20, 40);
    Click();
    Press();
    Pass();
    Release();
    EXPECT_EQ(CellType(Cell(20, 40).idAndType), 0);
    EXPECT_EQ(Cell(20, 40).value, EDITOR_HARD_BRICK_VALUE);
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);

    // The right button removes the brick under the pointer.
    PointAtCell(10, 5);
    SendButtonAtPointer(WM_RBUTTONDOWN);
    Pass();
    SendButtonAtPointer(WM_RBUTTONUP);
    EXPECT_EQ(Cell(10, 5).idAndType, EMPTY_CELL);
    EXPECT_EQ(BrickCells(), size.widthCells * size.heightCells);
}

TEST_F(LevelEditorTest, ClicksBesideTheFieldPaintNothing)
{
    for (const float x : { -0.01f, -0.2f, 1.01f }) {
        PointAtLevel(x, 0.5f);
        Click();
        Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    }
    EXPECT_EQ(BrickCells(), 0);
}

// Bricks cast no shadow in the editor: its map keeps the field's border only.
TEST_F(LevelEditorTest, TheShadowMapHoldsOnlyTheBorder)
{
    PointAtCell(10, 5);
    Click();
    Pass();
    ASSERT_GT(BrickCells(), 0);
    const auto alphaAt = [](int x, int y) { return g_ShadowMap[(y * SHADOW_MAP_SIZE + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(0, 0), SHADOW_ALPHA);
    EXPECT_EQ(alphaAt(10 * 3 + 2, 5 * 2 + 2), 0);
}

// Leaving and coming back closes the boxes and resets the backdrop, boss and scroll only.
TEST_F(LevelEditorTest, ComingBackKeepsThePlayersChoices)
{
    g_EditorBrick = 1, g_EditorEnemyType = 2, g_EditorPlacing = 1;
    g_EditorOpenDialog = 1, g_EditorBackdrop = 7, g_Scroll = 1.0f;
    UnloadEditorResources();
    LoadEditorResources();
    EXPECT_EQ(g_EditorBrick, 1);
    EXPECT_EQ(g_EditorEnemyType, 2);
    EXPECT_EQ(g_EditorPlacing, 1);
    EXPECT_EQ(g_EditorOpenDialog, 0);
    EXPECT_EQ(g_EditorBackdrop, 1);
    EXPECT_EQ(g_Scroll, -0.05f);
}

// The tile map takes 16 columns of 51 draws, so the random numbers after it are the same.
TEST_F(LevelEditorTest, BackdropTileMapTakesSixteenColumnsOfFiftyOne)
{
    WriteTextFile("data/scripts/FONDS/FOND0.TXT", "FOND\n{\n\tNBRE=3\n}\n");
    UnloadEditorResources();
    SeedGameRand(7);
    LoadEditorResources();
    const int after = GameRand();
    SeedGameRand(7);
    const int first = GameRand();
    for (int i = 1; i < 16 * 51; i++)
        GameRand();
    EXPECT_EQ(GameRand(), after);
    EXPECT_EQ(g_BackdropTiles[0][0], BACKDROP_FIRST_SLOT + first % 3);
}

// The editor counts the scene's frames over 0..50 and shows the field flat without touching the
// player's display setting.
TEST_F(LevelEditorTest, PassesCountTheSceneFramesAndShowTheFieldFlat)
{
    const uint8_t setting = g_Config.flatDisplay;
    g_PlayFlatDisplay = 0;
    g_SceneFrameCounter = 49;
    Pass();
    EXPECT_EQ(g_SceneFrameCounter, 50);
    Pass();
    EXPECT_EQ(g_SceneFrameCounter, 0);
    EXPECT_EQ(g_PlayFlatDisplay, 1);
    EXPECT_EQ(g_Config.flatDisplay, setting);
}

TEST_F(LevelEditorTest, PaletteClickSelectsTheTypeUnderThePointer)
{
    // Type 3's box on the brick image: u 0 .. 0.25, v 0.06 .. 0.12.
    const float top = 0.6f * EDITOR_VIEW_DEPTH + g_Scroll;
    PointAtLevel(-0.475f + 0.1f * 0.4f, top + 0.09f * 16.0f / 30.0f);
    Click();
    EXPECT_EQ(g_EditorBrick, 1);
    // A point on no box selects type 0 (after the double-click time: a quick second press
    // belongs to the field).
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    PointAtLevel(-0.475f + 0.9f * 0.4f, top + 0.9f * 16.0f / 30.0f);
    Click();
    EXPECT_EQ(g_EditorBrick, 0);
    EXPECT_EQ(BrickCells(), 0);
}

TEST_F(LevelEditorTest, SpaceClickAndDragPlaceAGenerator)
{
    g_EditorEnemyType = 2;
    Key(VK_SPACE);
    EXPECT_EQ(g_EditorPlacing, 1);
    PointAtLevel(0.5f, 1.0f);
    Press();
    Pass();
    ASSERT_EQ(g_Level.generatorCount, 1);
    EXPECT_EQ(g_EditorPlacing, 2);
    PointAtLevel(0.6f, 1.2f);
    Pass();
    Release();
    Pass();
    EXPECT_EQ(g_EditorPlacing, 0);
    const EnemyGenerator& g = g_Level.generators[0];
    EXPECT_NEAR(g.x, 0.5f, 0.002f);
    EXPECT_NEAR(g.y, 1.0f, 0.004f);
    EXPECT_NEAR(g.dirX, 0.1f, 0.003f);
    EXPECT_NEAR(g.dirY, 0.2f, 0.005f);
    EXPECT_EQ(g.enemyType, 2);
    EXPECT_EQ(BrickCells(), 0);

    // A click outside the field ends placing without a generator.
    Key(VK_SPACE);
    PointAtLevel(-0.3f, 1.0f);
    Click();
    EXPECT_EQ(g_EditorPlacing, 0);
    EXPECT_EQ(g_Level.generatorCount, 1);
}

TEST_F(LevelEditorTest, ThirtyThirdGeneratorIsRefusedAndDeleteRemovesTheSelected)
{
    g_Level.generatorCount = LEVEL_GENERATORS;
    for (int i = 0; i < LEVEL_GENERATORS; i++)
        g_Level.generators[i] = EnemyGenerator { 0.02f * i, 1.0f, 0.0f, 0.1f, 0 };
    Key(VK_SPACE);
    EXPECT_EQ(g_EditorPlacing, 0);
    g_EditorGenerator = 1;
    Key(VK_DELETE);
    EXPECT_EQ(g_Level.generatorCount, LEVEL_GENERATORS - 1);
    EXPECT_FLOAT_EQ(g_Level.generators[1].x, 0.04f);
    EXPECT_FLOAT_EQ(g_Level.generators[30].x, 0.62f);
    g_EditorGenerator = 40;
    Pass();
    EXPECT_EQ(g_EditorGenerator, LEVEL_GENERATORS - 2);
}

TEST_F(LevelEditorTest, SavedLevelOpensAgainByteForByte)
{
    PointAtCell(3, 2);
    Click();
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    PointAtCell(30, 100);
    Click();
    g_Level.generatorCount = 1;
    g_Level.generators[0] = EnemyGenerator { 0.25f, 0.5f, 0.1f, 0.05f, 3 };
    g_EditorFolder = 1;
    // Boss 1 from the boss spinner's right arrow; the file need not exist.
    g_MainScript.bossCount = 3;
    g_Input.mouseX = 300;
    g_Input.mouseY = 230;
    Click();
    ASSERT_EQ(g_EditorBoss, 1);

    ClickPanel(50);
    ASSERT_EQ(g_EditorSaveDialog, 1);
    EXPECT_STREQ(g_EditorFileName, "NIV1");
    for (int i = 0; i < 4; i++)
        Key(VK_BACK);
    TypeName("TEST1");
    EXPECT_EQ(g_EditorSaveDialog, 0);
    EXPECT_EQ(g_EditorOverwritePrompt, 0);
    const std::vector<uint8_t> saved = FileBytes("personal 2/TEST1.niv");
    ASSERT_EQ(saved.size(), 39048u);
    EXPECT_EQ(saved, LevelBytes());

    ClickPanel(10);
    EXPECT_EQ(BrickCells(), 0);
    EXPECT_EQ(g_Level.generatorCount, 0);
    g_Input.mouseX = 50;
    g_Input.mouseY = 230;
    Click();
    ASSERT_EQ(g_EditorBoss, 0);

    ClickPanel(30);
    ASSERT_EQ(g_EditorOpenDialog, 1);
    ASSERT_EQ(g_FileCount, 1);
    PointAtBox(100, 59);
    Click();
    EXPECT_EQ(g_EditorOpenDialog, 0);
    EXPECT_EQ(LevelBytes(), saved);
    EXPECT_EQ(g_Level.bossNumber, 1);
    EXPECT_EQ(g_EditorBoss, 1);
    EXPECT_EQ(g_NextBrickId, 3);
}

TEST_F(LevelEditorTest, SavingOverAFileAsksFirst)
{
    WriteTextFile("personal 1/OLD.niv", "old");
    ClickPanel(50);
    for (int i = 0; i < 4; i++)
        Key(VK_BACK);
    TypeName("OLD");
    ASSERT_EQ(g_EditorOverwritePrompt, 1);
    // Escape is not the prompt's: it stays for the main loop, which leaves the editor.
    WindowProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    Pass();
    EXPECT_EQ(g_EditorOverwritePrompt, 1);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 1);
    WindowProc(nullptr, WM_KEYUP, VK_ESCAPE, 0);
    g_Input.keyDown[VK_ESCAPE] = 0;
    // A click elsewhere does nothing; "no" keeps the file.
    PointAtBox(192, 20);
    Click();
    EXPECT_EQ(g_EditorOverwritePrompt, 1);
    PointAtBox(320, 148);
    Click();
    EXPECT_EQ(g_EditorOverwritePrompt, 0);
    EXPECT_EQ(ReadTextFile("personal 1/OLD.niv"), "old");

    // The name picked from the save list drops ".niv", so the same file is asked about again.
    ClickPanel(50);
    PointAtBox(100, 59);
    Click();
    EXPECT_STREQ(g_EditorFileName, "OLD");
    Key(VK_RETURN);
    ASSERT_EQ(g_EditorOverwritePrompt, 1);
    PointAtBox(64, 148);
    Click();
    EXPECT_EQ(g_EditorOverwritePrompt, 0);
    EXPECT_EQ(FileBytes("personal 1/OLD.niv"), LevelBytes());
}

// A save that fails is said once, by the save, naming the file and why; the file stays.
TEST_F(LevelEditorTest, AFailedSaveIsSaidInOneLine)
{
    WriteTextFile("personal 1/KEPT.niv", "old");
    ASSERT_EQ(chmod("personal 1/KEPT.niv", 0444), 0);
    ClickPanel(50);
    for (int i = 0; i < 4; i++)
        Key(VK_BACK);
    TypeName("KEPT");
    ASSERT_EQ(g_EditorOverwritePrompt, 1);
    testing::internal::CaptureStderr();
    PointAtBox(64, 148);
    Click();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_EditorOverwritePrompt, 0);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("KEPT.niv: not saved: it is read-only\n"), std::string::npos) << said;
    EXPECT_EQ(ReadTextFile("personal 1/KEPT.niv"), "old");
}

TEST_F(LevelEditorTest, SavingOverAFileSpelledInOtherLettersAsksFirst)
{
    WriteTextFile("personal 1/Old.niv", "old");
    ClickPanel(50);
    for (int i = 0; i < 4; i++)
        Key(VK_BACK);
    TypeName("OLD");
    EXPECT_EQ(g_EditorOverwritePrompt, 1);
    EXPECT_TRUE(ReadTextFile("personal 1/Old.niv") == "old") << "not written over before the answer";
}

TEST_F(LevelEditorTest, EscapeClosesAnOpenBoxOnly)
{
    ClickPanel(30);
    ASSERT_EQ(g_EditorOpenDialog, 1);
    WindowProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    Pass();
    EXPECT_EQ(g_EditorOpenDialog, 0);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    ClickPanel(50);
    ASSERT_EQ(g_EditorSaveDialog, 1);
    Key(VK_ESCAPE);
    EXPECT_EQ(g_EditorSaveDialog, 0);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
}

TEST_F(LevelEditorTest, OpeningANumberedNameSetsTheBackdrop)
{
    snprintf(g_EditorFilePrefix, sizeof g_EditorFilePrefix, "%%s%%n");
    LevelData level;
    memcpy(&level, &g_Level, sizeof level);
    ASSERT_EQ(SaveLevelFile("personal 1/%s%n12.niv", &level), 1);
    ClickPanel(30);
    PointAtBox(100, 59);
    Click();
    EXPECT_EQ(g_EditorBackdrop, 12);
}

// Opening a level always loads its backdrop, also when the number stays the same.
TEST_F(LevelEditorTest, OpeningALevelReloadsItsBackdrop)
{
    LevelData level;
    memcpy(&level, &g_Level, sizeof level);
    ASSERT_EQ(SaveLevelFile("personal 1/PLAIN.niv", &level), 1);
    ASSERT_EQ(g_EditorBackdrop, 1);
    for (auto& row : g_BackdropTiles)
        for (int& tile : row)
            tile = 0;
    g_RenderContext.FreeTexture(104);
    ASSERT_EQ(EditorOpenLevel("PLAIN.niv"), 1);
    EXPECT_EQ(g_EditorBackdrop, 1);
    EXPECT_GE(g_BackdropTiles[0][0], 10) << "the tile map is drawn again";
    EXPECT_TRUE(g_RenderContext.IsTextureValid(104)) << "the border is loaded again";
}

// A personal level the editor cannot read (no permission, a FIFO in its place, gone since the
// list was made) is said in one line naming it and why, and the editor keeps the level it shows.
TEST(LevelEditorFiles, ALevelThatCannotBeReadIsSaidInOneLine)
{
    AsPlayer([](const std::string& folder) {
        const std::string personal = folder + "/personal 1/";
        ASSERT_EQ(mkdir(personal.c_str(), 0755), 0);
        snprintf(g_PersonalFolders[0], sizeof g_PersonalFolders[0], "%s", personal.c_str());
        g_EditorFolder = 0;
        WriteTextFile(personal + "locked.niv", std::string(sizeof(LevelData), '\0'));
        ASSERT_EQ(chmod((personal + "locked.niv").c_str(), 0), 0);
        ASSERT_TRUE(MakeFifo(personal + "pipe.niv"));
        const struct {
            const char* name;
            std::string reason;
        } cases[] = {
            { "locked.niv", std::string("cannot be read: ") + strerror(EACCES) },
            { "pipe.niv", "a FIFO, not a regular file" },
            { "gone.niv", std::string("cannot be read: ") + strerror(ENOENT) },
        };
        g_Level.cells[0].value = 77;
        const std::vector<uint8_t> before = LevelBytes();
        for (const auto& c : cases) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(EditorOpenLevel(c.name), 0) << c.name;
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                personal + c.name + ": " + c.reason + "; the editor keeps the level it shows\n");
            EXPECT_EQ(LevelBytes(), before) << c.name;
        }
    });
}

TEST(LevelEditorNames, BackdropNumberFromAFileName)
{
    const struct {
        const char* name;
        const char* prefix;
        int expected;
    } cases[] = {
        { "NIV12.niv", "NIV", 12 }, { "NIV7", "NIV", 7 }, { "NIV.niv", "NIV", 5 }, { "OTHER12.niv", "NIV", 5 },
        { "NIV0.niv", "NIV", 5 }, { "NIV300.niv", "NIV", 5 }, { "NIV-3.niv", "NIV", 5 },
        { "NIV99999999999999999999.niv", "NIV", 5 }, { "%d%s7.niv", "%d%s", 7 }, { "12.niv", "", 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorBackdropFromName(c.name, c.prefix, 5), c.expected) << c.name;
}

TEST_F(LevelEditorTest, DamagedFileGivesOneLineAndAnEmptyLevel)
{
    PointAtCell(5, 5);
    Click();
    WriteTextFile("personal 1/BAD.niv", std::string(100, 'x'));
    ClickPanel(30);
    PointAtBox(100, 59);
    testing::internal::CaptureStderr();
    Click();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(BrickCells(), 0);
    EXPECT_EQ(g_EditorOpenDialog, 0);
}

// A level as an editor that defines every type writes it (ids from the top row down, one per
// brick): type 0 (2 x 1) at (5, 5) and (10, 30); bricks of the undefined types 40 and 50 between
// them: 2 x 1 at (20, 12), 1 x 1 beside it at (22, 12) and 2 x 2 at (30, 14).
std::vector<uint8_t> LevelWithUndefinedTypes()
{
    LevelData level;
    memset(&level, 0, sizeof level);
    for (BrickCell& cell : level.cells)
        cell.idAndType = EMPTY_CELL;
    auto put = [&](int column, int row, int width, int height, int type, int value, int id) {
        for (int c = column; c < column + width; c++)
            for (int r = row; r < row + height; r++)
                level.cells[c * GRID_ROWS + r] = BrickCell { (uint32_t)id | (uint32_t)type << 24, value };
    };
    put(5, 5, 2, 1, 0, 1, 1);
    put(20, 12, 2, 1, 40, 2, 2);
    put(22, 12, 1, 1, 40, 3, 3);
    put(30, 14, 2, 2, 50, 7, 4);
    put(10, 30, 2, 1, 0, 4, 5);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&level);
    return std::vector<uint8_t>(p, p + sizeof level);
}

// The editor keeps bricks of types the brick-type file does not define (it defines 0 and 3),
// says so in one line, and saves them as they were read, also after edits elsewhere.
TEST_F(LevelEditorTest, BricksOfUndefinedTypesAreKeptAndSavedAsRead)
{
    const std::vector<uint8_t> stored = LevelWithUndefinedTypes();
    WriteTextFile("personal 1/UNDEF.niv", std::string(stored.begin(), stored.end()));
    testing::internal::CaptureStderr();
    ASSERT_EQ(EditorOpenLevel("UNDEF.niv"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("UNDEF.niv: 3 bricks of types 40, 50, which are not defined; kept"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("UNDEF.niv", err.find("UNDEF.niv") + 1), std::string::npos) << "one line: " << err;
    EXPECT_EQ(LevelBytes(), stored);
    Pass(2);

    auto saveAs = [&](const char* name) {
        ClickPanel(50);
        for (int i = 0; i < 4; i++)
            Key(VK_BACK);
        TypeName(name);
        return FileBytes(std::string("personal 1/") + name + ".niv");
    };
    EXPECT_EQ(saveAs("SAME"), stored);

    // A brick placed and one removed below them: every cell above row 30 stays as it was.
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    PointAtCell(10, 35);
    Click();
    PointAtCell(10, 30);
    SendButtonAtPointer(WM_RBUTTONDOWN);
    Pass();
    SendButtonAtPointer(WM_RBUTTONUP);
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    const std::vector<uint8_t> edited = saveAs("EDITED");
    ASSERT_EQ(edited.size(), stored.size());
    for (int c = 0; c < GRID_COLUMNS; c++) {
        const size_t at = (size_t)c * GRID_ROWS * sizeof(BrickCell), rows = 30 * sizeof(BrickCell);
        EXPECT_TRUE(std::equal(edited.begin() + at, edited.begin() + at + rows, stored.begin() + at)) << c;
    }
    EXPECT_EQ(CellType(Cell(10, 35).idAndType), 0);
    EXPECT_EQ(Cell(10, 30).idAndType, EMPTY_CELL);
}

// On the cells of such a brick a click places nothing, the right button erases it whole, a
// double click puts an unbreakable brick in its place; it is drawn as a magenta crossed box.
TEST_F(LevelEditorTest, UndefinedBricksAreDrawnAndEditedLikeOthers)
{
    const std::vector<uint8_t> stored = LevelWithUndefinedTypes();
    WriteTextFile("personal 1/UNDEF.niv", std::string(stored.begin(), stored.end()));
    testing::internal::CaptureStderr();
    ASSERT_EQ(EditorOpenLevel("UNDEF.niv"), 1);
    testing::internal::GetCapturedStderr();

    // The magenta pixels in the screen rectangle of cells (column, row) .. (column + 1, row + 1).
    const std::vector<uint8_t> shown = Frame();
    ASSERT_EQ(shown.size(), (size_t)WIDTH * HEIGHT * 4) << "no frame drawn";
    auto magenta = [&](int column, int row) {
        const int x0 = (int)((column * CELL_WIDTH + 0.5f) * WIDTH / EDITOR_VIEW_DEPTH);
        const int x1 = (int)(((column + 2) * CELL_WIDTH + 0.5f) * WIDTH / EDITOR_VIEW_DEPTH);
        const int y0 = (int)((row / 30.0f - g_Scroll) * HEIGHT / EDITOR_VIEW_DEPTH);
        const int y1 = (int)(((row + 2) / 30.0f - g_Scroll) * HEIGHT / EDITOR_VIEW_DEPTH);
        int count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t* px = &shown[((size_t)y * WIDTH + x) * 4];
                count += px[0] > 200 && px[1] < 80 && px[2] > 200;
            }
        return count;
    };
    EXPECT_GT(magenta(30, 14), 40) << "the 2 x 2 brick";
    EXPECT_EQ(magenta(5, 5), 0) << "a brick of a defined type";

    const std::vector<uint8_t> before = LevelBytes();
    PointAtCell(21, 12);
    Click();
    EXPECT_EQ(LevelBytes(), before) << "a click on a taken cell places nothing";
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);

    PointAtCell(31, 15);
    SendButtonAtPointer(WM_RBUTTONDOWN);
    Pass();
    SendButtonAtPointer(WM_RBUTTONUP);
    for (int c : { 30, 31 })
        for (int r : { 14, 15 })
            EXPECT_EQ(Cell(c, r).idAndType, EMPTY_CELL) << c << ", " << r;
    EXPECT_EQ(CellId(Cell(10, 30).idAndType), 4) << "the ids after it close up";

    PointAtCell(20, 12);
    Click();
    Press();
    Pass();
    Release();
    Pass(EDITOR_DOUBLE_CLICK_FRAMES);
    for (int c : { 20, 21 }) {
        EXPECT_EQ(CellType(Cell(c, 12).idAndType), 0) << c;
        EXPECT_EQ(Cell(c, 12).value, EDITOR_HARD_BRICK_VALUE) << c;
    }
    EXPECT_EQ(CellType(Cell(22, 12).idAndType), 40);
    EXPECT_EQ(Frame().size(), shown.size());
}

TEST_F(LevelEditorTest, NamesOutsideTheFolderAreRefused)
{
    WriteTextFile("outside.niv", std::string(39048, '\0'));
    PointAtCell(5, 5);
    Click();
    const std::vector<uint8_t> before = LevelBytes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(EditorOpenLevel("../outside.niv"), 0);
    EXPECT_EQ(LevelBytes(), before);
    // A prefix from the text tables that names another folder saves nothing.
    snprintf(g_EditorFilePrefix, sizeof g_EditorFilePrefix, "../");
    ClickPanel(50);
    Key(VK_RETURN);
    const std::string err = testing::internal::GetCapturedStderr();
    struct stat saved;
    EXPECT_NE(stat("1.niv", &saved), 0);
    EXPECT_NE(err.find("not a usable file name"), std::string::npos) << err;
    EXPECT_EQ(g_EditorSaveDialog, 0);
}

TEST_F(LevelEditorTest, BackItemLeavesAndReleases)
{
    g_GameState = GAME_STATE_LEVEL_EDITOR;
    g_Input.mouseX = 195;
    g_Input.mouseY = 330;
    Press();
    LevelEditorState();
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    EXPECT_FALSE(EditorResourcesLoaded());
    Release();
    // The next entry loads again on its first pass.
    g_GameState = GAME_STATE_LEVEL_EDITOR;
    LevelEditorState();
    EXPECT_TRUE(EditorResourcesLoaded());
}

// Generators show as models of their enemy type and the chosen boss as its model where its
// script puts it, the script running once a pass; the models turn with the editor's clock.
TEST_F(LevelEditorTest, GeneratorsAndTheChosenBossAreDrawnAsModels)
{
    for (const char* mesh : { "data/3d/enemy0.3d", "data/3d/enemy1.3d", "data/3d/boss0.3d", "data/3d/boss1.3d" }) {
        WriteTextFile(mesh, "");
        CObject3D box;
        box.MakeBox(0.5f, 0.5f, 0.5f);
        ASSERT_EQ(SaveSimpleMesh(box, mesh), 0);
        box.Free();
    }
    WriteSolidPicture("data/gfx/enemy.png", 64, 64, 0, 255, 0);
    WriteSolidPicture("data/gfx/boss.png", 64, 64, 255, 0, 0);
    WriteTextFile("data/scripts/buibui0.txt",
        "BUIBUIDEF\n{\n  VIE=3\n  OBJET3D_0=\"data/3d/enemy0.3d\"\n  OBJET3D_1=\"data/3d/enemy1.3d\"\n"
        "  TEXTURE=\"data/gfx/enemy.png\"\n}\nPROG\n{\nvoid LOOP()\n{\n}\n}\n");
    ASSERT_EQ(LoadEnemyType(0, "data/scripts/buibui0.txt"), 1);
    // Without a boss prefix in the main script, boss 1 is the file "1.txt".
    WriteTextFile("1.txt",
        "BOSSDEF\n{\n  RAYONBOSS=40\n  NRJBOSS=50\n  BOSS_CORPS_0=\"data/3d/boss0.3d\"\n"
        "  BOSS_CORPS_1=\"data/3d/boss1.3d\"\n  TEXTUREBOSS=\"data/gfx/boss.png\"\n}\n"
        "PROG\n{\nvoid LOOP()\n{\n  THIS.x = 0.7;\n  THIS.y = 0.5;\n  THIS.entier1 = THIS.entier1 + 1;\n}\n}\n");
    g_MainScript.bossCount = 1;

    // The field's pixels without and with a generator at (0.3, 0.5) and boss 1.
    const std::vector<uint8_t> empty = Frame();
    ASSERT_EQ(empty.size(), (size_t)WIDTH * HEIGHT * 4) << "no frame drawn";
    g_Level.generatorCount = 1;
    g_Level.generators[0] = EnemyGenerator { 0.3f, 0.5f, 0.0f, 0.1f, 0 };
    EditorChangeBoss(1);
    Pass(2);
    const float angle = g_EditorSpinAngle;
    const int runs = g_Boss.entier[0];
    const std::vector<uint8_t> shown = Frame();
    EXPECT_EQ(g_Boss.entier[0], runs + 1);
    EXPECT_NEAR(g_EditorSpinAngle, angle + 0.1f, 1e-4f);
    ASSERT_EQ(shown.size(), empty.size()) << "no frame drawn";

    // Pixels around a level point that the models changed, and how many of those lean to a colour.
    auto changed = [&](float x, float y, int channel, int* coloured) {
        const int cx = (int)((x + 0.5f) * WIDTH / EDITOR_VIEW_DEPTH);
        const int cy = (int)((y - g_Scroll) * HEIGHT / EDITOR_VIEW_DEPTH);
        int count = 0;
        *coloured = 0;
        for (int py = cy - 20; py <= cy + 20; py++)
            for (int px = cx - 20; px <= cx + 20; px++) {
                const size_t at = ((size_t)py * WIDTH + px) * 4;
                int differs = 0;
                for (int c = 0; c < 3; c++)
                    differs |= std::abs(shown[at + c] - empty[at + c]) > 40;
                count += differs;
                *coloured += differs && shown[at + channel] > shown[at + (channel + 1) % 3] + 40 &&
                    shown[at + channel] > shown[at + (channel + 2) % 3] + 40;
            }
        return count;
    };
    int green = 0, red = 0;
    EXPECT_GT(changed(0.3f, 0.5f, 1, &green), 200) << "the generator's enemy model";
    EXPECT_GT(green, 100);
    EXPECT_GT(changed(0.7f, 0.5f, 0, &red), 200) << "the boss's model";
    EXPECT_GT(red, 100);
    EXPECT_EQ(changed(0.5f, 1.2f, 0, &red), 0) << "elsewhere the field is unchanged";
}

} // namespace
