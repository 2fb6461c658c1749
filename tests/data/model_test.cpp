// Models of the generated data folder, read by the model loaders the game uses: the paddle's six
// named parts, and every bare mesh with a size.
#include "data_support.h"
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/simple_mesh.h"

TEST(DataModels, PaddleHasSixClosedPartsWithDepthOnEveryAxis)
{
    const std::string path = Resolve("data/3d/raquette/raquette.3d");
    ASSERT_NE(path, "");
    ExpectQuiet([&] {
        CModel3D model;
        ASSERT_EQ(model.Load(path.c_str()), 1);
        for (const char* name : {"c_d", "cote_g", "centre", "cote_d", "c_g", "glace"}) {
            SCOPED_TRACE(name);
            CModelObject* o = model.FindObject(name);
            ASSERT_NE(o, nullptr);
            ASSERT_NE(o->mesh, nullptr);
            for (int axis = 0; axis < 3; axis++)
                EXPECT_GT(o->mesh->GetExtent(axis), 0.01f) << "axis " << axis;
        }
        EXPECT_EQ(model.textures.count, 0);
        EXPECT_EQ(model.materials.count, 0);
        model.Free();
    });
    for (const char* texture : {"centre", "co_blanc", "co_bleu", "co_rouge", "co_vert", "couv_nor", "couv_gra",
                                "couv_inv", "gel"})
        EXPECT_NE(Resolve(std::string("data/3d/raquette/") + texture + ".png"), "") << texture;
}

TEST(DataModels, EveryBareMeshLoadsWithARadius)
{
    // Ships and the turret are scaled to the unit sphere when loaded; the capsules are drawn as
    // they stand, in play units, so they are about two bricks long.
    const struct {
        const char* spelled;
        float least, most;
    } meshes[] = {
        {"data/vais/vais01.3d", 0.1f, 1e6f}, {"data/vais/vais02.3d", 0.1f, 1e6f},
        {"data/vais/vais03.3d", 0.1f, 1e6f}, {"data/vais/vais04.3d", 0.1f, 1e6f},
        {"data/vais/vais05.3d", 0.1f, 1e6f}, {"data/3d/tourelle/tourelle.3d", 0.1f, 1e6f},
        {"data/3d/GEMS.3D", 0.01f, 0.03f},   {"data/3d/bonus.3d", 0.02f, 0.04f},
        {"data/3d/malus.3d", 0.02f, 0.04f},
    };
    ExpectQuiet([&] {
        for (const auto& m : meshes) {
            SCOPED_TRACE(m.spelled);
            const std::string path = Resolve(m.spelled);
            ASSERT_NE(path, "");
            CObject3D* mesh = LoadSimpleMesh(path.c_str());
            ASSERT_NE(mesh, nullptr);
            EXPECT_GT(mesh->GetRadius(), m.least);
            EXPECT_LT(mesh->GetRadius(), m.most);
            mesh->Free();
            delete mesh;
        }
    });
    for (const char* picture : {"data/vais/v01.png", "data/vais/v05.png", "data/vais/phong.png",
                                "data/3d/tourelle/tourelle.png"})
        EXPECT_NE(Resolve(picture), "") << picture;
}
