// The models of the data set as the game draws them. In play, the paddle's parts and the
// capsules, each drawn alone by the game's own drawing calls on a plain background through the
// flat layer, whose plane maps play units straight to pixels: what they cover is measured against
// the place and size the play rules give them. On the help page, the capsule models beside
// their texts.
#include <algorithm>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "game/level/game_config.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/scene/paddle_drawing.h"
#include "game/scene/scene_draw.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "real_game.h"
#include "renderer/render_context.h"
#include "screens2d/layer2d.h"

namespace {

constexpr float CELL_WIDTH = 0.025f;
constexpr float CELL_HEIGHT = 1.0f / 30.0f;

class DrawnModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartRealGame(320, 240));
        // A level in play: its start loads the capsule models.
        StartStageFromCode(1);
        savedFlat = g_Config.flatDisplay;
        g_Config.flatDisplay = 0;
    }
    void TearDown() override { g_Config.flatDisplay = savedFlat; }

    AloneDrawing drawing;
    int savedFlat = 0;
};

// The six parts stretch over the paddle's whole width and stand as high as a brick row, centred
// just below its top line; the sides show the look's colour, the middle its own.
TEST_F(DrawnModels, PaddlePartsFillThePaddleWithTheirTextures)
{
    const float scale = 2000.0f; // the paddle 200 pixels wide
    g_Paddle.x = 0.5f, g_Paddle.y = 2.0f, g_Paddle.yOffset = 0.0f;
    g_Paddle.widthScale = g_Paddle.shownWidth = 1.0f;
    const float x = g_Paddle.x, y = g_Paddle.y;
    struct Look {
        int look;
        bool red; // 3: red sides (co_rouge); 0: blue sides (co_bleu)
    };
    int centreColour[2][3];
    for (const Look& look : {Look{3, true}, Look{0, false}}) {
        SCOPED_TRACE(look.look);
        drawing = DrawAlone(x, y, scale, [&] {
            DrawPaddleMiddle(look.look, 1.0f, 1.0f);
            DrawPaddleEnds(8, 1.0f, 1.0f);
        });
        const AloneDrawing::Box box = drawing.Covered();
        ASSERT_FALSE(box.Empty());
        int left, top, right, bottom;
        drawing.ToPixel(x - 0.05f, y, &left, &top);
        drawing.ToPixel(x + 0.05f, y + CELL_HEIGHT, &right, &bottom);
        EXPECT_NEAR(box.x0, left, 0.005f * scale);
        EXPECT_NEAR(box.x1, right, 0.005f * scale);
        EXPECT_GE(box.Height(), 0.6f * CELL_HEIGHT * scale);
        EXPECT_LE(box.Height(), 1.5f * CELL_HEIGHT * scale);
        int middle;
        drawing.ToPixel(x, y + 0.01f, &left, &middle);
        EXPECT_NEAR((box.y0 + box.y1) / 2, middle, 0.005f * scale);
        // Solid over its length and the rows around its middle line.
        EXPECT_GT(drawing.Coverage(x - 0.045f, y + 0.0f, x + 0.045f, y + 0.02f), 0.95f);
        int r, g, b;
        for (float side : {-1.0f, 1.0f}) {
            ASSERT_GT(drawing.Coverage(side > 0 ? x + 0.031f : x - 0.041f, y + 0.005f, side > 0 ? x + 0.041f : x - 0.031f,
                               y + 0.015f, &r, &g, &b),
                      0.95f);
            if (look.red)
                EXPECT_GT(r, b + 30) << "side " << side << ": " << r << " " << g << " " << b;
            else
                EXPECT_GT(b, r + 30) << "side " << side << ": " << r << " " << g << " " << b;
        }
        int* c = centreColour[look.red ? 0 : 1];
        ASSERT_GT(drawing.Coverage(x - 0.02f, y + 0.005f, x + 0.02f, y + 0.015f, &c[0], &c[1], &c[2]), 0.95f);
    }
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(centreColour[0][k], centreColour[1][k], 4) << "channel " << k;
    // Frozen, the ice cover spans the paddle and stands higher than it.
    drawing = DrawAlone(x, y, scale, [] { DrawPaddleEnds(7, 1.0f, 1.0f); });
    const AloneDrawing::Box ice = drawing.Covered();
    ASSERT_FALSE(ice.Empty());
    EXPECT_NEAR(ice.Width(), 0.1f * scale, 0.01f * scale);
    EXPECT_GE(ice.Height(), 1.5f * CELL_HEIGHT * scale);
}

// While the laser charges, its glow shows as a disc around the paddle: the corners of its
// sprite (paddle sprite 4) are the sheet's key colour, not a dark square.
TEST_F(DrawnModels, LaserGlowIsADiscAroundThePaddle)
{
    const float x = 0.5f, y = 2.0f;
    drawing = DrawAlone(x, y, 2000.0f, [&] {
        g_RenderContext.SetState(6, 1);
        g_Layer2D.DrawSpriteAlpha(x - 0.07f, y - 0.035f, &g_PaddleSprites[4], 0.14f, 0.07f, 1.0f);
    });
    EXPECT_GT(drawing.Coverage(x - 0.03f, y - 0.01f, x + 0.03f, y + 0.01f), 0.95f);
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            const float cx = x + sx * 0.06f, cy = y + sy * 0.028f;
            EXPECT_EQ(drawing.Coverage(cx - 0.003f, cy - 0.002f, cx + 0.003f, cy + 0.002f), 0.0f) << sx << " " << sy;
        }
}

// A falling bonus, malus or gem is about two bricks wide and a row high, at its place, whatever
// its spin.
TEST_F(DrawnModels, CapsulesAreAsLargeAsAFewBricks)
{
    const float scale = 1000.0f;
    for (int code : {0, 7, ~1, ~13, 555, 559}) {
        for (float spin : {0.0f, 45.0f, 90.0f}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " spin " << spin);
            g_FallingCapsuleCount = 1;
            g_FallingCapsules[0] = FallingCapsule{0.5f, 2.0f, 0.01f, (int16_t)code, spin};
            drawing = DrawAlone(0.5f, 2.0f, scale, [] { DrawCapsules(); });
            const AloneDrawing::Box box = drawing.Covered();
            ASSERT_FALSE(box.Empty());
            EXPECT_LE(box.Width(), 3 * CELL_WIDTH * scale);
            EXPECT_LE(box.Height(), 2 * CELL_HEIGHT * scale);
            EXPECT_GE(box.Width(), CELL_WIDTH * scale);
            EXPECT_GE(box.Height(), 0.5f * CELL_HEIGHT * scale);
            int cx, cy;
            drawing.ToPixel(0.5f, 2.0f, &cx, &cy);
            EXPECT_NEAR((box.x0 + box.x1) / 2, cx, 0.005f * scale);
            EXPECT_NEAR((box.y0 + box.y1) / 2, cy, 0.005f * scale);
        }
    }
    g_FallingCapsuleCount = 0;
}

// On the help page each capsule model turns on its own line beside its text, a few bricks'
// size on the screen: it covers neither the left of the page nor the lines around it.
TEST(DrawnHelpModels, CapsuleModelsStayOnTheirLines)
{
    ASSERT_TRUE(StartRealGame(320, 240));
    LoadHelpScreen();
    g_GameState = GAME_STATE_HELP;
    const auto isModel = [](int line) {
        int picture;
        const HelpLineKind kind = ClassifyHelpLine(g_HelpTexts[line], &picture);
        return kind == HELP_LINE_BONUS || kind == HELP_LINE_MALUS || kind == HELP_LINE_GEMS;
    };
    // The page scrolled to where its first model line stands two lines below the top.
    int first = 0;
    while (first < g_HelpTextCount && !isModel(first))
        first++;
    HelpScrollState().offset = std::max(0.0f, (first - 2) * HelpLinePitch());
    RealPass();
    // Two frames of the same moment (a pass of no time turns nothing), the second with the model
    // lines emptied: what differs is what the models drew.
    RealPass(0);
    const Frame withModels = ReadFrame();
    std::vector<std::pair<int, char*>> modelLines;
    for (int i = 0; i < HELP_TEXT_CAPACITY && g_HelpTexts[i] != nullptr; i++) {
        if (isModel(i)) {
            modelLines.push_back({i, g_HelpTexts[i]});
            g_HelpTexts[i] = (char*)"";
        }
    }
    ASSERT_FALSE(modelLines.empty());
    RealPass(0);
    const Frame without = ReadFrame();
    for (const auto& [i, text] : modelLines)
        g_HelpTexts[i] = text;
    ASSERT_EQ(withModels.pixels.size(), without.pixels.size());

    const float pitch = HelpLinePitch(), W = (float)withModels.width;
    int shownModels = 0;
    for (const auto& [i, text] : modelLines) {
        const float top = i * pitch - HelpScrollState().offset;
        if (top < 0 || top + pitch > withModels.height)
            continue;
        shownModels++;
    }
    ASSERT_GT(shownModels, 2);
    // Every changed pixel belongs to a model line shown: within a line's pitch of its top, and in
    // the column the models turn in (bonus and malus at 0.2 of the width, gems from 0.26 to 0.5).
    AloneDrawing::Box box;
    int changed = 0;
    for (int y = 0; y < withModels.height; y++)
        for (int x = 0; x < withModels.width; x++) {
            if (withModels.At(x, y) == without.At(x, y))
                continue;
            changed++;
            box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
            bool nearLine = false;
            for (const auto& [i, text] : modelLines) {
                const float top = i * pitch - HelpScrollState().offset;
                nearLine |= y >= top - 0.5f * pitch && y <= top + pitch;
            }
            EXPECT_TRUE(nearLine) << "pixel " << x << ", " << y << " far from every model line";
            if (!nearLine)
                return;
        }
    EXPECT_GE(box.x0, 0.1f * W);
    EXPECT_LE(box.x1, 0.55f * W);
    // Each model covers less than a square of two line pitches.
    EXPECT_LE(changed, shownModels * 4 * pitch * pitch);
    UnloadHelpScreen();
    g_GameState = GAME_STATE_MAIN_MENU;
}

} // namespace
