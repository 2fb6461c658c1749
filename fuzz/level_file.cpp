// Level files: arbitrary bytes loaded as a level file (with the check of its generators), then,
// loaded or not, taken as a level image (the editor's or play's record after any change) through
// the renumbering, the brick instances with their updates, and the grid operations on every cell.
#include <cstdint>
#include <cstring>

#include "fuzz_temp_file.h"
#include "game/level/brick_grid.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/game_state.h"
#include "game/level/level_file.h"
#include "game/level/level_generators.h"
#include "game/level/shadow_map.h"
#include "game/play/play_lists.h"

namespace {

// Brick types of every shape: boxes of 0 to 63 pixels a side, some without a box.
void DefineTypes()
{
    for (int t = 0; t < BRICK_TYPE_COUNT; ++t) {
        const float w = (float)((t % 8) * 9) / 255.0f, h = (float)((t / 8) * 9) / 255.0f;
        g_BrickSprites[t] = SpriteFrame{ 1, 1, 1, 1, 0, 0, w, h, t % 7 == 0 ? -1 : BRICK_TYPE_DEFINED_SLOT };
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        DefineTypes();
        CreateShadowMap();
        ready = true;
    }
    const std::string path = FuzzTempPath("fuzz_level_file.niv");
    if (!WriteFuzzFile(path, data, size)) return 0;
    if (LoadLevelFile(&g_Level, fopen(path.c_str(), "rb"), path.c_str()) == 0) {
        memset(&g_Level, 0xFF, sizeof g_Level);
        memcpy(&g_Level, data, size < sizeof g_Level ? size : sizeof g_Level);
        RenumberBricks(&g_Level, 0);
    } else {
        CheckLevelGenerators(&g_Level, path.c_str(), 4);
    }
    g_LevelReference = g_Level;

    FreeBrickInstances();
    BuildBrickInstances();
    g_BonusLevel = size % 2;
    g_ShownStage = (int)(size % 50);
    g_LevelIntroPhase = (int)(size % 5);
    g_FallingItemCount = 0;
    for (int frame = 0; frame < 50; ++frame) UpdateBrickInstances(5.0f);
    UpdateBrickShadows();

    g_BrickImpactCount = 0;
    for (int c = -1; c <= GRID_COLUMNS; ++c) {
        for (int r = -1; r <= GRID_ROWS; ++r) {
            FindBrickRect(g_Level.cells, c, r);
            AddBrickImpact(c, r);
            if (g_BrickImpactCount == MAX_BRICK_IMPACTS) g_BrickImpactCount = 0;
            RaiseDyingBrick(g_Level.cells, c, r);
            DamageBrickAt(g_Level.cells, c, r, 7);
            PlaceBrick(g_Level.cells, c, r, (c * 7 + r) & 63, 3);
            StampBrickInReference(c, r, g_Level.cells[(c & 31) * GRID_ROWS + (r & 63)].idAndType, 1);
            if ((c * GRID_ROWS + r) % 61 == 0) RemoveBrickAt(g_Level.cells, c, r);
            if ((c * GRID_ROWS + r) % 67 == 0) ClearBrickAt(g_Level.cells, c, r);
        }
    }
    CountBreakableCellsInBand(0.0f, 4.0f);
    UpdateBrickShadows();
    FreeBrickInstances();
    remove(path.c_str());
    return 0;
}
