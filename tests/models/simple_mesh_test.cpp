/*
 * Checks that a mesh written by SaveSimpleMesh comes back from LoadSimpleMesh with the same
 * geometry, and how both treat odd or damaged input. The hand-made files start with the header
 * from SimpleFile, followed by five floats per vertex (position, then texture coordinates) and
 * three 32-bit indices per face. Outcomes are told apart by the return value together with the
 * number of lines written to stderr.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "mesh/object3d.h"
#include "model_fixtures.h"
#include "models/model_internal.h"
#include "models/simple_mesh.h"

namespace {

// The header is 18 bytes: six magic characters without the terminating zero, then the version, the
// vertex count and the face count.
Bytes SimpleFile(const char magic[7], uint32_t version, uint32_t v, uint32_t f)
{
    Bytes b;
    b.b.assign(magic, magic + 6);
    return b.U32(version).U32(v).U32(f);
}

} // namespace

TEST(SimpleMesh, SavedMeshLoadsBackTheSame)
{
    CObject3D box;
    box.skinInfluences = nullptr;
    box.MakeBox(1, 2, 3);
    ASSERT_EQ(SaveSimpleMesh(box, "box.3d"), 0);
    // The file was saved as box.3d, so this load also needs the name to be matched without regard
    // to case.
    CObject3D* loaded = LoadSimpleMesh("BOX.3D");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->vertexCount, box.vertexCount);
    ASSERT_EQ(loaded->faceCount, box.faceCount);
    for (int i = 0; i < box.vertexCount; ++i) {
        EXPECT_EQ(memcmp(&loaded->vertices[i].position, &box.vertices[i].position, 12), 0);
        EXPECT_EQ(memcmp(loaded->vertices[i].uv0, box.vertices[i].uv0, 8), 0);
        EXPECT_FLOAT_EQ(loaded->vertices[i].color[0], 1.0f);
    }
    for (int f = 0; f < box.faceCount; ++f) {
        EXPECT_EQ(memcmp(loaded->faces[f].index, box.faces[f].index, 12), 0);
        EXPECT_EQ(loaded->faces[f].material, 0);
    }
    FreeModelMesh(loaded);
    box.Free();
}

// Vertices 0 and 3 both lie at the origin. Their faces have normals along z and y, so the shared
// normal is about (0, 0.707, 0.707) up to sign: x is 0 and y and z have equal size. The junk magic
// and version 77 must not stop the load.
TEST(SimpleMesh, CoincidentCornersShareOneSmoothNormal)
{
    // Two triangles folded along the x axis; the shared corners are stored twice.
    Bytes b = SimpleFile("junk!!", 77, 6, 2);
    const float corners[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    for (const auto& c : corners) b.F(c[0]).F(c[1]).F(c[2]).F(0).F(0);
    b.U32(0).U32(1).U32(2).U32(3).U32(4).U32(5);
    WriteFile("fold.3d", b.b);
    CObject3D* mesh = LoadSimpleMesh("fold.3d");
    ASSERT_NE(mesh, nullptr);
    const Vector3 a = mesh->vertices[0].normal, c = mesh->vertices[3].normal;
    EXPECT_NEAR(a.x, c.x, 1e-6f);
    EXPECT_NEAR(a.y, c.y, 1e-6f);
    EXPECT_NEAR(a.z, c.z, 1e-6f);
    EXPECT_NEAR(std::fabs(a.y), std::fabs(a.z), 1e-6f);
    EXPECT_NEAR(a.x, 0.0f, 1e-6f);
    FreeModelMesh(mesh);
}

TEST(SimpleMesh, EmptyMissingAndDamagedFiles)
{
    WriteFile("empty.3d", SimpleFile("3Dv1.0", 1, 0, 0).b);
    CObject3D* empty = LoadSimpleMesh("empty.3d");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->vertexCount, 0);
    EXPECT_EQ(empty->faceCount, 0);
    FreeModelMesh(empty);

    testing::internal::CaptureStderr();
    // A missing file gives null silently, while each damaged file below must also give one line on
    // stderr.
    EXPECT_EQ(LoadSimpleMesh("missing.3d"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Two vertices need 40 bytes, but only 4 follow the header.
    Bytes shortFile = SimpleFile("3Dv1.0", 1, 2, 0);
    shortFile.F(1);
    Bytes badIndex = SimpleFile("3Dv1.0", 1, 1, 1);
    // The only vertex is number 0, so the last index, 1, is the smallest one out of range.
    badIndex.F(0).F(0).F(0).F(0).F(0).U32(0).U32(0).U32(1);
    const std::vector<uint8_t> cases[] = {{'3', 'D'}, shortFile.b, SimpleFile("3Dv1.0", 1, 0xFFFFFFFF, 0xFFFFFFFF).b,
                                          badIndex.b};
    for (const auto& bytes : cases) {
        WriteFile("bad.3d", bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadSimpleMesh("bad.3d"), nullptr);
        EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    }

    CObject3D box;
    box.MakeBox(1, 1, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveSimpleMesh(box, "no_such_folder/box.3d"), -1);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    box.Free();
}

// A file of 64 MiB is read (here an empty mesh followed by padding); one byte more is refused.
TEST(SimpleMesh, FilesUpTo64MiBAreRead)
{
    for (const size_t extra : {(size_t)0, (size_t)1}) {
        WriteFile("large.3d", SimpleFile("3Dv1.0", 1, 0, 0).b);
        ASSERT_EQ(truncate("large.3d", ((off_t)64 << 20) + (off_t)extra), 0); // padded with zeros
        testing::internal::CaptureStderr();
        CObject3D* mesh = LoadSimpleMesh("large.3d");
        EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), extra ? 1 : 0);
        EXPECT_EQ(mesh != nullptr, extra == 0);
        FreeModelMesh(mesh);
    }
    remove("large.3d");
}
