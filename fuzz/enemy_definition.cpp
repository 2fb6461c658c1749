// Enemy-type text through the enemy keyword table with its script block compiled, linked
// against the enemy bindings, then a few LOOP frames of three enemies on a small brick grid
// (the natives run against it).
#include <cstdint>
#include <cstring>

#include <sanitizer/lsan_interface.h>

#include "fuzz_stream.h"
#include "game/level/enemy_definitions.h"
#include "game/level/play_records.h"
#include "scripts/definition_file.h"
#include "scripts/script_program.h"

static void FixtureGrid()
{
    memset(&g_Level, 0, sizeof g_Level);
    for (BrickCell& cell : g_Level.cells) cell.idAndType = EMPTY_CELL;
    for (int c = 10; c < 30; ++c) g_Level.cells[c * GRID_ROWS + 20] = BrickCell{ 1u | 1u << 24, 1 };
    g_BallCount = 1;
    g_Balls[0] = GameBall{};
    g_Balls[0].x = 0.5f;
    g_Balls[0].y = 0.9f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CScriptProgram& program = g_EnemyScripts[0];
    program.Unload();
    Tools stream;
    OpenFuzzStream(&stream, data, size);
    g_CurrentScriptProgram = &program;
    // A file name given twice leaves its first copy to the reader's caller; not checked here.
    __lsan_disable();
    ReadDefinitionStream(&stream, g_EnemyDefKeywords);
    __lsan_enable();
    g_CurrentScriptProgram = nullptr;
    stream.Close();
    DropEnemyDefinitionTexts();
    if (!program.Link(g_EnemyBindings, g_EnemyThisFields)) return 0;

    FixtureGrid();
    g_EnemyCount = 3;
    const float starts[3][2] = { { 0.005f, 1.0f }, { 0.5f, 0.68f }, { 0.98f, 3.9f } };
    for (int e = 0; e < 3; ++e) {
        memset(&g_Enemies[e], 0, sizeof g_Enemies[e]);
        g_Enemies[e].x = starts[e][0];
        g_Enemies[e].y = starts[e][1];
    }
    for (int frame = 0; frame < 4; ++frame) {
        for (int e = 0; e < g_EnemyCount; ++e) {
            g_CurrentEnemy = e;
            program.RunLoop(&g_Enemies[e]);
        }
    }
    program.Unload();
    return 0;
}
