#include "foundation/memory_streams.h"
#include "mesh/lightmap_atlas.h"
#include "mesh/object3d.h"
#include "mesh/planar_frames.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Separate flat squares (two triangles each) of the given sizes, side by side along x.
void MakeSquares(CObject3D& o, const std::vector<float>& sizes)
{
    const int n = (int)sizes.size();
    o.Allocate(4 * n, 2 * n);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * (size_t)(4 * n));
    memset((void*)o.faces, 0, sizeof(Face3D) * (size_t)(2 * n));
    float x = 0;
    for (int i = 0; i < n; i++) {
        const float s = sizes[(size_t)i];
        o.vertices[4 * i].SetPosition(x, 0, 0);
        o.vertices[4 * i + 1].SetPosition(x + s, 0, 0);
        o.vertices[4 * i + 2].SetPosition(x + s, s, 0);
        o.vertices[4 * i + 3].SetPosition(x, s, 0);
        o.faces[2 * i].SetIndices(4 * i, 4 * i + 2, 4 * i + 1);
        o.faces[2 * i + 1].SetIndices(4 * i, 4 * i + 3, 4 * i + 2);
        x += s + 1;
    }
    o.LinkFaceVertices();
    o.ComputeNormals(-1);
}

struct Box2 {
    float u0, v0, u1, v1;
};

} // namespace

TEST(PlanarFrames, CubeRegionsAndLightmapInset)
{
    CObject3D o;
    o.MakeCube(2, 3, 4);
    RegionFrameUV* frames = (RegionFrameUV*)o.BuildPlanarRegionMapping(1);
    int most = 0;
    for (int f = 0; f < o.faceCount; f++) most = std::max(most, (int)o.faces[f].tag);
    EXPECT_EQ(most, 6);
    EXPECT_EQ(o.faces[0].tag, 1);
    for (int v = 0; v < o.vertexCount; v++) {
        EXPECT_GE(o.vertices[v].uv1[0], -1e-5f);
        EXPECT_LE(o.vertices[v].uv1[0], 1 + 1e-5f);
        EXPECT_GE(o.vertices[v].uv1[1], -1e-5f);
        EXPECT_LE(o.vertices[v].uv1[1], 1 + 1e-5f);
    }
    // The first side's rectangle spans it: its two extents are two of the box's sizes.
    const RegionFrame& r1 = frames[1].frame;
    const float a = (r1.uEnd - r1.origin).Length(), b = (r1.vEnd - r1.origin).Length();
    EXPECT_NEAR(a * b, o.faces[0].normal.x != 0 ? 12 : o.faces[0].normal.y != 0 ? 8 : 6, 1e-4);
    FreeRegionFrames(frames, 1);

    const int saved = g_LightmapCellSize;
    g_LightmapCellSize = 16;
    RegionFrame* lm = (RegionFrame*)o.BuildPlanarRegionLightmapMapping();
    for (int v = 0; v < o.vertexCount; v++)
        for (int i = 0; i < 2; i++) {
            EXPECT_GE(o.vertices[v].uv1[i], 0.5f / 16 - 1e-6f);
            EXPECT_LE(o.vertices[v].uv1[i], 15.5f / 16 + 1e-6f);
        }
    FreeRegionFrames(lm, 0);
    g_LightmapCellSize = saved;
    o.Free();
}

TEST(PlanarFrames, DegenerateAndOpenRegionsEnd)
{
    // A square, a face collapsed to a line and a lone sliver: every region is tagged and the call
    // returns; the collapsed face gets no frame and no NaN.
    CObject3D o;
    MakeSquares(o, {1, 2});
    o.vertices[6].position = o.vertices[5].position; // second square's face 2 collapses
    o.ComputeNormals(-1);
    RegionFrameUV* frames = (RegionFrameUV*)o.BuildPlanarRegionMapping(1);
    for (int f = 0; f < o.faceCount; f++) EXPECT_GT(o.faces[f].tag, 0);
    for (int v = 0; v < o.vertexCount; v++) {
        EXPECT_FALSE(std::isnan(o.vertices[v].uv1[0]));
        EXPECT_FALSE(std::isnan(o.vertices[v].uv1[1]));
    }
    FreeRegionFrames(frames, 1);
    o.Free();
}

TEST(TextureMapping, Projections)
{
    CObject3D o;
    o.Allocate(4, 2);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 4);
    memset((void*)o.faces, 0, sizeof(Face3D) * 2);
    o.vertices[0].SetPosition(0, 0, 1);
    o.vertices[1].SetPosition(1, 0, 0);
    o.vertices[2].SetPosition(0, 1, 0);
    o.vertices[3].SetPosition(0, 0, -1);
    o.faces[0].SetIndices(0, 1, 2);
    o.faces[1].SetIndices(3, 2, 1);
    o.LinkFaceVertices();
    o.MapSpherical();
    EXPECT_FLOAT_EQ(o.vertices[0].uv0[0], 0.0f);
    EXPECT_FLOAT_EQ(o.vertices[0].uv0[1], 0.5f);
    EXPECT_FLOAT_EQ(o.vertices[1].uv0[0], 0.25f);
    EXPECT_FLOAT_EQ(o.vertices[3].uv0[0], 0.5f);
    EXPECT_FLOAT_EQ(o.vertices[2].uv0[1], 1.0f);
    // Only the faces with a second tag are mapped, and the second tags are consumed.
    for (int v = 0; v < 4; v++) o.vertices[v].uv0[0] = o.vertices[v].uv0[1] = -1;
    o.faces[1].tag2 = 3;
    o.MapSpherical();
    EXPECT_EQ(o.vertices[0].uv0[0], -1);
    EXPECT_FLOAT_EQ(o.vertices[3].uv0[0], 0.5f);
    EXPECT_EQ(o.faces[1].tag2, 0);
    o.Free();

    // Front and back halves: a square facing +z fills u 0 to 0.5, facing -z 0.5 to 1.
    CObject3D sq;
    MakeSquares(sq, {1});
    const bool facesPlusZ = sq.faces[0].normal.z > 0;
    sq.MapFrontBackPlanar();
    for (int v = 0; v < 4; v++) {
        if (facesPlusZ) EXPECT_LE(sq.vertices[v].uv0[0], 0.5f);
        else EXPECT_GE(sq.vertices[v].uv0[0], 0.5f);
    }
    // Box by normal: a vertex normal along z takes x for u and y for v.
    sq.ComputeNormals(-1);
    sq.MapBoxByNormal();
    EXPECT_FLOAT_EQ(sq.vertices[2].uv0[0], 1.0f);
    EXPECT_FLOAT_EQ(sq.vertices[2].uv0[1], 1.0f);
    sq.ScaleUV0(2, 0.5f);
    EXPECT_FLOAT_EQ(sq.vertices[2].uv0[0], 2.0f);
    EXPECT_FLOAT_EQ(sq.vertices[2].uv0[1], 0.5f);
    sq.Free();
}

TEST(TextureMapping, PlanarRegionsOfACubeSpanTheUnitSquare)
{
    CObject3D o;
    o.MakeCube(1, 2, 3);
    o.MapPlanarRegions();
    for (int v = 0; v < o.vertexCount; v++)
        for (int i = 0; i < 2; i++) {
            const float c = o.vertices[v].uv0[i];
            EXPECT_TRUE(std::fabs(c) < 1e-5f || std::fabs(c - 1) < 1e-5f) << c;
        }
    for (int f = 0; f < o.faceCount; f++) EXPECT_EQ(o.faces[f].tag, 0);
    o.Free();
}

// Regions are counted past what a 16-bit tag numbers: every square gets its coordinates.
TEST(TextureMapping, PlanarRegionsBeyondSixteenBitsAllGetCoordinates)
{
    const int squares = 32800;
    CObject3D o;
    MakeSquares(o, std::vector<float>((size_t)squares, 1.0f));
    const auto allInUnitSquare = [&o](bool second) {
        for (int v = 0; v < o.vertexCount; v++)
            for (int i = 0; i < 2; i++) {
                const float c = second ? o.vertices[v].uv1[i] : o.vertices[v].uv0[i];
                if (!(c > -1e-3f && c < 1.001f)) return false;
            }
        return true;
    };
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].uv1[0] = o.vertices[v].uv1[1] = -5;
    void* frames = o.BuildPlanarRegionMapping(1);
    EXPECT_TRUE(allInUnitSquare(true));
    EXPECT_EQ(o.faces[2 * 32766].tag, 32767);
    EXPECT_EQ(o.faces[2 * 32799].tag, (int16_t)32800);
    FreeRegionFrames(frames, 1);
    for (int v = 0; v < o.vertexCount; v++) o.vertices[v].uv0[0] = o.vertices[v].uv0[1] = -5;
    o.MapPlanarRegions();
    EXPECT_TRUE(allInUnitSquare(false));
    o.Free();
}

TEST(TextureMapping, WeightedCentroid)
{
    CObject3D o;
    o.Allocate(3, 1);
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * 3);
    memset((void*)o.faces, 0, sizeof(Face3D));
    o.vertices[0].SetPosition(1, 1, 0);
    o.vertices[1].SetPosition(3, 1, 0);
    o.vertices[2].SetPosition(2, 1 + std::sqrt(3.0f), 0);
    o.faces[0].SetIndices(0, 1, 2);
    o.LinkFaceVertices();
    o.AccumulateEdgeLengths();
    o.CentreOnWeightedCentroid();
    Vector3 c{0, 0, 0};
    for (int v = 0; v < 3; v++) c += P(o, v);
    EXPECT_VEC3_NEAR(c, 0, 0, 0, 1e-5);
    o.Free();
}

TEST(LightmapAtlas, FreeCellsAreBlocksInsideTheGrid)
{
    uint8_t grid[16] = {};
    grid[0] = grid[2] = 1;
    EXPECT_EQ(FindFreeAtlasCell(grid, 2, 2, 4), (2 << 16) + 0);
    EXPECT_EQ(FindFreeAtlasCell(grid, 0, 2, 4), -1); // a step of 0 finds nothing (and does not hang)
    // A 4 x 4 block on a 6 x 6 grid fits only at the origin; once it is taken, none.
    uint8_t six[36] = {};
    EXPECT_EQ(FindFreeAtlasCell(six, 4, 4, 6), 0);
    MarkAtlasCells(0, six, 0, 4, 6);
    EXPECT_EQ(FindFreeAtlasCell(six, 4, 4, 6), -1);
    // Marking near the edge stays inside.
    MarkAtlasCells(4, six, 4, 4, 6);
    int used = 0;
    for (const uint8_t c : six) used += c;
    EXPECT_EQ(used, 16 + 4);
}

TEST(LightmapAtlas, FourUnitSquaresTakeTheFirstRow)
{
    CObject3D o;
    MakeSquares(o, {1, 1, 1, 1});
    o.PackLightmapAtlas();
    EXPECT_EQ(o.textureSlot, 1);
    for (int i = 0; i < 4; i++) {
        float lo[2] = {9, 9}, hi[2] = {-9, -9};
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < 2; j++) {
                lo[j] = std::min(lo[j], o.vertices[4 * i + k].uv0[j]);
                hi[j] = std::max(hi[j], o.vertices[4 * i + k].uv0[j]);
            }
        EXPECT_NEAR(lo[0], i * 0.25f, 1e-5);
        EXPECT_NEAR(hi[0], i * 0.25f + 0.25f, 1e-5);
        EXPECT_NEAR(lo[1], 0.0f, 1e-5);
        EXPECT_NEAR(hi[1], 0.25f, 1e-5);
    }
    o.Free();
}

TEST(LightmapAtlas, RandomRegionsGetDisjointBlocksInsideThePage)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> size(0.1f, 6.0f);
    for (int trial = 0; trial <= 40; trial++) {
        std::vector<float> sizes((size_t)(1 + rng() % 60));
        for (float& s : sizes) s = size(rng);
        // Some sizes repeat a large one so that several regions are large.
        if (trial % 3 == 0)
            for (size_t i = 0; i < sizes.size(); i += 2) sizes[i] = 20.0f;
        // Five large regions and six small ones need 86 cells: a grid of 10 x 10, which has
        // room for four blocks of 4 x 4 only.
        if (trial == 40) sizes = {10, 10, 10, 10, 10, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        CObject3D o;
        MakeSquares(o, sizes);
        o.PackLightmapAtlas();
        std::vector<Box2> boxes;
        for (size_t i = 0; i < sizes.size(); i++) {
            Box2 b{9, 9, -9, -9};
            for (int k = 0; k < 4; k++) {
                const Vertex3D& v = o.vertices[4 * i + (size_t)k];
                b.u0 = std::min(b.u0, v.uv0[0]);
                b.v0 = std::min(b.v0, v.uv0[1]);
                b.u1 = std::max(b.u1, v.uv0[0]);
                b.v1 = std::max(b.v1, v.uv0[1]);
            }
            EXPECT_GE(b.u0, -1e-5f);
            EXPECT_GE(b.v0, -1e-5f);
            EXPECT_LE(b.u1, 1 + 1e-5f);
            EXPECT_LE(b.v1, 1 + 1e-5f);
            EXPECT_GT(b.u1 - b.u0, 0.0f) << "trial " << trial << " region " << i << " got no block";
            boxes.push_back(b);
        }
        for (size_t i = 0; i < boxes.size(); i++)
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const Box2 &a = boxes[i], &b = boxes[j];
                const bool apart = a.u1 <= b.u0 + 1e-5f || b.u1 <= a.u0 + 1e-5f || a.v1 <= b.v0 + 1e-5f ||
                                   b.v1 <= a.v0 + 1e-5f;
                EXPECT_TRUE(apart) << "trial " << trial << " regions " << i << " and " << j;
            }
        o.Free();
    }
}
