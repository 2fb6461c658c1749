// The help screen: line kinds, scrolling with momentum and its stops, pictures bound by the
// model lines, every way out releasing what the screen loaded, and a click after a held key.
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "renderer/render_context.h"
#include "screen_fixture.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "shell_fixtures.h"

namespace {

TEST(HelpLines, KindsAndPictureSlots)
{
    struct Case {
        const char* line;
        HelpLineKind kind;
        int slot;
    };
    const Case cases[] = {
        { "**Title", HELP_LINE_TITLE, -1 },
        { "*Heading", HELP_LINE_HEADING, -1 },
        { "&00", HELP_LINE_BONUS, 280 },
        { "&17 text after", HELP_LINE_BONUS, 297 },
        { "&18", HELP_LINE_TEXT, -1 },  // past the eighteen bonus pictures
        { "#12", HELP_LINE_MALUS, 98 },
        { "#13", HELP_LINE_TEXT, -1 },
        { "#00", HELP_LINE_MALUS, 86 },
        { "&x1", HELP_LINE_TEXT, -1 },  // not two digits: drawn as text
        { "#1", HELP_LINE_TEXT, -1 },
        { "&", HELP_LINE_TEXT, -1 },
        { "|", HELP_LINE_GEMS, -1 },
        { "plain", HELP_LINE_TEXT, -1 },
        { "", HELP_LINE_TEXT, -1 },
    };
    for (const Case& c : cases) {
        int slot = 0;
        EXPECT_EQ(ClassifyHelpLine(c.line, &slot), c.kind) << c.line;
        EXPECT_EQ(slot, c.slot) << c.line;
    }
}

class HelpScreenTest : public ShellScreenTest {
protected:
    void Open()
    {
        ClickItem(MenuText(2), MainMenuRowY(2));
        ASSERT_EQ(g_GameState, GAME_STATE_HELP);
    }
    // One wheel message: down (positive) or up.
    void Wheel(int direction)
    {
        PostAndPass(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)(-120 * direction)));
    }
    std::string Slots()
    {
        std::string valid;
        for (int slot = 0; slot < 400; slot++)
            valid += g_RenderContext.IsTextureValid(slot) ? '1' : '0';
        return valid;
    }
};

TEST_F(HelpScreenTest, WheelGivesMomentumAndTheOffsetStopsAtBothEnds)
{
    Open();
    const HelpScroll& scroll = HelpScrollState();
    EXPECT_EQ(scroll.offset, 0.0f);
    Wheel(1);
    EXPECT_FLOAT_EQ(scroll.offset, 5.0f);
    EXPECT_FLOAT_EQ(scroll.speed, 4.85f);
    Pass();
    EXPECT_FLOAT_EQ(scroll.offset, 9.85f);
    EXPECT_FLOAT_EQ(scroll.speed, 4.85f * 0.97f);

    for (int i = 0; i < 3; i++)
        Wheel(-1);
    for (int i = 0; i < 20 && scroll.speed != 0.0f; i++)
        Pass();
    EXPECT_EQ(scroll.offset, 0.0f);
    EXPECT_EQ(scroll.speed, 0.0f);

    const float end = HelpScrollEnd();
    ASSERT_GT(end, 0.0f);
    g_Input.keyDown[VK_DOWN] = 1;
    for (int i = 0; i < 400 && scroll.offset < end; i++)
        Pass();
    g_Input.keyDown[VK_DOWN] = 0;
    EXPECT_EQ(scroll.offset, end);
    EXPECT_EQ(scroll.speed, 0.0f);
    Pass();
    EXPECT_EQ(scroll.offset, end);
    // There the last line ends above the back item's text, not under it.
    float lastBottom = -1.0f, backTop = 1e9f;
    for (const DrawnText& text : PassDrawingTexts()) {
        if (text.text == "Line 39")
            lastBottom = text.y + g_FontMain.imageHeight * 1.5f * g_UiScaleX;
        if (text.text == MenuText(9))
            backTop = std::min(backTop, text.y);
    }
    ASSERT_GE(lastBottom, 0.0f) << "the last line shows at the end";
    EXPECT_LE(lastBottom, backTop);

    // The fade: a line half into the top band is fainter than one mid-screen; above the top it is gone.
    const float A = HelpArrowSize();
    EXPECT_EQ(HelpLineAlpha(g_RenderContext.height / 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(HelpLineAlpha(A), 0.5f);
    EXPECT_EQ(HelpLineAlpha(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(HelpLineAlpha(g_RenderContext.height - A), 0.5f);
}

TEST_F(HelpScreenTest, ModelLinesBindTheirPictures)
{
    Open();
    struct Case {
        const char* text;
        int slot;
    };
    const Case cases[] = { { "Intro\n&00\n", 280 }, { "Intro\n#12\n", 98 }, { "|\nplain\n", 69 } };
    for (const Case& c : cases) {
        WriteTextFile("data/aide9.txt", std::string(c.text) + "END\n");
        ASSERT_EQ(LoadHelpTexts("data/aide9.txt"), 1);
        Pass();
        EXPECT_EQ(HelpScrollState().lastPicture, c.slot) << c.text;
        EXPECT_TRUE(g_RenderContext.IsTextureValid(c.slot));
    }
    // A line naming no loaded picture is text: no picture is bound for it.
    WriteTextFile("data/aide9.txt", "&x1\n&25\n#99\nEND\n");
    LoadHelpTexts("data/aide9.txt");
    Pass();
    EXPECT_EQ(HelpScrollState().lastPicture, -1);
    PostAndPass(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(HelpModelCount(), 0);
}

TEST_F(HelpScreenTest, EveryWayOutReleasesModelsAndSlots)
{
    const std::string before = Slots();
    for (int way = 0; way < 3; way++) {
        Open();
        EXPECT_EQ(HelpModelCount(), 3);
        EXPECT_NE(Slots(), before);
        switch (way) {
        case 0:
            ClickItem(MenuText(9), HelpBackY());
            break;
        case 1:
            RightClickAt(10, 200);
            break;
        default:
            PostAndPass(WM_KEYDOWN, VK_ESCAPE);
            PostAndPass(WM_KEYUP, VK_ESCAPE);
            break;
        }
        EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU) << "way " << way;
        EXPECT_EQ(HelpModelCount(), 0) << "way " << way;
        EXPECT_EQ(Slots(), before) << "way " << way;
        EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
        Drain();
    }
}

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

class HelpScreenAtSize : public HelpScreenTest, public testing::WithParamInterface<ScreenSize> {
protected:
    HelpScreenAtSize()
    {
        desktopWidth = GetParam().width;
        desktopHeight = GetParam().height;
    }
};

// The back item stands 45 text scales above the bottom of the screen (the text scale is 1.5 times
// the width's share of 1920), whatever the size, and at the scroll's end the text's last line
// rests just above it. Both are read from the texts the fonts drew.
TEST_P(HelpScreenAtSize, BackStandsAboveTheBottomAndTheLastLineRestsAboveIt)
{
    const ScreenSize size = GetParam();
    ASSERT_EQ(g_RenderContext.width, size.width);
    ASSERT_EQ(g_RenderContext.height, size.height);
    Open();
    // Down held until the offset no longer grows: the scroll's end.
    const HelpScroll& scroll = HelpScrollState();
    g_Input.keyDown[VK_DOWN] = 1;
    float before = -1.0f;
    for (int i = 0; i < 1000 && scroll.offset != before; i++) {
        before = scroll.offset;
        Pass();
    }
    g_Input.keyDown[VK_DOWN] = 0;
    ASSERT_EQ(scroll.offset, before) << "the scroll never stopped";
    ASSERT_GT(scroll.offset, 0.0f) << "the text is longer than the screen";

    const std::vector<DrawnText> texts = PassDrawingTexts();
    const DrawnText* back = nullptr;
    const DrawnText* last = nullptr;
    for (const DrawnText& text : texts) {
        // The item itself is its white copy; its shadows are drawn black below it.
        if (text.text == MenuText(9) && text.r + text.g + text.b == 3.0f)
            back = &text;
        if (text.text == "Line 39")
            last = &text;
    }
    ASSERT_NE(back, nullptr) << "the back item is drawn";
    ASSERT_NE(last, nullptr) << "the last line shows at the end";
    const float textScale = 1.5f * size.width / 1920.0f;
    // A menu item's text is drawn MENU_ITEM_RAISE above the item's y.
    EXPECT_NEAR(back->y + MENU_ITEM_RAISE, size.height - 45 * textScale, 0.5f)
        << "the back item's y at " << size.width << " x " << size.height;
    const float lastBottom = last->y + last->height;
    EXPECT_LE(lastBottom, back->y) << "the last line ends above the back item's text";
    EXPECT_GT(lastBottom, back->y - last->height) << "the last line rests right above the back item";
}

INSTANTIATE_TEST_SUITE_P(FourThreeFiveFourAndSixteenNine, HelpScreenAtSize,
    testing::Values(ScreenSize { 1024, 768 }, ScreenSize { 1280, 1024 }, ScreenSize { 1280, 720 }),
    [](const testing::TestParamInfo<ScreenSize>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// Down held through hundreds of key repeats that came faster than the passes took them, then a
// click on Back: the click is taken within a few passes, not after a pass for every repeat.
TEST_F(HelpScreenTest, ClickOnBackAfterAHeldKeyIsTakenWithinAFewPasses)
{
    Open();
    Drain();
    int x, y;
    ItemCentre(MenuText(9), (float)(g_RenderContext.width / 2), HelpBackY(), &x, &y);
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_DOWN;
    for (int i = 0; i < 400; i++) {
        key.key.repeat = i > 0;
        SDL_PushEvent(&key);
    }
    key.type = SDL_KEYUP;
    key.key.repeat = 0;
    SDL_PushEvent(&key);
    SDL_Event move = {};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = x;
    move.motion.y = y;
    SDL_PushEvent(&move);
    PushShellClick(x, y);
    int passes = 0;
    while (passes < 10 && g_GameState == GAME_STATE_HELP) {
        Pass();
        passes++;
    }
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU) << "still on the help page after " << passes << " passes";
    EXPECT_GT(HelpScrollState().offset, 0.0f) << "the held Down scrolled the page";
    Drain();
}

// A text shorter than the screen stays at the top whichever way it is scrolled, rather than
// being pushed down toward the bottom edge where the lines fade out.
TEST_F(HelpScreenTest, ShortTextRestsAtTheTop)
{
    WriteTextFile("data/aide0.txt", "One\nTwo\nEND\n");
    LoadHelpTexts("data/aide0.txt");
    Open();
    ASSERT_LT(HelpScrollEnd(), 0.0f);
    for (int direction : { 1, -1 }) {
        Wheel(direction);
        EXPECT_EQ(HelpScrollState().offset, 0.0f) << direction;
        EXPECT_EQ(HelpScrollState().speed, 0.0f) << direction;
    }
}

// A missing model leaves its lines out; a picture too small for its source square is refused.
TEST_F(HelpScreenTest, MissingModelLeavesItsLinesOut)
{
    remove("data/3d/bonus.3d");
    WritePlainPng("data/gfx/gems/gems2.png", 8, 8, 0, 0, 255);
    WriteTextFile("data/aide0.txt", "&00\nEND\n");
    LoadHelpTexts("data/aide0.txt");
    testing::internal::CaptureStderr();
    Open();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("BONUS.3D"), std::string::npos) << err;
    EXPECT_NE(err.find("gems2.png"), std::string::npos) << err;
    EXPECT_FALSE(g_RenderContext.IsTextureValid(66));
    EXPECT_EQ(HelpModelCount(), 2);
    Pass();
    EXPECT_EQ(HelpScrollState().lastPicture, -1);
}

} // namespace
