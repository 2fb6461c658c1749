// Filling render objects from meshes: direct copies, one tag's faces and the edge-quad builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mesh/object3d.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

class FillTest : public RenderTest {
protected:
    void SetUp() override { Open(32, 32); }

    static Vector3 Read3(const CRenderObject& o, int vertex, int offset)
    {
        Vector3 v;
        memcpy(&v, o.vertexCopy + vertex * o.stride + offset, 12);
        return v;
    }
    static Vector2 Read2(const CRenderObject& o, int vertex, int offset)
    {
        Vector2 v;
        memcpy(&v, o.vertexCopy + vertex * o.stride + offset, 8);
        return v;
    }
};

// One triangle in the z = 0 plane facing +z: every edge is a border.
void MakeTriangle(CObject3D* mesh)
{
    mesh->Allocate(3, 1);
    mesh->vertices[0].SetPosition(0, 0, 0);
    mesh->vertices[1].SetPosition(1, 0, 0);
    mesh->vertices[2].SetPosition(0, 1, 0);
    mesh->SetTriangleFace(0, 0, 1, 2);
    mesh->LinkFaceVertices();
    mesh->ComputeNormals(-1);
}

} // namespace

TEST_F(FillTest, EdgeQuadCountsOfClosedBoxes)
{
    g_HardwareVertexProcessing = 1;
    CObject3D box, cube;
    box.MakeBox(2, 2, 2);
    cube.MakeCube(2, 2, 2);
    CRenderObject all, welded, weldedCube;
    all.BuildEdgeQuads(&box);
    EXPECT_EQ(all.vertexCount, 72);
    EXPECT_EQ(all.indexCount, 108);
    EXPECT_EQ(all.flags, RO_EDGE_QUAD_FLAGS);
    EXPECT_EQ(all.layout, 5);
    welded.BuildEdgeQuadsWelded(&box);
    EXPECT_EQ(welded.vertexCount, 48);
    weldedCube.BuildEdgeQuadsWelded(&cube);
    EXPECT_EQ(weldedCube.vertexCount, 48);

    // Each quad: A, B, B, A; its two pairs carry the normals of the two faces, which on a box
    // edge are perpendicular, and UpdateEdgeQuads finds the same values through the remap.
    for (int k = 0; k < 12; ++k) {
        const Vector3 a = Read3(weldedCube, 4 * k, 0), b = Read3(weldedCube, 4 * k + 1, 0);
        const Vector3 a2 = Read3(weldedCube, 4 * k + 3, 0), b2 = Read3(weldedCube, 4 * k + 2, 0);
        EXPECT_EQ(memcmp(&a, &a2, 12), 0);
        EXPECT_EQ(memcmp(&b, &b2, 12), 0);
        const Vector3 n1 = Read3(weldedCube, 4 * k, 12), n2 = Read3(weldedCube, 4 * k + 2, 12);
        EXPECT_NEAR(n1.x * n2.x + n1.y * n2.y + n1.z * n2.z, 0.0f, 1e-5f) << k;
    }
    std::vector<uint8_t> before(weldedCube.vertexCopy, weldedCube.vertexCopy + 48 * 32);
    weldedCube.UpdateEdgeQuads(0, &cube);
    weldedCube.Lock();
    EXPECT_EQ(memcmp(weldedCube.lockedVertices, before.data(), before.size()), 0);
    weldedCube.Unlock();
    all.Release();
    welded.Release();
    weldedCube.Release();
    box.Free();
    cube.Free();
}

TEST_F(FillTest, BorderEdgesFaceAwayFromTheirOnlyFace)
{
    g_HardwareVertexProcessing = 1;
    CObject3D tri;
    MakeTriangle(&tri);
    const float nz = Vector3(tri.faces[0].normal).z;
    ASSERT_NEAR(fabsf(nz), 1.0f, 1e-6f);

    CRenderObject quads;
    quads.BuildEdgeQuads(&tri, 0x8D);
    ASSERT_EQ(quads.vertexCount, 12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(Read3(quads, 4 * k, 12).z, nz);
        EXPECT_FLOAT_EQ(Read3(quads, 4 * k + 2, 12).z, -nz);
    }

    CRenderObject capped;
    capped.BuildEdgeQuadsWithCapObject(&tri);
    ASSERT_EQ(capped.vertexCount, 12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(Read3(capped, 4 * k + 3, 12).z, -nz);
        EXPECT_FLOAT_EQ(Read2(capped, 4 * k + 3, 24).x, 0.0f);
        EXPECT_FLOAT_EQ(Read2(capped, 4 * k, 24).x, 1.0f);
        EXPECT_EQ(capped.faceRemap[4 * k + 2], -1);
    }
    ASSERT_NE(capped.companion, nullptr);
    EXPECT_EQ(capped.companion->vertexCount, 3);
    EXPECT_FLOAT_EQ(Read3(*capped.companion, 1, 12).z, nz);

    CRenderObject caps;
    caps.BuildEdgeQuadsWithCaps(&tri);
    ASSERT_EQ(caps.vertexCount, 12 + 3);
    EXPECT_FLOAT_EQ(Read3(caps, 12, 12).z, -nz);
    EXPECT_EQ(caps.indexCopy[18], 12u);
    EXPECT_EQ(caps.indexCopy[19], 14u);
    EXPECT_EQ(caps.indexCopy[20], 13u);
    quads.Release();
    capped.Release(); // also releases and deletes the cap object it made
    caps.Release();
    tri.Free();
}

TEST_F(FillTest, CappedEdgeQuadsOfLargeMeshesTakeEdgesFromEveryFace)
{
    // A triangle and a face with a repeated corner: small meshes leave the repeated-corner face
    // out of the edges; above 16,383 vertices every face gives its edges, the zero-length one
    // included, each found on the faces by search.
    g_HardwareVertexProcessing = 1;
    struct Case {
        int vertices;
        int edges;
    };
    for (const Case c : {Case{5, 3}, Case{16383, 3}, Case{16384, 5}}) {
        SCOPED_TRACE(c.vertices);
        CObject3D mesh;
        mesh.Allocate(c.vertices, 2);
        for (int v = 0; v < 5; ++v) mesh.vertices[v].SetPosition((float)v, (float)(v % 2), 0.0f);
        mesh.SetTriangleFace(0, 0, 1, 2);
        mesh.SetTriangleFace(1, 3, 3, 4);
        mesh.faces[0].normal = Vector3{0.0f, 0.0f, 1.0f};
        mesh.faces[1].normal = Vector3{0.0f, 1.0f, 0.0f};
        CRenderObject caps;
        caps.BuildEdgeQuadsWithCaps(&mesh);
        EXPECT_EQ(caps.vertexCount, 4 * c.edges + 3 * 2);
        EXPECT_EQ(caps.indexCount, 6 * c.edges + 3 * 2);
        if (c.edges == 5 && caps.vertexCount == 4 * 5 + 3 * 2) {
            // Quad 3 is the edge 3 -> 3 and quad 4 the edge 3 -> 4, both owned by face 1 alone
            // on their first side and on their second.
            EXPECT_FLOAT_EQ(Read3(caps, 12, 0).x, 3.0f);
            EXPECT_FLOAT_EQ(Read3(caps, 13, 0).x, 3.0f);
            EXPECT_FLOAT_EQ(Read3(caps, 17, 0).x, 4.0f);
            EXPECT_FLOAT_EQ(Read3(caps, 18, 12).y, 1.0f);
        }
        caps.Release();
        mesh.Free();
    }
}

TEST_F(FillTest, CappedEdgeQuadsNameFacesPastSixteenBits)
{
    // 32,768 faces with a repeated corner (left out of the edges), then the one triangle: its
    // edges are owned by face 32,768, whose normal and mark the first pair of each quad carries.
    g_HardwareVertexProcessing = 1;
    constexpr int degenerate = 32768;
    CObject3D mesh;
    mesh.Allocate(3, degenerate + 1);
    mesh.vertices[1].SetPosition(1, 0, 0);
    mesh.vertices[2].SetPosition(0, 1, 0);
    for (int f = 0; f < degenerate; ++f) mesh.SetTriangleFace(f, 0, 0, 1);
    mesh.SetTriangleFace(degenerate, 0, 1, 2);
    mesh.faces[degenerate].normal = Vector3{0.0f, 0.0f, 1.0f};
    CRenderObject caps;
    caps.BuildEdgeQuadsWithCaps(&mesh);
    ASSERT_EQ(caps.vertexCount, 4 * 3 + 3 * (degenerate + 1));
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(Read3(caps, 4 * k, 12).z, 1.0f) << k;
        EXPECT_FLOAT_EQ(Read2(caps, 4 * k, 24).x, 1.0f) << k;
        EXPECT_FLOAT_EQ(Read3(caps, 4 * k + 2, 12).z, -1.0f) << k;
    }
    caps.Release();
    mesh.Free();
}

TEST_F(FillTest, CreateFromMeshCopiesVerticesFacesAndCornerCoordinates)
{
    g_HardwareVertexProcessing = 1;
    CObject3D quad;
    quad.Allocate(4, 2);
    for (int v = 0; v < 4; ++v) {
        quad.vertices[v].SetPosition((float)v, 0, 0);
        quad.vertices[v].SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    }
    quad.SetTriangleFace(0, 0, 1, 2);
    quad.SetTriangleFace(1, 0, 2, 3);
    const float first[6] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f};
    const float second[6] = {0.7f, 0.7f, 0.8f, 0.8f, 0.9f, 0.9f};
    memcpy(quad.faces[0].cornerUV, first, sizeof first);
    memcpy(quad.faces[1].cornerUV, second, sizeof second);
    quad.faces[1].tag = 3;

    CRenderObject o;
    o.CreateFromMesh(&quad, 0x6);
    EXPECT_EQ(o.vertexCount, 4);
    EXPECT_EQ(o.indexCount, 6);
    EXPECT_FLOAT_EQ(Read3(o, 3, 0).x, 3.0f);
    EXPECT_FLOAT_EQ(Read2(o, 1, 16).x, 0.2f); // used by face 0 only
    EXPECT_FLOAT_EQ(Read2(o, 0, 16).x, 0.7f); // shared: the later face's corner
    EXPECT_FLOAT_EQ(Read2(o, 2, 16).x, 0.8f);
    uint32_t colour;
    memcpy(&colour, o.vertexCopy + 12, 4);
    EXPECT_EQ(colour, 0xFF00FF00u);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(memcmp(o.indexCopy, indices, sizeof indices), 0);

    CRenderObject framed;
    framed.CreateFromMesh(&quad, 0x80008);
    EXPECT_EQ(framed.frameCount, 1);

    CRenderObject group;
    group.CreateFromMeshGroup(&quad, 3, 0x4);
    EXPECT_EQ(group.vertexCount, 3);
    EXPECT_EQ(group.indexCount, 3);
    EXPECT_FLOAT_EQ(Read3(group, 2, 0).x, 3.0f);
    const uint32_t renumbered[3] = {0, 1, 2};
    EXPECT_EQ(memcmp(group.indexCopy, renumbered, sizeof renumbered), 0);
    CRenderObject none;
    none.CreateFromMeshGroup(&quad, 5, 0x4);
    EXPECT_EQ(none.vertexBuffer, nullptr);
    o.Release();
    framed.Release();
    group.Release();
    quad.Free();
}

// A face naming a vertex the mesh does not have (a damaged mesh) gives that corner nothing to
// copy; every filler still builds from the rest.
TEST_F(FillTest, FacesNamingMissingVerticesAreReadNoFurther)
{
    g_HardwareVertexProcessing = 1;
    CObject3D box;
    box.MakeBox(2, 2, 2);
    box.faces[1].index[1] = 1 << 28;
    box.faces[2].tag = 1;
    CRenderObject plain, group, edges, welded, capped, caps;
    group.CreateFromMeshGroup(&box, 1, 0x4);
    EXPECT_EQ(group.indexCount, 3);
    edges.BuildEdgeQuads(&box);
    EXPECT_GT(edges.vertexCount, 0);
    welded.BuildEdgeQuadsWelded(&box);
    capped.BuildEdgeQuadsWithCapObject(&box);
    ASSERT_NE(capped.companion, nullptr);
    capped.UpdateEdgeQuads(0, &box);
    caps.BuildEdgeQuadsWithCaps(&box);
    EXPECT_GT(caps.vertexCount, 0);
    for (CRenderObject* o : { &plain, &group, &edges, &welded, &capped, &caps }) {
        o->Release();
    }
    box.Free();
}

TEST_F(FillTest, MorphKeysRewriteAFrame)
{
    g_HardwareVertexProcessing = 0;
    CObject3D tri;
    MakeTriangle(&tri);
    MorphKeyVertex key[3] = {{{0, 0, 5}, {1, 0, 0}}, {{1, 0, 5}, {1, 0, 0}}, {{0, 1, 5}, {1, 0, 0}}};
    tri.morphKeys[0] = key;
    tri.morphKeyCount = 1;
    CRenderObject o;
    o.CreateFromMesh(&tri, 0x80008);
    o.LoadMorphKey(1, &tri, 0);
    o.LoadMorphKey(1, &tri, 7); // no such key: nothing happens
    o.LockFrame(0);
    float v[6];
    memcpy(v, o.lockedVertices + 2 * o.stride, 24);
    o.UnlockFrame();
    EXPECT_FLOAT_EQ(v[2], 5.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    o.Release();
    tri.morphKeys[0] = nullptr;
    tri.morphKeyCount = 0;
    tri.Free();
}

TEST_F(FillTest, UpdatesFollowOnlyWhatTheObjectAndMeshHold)
{
    g_HardwareVertexProcessing = 1;
    CObject3D tri;
    MakeTriangle(&tri);
    // A plain copy has no remap tables: an edge-quad update leaves it as it is.
    CRenderObject plain;
    plain.CreateFromMesh(&tri, 0x8 | 0x4);
    plain.UpdateEdgeQuads(0, &tri);
    EXPECT_FLOAT_EQ(Read3(plain, 1, 0).x, 1.0f);

    // A key of a mesh with more vertices than the object rewrites only the object's vertices.
    CObject3D bigger;
    bigger.Allocate(6, 1);
    MorphKeyVertex key[6] = {};
    for (int i = 0; i < 6; ++i) key[i].position = Vector3{0, 0, 9};
    bigger.morphKeys[0] = key;
    bigger.morphKeyCount = 1;
    CRenderObject framed;
    framed.CreateFromMesh(&tri, 0x80008);
    framed.LoadMorphKey(1, &bigger, 0);
    EXPECT_FLOAT_EQ(Read3(framed, 2, 0).z, 0.0f); // the system copy is not written by updates
    bigger.morphKeys[0] = nullptr;
    bigger.morphKeyCount = 0;
    plain.Release();
    framed.Release();
    bigger.Free();
    tri.Free();
}
