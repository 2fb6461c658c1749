/*
 * Writes a small set of game data to disk for tests to load. WriteDataTree moves into the test's
 * own folder, then writes scripts as text, and pictures, meshes, models and levels through the
 * engine's own savers. The paths are relative, so the current folder must be set before the first
 * write. Scripts name the pictures and meshes written beside them, so a path changed in one place
 * must change in the other.
 */
#include "data_tree_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/png_writer.h"
#include "game/level/level_file.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"

void WritePicture(const std::string& path, int width, int height, int r, int g, int b, int a)
{
    WriteFile(path, ""); // makes the folders
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    // Each value is cut to a byte, so one above 255 wraps: the red of backdrop tile 7, 40 * 7 =
    // 280, is stored as 24.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = (uint8_t)r;
        pixels[i + 1] = (uint8_t)g;
        pixels[i + 2] = (uint8_t)b;
        pixels[i + 3] = (uint8_t)a;
    }
    Image image{ pixels.data(), width, height, 1, 0 };
    SavePngFile(path.c_str(), &image, 0);
}

void WriteBoxMesh(const std::string& path, float size)
{
    WriteFile(path, "");
    CObject3D mesh;
    mesh.MakeBox(size, size, size);
    SaveSimpleMesh(mesh, path.c_str());
    mesh.Free();
}

void WriteBoxModel(const std::string& path, const char* const* names, int count)
{
    WriteFile(path, "");
    CModel3D model;
    for (int i = 0; i < count; ++i) {
        CModelObject* object = model.objects.Append(i + 1);
        object->name = strdup(names[i]);
        object->mesh = new CObject3D;
        // Each box is 0.01 wider than the one before: six parts run from 0.1 to 0.15.
        object->mesh->MakeBox(0.1f + 0.01f * i, 0.1f, 0.1f);
    }
    model.Save(path.c_str());
    model.Free();
}

std::string EnemyTypeText(const std::string& meshes, const std::string& program)
{
    // The mesh lines are pasted in as they are and must end in a newline, since TEXTURE follows
    // directly. The enemy tests rely on this life of 3 and shot of 1.
    return "BUIBUIDEF\n{\n  VIE=3\n  TIR=1\n" + meshes + "  TEXTURE=\"data/gfx/buibui/b0.png\"\n}\nPROG\n{\n" +
        program + "\n}\n";
}

static std::string Block(const std::string& name, const std::string& body)
{
    // The body needs its own final newline, or the closing brace would land on its last line.
    return name + "\n{\n" + body + "}\n";
}

void EnterTestFolder()
{
    // Each test starts in an empty folder of its own; a second call in one test stays where the
    // first went.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = "tree_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "none");
    // Only the last part of the path is compared. Without this, a second call would nest a folder
    // of the same name inside the first.
    if (std::filesystem::current_path().filename() == folder) return;
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

void WriteDataTree(const DataTreeOptions& o)
{
    EnterTestFolder();
    std::string main = Block("BUIBUI", "  NBRE=1\n  FICHIER=\"data/scripts/buibui\"\n") +
        Block("BOSS", "  NBRE=1\n  FICHIER=\"data/scripts/boss\"\n") +
        Block("FONDS", "  NBRE=" + std::to_string(o.backdropScripts) + "\n  FICHIER=\"data/scripts/fond\"\n");
    if (o.borders > 0) main += Block("BORDURES", "  NBRE=" + std::to_string(o.borders) + "\n");
    WriteFile("data/scripts/scriptprincipal.txt", main);

    // These five scripts are written whatever backdropScripts is; that option only sets the count
    // in the main script.
    for (int script : { 0, 1, 2, 3, 12 }) {
        std::string body = "  NBRE=" + std::to_string(o.tilesPerBackdrop) + "\n";
        // NBRE carries the count as asked, but the blocks stop at 32: for 40 tiles the script says
        // NBRE=40 and lists TEXTURE:0 to TEXTURE:31.
        for (int t = 0; t < o.tilesPerBackdrop && t < 32; ++t) {
            body += "  TEXTURE:" + std::to_string(t) + "\n  {\n    FICHIER=\"data/gfx/fonds/t" + std::to_string(t) +
                "\"\n  }\n";
            WritePicture("data/gfx/fonds/t" + std::to_string(t) + ".png", 64, 64, 40 * t, 100, 200);
        }
        WriteFile("data/scripts/fond" + std::to_string(script) + ".txt", Block("FOND", body));
    }
    for (int b = 0; b < 4; ++b) WritePicture("data/gfx/divers/bords_niveau" + std::to_string(b) + ".png", 256, 256, 9, 9, 9);

    const std::string box = "  BOX:1\n  {\n    DEF=(0,0),(119,19)\n  }\n  BOX:9\n  {\n    DEF=(0,32),(31,63)\n  }\n";
    WriteFile("data/scripts/spriteraquette.txt", Block("DEFSPRITE", "  TEXTURE=\"data/gfx/raquette.png\"\n" + box));
    WriteFile("data/scripts/ballesetmissiles.txt", Block("DEFSPRITE", "  TEXTURE=\"data/gfx/balles.png\"\n" + box));
    WritePicture("data/gfx/raquette.png", 256, 256, 255, 0, 255);
    WritePicture("data/gfx/balles.png", 256, 256, 255, 255, 255);

    // With the default program x grows by 0.01 * DELTA_T a run: from 0.25 with DELTA_T 2 it
    // reaches 0.27, as the enemy tests check.
    const std::string program = o.enemyProgram.empty() ? "void LOOP()\n{\n  THIS.x = THIS.x + 0.01 * DELTA_T;\n}\n"
                                                        : o.enemyProgram;
    WriteFile("data/scripts/buibui0.txt",
        EnemyTypeText("  OBJET3D_0=\"data/3d/buibui/b0_0.3d\"\n  OBJET3D_1=\"data/3d/buibui/b0_1.3d\"\n", program));
    // Both meshes are boxes and so have equal vertex counts; a type whose two meshes differ in
    // that is not usable.
    WriteBoxMesh("data/3d/buibui/b0_0.3d", 0.05f);
    WriteBoxMesh("data/3d/buibui/b0_1.3d", 0.06f);
    WritePicture("data/gfx/buibui/b0.png", 64, 64, 0, 255, 0);

    // Leaving the boss out drops only its script, meshes and texture: the main script still counts
    // one boss and the boss level still has boss number 1.
    if (o.withBoss) {
        WriteFile("data/scripts/boss1.txt",
            Block("BOSSDEF", "  RAYONBOSS=20\n  NBRESATS=1\n  NRJBOSS=50\n  NRJSAT1=10\n  GENTYPEBUIBUI=0\n"
                             "  XGENBUIBUI=50\n  YGENBUIBUI=50\n  BOSS_CORPS_0=\"data/3d/boss/c0.3d\"\n"
                             "  BOSS_CORPS_1=\"data/3d/boss/c1.3d\"\n  BOSS_SAT1_0=\"data/3d/boss/s0.3d\"\n"
                             "  BOSS_SAT1_1=\"data/3d/boss/s1.3d\"\n  TEXTUREBOSS=\"data/gfx/boss/b.png\"\n") +
                "PROG\n{\nvoid LOOP()\n{\n  THIS.x = 0.5;\n}\n}\n");
        for (const char* m : { "c0", "c1", "s0", "s1" }) WriteBoxMesh(std::string("data/3d/boss/") + m + ".3d", 0.2f);
        WritePicture("data/gfx/boss/b.png", 64, 64, 255, 0, 0);
    }

    for (const char* m : { "gems", "bonus", "malus" }) WriteBoxMesh(std::string("data/3d/") + m + ".3d", 0.03f);
    static const char* const PADDLE_PARTS[] = { "c_d", "cote_g", "centre", "cote_d", "c_g", "glace" };
    WriteBoxModel("data/3d/raquette/raquette.3d", PADDLE_PARTS, 6);
    for (const char* name : { "fire", "fireball", "halo", "thunder", "fireball2", "fumee", "barre", "debris",
             "phong", "reflet" })
        WritePicture(std::string("data/gfx/divers/") + name + ".png", 32, 32, 255, 200, 100);

    static const char* const SHIP[] = { "hull" };
    for (int i = 1; i <= 5; ++i) WriteBoxModel("data/vais/vais0" + std::to_string(i) + ".3d", SHIP, 1);
    WriteBoxModel("data/3d/tourelle/tourelle.3d", SHIP, 1);
    WritePicture("data/gfx/keyboard_on.png", 64, 16, 200, 200, 200);

    LevelData level;
    ClearLevel(&level);
    PutBrick(&level, 10, 10, 2, 1, 1, 1, 1);
    level.generatorCount = 1;
    // Placed at (0.5, 0.5), heading along x and spawning type 0, the one enemy type written above.
    level.generators[0] = EnemyGenerator{ 0.5f, 0.5f, 1.0f, 0.0f, 0 };
    WriteFile(std::string(FIXTURE_LEVEL_FOLDER) + FIXTURE_PLAIN_LEVEL, "");
    SaveLevelFile((std::string(FIXTURE_LEVEL_FOLDER) + FIXTURE_PLAIN_LEVEL).c_str(), &level);
    // Changed only after the plain level is saved; the brick and the generator stay the same in
    // both.
    level.bossNumber = 1;
    SaveLevelFile((std::string(FIXTURE_LEVEL_FOLDER) + FIXTURE_BOSS_LEVEL).c_str(), &level);
}
