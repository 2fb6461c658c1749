#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/level/effect_meshes.h"
#include "game/level/game_random.h"
#include "game/level/play_records.h"
#include "game/play/lightning_bolts.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/layer2d.h"

namespace {

std::vector<Vector3> StripPositions()
{
    std::vector<Vector3> positions;
    for (int i = 0; i < BOLT_STRIP_VERTICES; ++i) positions.push_back(g_BoltStripMesh->vertices[i].position);
    return positions;
}

void ExpectSame(const std::vector<Vector3>& a, const std::vector<Vector3>& b, Vector3 shift)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x + shift.x, b[i].x, 1e-5f) << i;
        EXPECT_NEAR(a[i].y + shift.y, b[i].y, 1e-5f) << i;
    }
}

class LightningBolts : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeedGameRand(7);
        InitEffectTables();
        g_LightningBoltCount = 0;
        g_RandomCursor = 0;
    }
    void TearDown() override
    {
        g_BoltStripMesh->Free();
        delete g_BoltStripMesh;
        g_BoltStripMesh = nullptr;
    }
};

} // namespace

TEST_F(LightningBolts, TableAndStripShape)
{
    EXPECT_EQ(g_FrameUpVector.z, -1.0f);
    bool varied = false;
    for (int i = 1; i < RANDOM_TABLE_SIZE; ++i) varied |= g_RandomTable[i] != g_RandomTable[0];
    EXPECT_TRUE(varied);
    EXPECT_EQ(g_BoltStripMesh->vertexCount, 64);
    EXPECT_EQ(g_BoltStripMesh->faceCount, 124);
    // Each segment's second pair of faces is the first pair wound the other way.
    const Face3D* f = g_BoltStripMesh->faces;
    EXPECT_EQ(f[0].index[0], 0);
    EXPECT_EQ(f[2].index[0], 2);
    EXPECT_EQ(f[3].index[2], 0);
    EXPECT_FLOAT_EQ(g_BoltStripMesh->vertices[1].uv0[0], 1.0f);
    EXPECT_FLOAT_EQ(g_BoltStripMesh->vertices[1].uv0[1], 0.125f);
}

// A bolt consumes 130 table values, wrapping at the table's end; the same cursor gives the same
// shape relative to the end points, and the end points stay where they were given.
TEST_F(LightningBolts, ShapeFollowsTheSavedCursor)
{
    const Vector3 s{ 0.2f, 1.0f, 2.5f }, e{ 0.6f, 1.4f, 2.5f };
    for (int start : { 0, 1000 }) {
        g_RandomCursor = start;
        BuildBoltStrip(s, e);
        EXPECT_EQ(g_RandomCursor, (start + 130) % RANDOM_TABLE_SIZE);
    }
    EXPECT_EQ(g_BoltPoints[0].x, s.x);
    EXPECT_EQ(g_BoltPoints[33].y, e.y);
    g_RandomCursor = 0;
    BuildBoltStrip(s, e);
    const std::vector<Vector3> first = StripPositions();
    g_RandomCursor = 0;
    const Vector3 shift{ 0.1f, 0.5f, 0 };
    BuildBoltStrip(s + shift, e + shift);
    ExpectSame(first, StripPositions(), shift);
    g_RandomCursor = 130;
    BuildBoltStrip(s, e);
    EXPECT_NE(StripPositions()[10].x, first[10].x);
    for (const Vector3& p : first) EXPECT_EQ(p.z, 2.5f);
}

TEST_F(LightningBolts, BoltWhoseEndsMeetHasZeroWidth)
{
    const Vector3 p{ 0.5f, 0.5f, 2.5f };
    BuildBoltStrip(p, p);
    for (const Vector3& v : StripPositions()) {
        EXPECT_EQ(v.x, p.x);
        EXPECT_EQ(v.y, p.y);
    }
}

// Bolts added in one frame share the cursor; the list stops at its capacity.
TEST_F(LightningBolts, AddedBoltsSaveTheCursorUpToCapacity)
{
    g_RandomCursor = 77;
    AddLightningBolt(0, 0, 2.5f, 1, 1, 2.5f);
    AddLightningBolt(0.5f, 0, 2.5f, 1, 2, 2.5f);
    EXPECT_EQ(g_LightningBolts[0].randomCursor, 77);
    EXPECT_EQ(g_LightningBolts[1].randomCursor, 77);
    EXPECT_EQ(g_LightningBolts[1].intensity, 1.0f);
    for (int i = 0; i < 600; ++i) AddLightningBolt(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(g_LightningBoltCount, MAX_LIGHTNING_BOLTS);
    RemoveLightningBolt(0);
    EXPECT_EQ(g_LightningBoltCount, MAX_LIGHTNING_BOLTS - 1);
    EXPECT_EQ(NextRandom(), g_RandomTable[77]);
    g_LightningBoltCount = 0;
}

TEST(EffectMeshes, DiscsRingAndFan)
{
    OpenGameDevice();
    BuildEffectMeshes();
    ASSERT_NE(g_ShadowDiscObject, nullptr);
    EXPECT_EQ(g_ShadowDiscObject->vertexCount, 33);
    EXPECT_EQ(g_ShadowDiscObject->indexCount, 96);
    EXPECT_EQ(g_GlowDiscObject->vertexCount, 33);
    EXPECT_EQ(g_RingObject->vertexCount, 64);
    EXPECT_EQ(g_RingObject->indexCount, 384);
    if (g_RingObject->indexCopy) {
        // The last segment closes the ring: (31, 32, 0) as the first triangle of its four.
        const uint32_t* last = g_RingObject->indexCopy + 12 * 31;
        EXPECT_EQ(last[0], 31u);
        EXPECT_EQ(last[1], 32u);
        EXPECT_EQ(last[2], 0u);
    }
    BuildDiamondFan();
    EXPECT_EQ(g_DiamondFanObject->indexCount, 12);
    ReleaseDiamondFan();
    ReleaseDiamondFan();
    EXPECT_EQ(g_DiamondFanObject, nullptr);
    BuildEffectMeshes(); // a second build replaces the first
    ReleaseEffectMeshes();
    EXPECT_EQ(g_RingObject, nullptr);
}

// Drawing restores each bolt's cursor, so a bolt keeps its shape from frame to frame, and leaves
// the cursor 130 values past the last bolt's.
TEST_F(LightningBolts, DrawingKeepsEachBoltsShape)
{
    OpenGameDevice();
    g_Layer2D.context = &g_RenderContext;
    g_RandomCursor = 40;
    AddLightningBolt(0.1f, 0.2f, 2.5f, 0.5f, 0.9f, 2.5f);
    AddLightningBolt(0.3f, 0.2f, 2.5f, 0.7f, 0.9f, 2.5f);
    std::vector<Vector3> frames[2];
    for (std::vector<Vector3>& strip : frames) {
        g_RenderContext.ClearFrame();
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        DrawLightningBolts();
        g_RenderContext.EndFrame();
        EXPECT_EQ(g_RandomCursor, 170);
        strip = StripPositions();
    }
    ExpectSame(frames[0], frames[1], Vector3{ 0, 0, 0 });
    // The second bolt has the first one's shape, moved by 0.2 across.
    g_RandomCursor = 40;
    BuildBoltStrip(Vector3{ 0.1f, 0.2f, 2.5f }, Vector3{ 0.5f, 0.9f, 2.5f });
    ExpectSame(StripPositions(), frames[0], Vector3{ 0.2f, 0, 0 });
    g_LightningBoltCount = 0;
    // With no bolt the call still leaves the thunder texture bound for what follows.
    g_RenderContext.BindTexture(7);
    ASSERT_TRUE(g_RenderContext.BeginFrame());
    DrawLightningBolts();
    g_RenderContext.EndFrame();
    EXPECT_EQ(g_RenderContext.boundTexture[0], 253);
}
