// The presentation list and its screens: parsing, the fallback for a missing or damaged list,
// the start-up slides, the menu's page and the closing page.
#include <SDL2/SDL.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "game/level/game_config.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/sequences/presentation_pages.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/window_input.h"
#include "game/shell/window/shell_state.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "screens2d/ui_composition.h"
#include "shell_fixtures.h"

namespace {

TEST(PresentationList, ParsesAndRefuses)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int slides;
    };
    const std::string longName(512, 'a');
    const Case cases[] = {
        { "no slides", "0 data/pres/ p1.txt p2.txt p3.txt", true, 0 },
        { "two slides over several lines", "2\nslide1\n\tslide2\ndata/pres\np1 p2 p3\n", true, 2 },
        { "capacity", "16 a b c d e f g h i j k l m n o p f p1 p2 p3", true, 16 },
        { "empty", "", false, 0 },
        { "not a number", "two a b f p1 p2 p3", false, 0 },
        { "negative", "-1 f p1 p2 p3", false, 0 },
        { "letters after the count's digits are the first slide", "1a f p1 p2 p3", true, 1 },
        // Past the capacity the first slides are kept and the rest passed over, with a note.
        { "past the capacity", "17 a b c d e f g h i j k l m n o p q f p1 p2 p3", true, 16 },
        { "fewer slides than counted", "3 a b", false, 0 },
        { "no folder", "1 a", false, 0 },
        { "a page missing", "0 f p1 p2", false, 0 },
        { "a name of 512 characters", "1 " + longName + " f p1 p2 p3", false, 0 },
        { "a name of 511 characters", "1 " + longName.substr(1) + " f p1 p2 p3", true, 1 },
        { "absolute folder", "0 /etc p1 p2 p3", false, 0 },
        { "folder climbing out", "0 data/../../x p1 p2 p3", false, 0 },
        { "folder with a drive", "0 C:\\pres p1 p2 p3", false, 0 },
        { "a NUL ends the text", std::string("0 f p1 p2\0p3", 12), false, 0 },
        { "a byte-order mark before the count", "\xEF\xBB\xBF" "1 a f p1 p2 p3", true, 1 },
        { "nothing but a byte-order mark", "\xEF\xBB\xBF", false, 0 },
    };
    for (const Case& c : cases) {
        PresentationList list;
        std::string error;
        EXPECT_EQ(ParsePresentationList(c.text.data(), c.text.size(), &list, &error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ((int)list.slides.size(), c.slides) << c.name;
            EXPECT_FALSE(list.pages[2].empty()) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
            EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        }
    }
    PresentationList list;
    std::string note;
    ASSERT_TRUE(ParsePresentationList("17 a b c d e f g h i j k l m n o p q f p1 p2 p3", 47, &list, &note));
    EXPECT_EQ(list.slides.back(), "p");
    EXPECT_EQ(list.compositionFolder, "f");
    EXPECT_EQ(list.pages[2], "p3");
    EXPECT_EQ(note, "17 slides named; the first 16 are shown");
    ASSERT_TRUE(ParsePresentationList("1a f p1 p2 p3", 13, &list, nullptr));
    EXPECT_EQ(list.slides[0], "a");
    EXPECT_EQ(list.compositionFolder, "f");
    ASSERT_TRUE(ParsePresentationList("2 s1 s2 data/pres p1 p2 p3", 26, &list, nullptr));
    EXPECT_EQ(list.slides[1], "s2");
    EXPECT_EQ(list.compositionFolder, "data/pres");
    EXPECT_EQ(list.pages[0], "p1");
    EXPECT_EQ(list.pages[2], "p3");
}

// Without a usable list: one line, no slides, and every page screen returns at once.
TEST(PresentationList, MissingOrDamagedListLeavesScreensThatReturnAtOnce)
{
    EnterNewFolder("presentation_missing");
    for (const char* text : { (const char*)nullptr, "3 only_one" }) {
        if (text)
            WriteTextFile("data/scripts/presentation.txt", text);
        testing::internal::CaptureStderr();
        LoadPresentationList();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(g_StartupSlideCount, 0);
        EXPECT_EQ(g_PresentationPagesLoaded, 0);
        g_GameState = GAME_STATE_PRESENTATION_PAGE;
        EXPECT_EQ(PresentationPageScreen(), 1);
        EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
        ShowClosingPage();
        RunStartupSlides();
    }
    g_GameState = GAME_STATE_PRESENTATION_SLIDESHOW;
    PresentationSlideshowScreen();
    EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
}

class PresentationScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterNewFolder(std::string("presentation_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteSolidPicture("data/gfx/slides/one.png", 1280, 1024, 200, 40, 40);
        WriteSolidPicture("data/gfx/slides/two.png", 1280, 1024, 40, 200, 40);
        WriteTextFile("data/scripts/presentation.txt",
            "2 data/gfx/slides/one data/gfx/slides/two data/pres/ data/pres/p1.txt data/pres/p2.txt data/pres/p3.txt\n");
        OpenShellDevice(640, 480);
        UseManualClock(1000000, 1);
        ClearMessageQueue();
        g_Input = InputState();
        SetSlideContext(&g_RenderContext);
        SetSlideFirstSlot(SLIDE_FIRST_TILE_SLOT);
        testing::internal::CaptureStderr(); // the pages' compositions do not exist: black pages
        LoadPresentationList();
        testing::internal::GetCapturedStderr();
    }
};

TEST_F(PresentationScreens, StartupSlidesRunInTurnUntilEscape)
{
    ASSERT_EQ(g_StartupSlideCount, 2);
    EXPECT_STREQ(g_CompositionFolder, "data/pres/");
    EXPECT_EQ(g_CompositionCanvas.outputWidth, 640);
    g_StartupSlides[0].time = 2.995f; // the first slide ends in the first frame
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&motion);
    PushShellKey(SDL_SCANCODE_ESCAPE, false);
    RunStartupSlides();
    EXPECT_FLOAT_EQ(g_StartupSlides[1].time, 0.01f) << "the second slide showed one frame";
    EXPECT_EQ(g_StartupSlideCount, 0);
    EXPECT_EQ(g_StartupSlides[1].pixels, nullptr);
    EXPECT_EQ(g_Input.keyDown[VK_ESCAPE], 0);
    EXPECT_FALSE(g_RenderContext.IsTextureValid(SLIDE_FIRST_TILE_SLOT));
}

// F12 during the start-up slides: its quit is taken by the slides' pump and dropped, so both
// slides run to their end and no quit waits for the main loop.
TEST_F(PresentationScreens, F12DuringTheSlidesDoesNothing)
{
    g_StartupSlides[0].time = 2.995f; // ends in its first frame
    g_StartupSlides[1].time = 2.965f; // ends in its fourth
    PushShellKey(SDL_SCANCODE_F12, true);
    RunStartupSlides();
    EXPECT_EQ(g_QuitRequested, 0);
    EXPECT_EQ(PendingMessageCount(), 0) << "a quit was left waiting";
}

TEST_F(PresentationScreens, MenuPageFadesInEachTimeItIsShown)
{
    SlideScreen& page = g_PresentationPages[1];
    for (int showing = 0; showing < 2; showing++) {
        g_GameState = GAME_STATE_PRESENTATION_PAGE;
        EXPECT_EQ(PresentationPageScreen(), 0);
        EXPECT_FLOAT_EQ(page.time, 0.01f) << "showing " << showing << " starts from the fade-in";
        EXPECT_EQ(g_SlideContext.alpha, 1.0f);
        page.time = 1.51f; // waiting for the player
        EXPECT_EQ(PresentationPageScreen(), 0);
        EXPECT_FLOAT_EQ(page.time, 1.51f);
        g_Input.keyDown[VK_RETURN] = 1;
        int frames = 0;
        while (PresentationPageScreen() == 0 && frames < 400)
            frames++;
        EXPECT_EQ(g_GameState, GAME_STATE_MAIN_MENU);
        EXPECT_EQ(page.time, 0.0f);
        EXPECT_EQ(page.skip, 0);
    }
}

// Every page is drawn when the list is loaded, page 1 too though it is never shown: each
// missing composition is said at load, not when a page first comes up.
TEST_F(PresentationScreens, LoadDrawsEveryPage)
{
    testing::internal::CaptureStderr();
    LoadPresentationList();
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* page : { "p1.txt", "p2.txt", "p3.txt" })
        EXPECT_NE(said.find(page), std::string::npos) << page << " in:\n" << said;
}

// After a change of screen size the pages are built again; the start-up slides are left alone,
// and a list that no longer reads keeps the pages there are.
TEST_F(PresentationScreens, ReloadBuildsThePagesAgain)
{
    g_PresentationPages[1].time = 2.0f;
    const uint8_t* slidePixels = g_StartupSlides[0].pixels;
    testing::internal::CaptureStderr();
    ReloadPresentationPages();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_PresentationPagesLoaded, 1);
    EXPECT_EQ(g_PresentationPages[1].time, 0.0f);
    EXPECT_NE(g_PresentationPages[1].pixels, nullptr);
    EXPECT_EQ(g_StartupSlideCount, 2);
    EXPECT_EQ(g_StartupSlides[0].pixels, slidePixels);
    WriteTextFile("data/scripts/presentation.txt", "1");
    g_PresentationPages[1].time = 2.0f;
    testing::internal::CaptureStderr();
    ReloadPresentationPages();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_PresentationPagesLoaded, 1);
    EXPECT_EQ(g_PresentationPages[1].time, 2.0f);
}

// The closing page waits for the player, and ends on Enter, a click or the window closing.
TEST_F(PresentationScreens, ClosingPageEndsOnEnterClickOrClose)
{
    const char* endings[] = { "enter", "click", "close" };
    for (const char* ending : endings) {
        if (!g_PresentationPagesLoaded) {
            testing::internal::CaptureStderr();
            LoadPresentationList();
            testing::internal::GetCapturedStderr();
        }
        g_PresentationPages[2].time = 1.45f;
        const std::string name = ending;
        if (name == "enter") {
            PushShellKey(SDL_SCANCODE_RETURN, false);
        } else if (name == "click") {
            SDL_Event down = {};
            down.type = SDL_MOUSEBUTTONDOWN;
            down.button.button = SDL_BUTTON_LEFT;
            SDL_PushEvent(&down);
        } else {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        ShowClosingPage();
        EXPECT_EQ(g_PresentationPagesLoaded, 0) << name;
        if (name != "close") {
            EXPECT_EQ(g_PresentationPages[2].time, 3.0f) << name << ": faded out before ending";
        }
    }
    EXPECT_FALSE(IsWindow(g_MainWindow));
}

// At exit the closing page comes first and the settings are saved after it.
TEST(PresentationShutdown, ClosingPageThenTheSettings)
{
    EnterNewFolder("presentation_shutdown");
    WriteTextFile("data/textes0.txt", MenuTextFile("Item"));
    WriteTextFile("repertoire.ini", "[Path]\nGamePath=userdata/\n");
    WriteMainScript();
    WriteTextFile("data/scripts/presentation.txt", "0 data/pres/ p1.txt p2.txt p3.txt\n");
    g_Config = GameConfig { 1, 0, 1, 1, 10, 0, 0, 0, 0 };
    SetDesktopSizeOverride(640, 480);
    ASSERT_EQ(OpenMainWindow(nullptr, SW_SHOWNORMAL), 1);
    UseSteppingClock(10000000);
    testing::internal::CaptureStderr();
    ASSERT_EQ(GameStartup(), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_PresentationPagesLoaded, 1);
    remove(g_ConfigPath);
    g_PresentationPages[2].time = 1.45f;
    PushShellKey(SDL_SCANCODE_RETURN, false);
    g_ExitCode = 1;
    GameShutdown();
    EXPECT_EQ(g_PresentationPages[2].time, 3.0f);
    EXPECT_NE(ReadTextFile(g_ConfigPath).find("RESOLUTION 1\n"), std::string::npos);
}

} // namespace
