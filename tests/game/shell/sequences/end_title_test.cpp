// The end screens' chrome title on a headless device: the two forms, the flyers' box and
// morphing, the two clocks, the text's place and its rebuild in another language.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "foundation/image.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/main_script.h"
#include "game/level/menu_texts.h"
#include "game/shell/sequences/end_title.h"
#include "game/shell/window/text_tables.h"
#include "mesh/object3d.h"
#include "platform/clock.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/text3d.h"
#include "shell_fixtures.h"

namespace {

constexpr int COUNTS_PER_MS = 1000;

struct Pixel {
    int r, g, b;
};

Pixel PixelAt(int x, int y)
{
    Image image = {};
    g_RenderContext.CaptureToImage(&image);
    const uint8_t* p = image.pixels + ((size_t)y * image.width + x) * 4;
    const Pixel pixel{ p[0], p[1], p[2] };
    free(image.pixels);
    return pixel;
}

class EndTitle : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterNewFolder(std::string("title_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        ASSERT_TRUE(face.good());
        WriteTextFile("data/gfx/fontes/zov.fnt", std::string(std::istreambuf_iterator<char>(face), {}));
        WriteSolidPicture("data/gfx/fontes/logo.png", 64, 64, 250, 200, 60);
        WriteSolidPicture("data/gfx/fontes/chrome.png", 64, 64, 200, 210, 230);
        WriteSolidPicture("data/gfx/divers/phong.png", 64, 64, 220, 220, 220);
        WriteTextFile("data/textes0.txt", MenuTextFile("Title"));
        ASSERT_TRUE(LoadMenuTexts("data/textes0.txt"));
        OpenShellDevice(640, 480);
        UseManualClock(1000000, 1);
        SeedGameRand(3);
        BuildEffectMeshes();
        InitTitleFonts();
    }
    void TearDown() override
    {
        ReleaseEndTitle();
        ReleaseEffectMeshes();
        for (CObject3D*& mesh : meshes) {
            if (mesh) {
                mesh->Free();
                delete mesh;
            }
        }
        g_EnemyTypeMeshes[0][0] = g_EnemyTypeMeshes[0][1] = nullptr;
        if (g_EnemyRenderObjects[0]) {
            g_EnemyRenderObjects[0]->Release();
            delete g_EnemyRenderObjects[0];
            g_EnemyRenderObjects[0] = nullptr;
        }
        g_MainScript.enemyTypeCount = 0;
        ReleaseTitleFonts();
    }
    // One enemy type of two box meshes.
    void AddEnemyType()
    {
        for (int k = 0; k < 2; k++) {
            meshes[k] = new CObject3D;
            meshes[k]->MakeBox(1.0f + k, 1, 1);
            meshes[k]->textureSlot = ENEMY_TEXTURE_FIRST;
            g_EnemyTypeMeshes[0][k] = meshes[k];
        }
        g_EnemyRenderObjects[0] = new CRenderObject;
        g_EnemyRenderObjects[0]->CreateEnvMapped(meshes[0]);
        g_MainScript.enemyTypeCount = 1;
    }
    // The caller's picture (plain red), then one title frame after `ms` milliseconds.
    void Frame(int form, int ms)
    {
        AdvanceManualClock((int64_t)ms * COUNTS_PER_MS);
        ASSERT_TRUE(g_RenderContext.BeginFrame());
        g_RenderContext.ClearFrameColor(1, 0, 0);
        DrawEndTitle(form);
        g_RenderContext.EndFrame();
    }
    CObject3D* meshes[2] = { nullptr, nullptr };
};

// Game over draws over the caller's picture; game complete lays its near-black blue backdrop
// first (no flyers here, so that none covers the corner looked at).
TEST_F(EndTitle, FormsDifferInBackdropAndSparks)
{
    BuildEndTitle(MenuText(END_TITLE_GAME_OVER_LINE), END_TITLE_GAME_OVER);
    for (int frame = 0; frame < 3; frame++)
        Frame(0, 17);
    const Pixel over = PixelAt(2, 2);
    EXPECT_GT(over.r, 200) << "no backdrop over the caller's picture";
    EXPECT_LT(over.g, 40) << "and no bloom";
    ReleaseEndTitle();

    BuildEndTitle(MenuText(END_TITLE_COMPLETE_LINE), END_TITLE_GAME_COMPLETE);
    for (int frame = 0; frame < 3; frame++)
        Frame(1, 17);
    const Pixel complete = PixelAt(2, 2);
    // The near-black blue backdrop hides the red picture.
    EXPECT_LT(complete.r + complete.g + complete.b, 60) << "the backdrop covers the caller's picture";
    EXPECT_TRUE(complete.b >= complete.r && complete.b >= complete.g) << "the backdrop is blue";
    // The sparks are ordered farthest first.
    for (int i = 1; i < TITLE_SPARK_COUNT; i++)
        ASSERT_GE(g_TitleSparks[i - 1].viewZ, g_TitleSparks[i].viewZ) << i;
    int kinds[3] = { 0, 0, 0 };
    for (int i = 0; i < TITLE_SPARK_COUNT; i++)
        kinds[g_TitleSparks[i].kind]++;
    EXPECT_EQ(kinds[0], 64);
    EXPECT_EQ(kinds[2], 64);
}

// Built twice before its release, the title keeps the one spark triangle it made.
TEST_F(EndTitle, ASecondBuildKeepsItsSparkTriangle)
{
    BuildEndTitle("GAME OVER", END_TITLE_GAME_COMPLETE);
    const CRenderObject* first = g_GlowTriangle;
    ASSERT_NE(first, nullptr);
    BuildEndTitle("GAME OVER", END_TITLE_GAME_COMPLETE);
    EXPECT_EQ(g_GlowTriangle, first);
    Frame(1, 17);
}

// With no enemy type the title has no flyers and still draws.
TEST_F(EndTitle, NoEnemyTypeMeansNoFlyers)
{
    g_MainScript.enemyTypeCount = 0;
    BuildEndTitle("GAME OVER", END_TITLE_GAME_COMPLETE);
    EXPECT_EQ(g_TitleFlyerCount, 0);
    Frame(1, 17);
    Frame(0, 17);
}

TEST_F(EndTitle, FlyersWrapAndMorphWithTheFrameTime)
{
    AddEnemyType();
    BuildEndTitle("GAME OVER", END_TITLE_GAME_OVER);
    EXPECT_EQ(g_TitleFlyerCount, TITLE_FLYER_COUNT);
    Frame(0, 17); // the frame timer's first call
    struct Case {
        float x, vx, z, vz, morph, morphDir;
        float wantX, wantZ, wantMorph, wantDir;
    };
    const Case cases[] = {
        { 49.9f, 0.2f, 10, 0, 0.5f, 1, -50, 10, 0.55f, 1 },
        { -49.9f, -0.2f, 49.95f, 0.1f, 0.99f, 1, 50, 0, 1, -1 },
        { 0, 0, 0.05f, -0.1f, 0.01f, -1, 0, 50, 0, 1 },
    };
    for (int i = 0; i < 3; i++) {
        TitleFlyer& f = g_TitleFlyers[i];
        f = TitleFlyer{ cases[i].x, 0, cases[i].z, cases[i].vx, 0, cases[i].vz, 0, 0, 0, 0, 0, 0, cases[i].morph,
            cases[i].morphDir, 0 };
    }
    Frame(0, 17); // a time factor of 1
    for (int i = 0; i < 3; i++) {
        const TitleFlyer& f = g_TitleFlyers[i];
        EXPECT_FLOAT_EQ(f.x, cases[i].wantX) << i;
        EXPECT_FLOAT_EQ(f.z, cases[i].wantZ) << i;
        EXPECT_NEAR(f.morph, cases[i].wantMorph, 1e-6f) << i;
        EXPECT_EQ(f.morphDir, cases[i].wantDir) << i;
    }
}

// The roll moves a fixed step per call, the sway by the frame time.
TEST_F(EndTitle, SpinPerCallSwayPerFrameTime)
{
    BuildEndTitle("GAME OVER", END_TITLE_GAME_OVER);
    Frame(0, 17);
    const float spin = g_EndTitleSpin, clock = g_EndTitleClock;
    Frame(0, 17);
    EXPECT_NEAR(g_EndTitleSpin - spin, 0.01f, 1e-6f);
    EXPECT_NEAR(g_EndTitleClock - clock, 0.1f, 1e-6f);
    Frame(0, 34);
    EXPECT_NEAR(g_EndTitleSpin - spin, 0.02f, 1e-6f);
    EXPECT_NEAR(g_EndTitleClock - clock, 0.3f, 1e-5f);
}

// Thirteen characters sit 0.1 further along x than twelve; a text other than the one built at
// start-up (another language) is built again.
TEST_F(EndTitle, LongTextSitsFurtherAlongAndNewTextIsBuilt)
{
    const CObject3D* startup = g_Text3D[0].stringMesh;
    ASSERT_NE(startup, nullptr);
    BuildEndTitle(MenuText(END_TITLE_GAME_OVER_LINE), END_TITLE_GAME_OVER);
    EXPECT_EQ(g_Text3D[0].stringMesh, startup) << "the same text is not built again";
    float along[2];
    const char* texts[2] = { "ABCDEFGHIJKL", "ABCDEFGHIJKLM" };
    for (int i = 0; i < 2; i++) {
        BuildEndTitle(texts[i], END_TITLE_GAME_OVER);
        Frame(0, 17);
        along[i] = g_RenderContext.worldMatrix.m[3][0];
    }
    EXPECT_NEAR(along[0], 0.05f, 1e-6f);
    EXPECT_NEAR(along[1] - along[0], 0.1f, 1e-6f);
    // Built again: the mesh holds the glyphs of the last text (at whatever address it was made).
    int glyphVertices = 0;
    for (const char* c = texts[1]; *c; c++)
        glyphVertices += g_Text3D[0].GetGlyphMesh((unsigned char)*c)->vertexCount;
    EXPECT_EQ(g_Text3D[0].stringMesh->vertexCount, glyphVertices);
    EXPECT_GT(g_Text3D[0].stringMesh->faceCount, 0);
}

} // namespace
