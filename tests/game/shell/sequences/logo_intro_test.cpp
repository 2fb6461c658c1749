// The logo intro on a headless device with a hand-driven clock: phase lengths at several frame
// rates, Escape taken by the intro or by its caller, a quit request, the black last frame.
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "foundation/image.h"
#include "game/level/game_random.h"
#include "game/shell/sequences/intro_bolts.h"
#include "game/shell/sequences/logo_intro.h"
#include "game/shell/window/window_input.h"
#include "platform/clock.h"
#include "platform/d3d9.h"
#include "platform/messages.h"
#include "platform/win32.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

namespace {

constexpr int COUNTS_PER_MS = 1000;

// The brightest channel of the frame last drawn, and the share of pixels above `level`.
struct FrameLight {
    int brightest = 0;
    double litShare = 0;
};

FrameLight MeasureFrame(int level)
{
    Image image = {};
    g_RenderContext.CaptureToImage(&image);
    FrameLight light;
    int lit = 0;
    const int n = image.width * image.height;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = image.pixels + (size_t)i * 4;
        const int most = std::max({ p[0], p[1], p[2] });
        light.brightest = std::max(light.brightest, most);
        lit += most > level;
    }
    light.litShare = n > 0 ? (double)lit / n : 0;
    free(image.pixels);
    return light;
}

// Ends a simulated loss: the next frame start resets the device.
void RestoreDevice()
{
    SimulateDeviceLost(g_RenderContext.device, 0);
    if (g_RenderContext.BeginFrame())
        g_RenderContext.EndFrame();
}

class LogoIntro : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterNewFolder(std::string("intro_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        const int tones[5][3] = { { 200, 210, 255 }, { 255, 120, 90 }, { 120, 255, 160 }, { 255, 240, 200 },
            { 150, 170, 255 } };
        const char* names[5] = { "env", "env1", "env2", "light", "thunder" };
        for (int i = 0; i < 5; i++)
            WriteSolidPicture(std::string("data/gfx/logo/") + names[i] + ".png", 64, 64, tones[i][0], tones[i][1],
                tones[i][2]);
        OpenShellDevice(640, 480);
        UseManualClock(1000000, 1);
        SeedGameRand(1);
        ClearMessageQueue();
        g_Input.keyDown[VK_ESCAPE] = 0;
    }
    void TearDown() override
    {
        if (started)
            EndLogoIntro();
        RestoreDevice();
    }
    void Start()
    {
        StartLogoIntro();
        started = true;
    }
    bool Step(int ms)
    {
        AdvanceManualClock((int64_t)ms * COUNTS_PER_MS);
        return StepLogoIntro();
    }
    bool started = false;
};

// The timers run while nothing is drawn (a device reporting itself lost), so many frames are
// cheap: the spin lasts 4,896 ms and the fade 2,176 ms, to within a frame, at any rate.
TEST_F(LogoIntro, PhasesLastTheirTimeAtAnyFrameRate)
{
    for (int ms : { 8, 17, 40 }) {
        Start();
        SimulateDeviceLost(g_RenderContext.device, 1 << 30);
        int elapsed = 0, spinEnd = -1, fadeEnd = -1, finished = -1;
        for (int frame = 0; frame < 2000 && finished < 0; frame++) {
            const bool done = Step(ms);
            elapsed += ms;
            if (spinEnd < 0 && g_IntroAngle <= 0.0f)
                spinEnd = elapsed;
            if (fadeEnd < 0 && g_IntroFade <= 0.0f)
                fadeEnd = elapsed;
            if (done)
                finished = elapsed;
            ASSERT_GE(g_IntroLevel, 0.0f);
        }
        EXPECT_NEAR(spinEnd, 4896, ms) << ms << " ms a frame";
        EXPECT_NEAR(fadeEnd - spinEnd, 2176, ms) << ms << " ms a frame";
        EXPECT_EQ(finished, fadeEnd + ms) << ms << " ms a frame"; // one more, fully black step
        if (ms == 17) {
            EXPECT_EQ(spinEnd, 4896);
            EXPECT_EQ(fadeEnd, 4896 + 2176);
        }
        EndLogoIntro();
        started = false;
        RestoreDevice();
    }
}

// A stall of several seconds ends the spin in one step and the fade in the next; the step after
// that reports the end.
TEST_F(LogoIntro, StallEndsAPhase)
{
    Start();
    EXPECT_FALSE(Step(9000));
    EXPECT_EQ(g_IntroAngle, 0.0f);
    EXPECT_EQ(g_IntroFade, 256.0f);
    EXPECT_LT(g_IntroEye.z, -3.1f); // the camera takes the unclamped value for that frame
    EXPECT_FALSE(Step(9000));
    EXPECT_EQ(g_IntroFade, 0.0f);
    EXPECT_TRUE(Step(17));
}

// Escape taken by the intro's own pump starts the fade in that very step while the logo turns
// on; the intro then ends after the fade.
TEST_F(LogoIntro, EscapeInsideTheStepStartsTheFade)
{
    Start();
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(Step(17));
    const FrameLight spinning = MeasureFrame(40);
    EXPECT_GT(spinning.litShare, 0.05) << "the glows and the logo show";
    PushShellKey(SDL_SCANCODE_ESCAPE, false);
    EXPECT_FALSE(Step(17));
    EXPECT_EQ(g_IntroSkip, 1);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    EXPECT_EQ(g_IntroFade, 254.0f);
    EXPECT_GT(g_IntroAngle, 700.0f);
    SimulateDeviceLost(g_RenderContext.device, 1 << 30);
    int frames = 0;
    while (!Step(17) && frames < 1000)
        frames++;
    EXPECT_EQ(frames, 127);
    EXPECT_GT(g_IntroAngle, 0.0f) << "the logo kept turning through the fade";
}

// Escape seen by the caller's pump ends the intro after one more step.
TEST_F(LogoIntro, EscapeSeenByTheCallerEndsOneStepLater)
{
    UseSteppingClock(17 * COUNTS_PER_MS);
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    SDL_PushEvent(&motion);
    PushShellKey(SDL_SCANCODE_ESCAPE, false);
    RunLogoIntro();
    EXPECT_EQ(g_IntroSkip, 0) << "the intro's own pump took the motion, not the key";
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    EXPECT_GT(g_IntroAngle, 690.0f) << "ended within a few frames";
    EXPECT_EQ(g_GlowDisc, nullptr);
    EXPECT_EQ(g_LogoMesh, nullptr);
}

// A window closed while the intro's own pump takes its messages ends the intro after that step,
// and is kept for the rest of the program; F12's quit taken there is dropped.
TEST_F(LogoIntro, AClosedWindowEndsTheIntroAtOnceAndF12DoesNothing)
{
    for (const bool closed : { false, true }) {
        SCOPED_TRACE(closed ? "closed" : "F12");
        UseSteppingClock(17 * COUNTS_PER_MS);
        g_QuitRequested = 0;
        g_IntroSkip = 0;
        if (closed) {
            PushShellClose();
        } else {
            PushShellKey(SDL_SCANCODE_F12, false);
        }
        RunLogoIntro();
        EXPECT_EQ(g_QuitRequested, closed ? 1 : 0);
        if (closed)
            EXPECT_GE(g_IntroAngle, 715.0f) << "one step";
        else
            EXPECT_EQ(g_IntroFade, 0.0f) << "the intro ran to its end";
        EXPECT_EQ(g_GlowDisc, nullptr);
    }
    g_QuitRequested = 0;
}

TEST_F(LogoIntro, LastFrameIsBlack)
{
    Start();
    EXPECT_FALSE(Step(17));
    g_IntroAngle = 0.0f;
    g_IntroFade = 0.0f;
    EXPECT_TRUE(Step(17));
    EXPECT_LE(MeasureFrame(8).brightest, 8);
}

} // namespace
