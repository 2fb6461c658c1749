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
    const char* meshes[] = {"data/vais/vais01.3d", "data/vais/vais02.3d", "data/vais/vais03.3d",
                            "data/vais/vais04.3d", "data/vais/vais05.3d", "data/3d/tourelle/tourelle.3d",
                            "data/3d/GEMS.3D",     "data/3d/bonus.3d",    "data/3d/malus.3d"};
    ExpectQuiet([&] {
        for (const char* spelled : meshes) {
            SCOPED_TRACE(spelled);
            const std::string path = Resolve(spelled);
            ASSERT_NE(path, "");
            CObject3D* mesh = LoadSimpleMesh(path.c_str());
            ASSERT_NE(mesh, nullptr);
            EXPECT_GT(mesh->GetRadius(), 0.1f);
            mesh->Free();
            delete mesh;
        }
    });
    for (const char* picture : {"data/vais/v01.png", "data/vais/v05.png", "data/vais/phong.png",
                                "data/3d/tourelle/tourelle.png"})
        EXPECT_NE(Resolve(picture), "") << picture;
}
