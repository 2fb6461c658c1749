// Slides: tiles in their slots, the fade read back, the time's course in each mode with the
// player's Escape, click and Enter, and pictures of any size filling the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../renderer/render_test_context.h"
#include "foundation/png_writer.h"
#include "screens2d/input_state.h"
#include "screens2d/slide_screen.h"

namespace {

const uint8_t C[3] = { 200, 100, 40 };

struct Point {
    int x, y;
};

void WritePicture(const char* path, int width, int height)
{
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        memcpy(&pixels[i], C, 3);
        pixels[i + 3] = 255;
    }
    Image image = { pixels.data(), width, height, 0, 0 };
    SavePngFile(path, &image, 0);
}

// C scaled by a factor, as 0xRRGGBB.
uint32_t Scaled(float factor)
{
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        value = value << 8 | (uint32_t)(C[i] * factor + 0.5f);
    }
    return value;
}

class SlideTest : public RenderTest {
protected:
    SlideScreen slide = {};

    void OpenScreen(int width, int height)
    {
        Open(width, height);
        context->SetVariable("W", 1);
        g_SlideContext.context = context;
        g_SlideContext.firstTileSlot = 220;
        g_SlideContext.alpha = 1.0f;
        memset(&g_Input, 0, sizeof(g_Input));
        ASSERT_TRUE(context->BeginFrame());
        context->ClearFrame();
        context->SetState(1, 0);
    }
    void Build(const char* path, uint8_t kind, uint8_t mode, float time, float step)
    {
        ReleaseSlideScreen(&slide);
        slide.time = time;
        slide.step = step;
        slide.kind = kind;
        slide.mode = mode;
        slide.skip = 0;
        slide.tilesMade = 0;
        BuildSlideScreen(&slide, path);
    }
    // Frames drawn until the slide ends, at most `limit`.
    int RunToEnd(int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            if (DrawSlideScreen(&slide)) {
                return frame;
            }
        }
        return -1;
    }
    void TearDown() override
    {
        ReleaseSlideScreen(&slide);
        context->EndFrame();
        RenderTest::TearDown();
    }
};

// 1024 x 768: five columns and four rows of tiles in their slots and no others; the picture
// reads back as C x brightness x alpha; the tiles are freed when the slide ends.
TEST_F(SlideTest, TilesAndFadeAtTheScreenSize)
{
    OpenScreen(1024, 768);
    WritePicture("slide.png", 64, 48);
    Build("slide.png", SLIDE_KIND_IMAGE, 0, 0.75f, 0.0f);
    struct Case {
        float time, factor;
    };
    for (const Case& c : { Case{ 0.75f, 0.375f }, Case{ 2.5f, 0.5f }, Case{ 1.2f, 0.8f }, Case{ 1.7f, 1.0f } }) {
        slide.time = c.time;
        context->ClearFrame();
        ASSERT_EQ(DrawSlideScreen(&slide), 0);
        for (const Point p : { Point{ 0, 0 }, Point{ 600, 400 }, Point{ 1023, 767 } }) {
            EXPECT_TRUE(NearColour(Pixel(p.x, p.y), Scaled(c.factor), 3))
                << "time " << c.time << " at " << p.x << "," << p.y << std::hex << ": 0x" << Pixel(p.x, p.y);
        }
    }
    std::vector<int> filled;
    for (int slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) {
        if (context->IsTextureValid(slot)) {
            filled.push_back(slot);
        }
    }
    const std::vector<int> expected = { 220, 221, 222, 223, 224, 236, 237, 238, 239, 240, 252, 253, 254, 255, 256,
        268, 269, 270, 271, 272 };
    EXPECT_EQ(filled, expected);

    slide.time = 2.995f;
    slide.step = 0.01f;
    EXPECT_EQ(DrawSlideScreen(&slide), 1);
    EXPECT_EQ(slide.tilesMade, 0);
    for (int slot : expected) {
        EXPECT_FALSE(context->IsTextureValid(slot)) << slot;
    }
}

// Pictures of other sizes fill the screen; a missing picture or an unknown kind is black with
// one line on stderr.
TEST_F(SlideTest, PicturesOfAnySizeFillTheScreen)
{
    OpenScreen(1024, 768);
    WritePicture("vga.png", 640, 480);
    WritePicture("dot.png", 1, 1);
    struct Case {
        const char* path;
        uint8_t kind;
        bool shown;
    };
    for (const Case& c : { Case{ "vga.png", 0, true }, Case{ "dot.png", 0, true }, Case{ "none.png", 0, false },
             Case{ "vga.png", 5, false } }) {
        testing::internal::CaptureStderr();
        Build(c.path, c.kind, 0, 1.7f, 0.0f);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.empty(), c.shown) << c.path << ": " << told;
        context->ClearFrameColor(0, 0, 1);
        ASSERT_EQ(DrawSlideScreen(&slide), 0);
        for (const Point p : { Point{ 0, 0 }, Point{ 1023, 0 }, Point{ 0, 767 }, Point{ 1023, 767 } }) {
            EXPECT_TRUE(NearColour(Pixel(p.x, p.y), c.shown ? Scaled(1) : 0, 3))
                << c.path << " kind " << (int)c.kind << " at " << p.x << "," << p.y;
        }
        ReleaseSlideScreen(&slide);
        EXPECT_EQ(slide.pixels, nullptr);
    }
}

// The course of the time: a plain slide lasts 300 frames at step 0.01; Escape fades out from
// the brightness shown; a short slide ends at 1.1; a waiting slide, once shown whole, waits for a
// click or Enter.
TEST_F(SlideTest, TimeRunsByModeAndInput)
{
    OpenScreen(64, 64);
    WritePicture("slide.png", 8, 8);

    Build("slide.png", 0, 0, 0.0f, 0.01f);
    EXPECT_NEAR(RunToEnd(1000), 300, 1);
    EXPECT_EQ(slide.time, 3.0f);
    // A slide that has ended makes its tiles anew.
    slide.time = 0.0f;
    EXPECT_EQ(DrawSlideScreen(&slide), 0);
    EXPECT_TRUE(context->IsTextureValid(220));

    Build("slide.png", 0, 0, 0.39f, 0.01f);
    g_Input.keyDown[VK_ESCAPE] = 1;
    EXPECT_EQ(DrawSlideScreen(&slide), 0);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    EXPECT_NEAR(slide.time, 2.6f, 1e-4);
    EXPECT_NEAR(RunToEnd(1000), 40, 1);

    Build("slide.png", 0, 0, 1.69f, 0.01f);
    g_Input.keyDown[VK_ESCAPE] = 1;
    EXPECT_EQ(DrawSlideScreen(&slide), 0);
    EXPECT_NEAR(slide.time, 2.0f, 1e-6);

    Build("slide.png", 0, SLIDE_MODE_SHORT, 0.0f, 0.01f);
    EXPECT_NEAR(RunToEnd(1000), 111, 1);
    EXPECT_LT(slide.time, 1.2f);

    // A waiting slide waits, shown whole, for a click or Enter, then fades out; one given (and let
    // go) while it still fades in is not its own: it stays where it was, and the slide waits on.
    for (const bool givenWhileFadingIn : { false, true }) {
        for (const bool click : { true, false }) {
            SCOPED_TRACE(std::string(click ? "click" : "enter") + (givenWhileFadingIn ? " while fading in" : ""));
            Build("slide.png", 0, SLIDE_MODE_WAIT, 1.4f, 0.01f);
            if (givenWhileFadingIn) {
                (click ? g_Input.leftButton : g_Input.keyDown[VK_RETURN]) = 1;
                EXPECT_EQ(DrawSlideScreen(&slide), 0);
                EXPECT_EQ(slide.skip, 0);
                EXPECT_EQ(g_Input.leftButton, click ? 1 : 0);
                EXPECT_EQ(g_Input.keyDown[VK_RETURN], click ? 0 : 1);
                g_Input.leftButton = 0;
                g_Input.keyDown[VK_RETURN] = 0;
            }
            EXPECT_EQ(RunToEnd(200), -1) << "waits without the player";
            EXPECT_NEAR(slide.time, 1.5f, 0.011f);
            (click ? g_Input.leftButton : g_Input.keyDown[VK_RETURN]) = 1;
            EXPECT_EQ(DrawSlideScreen(&slide), 0);
            EXPECT_EQ(slide.skip, 1);
            EXPECT_EQ(g_Input.leftButton, click ? -1 : 0);
            EXPECT_EQ(g_Input.keyDown[VK_RETURN], 0);
            g_Input.leftButton = 0;
            EXPECT_NEAR(RunToEnd(1000), 150, 1);
            EXPECT_FALSE(context->IsTextureValid(220));
        }
    }
}

// A screen wider than 16 tiles shows its first 16 columns of tiles, said once: a 17th column's
// slot is the next row's first, and would put the picture's far right at the next row's left.
TEST_F(SlideTest, ColumnsPastSixteenTilesAreLeftOut)
{
    OpenScreen(4400, 300);
    std::vector<uint8_t> pixels((size_t)4400 * 300 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if ((i / 4) % 4400 < 4096)
            memcpy(&pixels[i], C, 3);
        pixels[i + 3] = 255;
    }
    Image image = { pixels.data(), 4400, 300, 0, 0 };
    SavePngFile("wide.png", &image, 0);
    testing::internal::CaptureStderr();
    Build("wide.png", SLIDE_KIND_IMAGE, 0, 1.7f, 0.0f);
    ASSERT_EQ(DrawSlideScreen(&slide), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("only 16 are shown"), std::string::npos) << told;
    for (const Point p : { Point{ 10, 10 }, Point{ 10, 280 }, Point{ 4000, 280 } })
        EXPECT_TRUE(NearColour(Pixel(p.x, p.y), Scaled(1), 3)) << p.x << "," << p.y << std::hex << ": 0x" << Pixel(p.x, p.y);
}

} // namespace
