/*
 * Checks the records a CModel3D holds: the state after construction, which entry wins when a
 * lookup meets equal keys or names, and what Free leaves behind. The tests build the lists by hand
 * through Append instead of loading a model from disk. Names and buffers hung on an object are
 * heap allocated and handed over to the model, so a test that fills a model ends with Free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "models/model3d.h"

namespace {

CModelObject* Named(CModel3D& model, int key, const char* name)
{
    CModelObject* o = model.objects.Append(key);
    // A heap copy, so the object never points at the caller's literal.
    o->name = strdup(name);
    return o;
}

} // namespace

TEST(ModelRecords, ConstructionGivesEmptyListsAndOptionsOn)
{
    CModel3D model;
    EXPECT_EQ(model.smoothing, 0);
    EXPECT_EQ(model.loadTextures, 1);
    EXPECT_EQ(model.applyToFaces, 1);
    EXPECT_EQ(model.buildMaterials, 1);
    EXPECT_EQ(model.group[0], '\0');
    EXPECT_EQ(model.materials.cachedIndex, -1);
    model.DisableOption(1);
    EXPECT_EQ(model.applyToFaces, 0);
    model.DisableOption(3); // not an option: nothing changes
    EXPECT_EQ(model.loadTextures, 1);
    // Nor does an index before the options, which would land in the field ahead of them.
    model.whiteTexture = -1;
    model.DisableOption(-1);
    EXPECT_EQ(model.whiteTexture, -1);

    const CModelObject o;
    EXPECT_EQ(o.id, -1);
    EXPECT_EQ(o.mesh, nullptr);
    // One entry on the diagonal and one off it, sampled from a late matrix, to show that the
    // defaults are identity matrices and not zeroes.
    EXPECT_EQ(o.matrices[11].m[2][2], 1.0f);
    EXPECT_EQ(o.matrices[11].m[2][3], 0.0f);
}

TEST(ModelRecords, FindObjectTakesTheLastOfEqualNames)
{
    CModel3D model;
    EXPECT_EQ(model.FindObject("centre"), nullptr);
    Named(model, 1, "centre");
    CModelObject* second = Named(model, 2, "centre");
    Named(model, 3, "cote_g");
    EXPECT_EQ(model.FindObject("centre"), second);
    // The lookup must not leave the list's cursor parked on the object it found.
    EXPECT_EQ(model.objects.cursor, nullptr);
    EXPECT_EQ(model.FindObject("centr"), nullptr);
    model.Free();
}

TEST(ModelRecords, GetOrAppendReturnsTheFirstObjectWithTheKey)
{
    CModel3D model;
    CModelObject* a = model.objects.Append(4);
    model.objects.Append(4);
    // The opposite choice to FindObject: the earliest of the equal keys wins. The count stays 2
    // because a hit appends nothing.
    EXPECT_EQ(model.objects.GetOrAppend(4), a);
    EXPECT_EQ(model.objects.count, 2);
    CModelObject* c = model.objects.GetOrAppend(5);
    EXPECT_EQ(c->key, 5);
    EXPECT_EQ(model.objects.last, c);
    EXPECT_EQ(model.objects.count, 3);

    ModelKeyList& keys = c->keys;
    ModelKey* k = keys.GetOrAppend(10);
    EXPECT_EQ(keys.GetOrAppend(10), k);
    EXPECT_EQ(keys.count, 1);
    model.Free();
}

TEST(ModelRecords, FindMaterialAndTextureTakeTheLastMatch)
{
    CModel3D model;
    ModelMaterial m = {};
    m.key = 3;
    model.materials.Append(m);
    // The first entry was stored with texture 0, so reading 9 back below proves that the later one
    // was taken.
    m.texture = 9;
    model.materials.Append(m);
    model.textures.Append(ModelTexture::Make(7, "a.png"));
    model.textures.Append(ModelTexture::Make(7, "b.png"));
    EXPECT_EQ(model.FindMaterial(3)->texture, 9);
    EXPECT_EQ(model.FindMaterial(4), nullptr);
    EXPECT_STREQ(model.FindTexture(7)->path, "b.png");
    EXPECT_EQ(model.FindTexture(8), nullptr);
    model.Free();
}

TEST(ModelRecords, FreeEmptiesEverythingAndLeavesTheModelUsable)
{
    CModel3D model;
    // Freeing a model that was never filled has to work too.
    model.Free();
    EXPECT_EQ(model.objects.count, 0);

    CModelObject* o = Named(model, 1, "x");
    o->buffer = malloc(16);
    o->bufferCount = 16;
    // The buffer comes from malloc and the rotation from new; both now belong to the model, and
    // the test releases neither itself.
    o->keys.Append(0)->rotation = new Quaternion{1, 0, 0, 0};
    model.materials.Append(ModelMaterial{});
    model.textures.Append(ModelTexture::Make(1, "t.png"));
    model.Free();
    EXPECT_EQ(model.objects.first, nullptr);
    EXPECT_EQ(model.objects.count, 0);
    EXPECT_EQ(model.materials.count, 0);
    EXPECT_EQ(model.textures.count, 0);
    EXPECT_EQ(model.textures.cachedIndex, -1);

    Named(model, 2, "again");
    EXPECT_NE(model.FindObject("again"), nullptr);
    model.Free();
}
