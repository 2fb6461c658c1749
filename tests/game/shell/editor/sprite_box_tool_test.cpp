// The sprite-box tool: boxes dragged over the picture, pasted into the sheets, and the sprite
// scripts it writes and reads back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "game/shell/editor/sprite_box_tool.h"
#include "game/shell/files/sprite_scripts.h"
#include "game/shell/window/window_input.h"
#include "scripts/definition_file.h"
#include "editor_fixtures.h"
#include "shell_fixtures.h"

namespace {

// The defined flag counts too, so a box with the right corners that is not marked as defined does
// not match.
bool SameBox(const SpriteBox& a, const SpriteBox& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.defined == b.defined;
}

// Each gesture sends its window messages and runs the tool's screen after each step, because the
// tool acts only when its screen runs. SetUp clears the input, the work boxes and the sheet
// choice. It leaves the sheet tables, the brick index and the snap flag as they are, so a test
// that changes those must put them back if another could notice.
class SpriteBoxToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder named after the test keeps the scripts of one test out of the next.
        EnterNewFolder(std::string("sprites_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        OpenEditorDevice();
        WriteTextFile("data/scripts/.keep", "");
        memset(&g_Input, 0, sizeof g_Input);
        memset(g_SpriteWorkBoxes, 0, sizeof g_SpriteWorkBoxes);
        g_SpriteWorkIndex = 0;
        g_SpriteSheet = SHEET_NONE;
    }
    void Pass(int frames = 1)
    {
        for (int i = 0; i < frames; i++)
            SpriteBoxToolScreen();
    }
    void At(int x, int y)
    {
        g_Input.mouseX = x;
        g_Input.mouseY = y;
    }
    // Press and release get a pass each; sent together, the screen would run only after the button
    // was up again.
    void Click(int x, int y)
    {
        At(x, y);
        SendButtonAtPointer(WM_LBUTTONDOWN);
        Pass();
        SendButtonAtPointer(WM_LBUTTONUP);
        Pass();
    }
    // Three passes: the press at the first corner, the move with the button held, and the release
    // at the second corner.
    void Drag(int x0, int y0, int x1, int y1)
    {
        At(x0, y0);
        SendButtonAtPointer(WM_LBUTTONDOWN);
        Pass();
        At(x1, y1);
        Pass();
        SendButtonAtPointer(WM_LBUTTONUP);
        Pass();
    }
    // The characters go out as virtual-key codes, which equal the character codes only for
    // capitals, digits and the blank. Return ends the entry.
    void Type(const char* text)
    {
        for (const char* p = text; *p; p++) {
            WindowProc(nullptr, WM_KEYDOWN, (WPARAM)(unsigned char)*p, 0);
            Pass();
        }
        WindowProc(nullptr, WM_KEYDOWN, VK_RETURN, 0);
        Pass();
    }
};

TEST_F(SpriteBoxToolTest, DraggedBoxesAreWrittenInTheScriptLayoutAndReadBack)
{
    Click(100, 77);
    Type("BOXES");
    // The picture's origin is at (200, 200) on the screen, so this drag gives box 0 the corners
    // (0,0) and (15,15).
    Drag(200, 200, 215, 215);
    for (int i = 0; i < 5; i++)
        Click(50, 57);
    ASSERT_EQ(g_SpriteWorkIndex, 5);
    // Snapped to an 8-pixel grid: the corners go down to the grid lines.
    Click(100, 117);
    ASSERT_EQ(g_SpriteSnap, 1);
    // Less the origin, the drag runs from (35,5) to (53,30); cut down to multiples of 8 that is
    // (32,0) and (48,24).
    Drag(203 + 32, 205, 221 + 32, 230);
    EXPECT_TRUE(SameBox(g_SpriteWorkBoxes[5], SpriteBox { 32, 0, 48, 24, 1 }));
    // A right press moves the nearer corner.
    Click(100, 117);
    // The press is at (49,25) in the picture, one pixel from the corner (48,24). The move ends at
    // (50,26), which is off the grid, so the result also shows that snapping is off again.
    At(249, 225);
    SendButtonAtPointer(WM_RBUTTONDOWN);
    Pass();
    At(250, 226);
    Pass();
    SendButtonAtPointer(WM_RBUTTONUP);
    Pass();
    EXPECT_TRUE(SameBox(g_SpriteWorkBoxes[5], SpriteBox { 32, 0, 50, 26, 1 }));
    // Set by hand, with the boxes between left undefined: the script must skip those and still
    // number this one 63.
    g_SpriteWorkBoxes[63] = SpriteBox { 240, 128, 255, 255, 1 };
    snprintf(g_SpritePicture, sizeof g_SpritePicture, "data/gfx/divers/balles.png");
    Click(100, 17);
    Type("OUT");

    EXPECT_EQ(ReadTextFile("data/scripts/OUT.txt"),
        " # BOXES\n"
        "DEFSPRITE\n"
        "{\n"
        "   TEXTURE=\"data/gfx/divers/balles.png\"\n"
        "\n"
        "   BOX:0\n   {\n      DEF=(0,0),(15,15)\n      COLOR=(1,1,1,1)\n   }\n\n"
        "   BOX:5\n   {\n      DEF=(32,0),(50,26)\n      COLOR=(1,1,1,1)\n   }\n\n"
        "   BOX:63\n   {\n      DEF=(240,128),(255,255)\n      COLOR=(1,1,1,1)\n   }\n\n"
        "}\n");

    // Kept from before the read, so that a setting ReadSpriteScript changed and did not put back
    // shows below.
    const int endX = g_DefRectEndOffsetX, endY = g_DefRectEndOffsetY;
    const float scale = g_DefRectScale;
    // Left unset on purpose of the check: the loop below compares every entry, so the reader must
    // also fill those the script does not name.
    SpriteBox boxes[SPRITE_WORK_BOXES];
    char picture[SPRITE_PICTURE_SIZE];
    ASSERT_TRUE(ReadSpriteScript("data/scripts/OUT.txt", boxes, SPRITE_WORK_BOXES, picture, sizeof picture));
    EXPECT_STREQ(picture, "data/gfx/divers/balles.png");
    for (int i = 0; i < SPRITE_WORK_BOXES; i++)
        EXPECT_TRUE(SameBox(boxes[i], g_SpriteWorkBoxes[i])) << i;
    // The game's loaders keep their reader settings.
    EXPECT_EQ(g_DefRectEndOffsetX, endX);
    EXPECT_EQ(g_DefRectEndOffsetY, endY);
    EXPECT_EQ(g_DefRectScale, scale);
}

TEST_F(SpriteBoxToolTest, PastedBoxesGoToTheSheetsAndTheSheetScripts)
{
    g_SpriteWorkBoxes[0] = SpriteBox { 1, 2, 30, 14, 1 };
    Click(600, 20);
    ASSERT_EQ(g_SpriteSheet, SHEET_BRICKS);
    // These three clicks end with work box 0 in brick 2; on the ball sheet a single click at (800,
    // 35) puts it in ball 1.
    Click(800, 20);
    Click(800, 20);
    Click(800, 40);
    EXPECT_TRUE(SameBox(g_SheetBricks[2], g_SpriteWorkBoxes[0]));
    Click(600, 60);
    ASSERT_EQ(g_SpriteSheet, SHEET_BALLS);
    Click(800, 35);
    EXPECT_TRUE(SameBox(g_SheetBalls[1], g_SpriteWorkBoxes[0]));

    snprintf(g_SheetPictures[SHEET_BALLS], SPRITE_PICTURE_SIZE, "data/gfx/balles.png");
    snprintf(g_SheetPictures[SHEET_BRICKS], SPRITE_PICTURE_SIZE, "data/gfx/briques.png");
    // This click writes the sheet scripts; the one at (100, 660) further down reads them back.
    Click(100, 680);
    const std::string balls = ReadTextFile("data/scripts/ballesetmissiles.txt");
    const std::string bricks = ReadTextFile("data/scripts/briques.txt");
    EXPECT_EQ(balls.substr(0, balls.find('\n')), " # Script des balles,mur et missiles ");
    EXPECT_EQ(bricks.substr(0, bricks.find('\n')), " # Script des briques (simples) ");

    // Copies are needed because the tables are cleared next; boxes found there after the read can
    // then only come from the files.
    const SpriteBox ball = g_SheetBalls[1], brick = g_SheetBricks[2];
    memset(g_SheetBalls, 0, sizeof g_SheetBalls);
    memset(g_SheetBricks, 0, sizeof g_SheetBricks);
    Click(100, 660);
    EXPECT_TRUE(SameBox(g_SheetBalls[1], ball));
    EXPECT_TRUE(SameBox(g_SheetBricks[2], brick));
    EXPECT_STREQ(g_SheetPictures[SHEET_BRICKS], "data/gfx/briques.png");
    // Nothing was pasted into the paddle sheet, so reading back must not define a box there.
    EXPECT_EQ(g_SheetPaddle[0].defined, 0);
}

// The work index stops at the work table's last box; a brick index past the brick sheet's 64
// boxes pastes nothing.
TEST_F(SpriteBoxToolTest, IndicesStayWithinTheirTables)
{
    // From index 0, the first SPRITE_WORK_BOXES - 1 clicks reach the last box and the remaining
    // three must leave the index there.
    for (int i = 0; i < SPRITE_WORK_BOXES + 2; i++)
        Click(50, 57);
    EXPECT_EQ(g_SpriteWorkIndex, SPRITE_WORK_BOXES - 1);
    g_SpriteWorkBoxes[SPRITE_WORK_BOXES - 1] = SpriteBox { 1, 2, 3, 4, 1 };
    Click(600, 20);
    ASSERT_EQ(g_SpriteSheet, SHEET_BRICKS);
    const int savedBrick = g_SpriteBrickIndex;
    // One past the last brick is refused, and the last one, tried next, is still accepted: both
    // sides of the limit.
    g_SpriteBrickIndex = SHEET_BRICK_BOXES;
    EXPECT_FALSE(PasteBox());
    g_SpriteBrickIndex = SHEET_BRICK_BOXES - 1;
    EXPECT_TRUE(PasteBox());
    EXPECT_TRUE(SameBox(g_SheetBricks[SHEET_BRICK_BOXES - 1], g_SpriteWorkBoxes[SPRITE_WORK_BOXES - 1]));
    // The sheet and its index are globals that SetUp does not reset, so both are put back for the
    // tests that follow.
    g_SheetBricks[SHEET_BRICK_BOXES - 1] = SpriteBox {};
    g_SpriteBrickIndex = savedBrick;
}

TEST(SpriteScripts, UnsafeTextsAndBadIndicesAreRefused)
{
    EnterNewFolder("sprites_refused");
    SpriteBox boxes[4] = { { 0, 0, 1, 1, 1 } };
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteSpriteScriptFile("quoted.txt", " # x", "a\"b.png", boxes, 4), 0);
    // The line break and quote in this name would otherwise add a second TEXTURE entry to the
    // script. Each refusal returns 0 and prints one line, hence the count of 2.
    EXPECT_EQ(WriteSpriteScriptFile("broken.txt", " # x", "a\nTEXTURE=\"b.png", boxes, 4), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(ReadTextFile("quoted.txt"), "<missing>");

    // With room for four boxes, 9 and -1 lie outside the table; box 2 has values far too large,
    // and box 3 has a corner that is not a number.
    const std::string text = "DEFSPRITE\n{\nTEXTURE=\"p.png\"\nBOX:9\n{\nDEF=(1,1),(2,2)\n}\n"
                             "BOX:-1\n{\nDEF=(1,1),(2,2)\n}\nBOX:2\n{\nDEF=(1e30,-1e30),(0,7.9)\n}\n"
                             "BOX:3\n{\nDEF=(1,1),(nan,2)\n}\n}\n";
    SpriteBox read[4];
    char picture[8];
    ReadSpriteScriptText(text.c_str(), text.size(), read, 4, picture, sizeof picture);
    EXPECT_STREQ(picture, "p.png");
    // A box that is not a number is not defined; huge ones are held to the pixel range.
    EXPECT_EQ(read[0].defined + read[1].defined + read[3].defined, 0);
    // 1e30 and -1e30 become 1000000 and -1000000, and 7.9 loses its fraction.
    EXPECT_TRUE(SameBox(read[2], SpriteBox { 1000000, -1000000, 0, 7, 1 }));
}

} // namespace
