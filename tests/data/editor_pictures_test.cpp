// The level editor as drawn on the data set: the selected generator is circled in white.
#include <gtest/gtest.h>

#include <cmath>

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
        g_Level.generatorCount = 0;
        if (g_GameState == GAME_STATE_LEVEL_EDITOR)
            LeaveLevelEditor();
    }
};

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
