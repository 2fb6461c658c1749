#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data_tree_fixture.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/main_script.h"
#include "game/level/play_records.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "models/simple_mesh.h"
#include <cmath>
#include <vector>
#include "scripts/script_program.h"

namespace {

EnemyInstance& PlaceEnemy(float x, float y)
{
    g_EnemyCount = 1;
    g_CurrentEnemy = 0;
    memset(&g_Enemies[0], 0, sizeof g_Enemies[0]);
    g_Enemies[0].x = x;
    g_Enemies[0].y = y;
    return g_Enemies[0];
}

class EnemyNatives : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearLevel(&g_Level);
        g_Scroll = 0.0f;
        g_EnemyFloor = 4.0f;
        g_BallCount = 0;
        SeedGameRand(3);
    }
};

} // namespace

TEST_F(EnemyNatives, CollisionProbes)
{
    struct Case {
        float x, y;
        int brickColumn, brickRow; // -1: none
        int expected;
    };
    const Case cases[] = {
        { 0.005f, 1.0f, -1, -1, 4 },  // left probe beyond x 0
        { 0.995f, 1.0f, -1, -1, 5 },  // right probe beyond x 1
        { 0.5f, 0.005f, -1, -1, 6 },  // only the up probe leaves the grid
        { 0.5f, 1.0f, 20, 30, 1 },    // the right probe meets a brick
        { 0.5f, 1.0f, 19, 30, 0 },    // the left probe's cell comes first
        { 0.5f, 1.0f, -1, -1, -1 },   // free space
    };
    for (const Case& c : cases) {
        ClearLevel(&g_Level);
        if (c.brickColumn >= 0) PutBrick(&g_Level, c.brickColumn, c.brickRow, 1, 1, 1, 1, 1);
        PlaceEnemy(c.x, c.y);
        EXPECT_EQ(EnemyNativeCollision(), c.expected) << c.x << "," << c.y;
    }
    g_Scroll = 1.0f;
    PlaceEnemy(0.5f, 0.5f);
    EnemyNativeCollision();
    EXPECT_EQ(g_CollisionTopOfScreen, 1);
    g_EnemyFloor = 1.0f;
    PlaceEnemy(0.5f, 0.995f);
    EXPECT_EQ(EnemyNativeCollision(), 8);
}

TEST_F(EnemyNatives, WaypointsAndNext)
{
    // Boxed in on four sides: twenty waypoints on its own cell centre.
    EnemyInstance& e = PlaceEnemy(20.5f / 40.0f, 30.5f / 30.0f);
    PutBrick(&g_Level, 19, 30, 1, 1, 1, 1, 1);
    PutBrick(&g_Level, 21, 30, 1, 1, 1, 1, 2);
    PutBrick(&g_Level, 20, 29, 1, 1, 1, 1, 3);
    PutBrick(&g_Level, 20, 31, 1, 1, 1, 1, 4);
    EXPECT_EQ(EnemyNativeDestination(), 0);
    for (int i = 0; i < ENEMY_WAYPOINTS; ++i) {
        EXPECT_FLOAT_EQ(e.waypoints[i][0], 20.5f / 40.0f);
        EXPECT_FLOAT_EQ(e.waypoints[i][1], 30.5f / 30.0f);
    }
    // In open space every step moves to a neighbouring cell inside the grid.
    ClearLevel(&g_Level);
    EnemyNativeDestination();
    float px = e.x, py = e.y;
    for (int i = 0; i < ENEMY_WAYPOINTS; ++i) {
        EXPECT_NEAR(fabsf(e.waypoints[i][0] - px) * 40.0f + fabsf(e.waypoints[i][1] - py) * 30.0f, 1.0f, 1e-3f);
        px = e.waypoints[i][0];
        py = e.waypoints[i][1];
    }
    // An enemy outside the grid takes no step: every waypoint is its own cell's centre.
    PlaceEnemy(1.51f, -0.21f);
    EnemyNativeDestination();
    for (int i = 0; i < ENEMY_WAYPOINTS; ++i) {
        EXPECT_FLOAT_EQ(e.waypoints[i][0], 60.5f / 40.0f);
        EXPECT_FLOAT_EQ(e.waypoints[i][1], -5.5f / 30.0f);
    }
    struct Case {
        int index, result;
    };
    for (const Case c : { Case{ 19, 0 }, Case{ 20, 1 }, Case{ -1, 1 }, Case{ 0, 0 } }) {
        e.indexliste = c.index;
        e.xdest = -5.0f;
        EXPECT_EQ(EnemyNativeNext(), c.result) << c.index;
        if (c.result == 0) EXPECT_EQ(e.xdest, e.waypoints[c.index][0]);
        else EXPECT_EQ(e.xdest, -5.0f);
    }
}

TEST_F(EnemyNatives, TargetsAndTurns)
{
    EnemyInstance& e = PlaceEnemy(0.5f, 1.0f);
    e.xdest = 0.3f;
    EXPECT_EQ(EnemyNativeDestinationBall(), 0);
    EXPECT_EQ(e.xdest, 0.3f);
    g_BallCount = 2;
    g_Balls[0].x = 0.7f, g_Balls[0].y = 1.0f;
    g_Balls[1].x = 0.6f, g_Balls[1].y = 1.0f;
    EXPECT_EQ(EnemyNativeDestinationBall(), 1);
    EXPECT_FLOAT_EQ(e.xdest, 0.6f);
    g_Paddle.x = 0.5f, g_Paddle.y = 3.9f;
    EXPECT_EQ(EnemyNativeDestinationPaddle(), 1);
    EXPECT_EQ(e.ydest, 3.9f);
    // Heading 0: straight below is 0, to the right -90 (half of it turned), above 180.
    e.rz = 0;
    EXPECT_EQ(EnemyNativeOrientationPaddle(), 0);
    e.xsrc = 0.5f, e.ysrc = 1.0f, e.xdest = 0.8f, e.ydest = 1.0f;
    EXPECT_EQ(EnemyNativeOrientationDestination(), -45);
    e.xdest = 0.5f, e.ydest = 0.5f;
    EXPECT_EQ(EnemyNativeOrientationDestination(), 90);
    EnemyNativeNewTarget();
    EXPECT_EQ(e.xsrc, e.x);
    EXPECT_GE(e.xdest, 0.0f);
    EXPECT_LT(e.xdest, 1.0f);
    EXPECT_NEAR(e.ydest, 1.0f, 0.5f);
}

// Script numbers that are not numbers, or far beyond the level, give defined results: a turn of 0
// for NaN, a turn at the end of the int range for a huge gap, and waypoints on the enemy's own cell
// counted to the end of the int range.
TEST_F(EnemyNatives, NumbersThatAreNotNumbers)
{
    const float nan = NAN, inf = INFINITY;
    constexpr int MOST = 2147483647;
    struct Turn {
        float rz, destX;
        int expected;
    };
    for (const Turn c : { Turn{ nan, 0.8f, 0 }, Turn{ 0.0f, nan, 0 }, Turn{ inf, 0.8f, -MOST }, Turn{ -inf, 0.8f, MOST },
             Turn{ 1e30f, 0.8f, -MOST }, Turn{ -1e30f, 0.8f, MOST } }) {
        EnemyInstance& e = PlaceEnemy(0.5f, 1.0f);
        e.rz = c.rz;
        e.xsrc = 0.5f, e.ysrc = 1.0f, e.xdest = c.destX, e.ydest = 1.5f;
        EXPECT_EQ(EnemyNativeOrientationDestination(), c.expected) << c.rz << " " << c.destX;
        g_Paddle.x = c.destX, g_Paddle.y = 1.5f;
        EXPECT_EQ(EnemyNativeOrientationPaddle(), c.expected) << c.rz << " " << c.destX;
    }
    // Far beyond the grid an enemy takes no step: its waypoints stay on its own cell.
    struct Place {
        float x, y;
        float waypointX, waypointY;
    };
    const float last = (float)MOST + 0.5f, first = -(float)MOST - 0.5f;
    for (const Place c : { Place{ 1e30f, 1.0f, last / 40, 30.5f / 30 }, Place{ -inf, 1.0f, first / 40, 30.5f / 30 },
             Place{ 0.5f, 1e30f, 20.5f / 40, last / 30 } }) {
        EnemyInstance& e = PlaceEnemy(c.x, c.y);
        EXPECT_EQ(EnemyNativeDestination(), 0);
        EXPECT_FLOAT_EQ(e.waypoints[19][0], c.waypointX) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(e.waypoints[19][1], c.waypointY) << c.x << " " << c.y;
        EXPECT_GE(EnemyNativeCollision(), -1);
    }
    // A position that is not a number plans from column 0 and stays inside the grid.
    EnemyInstance& e = PlaceEnemy(nan, 1.0f);
    EnemyNativeDestination();
    for (const auto& waypoint : e.waypoints) {
        EXPECT_GE(waypoint[0], 0.0f);
        EXPECT_LE(waypoint[0], 1.0f);
    }
    EXPECT_EQ(EnemyNativeCollision(), -1);
}

TEST(Enemies, RemoveFreesHeldBallsAndRenumbers)
{
    g_EnemyCount = 3;
    for (int i = 0; i < 3; ++i) g_Enemies[i].x = (float)i;
    g_BallCount = 4;
    const int holders[4] = { 1, -1, 1, 2 };
    for (int b = 0; b < 4; ++b) {
        g_Balls[b].stickState = holders[b] >= 0 ? 1 : 0;
        g_Balls[b].holderEnemy = holders[b];
    }
    EXPECT_EQ(FindBallHeldByEnemy(1), 2);
    RemoveEnemy(1);
    EXPECT_EQ(g_EnemyCount, 2);
    EXPECT_EQ(g_Enemies[1].x, 2.0f);
    EXPECT_EQ(g_Balls[0].stickState, 0);
    EXPECT_EQ(g_Balls[2].holderEnemy, -1);
    EXPECT_EQ(g_Balls[3].holderEnemy, 1); // followed its enemy into slot 1
    g_BallCount = 0;
}

TEST(Enemies, RespawnQueue)
{
    ClearLevel(&g_Level);
    g_EnemyTypeUsable[0] = 1;
    g_EnemyTypeGroups[0] = -1;
    g_EnemyTypeLife[0] = 4;
    g_Level.generators[0] = EnemyGenerator{ 0.5f, 3.5f, 0, 0, 0 };
    g_Level.generators[1] = EnemyGenerator{ 0.5f, 1.0f, 3, 4, 0 };
    g_EnemyCount = 0;
    ClearEnemyRespawnQueue();
    PushEnemyRespawn(0);
    PushEnemyRespawn(1);
    EXPECT_EQ(RespawnNextEnemy(2.0f), 1);
    ASSERT_EQ(g_EnemyCount, 1);
    EXPECT_EQ(g_Enemies[0].generatorIndex, 1);
    EXPECT_EQ(g_Enemies[0].hitPoints, 4);
    EXPECT_FLOAT_EQ(g_Enemies[0].vx, 0.0006f);
    EXPECT_FLOAT_EQ(g_Enemies[0].vy, 0.0008f);
    EXPECT_EQ(RespawnNextEnemy(2.0f), -2);
    // A zero direction spawns at rest; an unusable or out-of-range type spawns nothing.
    SpawnEnemyAtGenerator(0);
    EXPECT_EQ(g_Enemies[1].vx, 0.0f);
    g_Level.generators[2] = EnemyGenerator{ 0.5f, 1.0f, 1, 0, 40 };
    SpawnEnemyAtGenerator(2);
    EXPECT_EQ(g_EnemyCount, 2);
    for (int i = 0; i < 300; ++i) PushEnemyRespawn(0);
    EXPECT_EQ(g_EnemyRespawnCount, RESPAWN_QUEUE_SIZE);
    ClearEnemyRespawnQueue();
    EXPECT_EQ(PopEnemyRespawn(), -1);
    g_EnemyTypeUsable[0] = 0;
    g_EnemyCount = 0;
}

// The fixture's enemy type loads, spawns and runs its LOOP with the enemy as THIS.
TEST(EnemyDefinitions, FixtureTypeRunsItsLoop)
{
    OpenGameDevice();
    WriteDataTree();
    LoadEnemyDefinitions();
    ASSERT_EQ(g_EnemyTypeUsable[0], 1);
    EXPECT_EQ(g_EnemyTypeLife[0], 3);
    EXPECT_EQ(g_EnemyTypeShot[0], 1);
    EXPECT_EQ(g_EnemyTypeGroups[0], -1);
    ASSERT_NE(g_EnemyTypeMeshes[0][1], nullptr);
    EXPECT_EQ(g_EnemyTypeMeshes[0][0]->textureSlot, 110);
    ClearLevel(&g_Level);
    g_Level.generators[0] = EnemyGenerator{ 0.25f, 1.0f, 1, 0, 0 };
    g_EnemyCount = 0;
    SpawnEnemyAtGenerator(0);
    g_CurrentEnemy = 0;
    g_ScriptDeltaT = 2.0f;
    g_EnemyScripts[0].RunLoop(&g_Enemies[0]);
    EXPECT_FLOAT_EQ(g_Enemies[0].x, 0.27f);
    g_ScriptDeltaT = 1.0f;
    UnloadEnemyDefinitions();
    EXPECT_EQ(g_EnemyTypeMeshes[0][0], nullptr);
    g_EnemyCount = 0;
}

// Hostile types are left out (one line each) and spawn nothing; a 20-object model keeps 16.
TEST(EnemyDefinitions, HostileTypesAreLeftOut)
{
    OpenGameDevice();
    WriteDataTree();
    const std::string loop = "void LOOP()\n{\n  THIS.x = 1;\n}\n";
    const std::string pair = "  OBJET3D_0=\"data/3d/buibui/b0_0.3d\"\n  OBJET3D_1=\"data/3d/buibui/b0_1.3d\"\n";
    WriteFile("data/scripts/buibui0.txt", EnemyTypeText(pair, "void OTHER()\n{\n}\n"));
    WriteFile("data/scripts/buibui1.txt", EnemyTypeText("  OBJET3D_0=\"data/3d/buibui/b0_0.3d\"\n  OBJET3D_1=\"data/3d/boss/wide.3d\"\n", loop));
    {
        CObject3D wide;
        wide.MakeCylinder(1, 1, 12);
        WriteFile("data/3d/boss/wide.3d", "");
        SaveSimpleMesh(wide, "data/3d/boss/wide.3d");
        wide.Free();
    }
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("part" + std::to_string(i));
    std::vector<const char*> pointers;
    for (const std::string& n : names) pointers.push_back(n.c_str());
    WriteBoxModel("data/3d/buibui/mecha.3d", pointers.data(), 20);
    WriteFile("data/scripts/buibui2.txt", EnemyTypeText("  MECHA=\"data/3d/buibui/mecha.3d\"\n", loop));
    WriteFile("data/scripts/buibui3.txt", EnemyTypeText("  OBJET3D_0=\"data/3d/none.3d\"\n", loop));
    WriteFile("data/scripts/scriptprincipal.txt", "BUIBUI\n{\n  NBRE=40\n  FICHIER=\"data/scripts/buibui\"\n}\n");
    LoadEnemyDefinitions();
    EXPECT_EQ(g_EnemyTypeLoadedCount, 32);
    EXPECT_EQ(g_EnemyTypeUsable[0], 0); // no LOOP
    EXPECT_EQ(g_EnemyTypeUsable[1], 0); // vertex counts differ
    EXPECT_EQ(g_EnemyTypeUsable[2], 1);
    EXPECT_EQ(g_EnemyTypeGroups[2], 16);
    EXPECT_NE(g_EnemyTypeMeshes[2][15], nullptr);
    EXPECT_EQ(g_EnemyTypeUsable[3], 0); // a mesh is missing
    EXPECT_EQ(g_EnemyTypeUsable[5], 0); // no file
    ClearLevel(&g_Level);
    g_Level.generators[0] = EnemyGenerator{ 0.5f, 1.0f, 1, 0, 0 };
    g_EnemyCount = 0;
    SpawnEnemyAtGenerator(0);
    EXPECT_EQ(g_EnemyCount, 0);
    UnloadEnemyDefinitions();
    FreeMainScript();
}

// A life or shot setting that is not a number or beyond the int range gets one line naming the
// file and the key, and 0; any int is taken as it stands; a script that does not compile leaves
// the type out with one line naming the file.
TEST(EnemyDefinitions, DamagedNumbersAndScriptsGetOneLineNamingTheFile)
{
    OpenGameDevice();
    WriteDataTree();
    const std::string pair = "  OBJET3D_0=\"data/3d/buibui/b0_0.3d\"\n  OBJET3D_1=\"data/3d/buibui/b0_1.3d\"\n";
    const std::string loop = "void LOOP()\n{\n  THIS.x = 1;\n}\n";
    struct Case {
        std::string text;
        const char* line; // what the one line says after the file's name
        int usable, life, shot;
    };
    const Case cases[] = {
        { "BUIBUIDEF\n{\n  VIE=99999999999\n  TIR=5\n" + pair + "}\nPROG\n{\n" + loop + "}\n",
            ": VIE 99999999999 is out of range; 0 kept", 1, 0, 5 },
        { "BUIBUIDEF\n{\n  VIE=2147483647\n  TIR=5000\n" + pair + "}\nPROG\n{\n" + loop + "}\n", "", 1,
            2147483647, 5000 },
        { "BUIBUIDEF\n{\n  VIE=-2147483648\n  TIR=-3\n" + pair + "}\nPROG\n{\n" + loop + "}\n", "", 1,
            -2147483647 - 1, -3 },
        { "BUIBUIDEF\n{\n  VIE=4\n  TIR=nan\n" + pair + "}\nPROG\n{\n" + loop + "}\n",
            ": TIR nan is not a number; 0 kept", 1, 4, 0 },
        { "BUIBUIDEF\n{\n  VIE=4\n" + pair + "}\nPROG\n{\nvoid LOOP()\n{\nif x = 1;\n}\n}\n",
            ") left out: its script did not compile", 0, 4, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile("data/scripts/buibui0.txt", c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadEnemyType(0, "data/scripts/buibui0.txt"), c.usable);
        const std::string err = testing::internal::GetCapturedStderr();
        const bool says = c.line[0] != 0;
        EXPECT_EQ(CountOccurrences(err, "\n"), says ? 1 : 0) << err;
        if (says) {
            EXPECT_NE(err.find(std::string("data/scripts/buibui0.txt") + c.line), std::string::npos) << err;
        }
        EXPECT_EQ(g_EnemyTypeLife[0], c.life);
        EXPECT_EQ(g_EnemyTypeShot[0], c.shot);
        UnloadEnemyType(0);
    }
    DropEnemyDefinitionTexts();
}

// A type's file that leaves a key out takes none of what the file read before it gave.
TEST(EnemyDefinitions, ATypeTakesNothingFromTheFileBeforeIt)
{
    OpenGameDevice();
    WriteDataTree();
    const std::string pair = "  OBJET3D_0=\"data/3d/buibui/b0_0.3d\"\n  OBJET3D_1=\"data/3d/buibui/b0_1.3d\"\n";
    const std::string prog = "}\nPROG\n{\nvoid LOOP()\n{\n  THIS.x = 1;\n}\n}\n";
    WriteFile("data/scripts/buibui0.txt", "BUIBUIDEF\n{\n  VIE=3\n  TIR=2\n  FLIP=1\n" + pair + prog);
    WriteFile("data/scripts/buibui1.txt", "BUIBUIDEF\n{\n" + prog);
    ASSERT_EQ(LoadEnemyType(0, "data/scripts/buibui0.txt"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadEnemyType(1, "data/scripts/buibui1.txt"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("a mesh is missing"), std::string::npos) << err;
    EXPECT_EQ(g_EnemyTypeLife[1], 0);
    EXPECT_EQ(g_EnemyTypeShot[1], 0);
    UnloadEnemyType(0);
    UnloadEnemyType(1);
    DropEnemyDefinitionTexts();
}

// The seed scripts of the fuzz targets call every native; they link and run on the fixture.
TEST(EnemyDefinitions, EveryNativeLinksAndRuns)
{
    OpenGameDevice();
    WriteDataTree();
    const std::vector<uint8_t> text = ReadFileBytes(RUVEX_SOURCE_DIR "/fuzz/corpus/enemy_definition/natives.txt");
    const std::string body(text.begin(), text.end());
    const size_t prog = body.find("PROG");
    ASSERT_NE(prog, std::string::npos);
    WriteFile("data/scripts/buibui0.txt",
        "BUIBUIDEF\n{\n  VIE=1\n  OBJET3D_0=\"data/3d/buibui/b0_0.3d\"\n  OBJET3D_1=\"data/3d/buibui/b0_1.3d\"\n}\n" +
            body.substr(prog));
    ASSERT_EQ(LoadEnemyType(0, "data/scripts/buibui0.txt"), 1);
    ClearLevel(&g_Level);
    g_EnemyCount = 1;
    g_CurrentEnemy = 0;
    memset(&g_Enemies[0], 0, sizeof g_Enemies[0]);
    g_Enemies[0].x = 0.5f, g_Enemies[0].y = 1.0f;
    EXPECT_EQ(g_EnemyScripts[0].RunLoop(&g_Enemies[0]), 0);
    EXPECT_EQ(g_Enemies[0].indexliste, 1);
    EXPECT_NE(g_Enemies[0].waypoints[0][0], 0.0f);
    UnloadEnemyType(0);
    g_EnemyCount = 0;
}
