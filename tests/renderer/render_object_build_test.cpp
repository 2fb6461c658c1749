// Render objects built from meshes: vertex groups, face order by batch key and the batches.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

// Builds render objects from small meshes made in memory and compares their index copies, vertex
// copies and draw batches with values worked out by hand. A test fills the shared mesh, calls
// Build with a flag set, then reads the object's CPU-side copies or its batch list; nothing is
// drawn. Objects returned by Build belong to the fixture, which destroys them after the test. A
// test that needs a second mesh frees the first before it allocates again.
class BuildTest : public RenderTest {
protected:
    void SetUp() override
    {
        Open(32, 32);
        // A global, set before each test so that no build depends on what an earlier test left in
        // it.
        g_HardwareVertexProcessing = 1;
    }
    void TearDown() override
    {
        // Objects go before the mesh and before the base class tears down, since they were created
        // through its context. Release comes first because delete ends the object's life.
        for (CRenderObject* o : made) {
            o->Release();
            delete o;
        }
        mesh.Free();
        RenderTest::TearDown();
    }

    CRenderObject* Build(int flags)
    {
        CRenderObject* o = context->CreateRenderObject(&mesh, flags);
        // A null result is passed on but not recorded, so TearDown can call Release on each entry
        // without a check.
        if (o != nullptr) made.push_back(o);
        return o;
    }
    std::vector<DrawBatch> Batches(CRenderObject* o)
    {
        std::vector<DrawBatch> out;
        // Copies the batches in list order, because that order is itself part of what the tests
        // check.
        for (auto* n = o->drawBatches.first; n; n = n->next) out.push_back(n->value);
        return out;
    }

    // One separate triangle per material given, on vertices 3f .. 3f + 2.
    void Triangles(std::vector<int> materials)
    {
        const int n = (int)materials.size();
        mesh.Allocate(3 * n, n);
        for (int v = 0; v < 3 * n; ++v) {
            // x equals the vertex number, so a position read back from a render object tells which
            // mesh vertex it came from.
            mesh.vertices[v].SetPosition((float)v, 0, 0);
            mesh.vertices[v].SetColor(1, 1, 1, 1);
            mesh.vertices[v].uv0[0] = mesh.vertices[v].uv0[1] = 0;
            mesh.vertices[v].uv1[0] = mesh.vertices[v].uv1[1] = 0;
        }
        for (int f = 0; f < n; ++f) {
            mesh.SetTriangleFace(f, 3 * f, 3 * f + 1, 3 * f + 2);
            mesh.faces[f].material = (int16_t)materials[f];
        }
        mesh.LinkFaceVertices();
    }

    CObject3D mesh;
    std::vector<CRenderObject*> made;
};

} // namespace

TEST_F(BuildTest, MeshWithoutFacesGivesNothing)
{
    mesh.Allocate(3, 0);
    EXPECT_EQ(context->CreateRenderObject(&mesh, 0x85), nullptr);
}

TEST_F(BuildTest, FacesAreGroupedByKeyInTheListOrder)
{
    // Faces 0 and 2 share material 1, so their six indices form the first batch and face 1
    // follows. That gives 0, 1, 2, 6, 7, 8, 3, 4, 5.
    Triangles({1, 2, 1});
    CRenderObject* o = Build(0x85);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->alternatePath, 1);
    std::vector<DrawBatch> b = Batches(o);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].texture, 1);
    EXPECT_EQ(b[0].firstIndex, 0);
    EXPECT_EQ(b[0].endIndex, 6);
    EXPECT_EQ(b[1].texture, 2);
    const uint32_t order[9] = {0, 1, 2, 6, 7, 8, 3, 4, 5};
    EXPECT_EQ(memcmp(o->indexCopy, order, sizeof order), 0);
    mesh.Free();

    // The search starts at the last node found: a smaller key walks back and, past the first
    // node, becomes the new first.
    Triangles({5, 3, 7, 4, 2});
    o = Build(0x85);
    b = Batches(o);
    // The batches are not sorted by texture: 5, 3, 7 and 4 stay in face order, and only 2, from
    // the last face, moves to the front.
    const int expected[5] = {2, 5, 3, 7, 4};
    ASSERT_EQ(b.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i].texture, expected[i]) << i;
}

TEST_F(BuildTest, VertexGroupsCopySharedVerticesAndBoundTheirBatches)
{
    mesh.Allocate(4, 2);
    for (int v = 0; v < 4; ++v) mesh.vertices[v].SetPosition((float)v, 0, 0);
    mesh.SetTriangleFace(0, 0, 1, 2);
    mesh.SetTriangleFace(1, 2, 1, 3);
    // The tag puts the second face in group 1. Mesh vertices 1 and 2 are used by both groups, so
    // each is stored twice and four mesh vertices become six.
    mesh.faces[1].tag = 1;
    mesh.faces[0].material = mesh.faces[1].material = 0;
    mesh.LinkFaceVertices();
    CRenderObject* o = Build(0x2085);
    EXPECT_EQ(o->vertexCount, 6);
    const std::vector<DrawBatch> b = Batches(o);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].group, 0);
    EXPECT_EQ(b[1].group, 1);
    // Group 1 uses the second copies: render vertices 3, 4, 5 of mesh vertices 1, 2, 3.
    EXPECT_EQ(o->indexCopy[3], 4u);
    EXPECT_EQ(o->indexCopy[4], 3u);
    EXPECT_EQ(o->indexCopy[5], 5u);
    // vertexRemap leads from a render vertex back to its mesh vertex: slot 4 is group 1's copy of
    // vertex 2.
    EXPECT_EQ(o->vertexRemap[4], 2);
    EXPECT_EQ(b[1].minVertex, 2);
    EXPECT_EQ(b[1].vertexEnd, 6);
    EXPECT_EQ(b[0].minVertex, 0);
    // vertexEnd is exclusive: group 0 uses vertices 0 to 2.
    EXPECT_EQ(b[0].vertexEnd, 3);
}

TEST_F(BuildTest, SingleCopyKeepsMeshVerticesAndDropsItsFlag)
{
    Triangles({4, 9});
    mesh.faces[1].SetIndices(0, 4, 5); // vertex 3 is used by no face
    CRenderObject* o = Build(0x800000 | 0x85);
    // The unused vertex 3 still takes a slot, so render and mesh numbers agree and slot 5 holds x
    // = 5.
    EXPECT_EQ(o->vertexCount, 6);
    EXPECT_EQ(o->flags, 0x85);
    for (const DrawBatch& b : Batches(o)) EXPECT_EQ(b.group, 0);
    float x;
    memcpy(&x, o->vertexCopy + 5 * o->stride, 4);
    EXPECT_FLOAT_EQ(x, 5.0f);
}

TEST_F(BuildTest, KeysKeepLargeTextureNumbersApart)
{
    struct Case {
        int flags;
        int material, texture2;
        int wantTexture, wantTexture2;
    } const cases[] = {
        {0x85, 1500, 0, 1500, 0},           // past 1,023: not folded onto 476
        {0x40 | 0x85, 3, 1100, 3, 1100},    // a large second texture stays in its field
        {0x40 | 0x800 | 0x85, 3, 7, 3, 14}, // counted once per flag that adds it
    };
    for (const Case& c : cases) {
        // The second face's number equals the first's modulo 1,024.
        const int twin = (c.material + 1024) % 2048;
        // For 1500 the twin is 2524 % 2048 = 476; for 3 it is 1027. A key that kept only the low
        // ten bits would merge both faces into one batch.
        Triangles({c.material, twin});
        mesh.faces[0].texture2 = (int16_t)c.texture2;
        mesh.faces[1].texture2 = 0;
        CRenderObject* o = Build(c.flags);
        const std::vector<DrawBatch> b = Batches(o);
        ASSERT_EQ(b.size(), 2u) << c.material;
        EXPECT_EQ(b[0].texture, c.wantTexture);
        EXPECT_EQ(b[0].texture2, c.wantTexture2);
        // In the first case 476 is below 1500 and still comes second, so this check also fixes the
        // list order.
        EXPECT_EQ(b[1].texture, twin);
        mesh.Free();
    }
}

TEST_F(BuildTest, LightmapCoordinatesOfASharedVertexAreTheLaterFaces)
{
    LightmapEntry first = {}, second = {};
    first.page = 3;
    first.width = first.height = 4;
    second.page = 5;
    second.column = 2;
    second.subColumn = 1;
    second.width = second.height = 4;
    context->lightmapPageList.Append(first);
    context->lightmapPageList.Append(second);
    mesh.Allocate(4, 2);
    for (int v = 0; v < 4; ++v) {
        // With u = 1 and v = 0 the resulting u is the cell's full width plus its offset, so both
        // parts show in one number.
        mesh.vertices[v].SetPosition((float)v, 0, 0);
        mesh.vertices[v].uv1[0] = 1.0f;
        mesh.vertices[v].uv1[1] = 0.0f;
    }
    mesh.SetTriangleFace(0, 0, 1, 2);
    // Vertices 0 and 2 belong to both faces, while vertex 1 belongs to the first face alone and
    // keeps that face's cell.
    mesh.SetTriangleFace(1, 0, 2, 3);
    mesh.faces[0].material = mesh.faces[1].material = 0;
    mesh.faces[0].lightmapCell = 0;
    mesh.faces[1].lightmapCell = 1;
    mesh.LinkFaceVertices();
    CRenderObject* o = Build(0x200 | 0x87);
    // The reads below take the second coordinate pair at byte 24, which holds for this layout, so
    // a different layout must stop the test here.
    ASSERT_EQ(o->layout, 6);
    float uv1[2];
    memcpy(uv1, o->vertexCopy + 0 * o->stride + 24, 8);
    // Cell 1: u = 1 x (4 x 16 / 512) + 2 x 16 / 128 + 1 x 16 / 512.
    EXPECT_FLOAT_EQ(uv1[0], 0.125f + 0.25f + 0.03125f);
    memcpy(uv1, o->vertexCopy + 1 * o->stride + 24, 8);
    // Cell 0 has no offset, which leaves the width alone: 4 x 16 / 512 = 0.125.
    EXPECT_FLOAT_EQ(uv1[0], 0.125f);
    const std::vector<DrawBatch> b = Batches(o);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].lightmapPage, 3);
    EXPECT_EQ(b[1].lightmapPage, 5);
    context->lightmapPageList.Clear();
}

// Lightmap coordinates asked for while the atlas holds no entry read a cell of nothing: the
// object is built, on page 0, with the coordinates at the page's corner.
TEST_F(BuildTest, LightmapFlagsWithAnEmptyAtlasReadAZeroCell)
{
    ASSERT_EQ(context->lightmapPageList.count, 0);
    Triangles({6});
    // A cell number past the end of the empty list. Triangles sets uv1 to 0, so the zero result
    // below also shows that no cell offset was added.
    mesh.faces[0].lightmapCell = 3;
    CRenderObject* o = Build(0x200 | 0x87);
    ASSERT_NE(o, nullptr);
    const std::vector<DrawBatch> b = Batches(o);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].texture, 6);
    EXPECT_EQ(b[0].lightmapPage, 0);
    float uv1[2];
    memcpy(uv1, o->vertexCopy + 24, 8);
    EXPECT_EQ(uv1[0], 0.0f);
    EXPECT_EQ(uv1[1], 0.0f);
}

TEST_F(BuildTest, TheFreeEntryBuildsThroughTheCurrentContext)
{
    Triangles({4});
    CRenderObject* o = CreateRenderObject(&mesh, 0x85);
    ASSERT_NE(o, nullptr);
    // This object did not come through Build, so it is recorded by hand for TearDown to destroy.
    made.push_back(o);
    EXPECT_EQ(o->context, g_CurrentRenderContext);
    EXPECT_EQ(o->drawBatches.count, 1);
    EXPECT_EQ(o->alternatePath, 1);
    CRenderContext* current = g_CurrentRenderContext;
    g_CurrentRenderContext = nullptr;
    EXPECT_EQ(CreateRenderObject(&mesh, 0x85), nullptr);
    // Restored before TearDown runs. The check above is an EXPECT, so the test reaches this line
    // even when it fails.
    g_CurrentRenderContext = current;
}

TEST_F(BuildTest, MorphFramesStopAtTheMeshKeyTable)
{
    Triangles({4});
    // A count past the 256 keys a mesh holds gives one frame per key of the table, no more.
    for (MorphKeyVertex*& key : mesh.morphKeys) key = nullptr;
    mesh.morphKeyCount = 300;
    CRenderObject* o = Build(0x1000000 | 0x80000 | 0x85);
    // Reset before the ASSERT, which leaves the test on failure, so that TearDown never frees a
    // mesh whose count exceeds its key table.
    mesh.morphKeyCount = 0;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->frameCount, 256);
}
