/*
 * Exercises what happens to a model after it is read: filling the gaps between animation keys,
 * chaining object transforms through their parents, skinning vertices by a blend table and passing
 * the results to render objects. Objects are built in memory, so no model file takes part. A test
 * sets a few input fields, runs one step of the model and reads back the fields that step wrote.
 * The keys or the model are emptied by hand at the end of each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mesh/object3d.h"
#include "models/model3d.h"
#include "renderer/render_object.h"

namespace {

void SetRotation(ModelKey* k, float w, float x, float y, float z)
{
    // The order is w first, while the object headers and rotation keys in model files store x, y,
    // z, w.
    k->rotation = new Quaternion{w, x, y, z};
}

void SetPosition(ModelKey* k, float x, float y, float z)
{
    k->position = new Vector3{x, y, z};
}

void ExpectMatrix(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

// The three vertices lie on the x axis at 0, 1 and 2, so a test can tell from x alone which vertex
// it got. The face therefore has no area and could give no normal, which is why the normals are
// set by hand.
CObject3D* Triangle()
{
    CObject3D* mesh = new CObject3D();
    mesh->skinInfluences = nullptr;
    mesh->Allocate(3, 1);
    for (int i = 0; i < 3; ++i) {
        mesh->vertices[i].position = Vector3{(float)i, 0, 0};
        mesh->vertices[i].normal = Vector3{0, 0, 1};
    }
    mesh->faces[0].SetIndices(0, 1, 2);
    mesh->LinkFaceVertices();
    return mesh;
}

} // namespace

// Frame 2 lies halfway: the blend (0.5, 0, 0, 0.5) has length 0.7071, and dividing by it gives
// 0.7071 for w and z. Frame 1 tells this blend from a spherical one: 0.75 / 0.7906 is about
// 0.9487, where an even turn through the same arc would give 0.9239.
TEST(ModelAnimation, RotationGapsAreNormalisedBlends)
{
    CModelObject o;
    SetRotation(o.keys.Append(0), 1, 0, 0, 0);
    SetRotation(o.keys.Append(4), 0, 0, 0, 1);
    o.FillKeyGaps();
    ASSERT_EQ(o.keys.count, 5);
    const ModelKey* k2 = o.keys.Find(2);
    ASSERT_NE(k2, nullptr);
    EXPECT_NEAR(k2->rotation->w, 0.70710677f, 1e-6f);
    EXPECT_NEAR(k2->rotation->z, 0.70710677f, 1e-6f);
    // Neither end has a position, so the keys between them get none either.
    EXPECT_EQ(k2->position, nullptr);
    const ModelKey* k1 = o.keys.Find(1);
    EXPECT_NEAR(k1->rotation->w, 0.75f / std::sqrt(0.75f * 0.75f + 0.25f * 0.25f), 1e-6f);
    // New keys follow the existing ones in the list.
    EXPECT_EQ(o.keys.first->next->frame, 4);
    o.keys.Clear();
}

// The plain midpoint of w = 1 and w = -1 is 0, and normalising that would divide by zero. Both
// ends are the same rotation, so the result may have either sign.
TEST(ModelAnimation, OppositeRotationsBlendWithoutNaN)
{
    CModelObject o;
    SetRotation(o.keys.Append(0), 1, 0, 0, 0);
    SetRotation(o.keys.Append(2), -1, 0, 0, 0);
    o.FillKeyGaps();
    const Quaternion q = *o.keys.Find(1)->rotation;
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);
    o.keys.Clear();
}

TEST(ModelAnimation, PositionGapsAreLinearAndNeedNoRotation)
{
    CModelObject o;
    SetPosition(o.keys.Append(2), 0, 0, 0);
    SetPosition(o.keys.Append(5), 3, 6, 9);
    SetPosition(o.keys.Append(5), 9, 9, 9); // frames that do not increase add nothing
    o.FillKeyGaps();
    // Three keys were given, and frames 3 and 4 fill the gap between 2 and 5. Frame 3 is a third
    // of the way, so (3, 6, 9) gives (1, 2, 3); frame 4 is two thirds, so z is 6.
    ASSERT_EQ(o.keys.count, 5);
    const Vector3 p3 = *o.keys.Find(3)->position, p4 = *o.keys.Find(4)->position;
    EXPECT_FLOAT_EQ(p3.x, 1);
    EXPECT_FLOAT_EQ(p3.y, 2);
    EXPECT_FLOAT_EQ(p3.z, 3);
    EXPECT_FLOAT_EQ(p4.z, 6);
    EXPECT_EQ(o.keys.Find(3)->rotation, nullptr);
    o.keys.Clear();
}

// Filling this gap would need 1,999,999,999 new keys. The two given keys must survive and
// something must be said on stderr.
TEST(ModelAnimation, AGapBeyondTheKeyLimitIsLeftOpen)
{
    CModelObject o;
    SetPosition(o.keys.Append(0), 0, 0, 0);
    SetPosition(o.keys.Append(2000000000), 1, 1, 1);
    testing::internal::CaptureStderr();
    o.FillKeyGaps();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(o.keys.count, 2);
    o.keys.Clear();
}

TEST(ModelAnimation, RootWithoutSkinDrawsByItsFirstTransform)
{
    CModel3D model;
    CModelObject* o = model.objects.Append(1);
    o->mesh = Triangle();
    o->transform1.position = Vector3{1, 2, 3};
    // A quarter turn about y, so that the matrix has entries off its diagonal and a wrong sign
    // shows.
    o->transform1.rotation = Quaternion{0.70710677f, 0, 0.70710677f, 0};
    model.UpdateHierarchy();
    EXPECT_EQ(o->pass, 1);
    ExpectMatrix(o->matrices[8], o->matrices[6]);
    Matrix4x4 flipped = o->matrices[6];
    // Negating columns 1 and 2 in all four rows turns y and z of the result around, the
    // translation in row 3 included.
    for (int r = 0; r < 4; ++r) {
        flipped.m[r][1] = -flipped.m[r][1];
        flipped.m[r][2] = -flipped.m[r][2];
    }
    ExpectMatrix(o->matrices[2], flipped);
    EXPECT_NEAR(o->matrices[6].m[3][0], 1.0f, 1e-6f);
    model.Free();
}

TEST(ModelAnimation, ChainsCompleteOnePassPerLevelAndMissingParentsStayOpen)
{
    CModel3D model;
    CModelObject* root = model.objects.Append(10);
    // The grandchild is appended before its parent, so the order of the list cannot stand in for
    // the order of the hierarchy.
    CModelObject* grandchild = model.objects.Append(30);
    CModelObject* child = model.objects.Append(20);
    CModelObject* orphan = model.objects.Append(40);
    CModelObject* selfParent = model.objects.Append(50);
    // Here id holds the key of the parent.
    child->id = 10;
    grandchild->id = 20;
    orphan->id = 99;
    selfParent->id = 50;
    root->transform1.position = Vector3{1, 0, 0};
    child->transform1.position = Vector3{0, 2, 0};
    grandchild->transform1.position = Vector3{0, 0, 3};
    model.UpdateHierarchy();
    EXPECT_EQ(root->pass, 1);
    EXPECT_EQ(child->pass, 2);
    EXPECT_EQ(grandchild->pass, 3);
    EXPECT_EQ(orphan->pass, 0);
    EXPECT_EQ(selfParent->pass, 0);
    // The missing parent was appended as an empty object (and, having no parent of its own yet,
    // one for key -1 too); its child waits for the next update.
    ASSERT_NE(model.objects.Find(99), nullptr);
    EXPECT_EQ(model.objects.Find(99)->mesh, nullptr);
    EXPECT_EQ(model.objects.count, 7);
    const Matrix4x4& chain = grandchild->matrices[8];
    // Each level adds its own translation: (1, 0, 0), (0, 2, 0) and (0, 0, 3) make (1, 2, 3).
    EXPECT_FLOAT_EQ(chain.m[3][0], 1);
    EXPECT_FLOAT_EQ(chain.m[3][1], 2);
    EXPECT_FLOAT_EQ(chain.m[3][2], 3);
    ExpectMatrix(orphan->matrices[9], Matrix4x4());
    model.Free();
}

TEST(ModelAnimation, SkinnedVerticesAreWeightedMeansOfTheirBones)
{
    CModel3D model;
    CModelObject* bone = model.objects.Append(7);
    bone->transform1.position = Vector3{5, 0, 0};
    CModelObject* skin = model.objects.Append(8);
    skin->flags = MODEL_OBJECT_SKINNED;
    skin->mesh = Triangle();
    // One record per vertex. The zeroed memory matters: the third record never sets a weight and
    // relies on it being 0.
    auto* table = (ModelBlendRecord*)calloc(3, sizeof(ModelBlendRecord));
    skin->mesh->skinInfluences = table;
    // One influence of weight 2 on a root bone: the weight cancels out.
    table[0].count = 1;
    table[0].weights[0] = 2;
    table[0].boneKeys[0] = 7;
    table[0].offsets[0][0] = 1;
    table[0].offsets[0][1] = 2;
    table[0].offsets[0][2] = 3;
    // Two influences, one on a bone that the model lacks (it moves nothing).
    table[1].count = 2;
    table[1].weights[0] = 1;
    table[1].weights[1] = 3;
    table[1].boneKeys[0] = 7;
    table[1].boneKeys[1] = 99;
    table[1].offsets[0][0] = 4;
    table[1].offsets[1][0] = 8;
    // No weight at all: the vertex keeps its own position.
    table[2].count = 1;
    table[2].boneKeys[0] = 7;
    model.UpdateHierarchy();
    const Vertex3D* v = skin->mesh->vertices;
    // Vertex 0 gets (2 * 1) / 2 = 1 for x, its plain offset: the root bone's own position of 5
    // does not show in it.
    EXPECT_FLOAT_EQ(v[0].transformedPosition.x, 1);
    EXPECT_FLOAT_EQ(v[0].transformedPosition.y, 2);
    EXPECT_FLOAT_EQ(v[0].transformedPosition.z, 3);
    // (1 * 4 + 3 * 8) / (1 + 3) = 7, so the influence on the missing bone still counts in the mean
    // with its offset unmoved.
    EXPECT_FLOAT_EQ(v[1].transformedPosition.x, 7);
    EXPECT_FLOAT_EQ(v[2].transformedPosition.x, 2);
    // A mean over a total weight of 0 would be a division by zero, which must not reach the
    // normal.
    EXPECT_FALSE(std::isnan(v[2].transformedNormal.z));
    Matrix4x4 flip;
    flip.SetDiagonal(1, -1, -1, 1);
    ExpectMatrix(skin->matrices[2], flip);
    ExpectMatrix(skin->matrices[3], flip);
    EXPECT_NE(model.objects.Find(99), nullptr); // the missing bone was appended
    model.Free();
}

TEST(ModelAnimation, SkinnedPositionsReachTheRenderVerticesThroughTheRemap)
{
    CModel3D model;
    CModelObject* o = model.objects.Append(1);
    o->flags = MODEL_OBJECT_SKINNED;
    o->mesh = Triangle();
    for (int i = 0; i < 3; ++i) o->mesh->vertices[i].transformedPosition = Vector3{10.0f + (float)i, 1, 2};
    // A render object without a device: the system copy is what the positions go to.
    CRenderObject* ro = new CRenderObject();
    ro->stride = 24;
    ro->vertexCount = 3;
    ro->drawVertexCount = 2;
    ro->vertexRemap = (int32_t*)malloc(3 * sizeof(int32_t));
    // Entry i names the mesh vertex that render vertex i copies: render vertex 0 takes mesh vertex
    // 2 (x = 12), render vertex 1 takes mesh vertex 0 (x = 10).
    const int32_t remap[3] = {2, 0, 1};
    memcpy(ro->vertexRemap, remap, sizeof remap);
    ro->vertexCopy = (uint8_t*)calloc(3, 24);
    o->renderObject = ro;
    model.UpdateSkinnedBuffers();
    Vector3 first, second, third;
    memcpy(&first, ro->vertexCopy, 12);
    memcpy(&second, ro->vertexCopy + 24, 12);
    memcpy(&third, ro->vertexCopy + 48, 12);
    EXPECT_FLOAT_EQ(first.x, 12);
    EXPECT_FLOAT_EQ(second.x, 10);
    EXPECT_FLOAT_EQ(second.z, 2);
    EXPECT_FLOAT_EQ(third.x, 0); // beyond the vertices drawn
    // Of the 24 bytes of a vertex only the first 12, the position, are written; the rest keep the
    // zeros from calloc.
    EXPECT_EQ(ro->vertexCopy[12], 0);
    EXPECT_EQ(ro->currentFrame, -1);

    model.ReleaseRenderObjects();
    EXPECT_EQ(o->renderObject, nullptr);
    model.Free();
}

TEST(ModelAnimation, RenderObjectsAreMadeForMeshesAndRemadeWithoutLeaking)
{
    CModel3D model;
    model.AttachRenderContext();
    CModelObject* a = model.objects.Append(1);
    a->mesh = Triangle();
    CModelObject* b = model.objects.Append(2);
    b->mesh = Triangle();
    b->secondTexture = 1;
    // An object without a mesh, which must come out without a render object.
    model.objects.Append(3);
    model.CreateRenderObjects(0x4);
    ASSERT_NE(a->renderObject, nullptr);
    ASSERT_NE(b->renderObject, nullptr);
    EXPECT_EQ(model.objects.last->renderObject, nullptr);
    // The mask picks three bits: 0x4 is passed in by the caller, 0x2000 is set on both objects,
    // and 0x800 only on the one with a second texture.
    EXPECT_EQ(a->renderObject->flags & 0x2804, 0x2004);
    EXPECT_EQ(b->renderObject->flags & 0x2804, 0x2804);
    EXPECT_NE(a->renderObject->vertexRemap, nullptr);
    EXPECT_EQ(a->pass, 1);
    // Called again with render objects already in place, which have to be replaced; a leak would
    // show only in a build that checks for leaks.
    model.CreateRenderObjects(0x4);
    model.ReleaseRenderObjects();
    EXPECT_EQ(a->renderObject, nullptr);
    model.Free();
}
