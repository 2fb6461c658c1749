// The logo's tube mesh: counts, tags and shape from the built-in table and from small strokes.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

#include "foundation/logo_strokes.h"
#include "game/shell/sequences/logo_mesh.h"
#include "mesh/object3d.h"

namespace {

void ForgetStrokes()
{
    for (auto* node = g_LogoStrokes.first; node; node = node->next)
        node->value.points.Clear();
    g_LogoStrokes.Clear();
    InitLogoStrokes();
}

void AddStroke(std::initializer_list<Vector3> points)
{
    LogoStroke* stroke = AddLogoStroke();
    stroke->closed = 0;
    for (const Vector3& p : points)
        stroke->points.Append(p);
}

struct MeshOwner {
    CObject3D* mesh;
    explicit MeshOwner(CObject3D* m) : mesh(m) {}
    ~MeshOwner()
    {
        mesh->Free();
        delete mesh;
    }
};

int FacesWithTag(const CObject3D& mesh, int tag)
{
    int n = 0;
    for (int f = 0; f < mesh.faceCount; f++)
        n += mesh.faces[f].tag == tag;
    return n;
}

class LogoMesh : public ::testing::Test {
protected:
    void SetUp() override { ForgetStrokes(); }
    void TearDown() override { ForgetStrokes(); }
};

TEST_F(LogoMesh, TableGivesTheKnownCountsAndTagsAndEmptiesTheStrokes)
{
    ReadLogoStrokes();
    ASSERT_EQ(g_LogoStrokes.GetCount(), 8);
    const int pointCounts[8] = { 6, 19, 19, 19, 2, 60, 36, 18 };
    int index = 0;
    for (auto* node = g_LogoStrokes.first; node; node = node->next, index++) {
        EXPECT_EQ(node->value.points.GetCount(), pointCounts[index]) << "stroke " << index;
        EXPECT_EQ(node->value.closed, index == 0 ? 1 : 0) << "stroke " << index;
    }
    MeshOwner owner(BuildLogoMesh(0.05f));
    const CObject3D& mesh = *owner.mesh;
    EXPECT_EQ(mesh.vertexCount, 1750);
    EXPECT_EQ(mesh.faceCount, 3472);
    EXPECT_EQ(FacesWithTag(mesh, 1), 16 * 5);
    EXPECT_EQ(FacesWithTag(mesh, 0), 3 * (16 * 18 + 96) + 16 * 2 + 96);
    EXPECT_EQ(FacesWithTag(mesh, 2), (16 * 60 + 96) + (16 * 36 + 96) + (16 * 18 + 96));
    for (int v = 0; v < mesh.vertexCount; v++) {
        const Vector3 p = mesh.vertices[v].position;
        const Vector3 n = mesh.vertices[v].normal;
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << v;
        // Every tube stays within its radius of the strokes' plane and the table's extent.
        EXPECT_LE(std::fabs(p.z), 0.05f + 1e-5f);
        EXPECT_LE(std::hypot(p.x, p.y), 0.645258f + 0.051f);
    }
    for (auto* node = g_LogoStrokes.first; node; node = node->next) {
        EXPECT_EQ(node->value.points.GetCount(), 0);
        EXPECT_EQ(node->value.points.first, nullptr);
        EXPECT_EQ(node->value.points.cachedIndex, -1);
    }
}

// Open strokes give 8n + 50 vertices and 16n + 96 faces, closed ones 8n and 16n, n counted after
// repeated points are dropped; strokes without two distinct points are left out.
TEST_F(LogoMesh, StrokeCountsAfterCleanUp)
{
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        int vertices, faces, tag;
    };
    const Case cases[] = {
        { "two points", { { 0, 0, 0 }, { 1, 0, 0 } }, 66, 128, 0 },
        { "a repeated point is dropped first", { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } }, 66, 128, 0 },
        { "three points", { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } }, 74, 144, 0 },
        { "closed square", { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 0 } }, 32, 64, 1 },
        { "a single point", { { 2, 2, 0 }, { 2, 2, 0 } }, 0, 0, -1 },
        { "a U-turn", { { 0, 0, 0 }, { 1, 0, 0 }, { 0.5f, 0, 0 } }, 74, 144, 0 },
    };
    for (const Case& c : cases) {
        ForgetStrokes();
        LogoStroke* stroke = AddLogoStroke();
        stroke->closed = 0;
        for (const Vector3& p : c.points)
            stroke->points.Append(p);
        testing::internal::CaptureStderr();
        MeshOwner owner(BuildLogoMesh(0.1f));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(owner.mesh->vertexCount, c.vertices) << c.name;
        EXPECT_EQ(owner.mesh->faceCount, c.faces) << c.name;
        EXPECT_EQ(errors.empty(), c.vertices > 0) << c.name << ": " << errors;
        if (c.tag >= 0) {
            EXPECT_EQ(FacesWithTag(*owner.mesh, c.tag), c.faces) << c.name;
        }
        for (int v = 0; v < owner.mesh->vertexCount; v++) {
            const Vector3 p = owner.mesh->vertices[v].position;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        }
    }
}

// A closed stroke left without points still takes its number: the next closed stroke is the
// second (tag 2, rings 0.7 r), and open strokes from the sixth stroke on share tag 2.
TEST_F(LogoMesh, ClosedStrokesAreNumberedInListOrderEvenWhenSkipped)
{
    ForgetStrokes();
    LogoStroke* point = AddLogoStroke();
    point->points.Append(Vector3 { 2, 2, 0 });
    point->points.Append(Vector3 { 2, 2, 0 });
    LogoStroke* square = AddLogoStroke();
    for (Vector3 p : { Vector3 { 0, 0, 0 }, Vector3 { 1, 0, 0 }, Vector3 { 1, 1, 0 }, Vector3 { 0, 1, 0 },
             Vector3 { 0, 0, 0 } })
        square->points.Append(p);
    for (int k = 0; k < 5; k++) {
        LogoStroke* open = AddLogoStroke();
        open->points.Append(Vector3 { 0, (float)k, 0 });
        open->points.Append(Vector3 { 1, (float)k, 0 });
    }
    testing::internal::CaptureStderr();
    MeshOwner owner(BuildLogoMesh(0.1f));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FacesWithTag(*owner.mesh, 1), 0);
    EXPECT_EQ(FacesWithTag(*owner.mesh, 2), 64 + 2 * 128);
    EXPECT_EQ(FacesWithTag(*owner.mesh, 0), 3 * 128);
    EXPECT_NEAR(owner.mesh->vertices[0].position.Length(), 0.07f, 1e-5f);
}

// A straight stroke along x: a flat cap 0.924 r before the start, a point r past the end, the
// tube r wide; its surface close to that of the octagonal prism between the two point rings.
TEST_F(LogoMesh, StraightTubeShape)
{
    AddStroke({ { 0, 0, 0 }, { 1, 0, 0 } });
    const float r = 0.1f;
    MeshOwner owner(BuildLogoMesh(r));
    const CObject3D& mesh = *owner.mesh;
    float lo[3] = { 1e9f, 1e9f, 1e9f }, hi[3] = { -1e9f, -1e9f, -1e9f };
    for (int v = 0; v < mesh.vertexCount; v++) {
        const Vector3 p = mesh.vertices[v].position;
        const float c[3] = { p.x, p.y, p.z };
        for (int k = 0; k < 3; k++)
            lo[k] = std::fmin(lo[k], c[k]), hi[k] = std::fmax(hi[k], c[k]);
    }
    EXPECT_NEAR(lo[0], -r * std::sin(3 * 3.14159265f / 8), 1e-5f);
    EXPECT_NEAR(hi[0], 1 + r, 1e-5f);
    EXPECT_NEAR(lo[1], -r, 1e-5f);
    EXPECT_NEAR(hi[1], r, 1e-5f);
    EXPECT_NEAR(lo[2], -r, 1e-5f);
    EXPECT_NEAR(hi[2], r, 1e-5f);
    // Faces 56..71 join the two point rings (after the start fan, two cap segments and the
    // segment up to the first point ring): the prism's side area is 8 x (2 r sin(pi/8)) x length.
    double area = 0;
    for (int f = 40 + 16; f < 40 + 32; f++) {
        const Face3D& face = mesh.faces[f];
        const Vector3 a = mesh.vertices[face.index[0]].position, b = mesh.vertices[face.index[1]].position,
                      c = mesh.vertices[face.index[2]].position;
        area += 0.5 * (b - a).Cross(c - a).Length();
    }
    EXPECT_NEAR(area, 8 * 2 * r * std::sin(3.14159265 / 8) * 1.0, 1e-4);
}

// The closed stroke's last segment joins its last ring back to its first.
TEST_F(LogoMesh, ClosedStrokeWrapsAround)
{
    AddStroke({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 0 } });
    MeshOwner owner(BuildLogoMesh(0.1f));
    ASSERT_EQ(owner.mesh->faceCount, 64);
    const Face3D& wrap = owner.mesh->faces[48];
    EXPECT_EQ(wrap.index[0], 24); // the fourth ring
    EXPECT_EQ(wrap.index[1], 0);  // the first ring
    EXPECT_EQ(wrap.index[2], 1);
    // Ring radius 0.5 r for the first closed stroke: the ring at (0, 0) lies on the bisector's normal.
    for (int v = 0; v < 8; v++)
        EXPECT_NEAR((owner.mesh->vertices[v].position - Vector3{ 0, 0, 0 }).Length(), 0.05f, 1e-6f);
}

TEST_F(LogoMesh, OverflowingStrokeIsSkippedWithOneLine)
{
    AddStroke({ { 0, 0, 0 }, { 1, 0, 0 } });
    LogoStroke* big = AddLogoStroke();
    big->closed = 0;
    for (int i = 0; i < 1300; i++)
        big->points.Append(Vector3{ i * 0.001f, 0, 0 });
    AddStroke({ { 0, 1, 0 }, { 1, 1, 0 } });
    testing::internal::CaptureStderr();
    MeshOwner owner(BuildLogoMesh(0.01f));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(owner.mesh->vertexCount, 2 * 66);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(LogoMesh, FramesAndArcs)
{
    const Matrix4x4 end = MakeEndFrame({ 0, 0, 0 }, { 2, 0, 0 }, { 5, 6, 7 });
    EXPECT_FLOAT_EQ(end.m[0][1], 1.0f); // X = (0, 1, 0)
    EXPECT_FLOAT_EQ(end.m[1][2], 1.0f); // Y = (0, 0, 1)
    EXPECT_FLOAT_EQ(end.m[2][0], 1.0f); // T = (1, 0, 0)
    EXPECT_FLOAT_EQ(end.m[3][1], 6.0f);
    const Matrix4x4 joint = MakeJointFrame({ 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 });
    EXPECT_NEAR(joint.m[2][0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(joint.m[2][1], std::sqrt(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(joint.m[3][0], 1.0f);
    const Matrix4x4 still = MakeEndFrame({ 1, 1, 0 }, { 1, 1, 0 }, { 0, 0, 0 });
    EXPECT_EQ(still.m[0][0], 0.0f); // a zero direction stays zero

    // The arc tool run over the pentagon and the mark gives the table's three arcs.
    ReadLogoStrokes();
    std::vector<std::vector<Vector3>> arcs;
    int index = 0;
    for (auto* node = g_LogoStrokes.first; node; node = node->next, index++) {
        if (index >= 5) {
            arcs.emplace_back();
            for (auto* p = node->value.points.first; p; p = p->next)
                arcs.back().push_back(p->value);
        }
    }
    ForgetStrokes();
    ReadLogoStrokes();
    while (g_LogoStrokes.GetCount() > 5) {
        g_LogoStrokes.last->value.points.Clear();
        g_LogoStrokes.RemoveLast();
    }
    BuildLogoArcs();
    ASSERT_EQ(g_LogoStrokes.GetCount(), 8);
    index = 0;
    for (auto* node = g_LogoStrokes.first; node; node = node->next, index++) {
        if (index < 5)
            continue;
        const std::vector<Vector3>& want = arcs[index - 5];
        ASSERT_EQ(node->value.points.GetCount(), (int)want.size());
        int k = 0;
        for (auto* p = node->value.points.first; p; p = p->next, k++)
            EXPECT_LT((p->value - want[k]).Length(), 2e-4f) << index << ":" << k;
    }
}

} // namespace
