// The main script, enemy types and bosses of the generated data folder: each file reads with the game's keyword
// table and its script compiles and links against the game's bindings without a message; the
// meshes that are morphed into each other share one vertex count.
#include <memory>

#include "data_support.h"
#include "game/level/boss_definition.h"
#include "game/level/brick_types.h"
#include "game/level/enemy_definitions.h"
#include "game/level/level_sequence.h"
#include "game/level/main_script.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"
#include "scripts/definition_file.h"
#include "scripts/script_program.h"

namespace {

// Gives the vertex count of a mesh file, or -1 when the path does not resolve, the load fails or
// the mesh has no extent (radius not above 0). Callers must check for a count above 0 before
// comparing two meshes, since two failures would compare equal.
int SimpleMeshVertices(const std::string& spelled)
{
    const std::string path = Resolve(spelled);
    CObject3D* mesh = path.empty() ? nullptr : LoadSimpleMesh(path.c_str());
    if (mesh == nullptr)
        return -1;
    const int count = mesh->GetRadius() > 0 ? mesh->vertexCount : -1;
    // The loaded mesh belongs to this function, so its count is read first; then Free is called on
    // it before the delete.
    mesh->Free();
    delete mesh;
    return count;
}

// The vertex count every object of the model shares, or -1; `frames` gets the object count.
int ModelVertices(const std::string& spelled, int* frames)
{
    CModel3D model;
    const std::string path = Resolve(spelled);
    if (path.empty() || model.Load(path.c_str()) != 1)
        return -1;
    // -2 stands for "no object seen yet", apart from the -1 of a mismatch or an object without a
    // mesh. A model with no objects returns -2, which a check for more than 0 rejects as well.
    int count = -2;
    *frames = 0;
    for (CModelObject* o = model.objects.first; o != nullptr; o = o->next) {
        ++*frames;
        const int v = o->mesh != nullptr ? o->mesh->vertexCount : -1;
        // The first object sets the count and a later one must equal it. Counts of 40, 40, 38, 40
        // give 40, 40, -1, -1: once at -1 it stays there, as no real vertex count matches it.
        count = count == -2 || count == v ? v : -1;
    }
    model.Free();
    return count;
}

}  // namespace

TEST(DataEnemies, EveryFileReadsAndItsScriptLinksQuietly)
{
    // Each file goes with the keyword table, bindings and fields of its own kind; enemies and
    // bosses then share one loop.
    struct Case {
        std::string spelled;
        const DefinitionKeyword* keywords;
        ScriptBinding* bindings;
        ScriptThisField* fields;
    };
    std::vector<Case> cases;
    for (int t = 0; t < 4; t++)
        cases.push_back({"data/scripts/buibui/buibui" + std::to_string(t) + ".txt", g_EnemyDefKeywords,
                         g_EnemyBindings, g_EnemyThisFields});
    for (int b = 1; b <= 2; b++)
        cases.push_back({"data/scripts/boss/boss" + std::to_string(b) + ".txt", g_BossDefKeywords, g_BossBindings,
                         g_BossThisFields});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelled);
        const std::string path = Resolve(c.spelled);
        ASSERT_NE(path, "");
        auto program = std::make_unique<CScriptProgram>();
        ExpectQuiet([&] {
            // ReadDefinitionFile is not handed a program, so the one to fill is passed through
            // this global. It is cleared before the link and before the unique_ptr frees the
            // program at the end of the turn, so it never dangles.
            g_CurrentScriptProgram = program.get();
            EXPECT_TRUE(ReadDefinitionFile(c.keywords, path.c_str()));
            g_CurrentScriptProgram = nullptr;
            EXPECT_TRUE(program->Link(c.bindings, c.fields));
            EXPECT_NE(program->entryLoop, nullptr);
        });
        // Both kinds of text are dropped after each file, whichever table read it, so none is
        // carried into the next turn.
        DropEnemyDefinitionTexts();
        DropBossDefinitionTexts();
    }
}

TEST(DataEnemies, MorphedMeshesShareOneVertexCount)
{
    ExpectQuiet([&] {
        for (const char* stem : {"b0", "b1", "b2"}) {
            const std::string base = std::string("data/3d/buibui/") + stem;
            const int first = SimpleMeshVertices(base + "_0.3d");
            // Checked apart from the equality below, which would also hold if both meshes failed
            // with -1.
            EXPECT_GT(first, 0) << stem;
            EXPECT_EQ(SimpleMeshVertices(base + "_1.3d"), first) << stem;
        }
        for (const char* stem : {"corps1", "sat"}) {
            const std::string base = std::string("data/3d/boss/") + stem;
            const int first = SimpleMeshVertices(base + "_0.3d");
            EXPECT_GT(first, 0) << stem;
            EXPECT_EQ(SimpleMeshVertices(base + "_1.3d"), first) << stem;
        }
        const struct {
            const char* spelled;
            int frames;
        } models[] = {{"data/3d/buibui/mecha3.3d", 8}, {"data/3d/boss/walk.3d", 8}, {"data/3d/boss/fire.3d", 6},
                      {"data/3d/boss/left.3d", 4},     {"data/3d/boss/right.3d", 4}};
        for (const auto& m : models) {
            // ModelVertices returns without writing this when the file is missing or does not
            // load; the comparison below then sees 0 instead of an unset value.
            int frames = 0;
            EXPECT_GT(ModelVertices(m.spelled, &frames), 0) << m.spelled;
            EXPECT_EQ(frames, m.frames) << m.spelled;
        }
    });
    for (const char* picture : {"data/gfx/buibui/buibui0.png", "data/gfx/buibui/buibui1b.png",
                                "data/gfx/buibui/buibui3.png", "data/gfx/boss/boss1.png", "data/gfx/boss/boss2.png",
                                "data/gfx/boss/sat.png"})
        EXPECT_NE(Resolve(picture), "") << picture;
}

// The main script read with the game's table names files that all exist: every enemy type, the
// bosses the levels use, the backdrop scripts play cycles through, the borders, both brick image
// sets in four themes, and the level folder.
TEST(DataMainScript, EverySettingNamesFilesThatExist)
{
    const std::string path = Resolve("data/scripts/scriptprincipal.txt");
    ASSERT_NE(path, "");
    // The real game may be running in this process: its settings are set aside and put back.
    struct KeptSettings {
        // These initialisers copy the globals as they stand when `kept` is built, so it must be
        // built before the resets below. Being a destructor, the restore also runs when an ASSERT
        // leaves the test early.
        decltype(g_MainScript) script = g_MainScript;
        decltype(g_BrickImagesFlat) flat = g_BrickImagesFlat;
        decltype(g_BrickImages3D) solid = g_BrickImages3D;
        int bonusLevels = g_BonusLevelCount;
        ~KeptSettings()
        {
            // Frees what this test read, and has to come before the assignments: after them it
            // would act on the settings just put back.
            FreeMainScript();
            g_MainScript = script, g_BrickImagesFlat = flat, g_BrickImages3D = solid, g_BonusLevelCount = bonusLevels;
        }
    } kept;
    g_MainScript = {};
    // Emptied so that the null checks after the read show that the script itself set both
    // prefixes.
    g_BrickImagesFlat.imagePrefix = g_BrickImages3D.imagePrefix = nullptr;
    g_MainScript.borderCount = 1;
    ExpectQuiet([&] { EXPECT_TRUE(ReadDefinitionFile(g_MainScriptKeywords, path.c_str())); });
    // These are ASSERTs because the pointers are built into strings further down, which a null
    // pointer must not reach.
    ASSERT_NE(g_MainScript.enemyPrefix, nullptr);
    ASSERT_NE(g_MainScript.bossPrefix, nullptr);
    ASSERT_NE(g_MainScript.backdropPrefix, nullptr);
    ASSERT_NE(g_MainScript.levelFolders[0], nullptr);
    ASSERT_NE(g_BrickImagesFlat.imagePrefix, nullptr);
    ASSERT_NE(g_BrickImages3D.imagePrefix, nullptr);
    EXPECT_EQ(g_MainScript.enemyTypeCount, 4);
    EXPECT_EQ(g_BonusLevelCount, 3);
    EXPECT_GE(g_MainScript.backdropCount, 2);
    EXPECT_GE(g_MainScript.borderCount, 1);
    for (int t = 0; t < g_MainScript.enemyTypeCount; t++)
        EXPECT_NE(Resolve(std::string(g_MainScript.enemyPrefix) + std::to_string(t) + ".txt"), "") << t;
    for (int b = 1; b <= 2; b++)
        EXPECT_NE(Resolve(std::string(g_MainScript.bossPrefix) + std::to_string(b) + ".txt"), "") << b;
    // Backdrop files are numbered from 1, so a count of 2 looks up file 1 alone; the check for at
    // least 2 above keeps this loop from passing without a lookup.
    for (int f = 1; f < g_MainScript.backdropCount; f++)
        EXPECT_NE(Resolve(std::string(g_MainScript.backdropPrefix) + std::to_string(f) + ".txt"), "") << f;
    for (int b = 0; b < g_MainScript.borderCount; b++)
        EXPECT_NE(Resolve("data/gfx/divers/bords_niveau" + std::to_string(b) + ".png"), "") << b;
    for (const BrickImageSet* set : {&g_BrickImagesFlat, &g_BrickImages3D}) {
        EXPECT_EQ(set->themeCount, 4);
        // Themes count from 1 and wear from 0: four themes of five pictures make 20 files a set,
        // from the prefix plus "1_0.png" to the prefix plus "4_4.png".
        for (int theme = 1; theme <= set->themeCount; theme++)
            for (int wear = 0; wear < 5; wear++)
                EXPECT_NE(Resolve(std::string(set->imagePrefix) + std::to_string(theme) + "_" +
                                  std::to_string(wear) + ".png"),
                          "")
                    << set->imagePrefix << theme << "_" << wear;
    }
    // The level folder is named relative to data/, unlike the prefixes above, which are resolved
    // as the script spells them.
    EXPECT_NE(Resolve(std::string("data/") + g_MainScript.levelFolders[0] + "/niveau1.niv"), "");
}
