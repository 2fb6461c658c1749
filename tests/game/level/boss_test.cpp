/*
 * Exercises a boss from its definition file to its running script: the natives that turn, steer
 * and animate it, the loader that fills g_Boss and the mesh tables, and the script loop that calls
 * those natives. State is shared through globals, so a test either sets g_Boss by hand or writes a
 * definition and lets LoadBossDefinition fill it before reading results. Meshes must be on disk
 * before the load that names them, and results are read before UnloadBoss drops the meshes.
 * Damaged input is covered too: bad numbers, missing meshes and a missing file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data_tree_fixture.h"
#include "game/level/boss_definition.h"
#include "game/level/play_records.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "scripts/script_program.h"
#include "platform/gcc_false_positives.h"

TEST(BossNatives, AnglesAndTurns)
{
    // g_Boss is global and keeps what an earlier test left in it, so it is zeroed before the
    // fields that matter here are set.
    memset(&g_Boss, 0, sizeof g_Boss);
    g_Boss.x = g_Boss.y = 0.5f;
    struct Look {
        float heading;
        int expected;
    };
    // LOOKAT answers half of the turn it finds. The target lies straight above, at 180: from 170
    // there are 10 degrees to go, hence 5. From 190, just 10 past the target, the answer is not -5
    // but -175, half of -350.
    for (const Look c : { Look{ 170, 5 }, Look{ 190, -175 } }) {
        g_Boss.rz = c.heading;
        EXPECT_EQ(BossNativeLookAt(0.5f, 0.4f), c.expected) << c.heading;
    }
    g_Boss.rz = 0;
    // ORIENTATION is the direction from the boss to its destination, whatever the heading. y grows
    // downwards, so 0.9 is below and gives 0, 0.1 is above and gives 180, and a destination to the
    // left gives -90.
    g_Boss.xdest = 0.5f, g_Boss.ydest = 0.9f;
    EXPECT_EQ(BossNativeOrientation(), 0);
    g_Boss.ydest = 0.1f;
    EXPECT_EQ(BossNativeOrientation(), 180);
    g_Boss.xdest = 0.1f, g_Boss.ydest = 0.5f;
    EXPECT_EQ(BossNativeOrientation(), -90);
    // A turn of 180 or more is taken the other way round.
    g_Boss.xdest = 0.1f, g_Boss.ydest = 0.5f;
    // From heading 100 to direction -90 the turn is 190, so the answer becomes 360 - (-90) = 450.
    // From heading 0 the turn is 90 and the direction comes back unchanged.
    g_Boss.rz = 100;
    EXPECT_EQ(BossNativeOrientationDest(), 450);
    g_Boss.rz = 0;
    EXPECT_EQ(BossNativeOrientationDest(), -90);
    // LOOKATRANDOM from the left half aims at (1, 0.5): straight right is -90.
    g_Boss.x = 0.4f;
    // Half the turn again: (-90 - 0) / 2 = -45. The sign is mirrored against ORIENTATION, where
    // -90 came from a destination on the left.
    EXPECT_EQ(BossNativeLookAtRandom(), -45);
    // The return value is a plain 0; the result is the new xdest and ydest. They are random, so
    // the test can check bounds but no exact place.
    EXPECT_EQ(BossNativeGotoRandom(0, 0), 0);
    EXPECT_GE(g_Boss.xdest, 0.0f);
    EXPECT_LT(g_Boss.ydest, 1.0f);
}

// Script numbers that are not numbers, or huge, give defined results: 0 for NaN, the ends of the
// int range for a gap beyond it.
TEST(BossNatives, NumbersThatAreNotNumbers)
{
    const float nan = NAN, inf = INFINITY;
    // The lowest result is -MOST, one above the smallest int, so both ends of the clamp have the
    // same size.
    constexpr int MOST = 2147483647;
    struct Case {
        float x, rz, xdest;
        int orientation, orientationDest, lookAt, lookAtRandom, lookAt90;
    };
    // A NaN heading makes the gap itself NaN, hence 0. A NaN position makes the direction 0, so
    // LOOKAT90 still has its target of 90 and gives 45. A NaN x fails the left half test, so
    // LOOKATRANDOM aims the other way and gives 45, while x = 0.5 counts as left and gives -45. An
    // infinite heading lies above any target, so the gap is cut to -MOST; -1e30 lies far below and
    // gives MOST.
    const Case cases[] = {
        { nan, 0.0f, 0.5f, 0, 0, 0, 45, 45 },
        { 0.5f, nan, 0.5f, 0, 0, 0, 0, 0 },
        { 0.5f, inf, 0.5f, 0, 360, -MOST, -MOST, -MOST },
        { 0.5f, -1e30f, 0.5f, 0, 360, MOST, MOST, MOST },
        { 0.5f, 0.0f, nan, 0, 0, 0, -45, 45 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.rz << " " << c.xdest);
        memset(&g_Boss, 0, sizeof g_Boss);
        g_Boss.x = c.x, g_Boss.y = 0.5f, g_Boss.rz = c.rz;
        g_Boss.xdest = c.xdest, g_Boss.ydest = 0.9f;
        EXPECT_EQ(BossNativeOrientation(), c.orientation);
        EXPECT_EQ(BossNativeOrientationDest(), c.orientationDest);
        EXPECT_EQ(BossNativeLookAt(c.xdest, 0.9f), c.lookAt);
        EXPECT_EQ(BossNativeLookAtRandom(), c.lookAtRandom);
        EXPECT_EQ(BossNativeLookAt90(c.xdest, 0.9f), c.lookAt90);
    }
}

TEST(BossNatives, Animation)
{
    memset(&g_Boss, 0, sizeof g_Boss);
    // Zeroing leaves group 0, which is a real group; -1 stands for no animation asked for yet.
    g_Boss.animGroup = -1;
    for (int& count : g_BossGroupFrameCounts) count = 0;
    g_BossGroupFrameCounts[1] = 8;
    EXPECT_EQ(BossNativeAnim(), -1);
    // Asking for a group copies its frame count into g_Boss and keeps the group it replaces, here
    // the -1, in previousAnimGroup.
    BossNativeDoAnim(1);
    EXPECT_EQ(BossNativeAnim(), 1);
    EXPECT_EQ(g_Boss.animFrameCount, 8);
    EXPECT_EQ(g_Boss.previousAnimGroup, -1);
    // ENDANIM answers 1 from the last frame on, that is at animFrameCount - 1: with 8 frames, -1
    // to 6 are not the end and 7 is.
    for (int frame = -1; frame < 7; ++frame) {
        g_Boss.animFrame = frame;
        EXPECT_EQ(BossNativeEndAnim(), 0) << frame;
    }
    g_Boss.animFrame = 7;
    EXPECT_EQ(BossNativeEndAnim(), 1);
    // Outside 0..3 nothing changes; an empty group is played, and it ends at once.
    for (int n : { -1, 4, 1000 }) {
        BossNativeDoAnim(n);
        EXPECT_EQ(g_Boss.animGroup, 1) << n;
    }
    BossNativeDoAnim(2);
    EXPECT_EQ(BossNativeAnim(), 2);
    EXPECT_EQ(g_Boss.previousAnimGroup, 1);
    EXPECT_EQ(g_Boss.animFrameCount, 0);
    // With a count of 0 the last frame would be -1, which the animation is not before, so a script
    // waiting for the end is not held up by an empty group.
    EXPECT_EQ(BossNativeEndAnim(), 1);
    // The counts are global and outlive this test, so the one it set goes back to 0.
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
    // A boss with a body mesh and no frame groups starts at frame -2; the MECHA boss further down
    // starts at 0.
    EXPECT_EQ(g_Boss.animFrame, -2);
    EXPECT_EQ(g_Boss.Tir, 1);
    EXPECT_FLOAT_EQ(g_Boss.bodyRadius, 0.2f);
    EXPECT_EQ(g_Boss.animGroup, -1);
    EXPECT_EQ(g_BossStartEnergy, 50);
    ASSERT_NE(g_BossBodyObject, nullptr);
    g_Boss.x = 0.1f;
    // One pass of the fixture's loop takes x from 0.1 to 0.5, which shows that the script writes
    // into the record passed to RunLoop.
    g_BossScript.RunLoop(&g_Boss);
    EXPECT_FLOAT_EQ(g_Boss.x, 0.5f);
    UnloadBoss();
    EXPECT_EQ(g_BossBodyMeshes[0], nullptr);

    // The next boss starts with no shot, satellite place or flash of the one before; the meshes
    // of satellites it does not have are loaded all the same.
    g_Boss.tir_active = 3;
    // These stand for leftovers of the previous boss; the load below has to clear them, since
    // UnloadBoss has already run.
    g_Boss.tir[2].x = 0.7f;
    g_Boss.sat1X = 0.2f;
    // NBRESATS is absent, so the boss has no satellites even though an energy and two meshes are
    // given for the first one. Its energy therefore ends at 0 instead of the 5 in the file.
    WriteFile("data/scripts/boss4.txt",
        "BOSSDEF\n{\n  NRJBOSS=7\n  NRJSAT1=5\n"
        "  BOSS_SAT1_0=\"data/3d/boss/s0.3d\"\n  BOSS_SAT1_1=\"data/3d/boss/s1.3d\"\n}\n"
        "PROG\n{\nvoid LOOP()\n{\n}\n}\n");
    WriteBoxMesh("data/3d/boss/s0.3d", 0.2f);
    WriteBoxMesh("data/3d/boss/s1.3d", 0.2f);
    LoadBossDefinition("data/scripts/boss4.txt");
    EXPECT_EQ(g_Boss.tir_active, 0);
    EXPECT_EQ(g_Boss.tir[2].x, 0.0f);
    EXPECT_EQ(g_Boss.sat1X, 0.0f);
    EXPECT_NE(g_BossSat1Meshes[0], nullptr);
    EXPECT_EQ(g_Boss.NBSATS, 0);
    EXPECT_EQ(g_Boss.NRJSAT1, 0);
    UnloadBoss();

    // Satellites whose meshes are missing do not count; a missing file leaves no live boss.
    WriteFile("data/scripts/boss2.txt",
        "BOSSDEF\n{\n  NBRESATS=2\n  NRJBOSS=0\n  NRJSAT1=5\n  NRJSAT2=5\n  BOSS_SAT1_0=\"data/3d/none.3d\"\n}\n"
        "PROG\n{\nvoid LOOP()\n{\n}\n}\n");
    // Two satellites are asked for, but the first names a mesh that does not exist and the second
    // names none, so the count and the energies drop to 0. NRJBOSS=0 still gives a start energy of
    // 1.
    LoadBossDefinition("data/scripts/boss2.txt");
    EXPECT_EQ(g_Boss.NBSATS, 0);
    EXPECT_EQ(g_Boss.NRJSAT1, 0);
    EXPECT_EQ(g_BossStartEnergy, 1);
    LoadBossDefinition("data/scripts/boss9.txt");
    EXPECT_EQ(g_Boss.NRJ, 0);
    EXPECT_EQ(g_BossScriptReady, 0);
    UnloadBoss();
}

// A boss asking for more than two satellites gets one line naming its file and has two.
TEST(BossDefinition, DamagedCountsAreBounded)
{
    OpenGameDevice();
    EnterTestFolder();
    static const char* const FRAMES[] = { "a" };
    WriteBoxModel("data/3d/boss/walk.3d", FRAMES, 1);
    for (const char* m : { "s0", "s1" }) WriteBoxMesh(std::string("data/3d/boss/") + m + ".3d", 0.2f);
    WriteFile("data/scripts/boss5.txt",
        "BOSSDEF\n{\n  NRJBOSS=9\n  NBRESATS=100000\n  NRJSAT1=3\n  NRJSAT2=4\n"
        "  BOSS_MECHA_WALK=\"data/3d/boss/walk.3d\"\n"
        "  BOSS_SAT1_0=\"data/3d/boss/s0.3d\"\n  BOSS_SAT1_1=\"data/3d/boss/s1.3d\"\n"
        "  BOSS_SAT2_0=\"data/3d/boss/s0.3d\"\n  BOSS_SAT2_1=\"data/3d/boss/s1.3d\"\n}\n"
        "PROG\n{\nvoid LOOP()\n{\n}\n}\n");
    // Capture has to start before the load, because the message is written while the file is read.
    testing::internal::CaptureStderr();
    LoadBossDefinition("data/scripts/boss5.txt");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOccurrences(err, "boss5.txt"), 1) << err;
    EXPECT_EQ(g_Boss.NBSATS, 2);
    EXPECT_EQ(g_Boss.NRJSAT2, 4);
    ASSERT_NE(g_BossGroupMeshes[0][0], nullptr);
    // The file has no SCALE, so this checks that the missing key does not shrink the frames to
    // nothing: a scale of 0 would leave the highest vertex at 0.
    float top = 0.0f;
    for (int v = 0; v < g_BossGroupMeshes[0][0]->vertexCount; ++v)
        top = std::max(top, g_BossGroupMeshes[0][0]->vertices[v].position.y);
    EXPECT_GT(top, 0.0f) << "the frames keep their size";
    UnloadBoss();
}

// A number of the boss file that is not a number or beyond the int range gets one line naming the
// file and the key, and the key's default; any int is taken as it stands; the rest of the file
// reads as written.
TEST(BossDefinition, DamagedNumbersGetTheirDefaultWithOneLine)
{
    OpenGameDevice();
    EnterTestFolder();
    static const char* const FRAMES[] = { "a" };
    WriteBoxModel("data/3d/boss/walk.3d", FRAMES, 1);
    for (const char* m : { "s0", "s1" }) WriteBoxMesh(std::string("data/3d/boss/") + m + ".3d", 0.2f);
    // The numbers under test go after the good ones, so a key may occur twice. A valid later value
    // wins: NRJBOSS=2000000 replaces the 9, and RAYONBOSS=90 replaces the 20.
    auto load = [](const std::string& numbers) {
        WriteFile("data/scripts/boss6.txt",
            "BOSSDEF\n{\n  NRJBOSS=9\n  NRJSAT1=3\n  NRJSAT2=4\n  RAYONBOSS=20\n" + numbers +
                "  BOSS_MECHA_WALK=\"data/3d/boss/walk.3d\"\n"
                "  BOSS_SAT1_0=\"data/3d/boss/s0.3d\"\n  BOSS_SAT1_1=\"data/3d/boss/s1.3d\"\n"
                "  BOSS_SAT2_0=\"data/3d/boss/s0.3d\"\n  BOSS_SAT2_1=\"data/3d/boss/s1.3d\"\n}\n"
                "PROG\n{\nvoid LOOP()\n{\n}\n}\n");
        LoadBossDefinition("data/scripts/boss6.txt");
    };
    // Height of the first WALK frame. A missing mesh gives 0 instead of a crash, and the meshes
    // are gone after UnloadBoss, so this must be called before it.
    auto top = [] {
        float y = 0.0f;
        const CObject3D* mesh = g_BossGroupMeshes[0][0];
        for (int v = 0; mesh != nullptr && v < mesh->vertexCount; ++v) y = std::max(y, mesh->vertices[v].position.y);
        return y;
    };
    // SCALE counts in thousandths, so 1000 is the natural size. The height must be above 0, or the
    // products compared below would be 0 whatever the scale.
    load("  NBRESATS=2\n  SCALE=1000\n");
    const float unscaled = top();
    ASSERT_GT(unscaled, 0.0f);
    UnloadBoss();

    struct Case {
        const char* numbers;
        const char* line; // the key and value the one line names ("": none)
        int satellites, energy;
        float radius, scale; // the frames' height against SCALE 1000
    };
    // 4294967296 is 2 to the power 32, which would turn into 0 if it were cut to 32 bits. A bad
    // NBRESATS falls back to 0 satellites and a bad SCALE to the natural size. SCALE=20000 and
    // NRJBOSS=2000000 are large but fit an int, so they pass silently. RAYONBOSS is in hundredths:
    // 90 gives a radius of 0.9.
    const Case cases[] = {
        { "  NBRESATS=99999999999\n", "NBRESATS 99999999999 is out of range", 0, 9, 0.2f, 1.0f },
        { "  NBRESATS=nan\n", "NBRESATS nan is not a number", 0, 9, 0.2f, 1.0f },
        { "  NBRESATS=2\n  SCALE=4294967296\n", "SCALE 4294967296 is out of range", 2, 9, 0.2f, 1.0f },
        { "  NBRESATS=2\n  SCALE=-inf\n", "SCALE -inf is not a number", 2, 9, 0.2f, 1.0f },
        { "  NBRESATS=2\n  NRJBOSS=nan\n", "NRJBOSS nan is not a number", 2, 9, 0.2f, 1.0f },
        { "  NBRESATS=2\n  GENTYPEBUIBUI=40\n", "GENTYPEBUIBUI 40 is outside -1..31", 2, 9, 0.2f, 1.0f },
        { "  NBRESATS=2\n  SCALE=20000\n", "", 2, 9, 0.2f, 20.0f },
        { "  NBRESATS=2\n  NRJBOSS=2000000\n", "", 2, 2000000, 0.2f, 1.0f },
        { "  NBRESATS=2\n  RAYONBOSS=90\n", "", 2, 9, 0.9f, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers);
        testing::internal::CaptureStderr();
        load(c.numbers);
        const std::string err = testing::internal::GetCapturedStderr();
        const bool says = c.line[0] != 0;
        // Counting line ends rather than the file name also catches any unrelated message the load
        // might print.
        EXPECT_EQ(CountOccurrences(err, "\n"), says ? 1 : 0) << err;
        if (says) {
            EXPECT_NE(err.find(std::string("data/scripts/boss6.txt: ") + c.line), std::string::npos) << err;
        }
        EXPECT_EQ(g_Boss.NBSATS, c.satellites);
        EXPECT_EQ(g_Boss.NRJ, c.energy);
        EXPECT_FLOAT_EQ(g_Boss.bodyRadius, c.radius);
        EXPECT_FLOAT_EQ(top(), unscaled * c.scale);
        UnloadBoss();
    }
}

// A MECHA boss keeps at most 16 frames per group, scaled by SCALE.
TEST(BossDefinition, MechaGroups)
{
    OpenGameDevice();
    EnterTestFolder();
    std::vector<std::string> names;
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    for (int i = 0; i < 20; ++i) names.push_back("f" + std::to_string(i));
    RUVEX_GCC_FALSE_POSITIVE_END
    std::vector<const char*> pointers;
    // The pointers are taken in a second pass, once names has stopped growing: a reallocation
    // moves the strings, and short ones hold their text inside themselves, so earlier pointers
    // would dangle.
    for (const std::string& n : names) pointers.push_back(n.c_str());
    WriteBoxModel("data/3d/boss/walk.3d", pointers.data(), 20);
    WriteBoxModel("data/3d/boss/fire.3d", pointers.data(), 8);
    WriteFile("data/scripts/boss3.txt",
        "BOSSDEF\n{\n  NRJBOSS=9\n  SCALE=2000\n  BOSS_MECHA_WALK=\"data/3d/boss/walk.3d\"\n"
        "  BOSS_MECHA_FIRE=\"data/3d/boss/fire.3d\"\n}\nPROG\n{\nvoid LOOP()\n{\n  DOANIM(FIRE);\n}\n}\n");
    LoadBossDefinition("data/scripts/boss3.txt");
    // WALK is group 0 and FIRE is group 1. WALK's file has 20 frames and is cut to 16, FIRE's 8
    // all fit, and a group the file does not name stays at 0.
    EXPECT_EQ(g_BossGroupFrameCounts[0], 16);
    EXPECT_EQ(g_BossGroupFrameCounts[1], 8);
    EXPECT_EQ(g_BossGroupFrameCounts[2], 0);
    EXPECT_EQ(g_Boss.animFrame, 0);
    EXPECT_EQ(g_Boss.Tir, 0);
    g_BossScript.RunLoop(&g_Boss);
    EXPECT_EQ(g_Boss.animGroup, 1);
    EXPECT_EQ(g_Boss.animFrameCount, 8);
    UnloadBoss();
    // Slot 15 is the last one a full group uses, so this shows the unload reaches the end of the
    // 16.
    EXPECT_EQ(g_BossGroupMeshes[0][15], nullptr);
}

// Each native, called through the script with its arguments in order, gives what it gives when
// called directly: the boss at (0.5, 0.5) heading 190, its destination straight below.
TEST(BossDefinition, EveryNativeAnswersThroughTheScript)
{
    OpenGameDevice();
    EnterTestFolder();
    // The order of the script lines matters. The directions are read before GOTORANDOM overwrites
    // the destination, and ANIM and ENDANIM follow the DOANIM calls they report on. In the sum
    // FIRE is asked for first and WALK second, so WALK is left playing; the factor 10 would show
    // which call answered something other than 0.
    WriteFile("data/scripts/boss4.txt",
        "BOSSDEF\n{\n  NRJBOSS=9\n  BOSS_MECHA_WALK=\"data/3d/boss/walk.3d\"\n}\nPROG\n{\nvoid LOOP()\n{\n"
        "  THIS.entier1 = ORIENTATION();\n"
        "  THIS.entier2 = ORIENTATIONDEST();\n"
        "  THIS.entier3 = LOOKAT(0.5, 0.4);\n"
        "  THIS.entier4 = LOOKATRANDOM();\n"
        "  THIS.entier5 = LOOKAT90(0.5, 0.9);\n"
        "  THIS.flottant1 = DOANIM(FIRE) + 10 * DOANIM(WALK);\n"
        "  THIS.flottant2 = ANIM();\n"
        "  THIS.flottant3 = ENDANIM();\n"
        "  THIS.flottant4 = GOTORANDOM(5.0, 6.0);\n"
        "}\n}\n");
    static const char* const FRAMES[] = { "a", "b", "c" };
    WriteBoxModel("data/3d/boss/walk.3d", FRAMES, 3);
    LoadBossDefinition("data/scripts/boss4.txt");
    ASSERT_EQ(g_BossScriptReady, 1);
    g_Boss.x = g_Boss.y = 0.5f;
    // With 190 the halves are easy to follow: LOOKATRANDOM gives (-90 - 190) / 2 = -140 and
    // LOOKAT90 gives (90 - 190) / 2 = -50. ORIENTATIONDEST gives 360 - 0 = 360, as the turn
    // exceeds 180.
    g_Boss.rz = 190.0f;
    g_Boss.xdest = 0.5f, g_Boss.ydest = 0.9f;
    g_BossScript.RunLoop(&g_Boss);
    EXPECT_EQ(g_Boss.entier[0], 0) << "ORIENTATION: straight below";
    EXPECT_EQ(g_Boss.entier[1], 360) << "ORIENTATIONDEST: the turn of 190 goes the other way";
    EXPECT_EQ(g_Boss.entier[2], -175) << "LOOKAT(0.5, 0.4)";
    EXPECT_EQ(g_Boss.entier[3], -140) << "LOOKATRANDOM: towards (1, 0.5), -90";
    EXPECT_EQ(g_Boss.entier[4], -50) << "LOOKAT90(0.5, 0.9): target 90";
    EXPECT_EQ(g_Boss.flottant[0], 0.0f) << "DOANIM answers 0";
    EXPECT_EQ(g_Boss.flottant[1], 0.0f) << "ANIM: WALK, the last asked for";
    EXPECT_EQ(g_Boss.flottant[2], 0.0f) << "ENDANIM: the animation just began";
    EXPECT_EQ(g_Boss.flottant[3], 0.0f);
    // WALK has three frames; FIRE has none, so a 0 here would mean the two calls ran in the other
    // order.
    EXPECT_EQ(g_Boss.animFrameCount, 3);
    EXPECT_GE(g_Boss.xdest, 0.0f) << "GOTORANDOM ignores its arguments";
    EXPECT_LT(g_Boss.xdest, 1.0f);
    EXPECT_LT(g_Boss.ydest, 1.0f);
    UnloadBoss();
}
