// The high-score screen (paging, reset, back), the credits screen and the upper-case copies.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "game/level/game_config.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/credits_screen.h"
#include "game/shell/screens/high_score_screen.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/upper_case.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "renderer/render_context.h"
#include "screen_fixture.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

namespace {

TEST(UpperCase, RaisesLettersAndHoldsAWholeMenuText)
{
    // Only a to z are raised: the accented byte \xe9 keeps its value, and so do digits and signs.
    EXPECT_STREQ(UpperCaseStatic("abc-XYZ! 09 \xe9t\xe9"), "ABC-XYZ! 09 \xe9T\xe9");
    const std::string longText(700, 'q');
    const char* raised = UpperCaseStatic(longText.c_str());
    // The static version keeps 511 characters, so the 700 letters lose their last 189.
    EXPECT_EQ(strlen(raised), 511u);
    EXPECT_EQ(std::string(raised), std::string(511, 'Q'));
    char* copy = UpperCaseCopy(longText.c_str());
    // The copy has the text's full length, and the caller frees it.
    EXPECT_EQ(std::string(copy), std::string(700, 'Q'));
    free(copy);
    EXPECT_STREQ(UpperCaseStatic(nullptr), "");
}

// With the data set's menu font (36 rows a line) the items stand at fixed distances above the
// screen's bottom: below the tenth entry, on the screen, the back item under the reset item and
// previous and next side by side above them, at the screen sizes players use.
TEST(HighScoreLayout, ItemsStandAboveTheScreensBottomBelowTheEntries)
{
    // This test has no fixture to restore the globals it changes, so they are saved here and put
    // back at the end; later tests in the same process read them.
    const int width = g_RenderContext.width, height = g_RenderContext.height, fontHeight = g_FontMenu0.imageHeight;
    const float scale = g_UiScaleX;
    const int sizes[][2] = { { 1280, 1024 }, { 1920, 1080 }, { 1024, 768 }, { 1280, 720 }, { 2560, 1440 } };
    g_FontMenu0.imageHeight = 36;
    for (const auto& size : sizes) {
        g_RenderContext.width = size[0], g_RenderContext.height = size[1];
        // The scale follows the width alone: 1280 gives 2/3 for both 1024 and 720 rows, so the
        // wide screens have less height for the same row size.
        g_UiScaleX = size[0] / 1920.0f;
        const float W = (float)size[0], H = (float)size[1], s = g_UiScaleX, r = MenuRowHeight();
        // Ten entries start at a third of the height, so this is where the row after the last one
        // would begin.
        const float entriesEnd = H / 3.0f + 10 * r;
        // In item order: previous, next, reset, back. At 1280x1024 the scale is 2/3, so back
        // stands at 1024 - 40 = 984 and reset one menu row above it.
        const float expected[SCORE_ITEM_COUNT][2] = { { W / 3, H - 60 * s - 3.2f * r },
            { 2 * W / 3, H - 60 * s - 3.2f * r }, { (float)(size[0] / 2), H - 60 * s - r },
            { (float)(size[0] / 2), H - 60 * s } };
        MenuItemBox boxes[SCORE_ITEM_COUNT];
        for (int item = 0; item < SCORE_ITEM_COUNT; item++) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " item " + std::to_string(item));
            float x, y;
            HighScoreItemPlace(item, &x, &y);
            EXPECT_FLOAT_EQ(x, expected[item][0]);
            EXPECT_FLOAT_EQ(y, expected[item][1]);
            // Only top and bottom are compared, so a text width of 0 will do.
            boxes[item] = MenuItemLayout(x, 0, y, g_UiScaleX, 36);
            EXPECT_GE(boxes[item].top, entriesEnd);
            EXPECT_LE(boxes[item].bottom, H);
        }
        // Previous shares its height with next, so checking next covers both; boxes may touch but
        // not overlap.
        EXPECT_LE(boxes[SCORE_ITEM_NEXT].bottom, boxes[SCORE_ITEM_RESET].top);
        EXPECT_LE(boxes[SCORE_ITEM_RESET].bottom, boxes[SCORE_ITEM_BACK].top);
    }
    g_RenderContext.width = width, g_RenderContext.height = height, g_FontMenu0.imageHeight = fontHeight;
    g_UiScaleX = scale;
}

class ScoreScreensTest : public ShellScreenTest {
protected:
    void ClickScoreItem(int item)
    {
        // Place and text line both come from the screen's own functions, so the click follows the
        // item if the layout changes.
        float x, y;
        HighScoreItemPlace(item, &x, &y);
        ClickItemCentredAt(MenuText(HighScoreItemLine(item)), x, y);
    }
};

TEST_F(ScoreScreensTest, TablesPageRoundAndResetWaitsForExit)
{
    // Starts away from the first table, to show that opening the screen goes back to table 0.
    g_ShownScoreTable = 3;
    ClickItem(MenuText(1), MainMenuRowY(1));
    ASSERT_EQ(g_GameState, GAME_STATE_HIGH_SCORES);
    EXPECT_EQ(g_ShownScoreTable, 0);
    // Each pair is the item clicked and the table then shown. Previous wraps from 0 to 5 and next
    // from 5 to 0.
    const int expected[][2] = { { SCORE_ITEM_PREVIOUS, 5 }, { SCORE_ITEM_PREVIOUS, 4 }, { SCORE_ITEM_NEXT, 5 },
        { SCORE_ITEM_NEXT, 0 }, { SCORE_ITEM_NEXT, 1 } };
    for (const auto& step : expected) {
        ClickScoreItem(step[0]);
        EXPECT_EQ(g_ShownScoreTable, step[1]);
        EXPECT_EQ(g_GameState, GAME_STATE_HIGH_SCORES);
    }

    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        // The first score and the last name of each table are changed, so a reset that missed a
        // table or stopped short of its last entry would show.
        g_HighScores[t][0].score = 7 + t;
        strcpy(g_HighScores[t][9].name, "Someone");
    }
    const std::string before = ReadTextFile(g_HighScoresPath);
    ClickScoreItem(SCORE_ITEM_RESET);
    for (int t = 0; t < HIGH_SCORE_TABLES; t++) {
        EXPECT_EQ(g_HighScores[t][0].score, 250000) << t;
        EXPECT_STREQ(g_HighScores[t][9].name, "Z.O.V.") << t;
    }
    EXPECT_EQ(ReadTextFile(g_HighScoresPath), before) << "the file changes only at exit";

    ClickScoreItem(SCORE_ITEM_BACK);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
    // Changed after the reset, so the file must hold the tables as they stand at exit and not just
    // the default ones.
    g_HighScores[2][4].score = 123456;
    g_ExitCode = 1;
    GameShutdown();
    shutDown = true;
    const std::string after = ReadTextFile(g_HighScoresPath);
    // Six tables of ten entries at 132 bytes each, 128 for the name and 4 for the score, make
    // 7920.
    ASSERT_EQ(after.size(), 7920u);
    EXPECT_EQ(memcmp(after.data(), g_HighScores, 7920), 0);

    // Escape leaves the screen too.
    StartGame();
    g_GameState = GAME_STATE_HIGH_SCORES;
    PostAndPass(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
}

// The title is the shown table's line of the texts loaded now, upper-cased: a language whose
// title is one letter longer draws a wider title.
TEST_F(ScoreScreensTest, TitlesFollowTheLanguage)
{
    g_GameState = GAME_STATE_HIGH_SCORES;
    const int r = (int)MenuRowHeight();
    // The title stands two rows above the first entry, which begins at a third of the height.
    const int top = (int)(g_RenderContext.height / 3.0f - 2 * r);
    const int glyph = (int)(g_FontMenu0.imageHeight * g_UiScaleX);
    // Scans the title's band one pixel column at a time and returns the distance from the first
    // lit column to the last. With nothing lit, left stays at the picture's width and right at -1,
    // so the result is negative and the check that it exceeds 0 fails.
    auto titleWidth = [&]() {
        const ScreenCapture capture = Capture();
        int left = capture.width, right = -1;
        for (int x = 0; x < capture.width; x++) {
            if (capture.CountColour(x, top + 1, x + 1, top + glyph - 1, 0) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return right - left;
    };
    const int english = titleWidth();
    g_Config.language = 1;
    // The texts are loaded directly, without the options screen, and the next capture must already
    // use them: no title may be kept from the first one.
    ASSERT_EQ(LoadMenuTexts("data/textes1.txt"), 1);
    ASSERT_STREQ(UpperCaseStatic(MenuText(71)), "OTHER 71");
    const int other = titleWidth();
    EXPECT_GT(english, 0);
    EXPECT_GT(other, english);
}

// Each name is cut to its column, which ends a blank before the widest score of the table,
// however long the name (the game keeps 127 characters) and however wide its letters.
TEST_F(ScoreScreensTest, NamesAreCutToTheirColumn)
{
    ImageFontGlyph& w = g_FontMenu0.glyphs[g_FontMenu0.GetGlyphIndex('W')];
    const int narrow = w.width;
    // Changes the loaded font itself. The width is put back right after the pass, before the
    // assertions, since a failed one would leave the test with the wide letter still in place.
    w.width = 30; // as wide as the data set's W
    g_GameState = GAME_STATE_HIGH_SCORES;
    g_ShownScoreTable = 1;
    HighScoreEntry* table = g_HighScores[1];
    snprintf(table[0].name, HIGH_SCORE_NAME_SIZE, "%s", std::string(127, 'W').c_str());
    // The largest int has ten digits, which pushes the score column far to the left and leaves the
    // names little room.
    table[0].score = 2147483647;
    snprintf(table[3].name, HIGH_SCORE_NAME_SIZE, "%s", std::string(20, 'W').c_str());
    strcpy(table[1].name, "Ann");
    const std::vector<DrawnText> texts = PassDrawingTexts();
    w.width = narrow;

    const float W = (float)g_RenderContext.width, H = (float)g_RenderContext.height, r = MenuRowHeight();
    const DrawnText* names[HIGH_SCORE_ENTRIES] = {};
    float scoresLeft = W;
    for (const DrawnText& text : texts) {
        // Turns a text's height back into its entry: with the entries starting at 160 and rows of
        // 20, y = 200 gives row 2. The condition below drops other fonts, rows outside the table
        // and texts more than half a pixel off a row.
        const int row = (int)std::lround((text.y - H / 3.0f) / r);
        if (text.font != &g_FontMenu0 || row < 0 || row >= HIGH_SCORE_ENTRIES ||
            std::fabs(text.y - (H / 3.0f + row * r)) > 0.5f)
            continue;
        // Names start exactly at a quarter of the width. Any other text in an entry's row counts
        // as a score, and the smallest x among them is the left edge of the widest.
        if (text.x == (float)(g_RenderContext.width / 4))
            names[row] = &text;
        else
            scoresLeft = std::min(scoresLeft, text.x);
    }
    const float blank = g_FontMenu0.spaceWidth * g_UiScaleX;
    for (int i = 0; i < HIGH_SCORE_ENTRIES; i++) {
        ASSERT_NE(names[i], nullptr) << i;
        // All names are held to the same limit, set by the widest score, not by the score in their
        // own row; half a pixel is allowed for rounding.
        EXPECT_LE(names[i]->x + names[i]->width, scoresLeft - blank + 0.5f) << i << " " << names[i]->text;
    }
    EXPECT_EQ(names[1]->text, "Ann");
    // The cut name holds nothing but its own letters, so no dots or other mark are added where it
    // ends.
    EXPECT_EQ(names[0]->text, std::string(names[0]->text.size(), 'W'));
    // A lower bound, so that cutting the name down to almost nothing does not pass.
    EXPECT_GT(names[0]->text.size(), 5u);
}

// Escape leaves the screens that do not take it themselves; the options screen ignores it.
TEST_F(ScoreScreensTest, EscapeLeavesTheMenuScreensButOptions)
{
    // Each pair is the state set and the state expected after one Escape.
    const int cases[][2] = { { GAME_STATE_HIGH_SCORES, GAME_STATE_MAIN_MENU }, { GAME_STATE_CREDITS, GAME_STATE_MAIN_MENU },
        { GAME_STATE_NEW_GAME, GAME_STATE_MAIN_MENU }, { GAME_STATE_OPTIONS, GAME_STATE_OPTIONS } };
    for (const auto& c : cases) {
        g_GameState = c[0];
        PostAndPass(WM_KEYDOWN, VK_ESCAPE);
        // The key is released as well, so that it is not still held down when the next state is
        // tried.
        PostAndPass(WM_KEYUP, VK_ESCAPE);
        EXPECT_EQ(g_GameState, c[1]) << "state " << c[0];
    }
}

// Credits: lines from 96 on, a '*' line in the second menu font and lower by a third of a row.
TEST_F(ScoreScreensTest, CreditsDrawStarredLinesInTheSecondFont)
{
    ClickItem(MenuText(5), MainMenuRowY(5));
    ASSERT_EQ(g_GameState, GAME_STATE_CREDITS);
    const ScreenCapture capture = Capture();
    const int r = (int)MenuRowHeight();
    const int W = g_RenderContext.width;
    const int first = (int)(g_RenderContext.height / 2 - (g_MenuTextCount - 93) * r / 2.0f);
    const int glyph = (int)(g_FontMenu0.imageHeight * g_UiScaleX);
    // Counts lit pixels of one colour channel in the middle half of the screen, over the height of
    // one line; channel 0 shows the first menu font and channel 1 the second.
    auto band = [&](int top, int channel) { return capture.CountColour(W / 4, top + 1, 3 * W / 4, top + glyph - 1, channel); };
    EXPECT_GT(band(first, 0), 0) << "line 96 in the first font";
    EXPECT_EQ(band(first, 1), 0);
    // With first at 180 and rows of 20, the starred line is looked for at 180 + 20 + 6 = 206, and
    // the line after it at 226.
    EXPECT_GT(band(first + r + r / 3, 1), 0) << "the starred line in the second font";
    EXPECT_EQ(band(first + r + r / 3, 0), 0);
    EXPECT_GT(band(first + 2 * r + r / 3, 0), 0) << "the offset stays for the next line";

    ClickItem(MenuText(9), CreditsBackY());
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
}

} // namespace
