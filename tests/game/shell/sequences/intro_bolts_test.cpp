// The intro's bolts: paths from the random table, their strip, and the life of the bolt list.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "game/level/game_random.h"
#include "game/shell/sequences/intro_bolts.h"
#include "mesh/object3d.h"

namespace {

class IntroBolts : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeedGameRand(7);
        InitIntroBoltTables();
        g_IntroBoltCount = 0;
        g_IntroRandomCursor = 0;
    }
    void TearDown() override
    {
        g_IntroBoltStrip.Free();
        g_LogoMesh = nullptr;
    }
};

TEST_F(IntroBolts, PathRepeatsFromItsCursorAndUses130Values)
{
    for (int start : { 0, 500, 1000, 1023 }) {
        g_IntroRandomCursor = start;
        SubdivideIntroBolt(0, INTRO_BOLT_POINTS - 1, Vector3{ 0, 0, 1 }, Vector3{ 2, 1, 1 });
        EXPECT_EQ(g_IntroRandomCursor, (start + 130) % 1024) << start;
        Vector3 first[INTRO_BOLT_POINTS];
        for (int k = 0; k < INTRO_BOLT_POINTS; k++)
            first[k] = g_IntroBoltPoints[k];
        g_IntroRandomCursor = start;
        SubdivideIntroBolt(0, INTRO_BOLT_POINTS - 1, Vector3{ 0, 0, 1 }, Vector3{ 2, 1, 1 });
        for (int k = 0; k < INTRO_BOLT_POINTS; k++) {
            EXPECT_EQ(g_IntroBoltPoints[k].x, first[k].x) << start << ":" << k;
            EXPECT_EQ(g_IntroBoltPoints[k].y, first[k].y) << start << ":" << k;
        }
        EXPECT_EQ(first[0].x, 0.0f);
        EXPECT_EQ(first[33].x, 2.0f);
        // Each displacement stays within about a ninth of its span.
        for (int k = 0; k < INTRO_BOLT_POINTS; k++)
            EXPECT_LT(std::fabs(first[k].z - 1.0f), std::sqrt(5.0f) / 4.0f);
    }
}

TEST_F(IntroBolts, StripFollowsThePathAboveTheFloor)
{
    BuildIntroBoltStrip(Vector3{ -1, 0, 0 }, Vector3{ 1, 0, 0 }, 0.25f);
    for (int k = 0; k < 32; k++) {
        const Vector3 left = g_IntroBoltStrip.vertices[2 * k].position;
        const Vector3 right = g_IntroBoltStrip.vertices[2 * k + 1].position;
        EXPECT_GE(left.z, 0.15f);
        EXPECT_GE(right.z, 0.15f);
        // The pair sits on point k, at most 2 x |end - start| / 90 apart across the path.
        const Vector3 mid = (left + right) * 0.5f;
        EXPECT_NEAR(mid.x, g_IntroBoltPoints[k].x, 1e-5f);
        const float width = std::hypot(right.x - left.x, right.y - left.y);
        EXPECT_LE(width, 2 * 2.0f / 90 + 1e-6f);
        EXPECT_GT(width, 0.7f * 2 * 2.0f / 90);
    }
    for (int f = 0; f < g_IntroBoltStrip.faceCount; f++)
        EXPECT_EQ(g_IntroBoltStrip.faces[f].color[3], 0.25f);
    EXPECT_EQ(g_IntroBoltStrip.faceCount, 124);
    EXPECT_EQ(g_IntroBoltStrip.vertexCount, 64);

    // Equal ends: every point on the spot, a strip of zero width, nothing undefined.
    BuildIntroBoltStrip(Vector3{ 0.5f, 0.5f, 1 }, Vector3{ 0.5f, 0.5f, 1 }, 1.0f);
    for (int k = 0; k < INTRO_BOLT_POINTS; k++) {
        EXPECT_EQ(g_IntroBoltPoints[k].x, 0.5f);
        EXPECT_EQ(g_IntroBoltPoints[k].z, 1.0f);
    }
    for (int v = 0; v < 64; v++) {
        EXPECT_EQ(g_IntroBoltStrip.vertices[v].position.x, 0.5f);
        EXPECT_EQ(g_IntroBoltStrip.vertices[v].position.y, 0.5f);
    }
}

// Pushing into a full table or removing outside the live bolts leaves the table as it was.
TEST_F(IntroBolts, FullTableAndStrayIndicesAreRefused)
{
    g_IntroBoltCount = INTRO_BOLT_CAPACITY;
    g_IntroBolts[0].intensity = 0.25f;
    PushIntroBolt(Vector3{ 0, 0, 0 }, Vector3{ 1, 0, 0 });
    EXPECT_EQ(g_IntroBoltCount, INTRO_BOLT_CAPACITY);
    g_IntroBoltCount = 1;
    for (int stray : { -1, 1, INTRO_BOLT_CAPACITY }) {
        RemoveIntroBolt(stray);
        EXPECT_EQ(g_IntroBoltCount, 1) << stray;
    }
    EXPECT_FLOAT_EQ(g_IntroBolts[0].intensity, 0.25f);
    g_IntroBoltCount = 0;
}

// A bolt that dies gets the last bolt in its slot, and that bolt still ages in the same pass.
TEST_F(IntroBolts, UpdateAgesEveryBoltOnceAndNeverPassesFifteen)
{
    const float intensities[4] = { 0.05f, 1.0f, 1.0f, 0.5f };
    for (float intensity : intensities) {
        PushIntroBolt(Vector3{ 0, 0, 0 }, Vector3{ 1, 0, 0 });
        g_IntroBolts[g_IntroBoltCount - 1].intensity = intensity;
    }
    g_IntroBolts[3].randomCursor = 1020;
    g_IntroBolts[3].age = 0.9f;
    UpdateIntroBolts(0.5f, Matrix4x4());
    ASSERT_EQ(g_IntroBoltCount, 3);
    EXPECT_FLOAT_EQ(g_IntroBolts[0].intensity, 0.4f); // the former last bolt, aged too
    EXPECT_EQ(g_IntroBolts[0].age, 0.0f);              // passed 1: restarts and its shape moves on
    EXPECT_EQ(g_IntroBolts[0].randomCursor, 12);
    EXPECT_FLOAT_EQ(g_IntroBolts[1].intensity, 0.9f);
    EXPECT_FLOAT_EQ(g_IntroBolts[1].age, 0.5f);

    // With a logo, one bolt joins per frame up to fifteen.
    CObject3D logo;
    logo.Allocate(3, 1);
    logo.vertices[0].position = Vector3{ 0, 0, 0 };
    logo.vertices[1].position = Vector3{ 1, 0, 0 };
    logo.vertices[2].position = Vector3{ 0, 1, 0 };
    g_LogoMesh = &logo;
    g_IntroBoltCount = 0;
    int most = 0;
    for (int frame = 0; frame < 200; frame++) {
        const int before = g_IntroBoltCount;
        UpdateIntroBolts(0.01f, Matrix4x4());
        EXPECT_LE(g_IntroBoltCount, before + 1);
        most = std::max(most, g_IntroBoltCount);
    }
    EXPECT_EQ(most, INTRO_BOLT_LIMIT);
    for (int i = 0; i < g_IntroBoltCount; i++) {
        const LightningBolt& b = g_IntroBolts[i];
        // The end lies on the logo; the start on it or five times as far out.
        EXPECT_TRUE(b.x1 + b.y1 <= 1.0f + 1e-6f);
        EXPECT_TRUE((b.x0 == 5 * b.x1 && b.y0 == 5 * b.y1) || b.x0 + b.y0 <= 1.0f + 1e-6f);
    }
    g_LogoMesh = nullptr;
    logo.Free();
}

} // namespace
