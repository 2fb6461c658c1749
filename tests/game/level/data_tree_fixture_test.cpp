/*
 * Writes the tree with its default options and reads back a mesh, the paddle model and the boss
 * level, one sample of each format.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "data_tree_fixture.h"
#include "game/level/level_file.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"

// The tree reads back through the engine's own readers.
TEST(DataTreeFixture, FilesReadBack)
{
    WriteDataTree();
    CObject3D* mesh = LoadSimpleMesh("data/3d/buibui/b0_0.3d");
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->vertexCount, 0);
    mesh->Free();
    delete mesh;
    CModel3D model;
    ASSERT_EQ(model.Load("data/3d/raquette/raquette.3d"), 1);
    EXPECT_EQ(model.objects.count, 6);
    ASSERT_NE(model.FindObject("glace"), nullptr);
    EXPECT_NE(model.FindObject("glace")->mesh, nullptr);
    model.Free();
    LevelData level;
    FILE* f = fopen("data/niveaux/boss.niv", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(LoadLevelFile(&level, f), 0);
    EXPECT_EQ(level.bossNumber, 1);
    // The generator is set before the plain level is saved and carries over into the boss level.
    EXPECT_EQ(level.generatorCount, 1);
}
