/*
 * Checks the functions boss scripts call and the loading of boss definition files. Both work on
 * globals, chiefly g_Boss, g_BossScript and the frame counts per animation group, so the tests of
 * the script functions first reset what they use. The definition tests write a script and its
 * models to the data tree, load it, look at the globals, run the script's LOOP once where its
 * effect matters, and unload at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_tree_fixture.h"
#include "game/boss_definition.h"
#include "game/play_records.h"
#include "game_fixtures.h"
#include "scripts/script_program.h"

TEST(BossNatives, AnglesAndTurns)
{
    memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.x = g_Boss.y = 0.5f;
    struct Look {
        float heading;
        int expected;
    };
    for (const Look c : { Look{ 170, 5 }, Look{ 190, -175 } }) {
        g_Boss.rz = c.heading;
        // The answer is half of the turn still to make: from heading 170 the point lies 10 degrees
        // further on, which gives 5.
        EXPECT_EQ(BossNativeLookAt(0.5f, 0.4f), c.expected) << c.heading;
    }
    g_Boss.rz = 0;
    g_Boss.xdest = 0.5f, g_Boss.ydest = 0.9f;
    EXPECT_EQ(BossNativeOrientation(), 0);
    g_Boss.ydest = 0.1f;
    EXPECT_EQ(BossNativeOrientation(), 180);
    g_Boss.xdest = 0.1f, g_Boss.ydest = 0.5f;
    EXPECT_EQ(BossNativeOrientation(), -90);
    // A turn of 180 or more is taken the other way round.
    g_Boss.xdest = 0.1f, g_Boss.ydest = 0.5f;
    g_Boss.rz = 100;
    EXPECT_EQ(BossNativeOrientationDest(), 450);
    // From heading 0 the turn to -90 is shorter than 180, so the orientation comes back unchanged.
    g_Boss.rz = 0;
    EXPECT_EQ(BossNativeOrientationDest(), -90);
    // LOOKATRANDOM from the left half aims at (1, 0.5): straight right is -90.
    g_Boss.x = 0.4f;
    // Half of the -90 degree turn, as with BossNativeLookAt.
    EXPECT_EQ(BossNativeLookAtRandom(), -45);
    EXPECT_EQ(BossNativeGotoRandom(0, 0), 0);
    // The destination is random, so it can be checked against bounds but not against a value.
    EXPECT_GE(g_Boss.xdest, 0.0f);
    EXPECT_LT(g_Boss.ydest, 1.0f);
}

TEST(BossNatives, Animation)
{
    memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.animGroup = -1;
    // The counts are global and may hold groups from a boss loaded by another test.
    for (int& count : g_BossGroupFrameCounts) count = 0;
    g_BossGroupFrameCounts[1] = 8;
    EXPECT_EQ(BossNativeAnim(), -1);
    BossNativeDoAnim(1);
    EXPECT_EQ(BossNativeAnim(), 1);
    EXPECT_EQ(g_Boss.animFrameCount, 8);
    EXPECT_EQ(g_Boss.previousAnimGroup, -1);
    // The end is reported on the last frame, count - 1 = 7, and not before; -1 stands for a frame
    // ahead of the first.
    for (int frame = -1; frame < 7; ++frame) {
        g_Boss.animFrame = frame;
        EXPECT_EQ(BossNativeEndAnim(), 0) << frame;
    }
    g_Boss.animFrame = 7;
    EXPECT_EQ(BossNativeEndAnim(), 1);
    // Outside 0..3 or onto an empty group nothing changes.
    for (int n : { -1, 4, 1000, 2 }) {
        // -1, 4 and 1000 are out of range; 2 is in range, but its frame count was cleared above.
        BossNativeDoAnim(n);
        EXPECT_EQ(g_Boss.animGroup, 1) << n;
    }
    // Put back to zero so that no later test finds eight frames in a group that has no meshes.
    g_BossGroupFrameCounts[1] = 0;
}

TEST(BossDefinition, FixtureBossAndMissingFile)
{
    OpenGameDevice();
    WriteDataTree();
    LoadBossDefinition("data/scripts/boss1.txt");
    EXPECT_EQ(g_BossScriptReady, 1);
    EXPECT_EQ(g_Boss.NRJ, 50);
    EXPECT_EQ(g_Boss.NBSATS, 1);
    EXPECT_EQ(g_Boss.NRJSAT1, 10);
    EXPECT_EQ(g_Boss.NRJSAT2, 0);
    EXPECT_EQ(g_Boss.animFrame, -2);
    EXPECT_EQ(g_Boss.Tir, 1);
    EXPECT_FLOAT_EQ(g_Boss.bodyRadius, 0.2f);
    EXPECT_EQ(g_Boss.animGroup, -1);
    EXPECT_EQ(g_BossStartEnergy, 50);
    ASSERT_NE(g_BossBodyObject, nullptr);
    // Set to a value other than the script's, so that the 0.5 below can only come from LOOP
    // writing to g_Boss.
    g_Boss.x = 0.1f;
    g_BossScript.RunLoop(&g_Boss);
    EXPECT_FLOAT_EQ(g_Boss.x, 0.5f);
    UnloadBoss();
    EXPECT_EQ(g_BossBodyMeshes[0], nullptr);

    // Satellites whose meshes are missing do not count; a missing file leaves no live boss.
    WriteFile("data/scripts/boss2.txt",
        "BOSSDEF\n{\n  NBRESATS=2\n  NRJBOSS=0\n  NRJSAT1=5\n  NRJSAT2=5\n  BOSS_SAT1_0=\"data/3d/none.3d\"\n}\n"
        "PROG\n{\nvoid LOOP()\n{\n}\n}\n");
    LoadBossDefinition("data/scripts/boss2.txt");
    // The file announces two satellites, but the mesh of one does not exist and the other names
    // none. The count drops to 0 and the energy of 5 is cleared with it.
    EXPECT_EQ(g_Boss.NBSATS, 0);
    EXPECT_EQ(g_Boss.NRJSAT1, 0);
    // NRJBOSS is 0 in this file, yet the start energy is raised to 1.
    EXPECT_EQ(g_BossStartEnergy, 1);
    // Loaded over the previous boss without an unload between, so its energy and its ready script
    // must be cleared even though the file is missing.
    LoadBossDefinition("data/scripts/boss9.txt");
    EXPECT_EQ(g_Boss.NRJ, 0);
    EXPECT_EQ(g_BossScriptReady, 0);
    UnloadBoss();
}

// A MECHA boss keeps at most 16 frames per group, scaled by SCALE.
TEST(BossDefinition, MechaGroups)
{
    OpenGameDevice();
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("f" + std::to_string(i));
    // The pointers refer to the strings inside names, so names must not change from here until the
    // models are written.
    std::vector<const char*> pointers;
    for (const std::string& n : names) pointers.push_back(n.c_str());
    WriteBoxModel("data/3d/boss/walk.3d", pointers.data(), 20);
    WriteBoxModel("data/3d/boss/fire.3d", pointers.data(), 8);
    WriteFile("data/scripts/boss3.txt",
        "BOSSDEF\n{\n  NRJBOSS=9\n  SCALE=2000\n  BOSS_MECHA_WALK=\"data/3d/boss/walk.3d\"\n"
        "  BOSS_MECHA_FIRE=\"data/3d/boss/fire.3d\"\n}\nPROG\n{\nvoid LOOP()\n{\n  DOANIM(FIRE);\n}\n}\n");
    LoadBossDefinition("data/scripts/boss3.txt");
    // WALK has 20 objects and is cut to 16, FIRE keeps its 8, and the third group is not in the
    // file and stays empty.
    EXPECT_EQ(g_BossGroupFrameCounts[0], 16);
    EXPECT_EQ(g_BossGroupFrameCounts[1], 8);
    EXPECT_EQ(g_BossGroupFrameCounts[2], 0);
    EXPECT_EQ(g_Boss.animFrame, 0);
    EXPECT_EQ(g_Boss.Tir, 0);
    // LOOP calls DOANIM(FIRE), which selects group 1 and takes over its frame count.
    g_BossScript.RunLoop(&g_Boss);
    EXPECT_EQ(g_Boss.animGroup, 1);
    EXPECT_EQ(g_Boss.animFrameCount, 8);
    UnloadBoss();
    // Slot 15 is the last one the 16 frames filled, so unloading has to clear the group to its
    // end.
    EXPECT_EQ(g_BossGroupMeshes[0][15], nullptr);
}

TEST(BossDefinition, EveryNativeLinksAndRuns)
{
    OpenGameDevice();
    const std::vector<uint8_t> text = ReadFileBytes(RUVEX_SOURCE_DIR "/fuzz/corpus/boss_definition/natives.txt");
    WriteFile("data/scripts/boss4.txt", std::string(text.begin(), text.end()));
    static const char* const FRAMES[] = { "a", "b", "c" };
    // Only the WALK group gets a model, with three frames; the script's other animation calls must
    // cope with empty groups.
    WriteBoxModel("data/3d/boss/walk.3d", FRAMES, 3);
    LoadBossDefinition("data/scripts/boss4.txt");
    // Stops the test here, because running LOOP makes sense only with a script that is ready.
    ASSERT_EQ(g_BossScriptReady, 1);
    g_Boss.animFrame = 5;
    g_BossScript.RunLoop(&g_Boss);
    EXPECT_EQ(g_Boss.animGroup, -1); // FIRE has no frames; DOANIM(7) is out of range
    UnloadBoss();
}
