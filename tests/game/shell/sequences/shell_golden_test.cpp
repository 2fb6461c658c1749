// Golden pictures of the logo intro and the end title at 640 x 480 (see golden/README.md for how
// they were made). A frame matches when at most 0.5 % of its pixels differ by more than 8 in some
// channel. RUVEX_UPDATE_GOLDEN=1 writes the pictures instead of comparing.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "foundation/png_writer.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_random.h"
#include "game/level/main_script.h"
#include "game/shell/sequences/end_title.h"
#include "game/shell/sequences/intro_bolts.h"
#include "game/shell/sequences/logo_intro.h"
#include "game/shell/window/picture_textures.h"
#include "game/shell/window/text_tables.h"
#include "mesh/object3d.h"
#include "platform/clock.h"
#include "platform/d3d9.h"
#include "platform/messages.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/text3d.h"
#include "shell_fixtures.h"

namespace {

std::string GoldenPath(const std::string& name)
{
    return std::string(RUVEX_TEST_DIR) + "/golden/" + name + ".png";
}

// Compares the frame last drawn with its golden picture, or writes it.
void CheckGolden(const std::string& name)
{
    Image frame = {};
    g_RenderContext.CaptureToImage(&frame);
    ASSERT_NE(frame.pixels, nullptr) << name;
    if (getenv("RUVEX_UPDATE_GOLDEN")) {
        SavePngFile(GoldenPath(name).c_str(), &frame, 0);
        free(frame.pixels);
        return;
    }
    Image golden = {};
    LoadPngFile(GoldenPath(name).c_str(), &golden, 0);
    ASSERT_NE(golden.pixels, nullptr) << name << ": no golden picture";
    ASSERT_EQ(golden.width, frame.width) << name;
    ASSERT_EQ(golden.height, frame.height) << name;
    int beyond = 0;
    for (int i = 0; i < frame.width * frame.height; i++) {
        for (int c = 0; c < 3; c++) {
            if (std::abs(frame.pixels[i * 4 + c] - golden.pixels[i * 4 + c]) > 8) {
                beyond++;
                break;
            }
        }
    }
    EXPECT_LE(beyond, frame.width * frame.height / 200) << name << ": " << beyond << " pixels differ";
    free(frame.pixels);
    free(golden.pixels);
}

void RestoreDevice()
{
    SimulateDeviceLost(g_RenderContext.device, 0);
    if (g_RenderContext.BeginFrame())
        g_RenderContext.EndFrame();
}

void WriteFace()
{
    std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(face.good());
    WriteTextFile("data/gfx/fontes/zov.fnt", std::string(std::istreambuf_iterator<char>(face), {}));
}

// Frames 1, 144, 288 (the spin's end) and 352 (mid-fade) at 17 ms a frame; the frames between
// them run their timers without drawing.
TEST(ShellGolden, LogoIntroFrames)
{
    EnterNewFolder("golden_intro");
    const int tones[5][3] = { { 200, 210, 255 }, { 255, 120, 90 }, { 120, 255, 160 }, { 255, 240, 200 },
        { 150, 170, 255 } };
    const char* names[5] = { "env", "env1", "env2", "light", "thunder" };
    for (int i = 0; i < 5; i++)
        WriteSolidPicture(std::string("data/gfx/logo/") + names[i] + ".png", 64, 64, tones[i][0], tones[i][1],
            tones[i][2], i == 4 ? 160 : 255);
    OpenShellDevice(640, 480);
    UseManualClock(1000000, 1);
    SeedGameRand(11);
    ClearMessageQueue();
    // No bolt in flight and the bolts' random table read from its start, as in a fresh run (the
    // intro runs once a run and keeps both from an earlier one).
    g_IntroBoltCount = 0;
    g_IntroRandomCursor = 0;
    StartLogoIntro();
    const int shots[] = { 1, 144, 288, 352 };
    int next = 0;
    for (int frame = 1; frame <= 352; frame++) {
        const bool shot = frame == shots[next];
        if (shot)
            RestoreDevice();
        else
            SimulateDeviceLost(g_RenderContext.device, 1 << 30);
        AdvanceManualClock(17000);
        StepLogoIntro();
        if (shot) {
            CheckGolden("intro_frame" + std::to_string(frame));
            next++;
        }
    }
    RestoreDevice();
    EndLogoIntro();
}

TEST(ShellGolden, EndTitleForms)
{
    EnterNewFolder("golden_title");
    WriteFace();
    WriteSolidPicture("data/gfx/fontes/logo.png", 64, 64, 250, 200, 60);
    WriteSolidPicture("data/gfx/fontes/chrome.png", 64, 64, 200, 210, 230);
    WriteSolidPicture("data/gfx/divers/phong.png", 64, 64, 220, 220, 220);
    WriteTextFile("data/textes0.txt", MenuTextFile("Title"));
    ASSERT_TRUE(LoadMenuTexts("data/textes0.txt"));
    OpenShellDevice(640, 480);
    // The pictures were made with the focal length a new context has; start-up and the
    // presentation pages set their own.
    g_RenderContext.focal = 768.0f;
    UseManualClock(1000000, 1);
    BuildEffectMeshes();
    InitTitleFonts();
    CObject3D* poses[2];
    for (int k = 0; k < 2; k++) {
        poses[k] = new CObject3D;
        poses[k]->MakeSphere(0.2f + 0.05f * k, 8);
        poses[k]->textureSlot = ENEMY_TEXTURE_FIRST;
        g_EnemyTypeMeshes[0][k] = poses[k];
    }
    g_EnemyRenderObjects[0] = new CRenderObject;
    g_EnemyRenderObjects[0]->CreateEnvMapped(poses[0]);
    g_MainScript.enemyTypeCount = 1;
    WriteSolidPicture("data/gfx/enemy.png", 32, 32, 120, 220, 140);
    LoadPictureTexture(ENEMY_TEXTURE_FIRST, "data/gfx/enemy", 0, 0, 0);
    for (int form = 0; form < 2; form++) {
        SeedGameRand(21);
        g_EndTitleSpin = 0.0f;
        BuildEndTitle(form ? "GAME COMPLETE" : "GAME OVER", form);
        for (int frame = 1; frame <= 10; frame++) {
            AdvanceManualClock(17000);
            ASSERT_TRUE(g_RenderContext.BeginFrame());
            g_RenderContext.ClearFrameColor(0.1f, 0.1f, 0.2f);
            DrawEndTitle(form);
            g_RenderContext.EndFrame();
        }
        CheckGolden("end_title_form" + std::to_string(form));
        ReleaseEndTitle();
    }
    g_EnemyRenderObjects[0]->Release();
    delete g_EnemyRenderObjects[0];
    g_EnemyRenderObjects[0] = nullptr;
    for (CObject3D* pose : poses) {
        pose->Free();
        delete pose;
    }
    g_EnemyTypeMeshes[0][0] = g_EnemyTypeMeshes[0][1] = nullptr;
    ReleaseEffectMeshes();
    ReleaseTitleFonts();
}

} // namespace
