// Vertex effects computed on the processor: sphere environment mapping and morphing.
#include <gtest/gtest.h>

#include <cstring>

#include "mesh/object3d.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

// Computes vertex effects on a one-triangle mesh and reads the results back from the vertex buffer
// of a render object. SetUp builds the mesh and attaches the object to the context; each test then
// fills the object from the mesh, runs an update on it and locks the buffer to compare positions,
// texture coordinates or colours. The mesh supplies the source vertices, while the object keeps
// its own copy, which stays as the last update left it. Lock and Unlock surround each direct look
// at the buffer.
class VertexEffectsTest : public RenderTest {
protected:
    CObject3D* mesh = nullptr;
    CRenderObject* object = nullptr;

    void SetUp() override
    {
        Open(64, 64);
        // One triangle whose corners face +z, -z and +x.
        mesh = new CObject3D();
        mesh->Allocate(3, 1);
        const Vector3 normals[3] = { { 0, 0, 1 }, { 0, 0, -1 }, { 1, 0, 0 } };
        for (int i = 0; i < 3; ++i) {
            mesh->vertices[i].position = Vector3{ (float)i, 0.0f, 0.0f };
            mesh->vertices[i].normal = normals[i];
            // The first coordinates are 0, 0.25 and 0.5, different for each vertex, so the
            // environment test can recognise them after they move to the second pair.
            mesh->vertices[i].uv0[0] = 0.25f * i;
            mesh->vertices[i].uv0[1] = 0.75f;
            mesh->faces[0].index[i] = i;
        }
        // Comes after the loop because it works on the face indices that the loop fills in.
        mesh->LinkFaceVertices();
        object = new CRenderObject();
        object->AttachContext(context);
    }
    void TearDown() override
    {
        // The object gives up its buffers before the base class tears down the context they were
        // made with.
        object->Release();
        delete object;
        mesh->Free();
        delete mesh;
        RenderTest::TearDown();
    }

    // uv0 and the grey level (red byte) of a vertex as the buffer holds it.
    void Read(int vertex, float* u, float* v, int* grey)
    {
        object->Lock();
        ASSERT_NE(object->lockedVertices, nullptr);
        const uint8_t* base = object->lockedVertices + vertex * object->stride;
        float uv[2];
        // The place of a field depends on the vertex layout, so the offset is looked up rather
        // than fixed. The copy avoids reading a float through a byte pointer.
        memcpy(uv, base + GetVertexFieldOffset(object->layout, VFIELD_UV0), sizeof(uv));
        uint32_t colour;
        memcpy(&colour, base + GetVertexFieldOffset(object->layout, VFIELD_COLOUR), sizeof(colour));
        object->Unlock();
        *u = uv[0];
        *v = uv[1];
        *grey = (int)(colour >> 16 & 0xFF);
    }
};

TEST_F(VertexEffectsTest, EnvironmentMapFollowsTheNormals)
{
    object->CreateEnvMapped(mesh);
    EXPECT_EQ(object->layout, 4);
    // The original coordinates moved to the second pair; the first from the normal.
    EXPECT_EQ(mesh->vertices[2].uv1[0], 0.5f);
    // The normal +x gives u = 0.5 + 0.5 * 1 = 1.0, and a normal without an x part gives the
    // middle, 0.5.
    EXPECT_EQ(mesh->vertices[2].uv0[0], 1.0f);
    EXPECT_EQ(mesh->vertices[1].color[0], 0.0f);

    struct Case {
        float scale;  // 0 selects the faded form with t = fade
        float fade;
        float u[3], v[3];
        int grey[3];
    };
    // The normals +z and -z both map to the centre, and only +x reaches the edge. Scaling changes
    // the grey and not the coordinates: 255 becomes 127 at 0.5. A fade of 1 pulls all coordinates
    // to the centre with full grey, and a fade of 0 equals the plain form.
    const Case cases[] = {
        { 1.0f, 0.0f, { 0.5f, 0.5f, 1.0f }, { 0.5f, 0.5f, 0.5f }, { 127, 255, 127 } },
        { 0.5f, 0.0f, { 0.5f, 0.5f, 1.0f }, { 0.5f, 0.5f, 0.5f }, { 63, 127, 63 } },
        { 0.0f, 1.0f, { 0.5f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 255, 255, 255 } },
        { 0.0f, 0.0f, { 0.5f, 0.5f, 1.0f }, { 0.5f, 0.5f, 0.5f }, { 127, 255, 127 } },
    };
    const Matrix4x4 identity;
    for (const Case& c : cases) {
        if (c.scale == 1.0f) {
            object->UpdateEnvMap(mesh, identity);
        } else if (c.scale > 0.0f) {
            object->UpdateEnvMapScaled(mesh, c.scale, identity);
        } else {
            object->UpdateEnvMapFaded(mesh, c.fade, identity);
        }
        for (int i = 0; i < 3; ++i) {
            float u, v;
            int grey;
            Read(i, &u, &v, &grey);
            EXPECT_FLOAT_EQ(u, c.u[i]) << "scale " << c.scale << " fade " << c.fade << " vertex " << i;
            EXPECT_FLOAT_EQ(v, c.v[i]) << "scale " << c.scale << " fade " << c.fade << " vertex " << i;
            // Half of 255 is 127.5, so a difference of one level is allowed for rounding.
            EXPECT_NEAR(grey, c.grey[i], 1) << "scale " << c.scale << " fade " << c.fade << " vertex " << i;
        }
    }
    // The normal is taken through the matrix as a point: a translation moves the map.
    Matrix4x4 moved;
    moved.Translate(0.5f, 0.0f, 0.0f);
    // The normal (0, 0, 1) becomes (0.5, 0, 1), so u = 0.5 + 0.5 * 0.5 = 0.75. A direction
    // transformed without the translation would have stayed at 0.5.
    object->UpdateEnvMapByMatrix(moved, mesh);
    float u, v;
    int grey;
    Read(0, &u, &v, &grey);
    EXPECT_FLOAT_EQ(u, 0.75f);
    EXPECT_FLOAT_EQ(mesh->vertices[0].transformedNormal.x, 0.5f);
}

TEST_F(VertexEffectsTest, MorphBlendsPositionsBetweenTwoMeshes)
{
    object->flags = 0x6;
    object->CreateFromMesh(mesh, 0x87);
    // The clone has the same number of vertices and its own storage, so moving its positions
    // leaves the source mesh as it was.
    CObject3D* target = mesh->Clone();
    for (int i = 0; i < 3; ++i) {
        target->vertices[i].position = Vector3{ 10.0f, (float)i, -4.0f };
    }
    // Both ends come first and 0.25 last, because the check of the shorter mesh further down
    // relies on the positions that this last step leaves in the buffer.
    const float ts[] = { 0.0f, 1.0f, 0.25f };
    for (const float t : ts) {
        object->MorphVertices(mesh, target, t);
        object->Lock();
        for (int i = 0; i < 3; ++i) {
            float p[3];
            memcpy(p, object->lockedVertices + i * object->stride, sizeof(p));
            // Each blend starts from the mesh, not from the previous result. Vertex 2 at t = 0.25
            // lies at 2 + 8 * 0.25 = 4.
            EXPECT_FLOAT_EQ(p[0], i + (10.0f - i) * t) << t;
            EXPECT_FLOAT_EQ(p[1], i * t) << t;
            EXPECT_FLOAT_EQ(p[2], -4.0f * t) << t;
        }
        object->Unlock();
    }
    // A mesh shorter than the object moves only the vertices it has.
    target->vertexCount = 2;
    object->MorphVertices(mesh, target, 1.0f);
    // The true count is put back before the clone is freed.
    target->vertexCount = 3;
    object->Lock();
    float last[3];
    memcpy(last, object->lockedVertices + 2 * object->stride, sizeof(last));
    // Vertex 2 is beyond the two vertices of the target, so it keeps x = 4 from the earlier blend,
    // while vertex 0 moves all the way to 10.
    EXPECT_FLOAT_EQ(last[0], 2.0f + 8.0f * 0.25f);
    float first[3];
    memcpy(first, object->lockedVertices, sizeof(first));
    EXPECT_FLOAT_EQ(first[0], 10.0f);
    object->Unlock();
    target->Free();
    delete target;
}

TEST_F(VertexEffectsTest, UnitCubeIsAColouredTexturedBox)
{
    object->MakeUnitCube();
    EXPECT_EQ(object->layout, 3);
    // Eight corners are the least a box needs. More are accepted because faces may repeat a corner
    // to give it other texture coordinates, while six faces of two triangles always take 36
    // indices.
    EXPECT_GE(object->vertexCount, 8);
    EXPECT_EQ(object->indexCount, 36);
}

}  // namespace
