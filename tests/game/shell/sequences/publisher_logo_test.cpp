// The publisher logo sequence alone: particles sampled from the picture, the bounce on the floor,
// a drawn frame, Escape, and a whole run that leaves the game's texture slots alone.
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "game/level/game_random.h"
#include "game/shell/sequences/publisher_logo.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

namespace {

// A picture whose left half is black and right half a colour.
void WriteHalfPicture(const std::string& path, int side, int r, int g, int b)
{
    // This call is for the folders it makes on the way; the solid picture is overwritten by the
    // half one saved below.
    WriteSolidPicture(path, side, side, r, g, b);
    Image image = {};
    image.width = side;
    image.height = side;
    image.hasAlpha = 1;
    // Zeroed memory is already black, so the left half needs only its alpha. With that at 255 too,
    // the two halves differ in colour alone.
    image.pixels = static_cast<uint8_t*>(calloc((size_t)side * side, 4));
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            uint8_t* p = image.pixels + ((size_t)y * side + x) * 4;
            p[3] = 255;
            if (x >= side / 2)
                p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b;
        }
    }
    SavePngFile(path.c_str(), &image, 0);
    free(image.pixels);
}

// Gives each test its own folder with the two helper pictures; the logo picture is left to the
// test, which writes it before loading.
class PublisherLogo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the picture paths below are relative. Nothing moves back out
        // afterwards, so the next test's folder lies inside this one.
        EnterNewFolder(std::string("publisher_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteSolidPicture("data/gfx/logo/particule.png", 32, 32, 255, 255, 255);
        WriteSolidPicture("data/gfx/logo/sol.png", 64, 64, 40, 60, 200);
        OpenShellDevice(640, 480);
        // Clock, random numbers, message queue and input get the same start in every test,
        // whatever ran before.
        UseManualClock(1000000, 1);
        SeedGameRand(5);
        ClearMessageQueue();
        g_Input = InputState();
    }
    // Also runs after tests that have released the logo themselves, so a second release in a row
    // has to be harmless.
    void TearDown() override { ReleasePublisherLogo(); }
};

TEST_F(PublisherLogo, ParticlesComeFromTheLitCellsOfTheLogo)
{
    struct Case {
        const char* name;
        int side;
        bool half;
        int r;
        int particles;
        bool error;
    };
    // A 256-pixel side gives 64 x 64 = 4096 cells, each 4 pixels wide. With the left half black,
    // 32 columns of 64 rows remain: 2048. An all-black picture is valid and gives none without a
    // message, while a 128-pixel side gives none and one line on stderr.
    const Case cases[] = {
        { "lit everywhere", 256, false, 200, 4096, false },
        { "left half black", 256, true, 102, 2048, false },
        { "all black", 256, false, 0, 0, false },
        { "too small to sample", 128, false, 200, 0, true },
    };
    for (const Case& c : cases) {
        if (c.half)
            WriteHalfPicture("data/gfx/logo/belcor.png", c.side, c.r, 51, 0);
        else
            WriteSolidPicture("data/gfx/logo/belcor.png", c.side, c.side, c.r, c.r, c.r);
        testing::internal::CaptureStderr();
        LoadPublisherLogo();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_PublisherParticleCount, c.particles) << c.name;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.error ? 1 : 0) << c.name << ": " << errors;
        if (c.half) {
            // Cells of columns 32 to 63 only, placed from x = 0 to 31/32, coloured as the picture.
            for (int p = 0; p < g_PublisherParticleCount; p++) {
                // The right half was written as 102, 51, 0, and 102 / 255 = 0.4 and 51 / 255 = 0.2
                // are the colours expected here.
                ASSERT_GE(g_PublisherPositions[p][0], 0.0f);
                ASSERT_LE(g_PublisherPositions[p][0], 31 / 32.0f);
                ASSERT_FLOAT_EQ(g_PublisherColours[p][0], 0.4f);
                ASSERT_FLOAT_EQ(g_PublisherColours[p][1], 0.2f);
                for (int k = 0; k < 2; k++)
                    ASSERT_TRUE(g_PublisherVelocities[p][k] >= -2 && g_PublisherVelocities[p][k] < 2);
            }
        }
        ReleasePublisherLogo();
    }
}

// Works on the global particle arrays alone, with no picture, device or fixture. Each start row
// holds a position, then a velocity; y grows downwards and the floor is at 1.5.
TEST(PublisherParticles, BounceOnTheFloorEvenAfterAStall)
{
    g_PublisherParticleCount = 2;
    const float start[2][6] = { { 0, 1.49f, 0, 1, 10, 2 }, { 0, 0, 0, 0, 10, 0 } };
    for (int p = 0; p < 2; p++) {
        for (int k = 0; k < 3; k++) {
            g_PublisherPositions[p][k] = start[p][k];
            g_PublisherVelocities[p][k] = start[p][k + 3];
        }
    }
    // A step of 1 moves a particle by a hundredth of its velocity. Particle 0 would reach 1.49 +
    // 0.1 = 1.59, below the floor, so its speed of 10 turns into -6.5 and it leaves from 1.5 by
    // 0.065. The pull of 0.0981 is added to the speed only after that move.
    MovePublisherParticles(1.0f);
    EXPECT_NEAR(g_PublisherVelocities[0][1], -6.5f + 0.0981f, 1e-5f);
    EXPECT_NEAR(g_PublisherPositions[0][1], 1.5f - 0.065f, 1e-5f);
    EXPECT_NEAR(g_PublisherPositions[0][0], 0.02f, 1e-6f); // moved twice along x in the bounce
    EXPECT_NEAR(g_PublisherPositions[0][2], 0.04f, 1e-6f);
    MovePublisherParticles(500.0f); // a long stall: far through the floor in one step, put back
    EXPECT_LE(g_PublisherPositions[1][1], 1.5f);
    // The arrays are global, so the count goes back to zero to keep these two particles out of
    // later tests.
    g_PublisherParticleCount = 0;
}

TEST_F(PublisherLogo, FrameShowsTheLogoAndEscapeEndsTheSequence)
{
    WriteSolidPicture("data/gfx/logo/belcor.png", 256, 256, 255, 255, 255);
    LoadPublisherLogo();
    DrawPublisherLogoFrame(0.0f, 4.0f, 1.0f);
    Image image = {};
    g_RenderContext.CaptureToImage(&image);
    ASSERT_NE(image.pixels, nullptr);
    // Four bytes a pixel: in a 640 x 480 capture this is pixel 240 * 640 + 320 = 153920.
    const uint8_t* centre = image.pixels + ((size_t)(image.height / 2) * image.width + image.width / 2) * 4;
    EXPECT_GT(centre[0], 150) << "the logo, at full level, fills the middle";
    free(image.pixels);

    // The run is timed, so it gets a clock that moves by itself, 17 ms at each read. Escape is
    // queued beforehand and without its release, so a cleared keyDown afterwards is the work of
    // the run, not of a key-up event.
    UseSteppingClock(17000);
    PushShellKey(SDL_SCANCODE_ESCAPE, false);
    RunPublisherLogo();
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    EXPECT_LT(g_PublisherElapsed, 3000) << "ended in the fade-in";
}

// A whole run ends by itself and leaves the game's texture slots 1 to 3 as they were.
TEST_F(PublisherLogo, WholeRunEndsAndKeepsTheGameSlots)
{
    uint8_t white[32 * 32 * 4];
    std::fill(std::begin(white), std::end(white), 255);
    // The slots are filled before the logo is loaded, so loading, running and releasing all happen
    // with the game's textures in place.
    for (int slot = 1; slot <= 3; slot++)
        g_RenderContext.CreateSquareTextureInSlot(slot, 32, white, 32, 0);
    WriteHalfPicture("data/gfx/logo/belcor.png", 256, 255, 200, 50);
    LoadPublisherLogo();
    UseSteppingClock(20000);
    RunPublisherLogo();
    EXPECT_GE(g_PublisherElapsed, 4000);
    for (int slot = 1; slot <= 3; slot++)
        EXPECT_EQ(g_RenderContext.GetTextureWidth(slot), 32) << slot;
    // The slots are checked again after the release, which may free only the sequence's own
    // textures.
    ReleasePublisherLogo();
    for (int slot = 1; slot <= 3; slot++)
        EXPECT_TRUE(g_RenderContext.IsTextureValid(slot)) << slot;
}

} // namespace
