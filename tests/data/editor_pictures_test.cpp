// The level editor as drawn on the data set: the file box shows its scroll arrows where its
// scroll areas take clicks, and the selected generator is circled in white.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/level/editor_box_layout.h"
#include "game/level/game_state.h"
#include "game/level/play_records.h"
#include "game/shell/editor/level_editor.h"
#include "game/shell/editor/level_editor_state.h"
#include "game/shell/window/shell_state.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"
#include "real_game.h"

namespace {

class DataEditorPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartRealGame(1280, 1024));
        g_GameState = GAME_STATE_LEVEL_EDITOR;
        // The pointer over the panel's empty rows, clear of the field and the box.
        g_Input.mouseX = 5, g_Input.mouseY = 600;
        RealPass();
    }
    void TearDown() override
    {
        g_EditorOpenDialog = 0;
        g_Level.generatorCount = 0;
        if (g_GameState == GAME_STATE_LEVEL_EDITOR)
            LeaveLevelEditor();
    }
};

bool Arrow(uint32_t pixel)
{
    const int r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
    return r > 200 && g > 200 && r - b > 40;
}

// The arrow's pixels in the upper and lower half of a scroll area.
void CountArrow(const Frame& frame, const EditorBox& box, const EditorBoxArea& area, int* upper, int* lower)
{
    *upper = *lower = 0;
    const int x0 = (int)std::ceil(box.X(area.x0)), x1 = (int)box.X(area.x1);
    const int y0 = (int)std::ceil(box.Y(area.y0)), y1 = (int)box.Y(area.y1);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (Arrow(frame.At(x, y)))
                (2 * y < y0 + y1 ? *upper : *lower) += 1;
}

TEST_F(DataEditorPictures, FileBoxShowsItsArrowsOverItsScrollAreas)
{
    g_EditorOpenDialog = 1;
    RealPass();
    const Frame frame = ReadFrame();
    ASSERT_GT(frame.width, 0);
    const EditorBox box = EditorDialogBox();
    const float areaPixels = (EDITOR_BOX_SCROLL_UP.x1 - EDITOR_BOX_SCROLL_UP.x0) *
        (EDITOR_BOX_SCROLL_UP.y1 - EDITOR_BOX_SCROLL_UP.y0) * box.s * box.s;
    int upper, lower;
    CountArrow(frame, box, EDITOR_BOX_SCROLL_UP, &upper, &lower);
    EXPECT_GT(upper + lower, areaPixels / 8) << "an arrow over the upper scroll area";
    EXPECT_LT(upper, lower) << "narrow at the top: it points up";
    CountArrow(frame, box, EDITOR_BOX_SCROLL_DOWN, &upper, &lower);
    EXPECT_GT(upper + lower, areaPixels / 8) << "an arrow over the lower scroll area";
    EXPECT_GT(upper, lower) << "narrow at the bottom: it points down";
}

// Sixteen points around the generator, each the middle of one of the circle's segments, seen
// white (a line is a pixel wide: a pixel next to the point will do).
TEST_F(DataEditorPictures, SelectedGeneratorIsCircledInWhite)
{
    g_Level.generatorCount = 1;
    g_Level.generators[0] = EnemyGenerator { 0.5f, 0.6f, 0.0f, 0.1f, 0 };
    g_EditorGenerator = 0;
    RealPass();
    const Frame frame = ReadFrame();
    ASSERT_GT(frame.width, 0);
    int white = 0;
    const float pi = 3.14159265f;
    for (int k = 0; k < 16; k++) {
        const float angle = 2.0f * pi * (k + 0.5f) / 16.0f;
        // The chord's middle lies a little inside the circle.
        const float radius = 0.05f * std::cos(pi / 16.0f);
        float x = 0.5f + radius * std::cos(angle), y = 0.6f + radius * std::sin(angle);
        g_Layer2D.LayerToScreen(&x, &y);
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; dy++)
            for (int dx = -1; dx <= 1 && !found; dx++)
                found = (frame.At((int)x + dx, (int)y + dy) & 0xF0F0F0) == 0xF0F0F0;
        white += found;
    }
    EXPECT_GE(white, 14) << "points of the circle drawn white, of 16";
}

} // namespace
