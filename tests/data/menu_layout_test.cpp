// The menu screens and the level editor's panel on the data set, at the screen sizes players use,
// in both languages: every text inside its screen's frame (clear of the frame's edges) or panel,
// and no two texts of a screen overlapping.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/level/game_config.h"
#include "game/level/game_state.h"
#include "game/level/menu_frame.h"
#include "game/level/play_records.h"
#include "game/shell/editor/level_editor.h"
#include "game/shell/editor/level_editor_state.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/new_game_screen.h"
#include "game/shell/screens/options_screen.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"
#include "real_game.h"
#include "screen_boxes.h"

namespace {

using Texts = std::vector<std::pair<std::string, ScreenBox>>;
Texts s_Drawn;

// One pass of the screen, with the pointer over no item, and the texts it drew: a menu item's
// text in white or its hover colour, not the fainter black copies that trail under it.
Texts PassDrawingTexts()
{
    g_Input.mouseX = g_Input.mouseY = 1;
    s_Drawn.clear();
    g_ImageFontTextObserver = [](const ImageFontTextDraw& d) {
        if (d.alpha >= 1.0f && d.r + d.g + d.b > 0.0f)
            s_Drawn.push_back({ d.text, ScreenBox { d.x, d.y, d.x + d.width, d.y + d.height, false } });
    };
    RealPass();
    g_ImageFontTextObserver = nullptr;
    return s_Drawn;
}

// The inside of a frame's edges.
ScreenBox InsideFrame(const MenuFrameBox& frame)
{
    const MenuFrameRect r = MenuFramePixels(frame);
    const float e = MENU_FRAME_EDGE;
    return ScreenBox { r.x0 + e, r.y0 + e, r.x1 - e, r.y1 - e, false };
}

ScreenBox WholeScreen()
{
    return ScreenBox { 0, 0, (float)g_RenderContext.width, (float)g_RenderContext.height, false };
}

struct MenuScreen {
    const char* name;
    int state;
    // The entry typed on the new-game screen: 0 none, 1 the name, 2 the code, 3 the message of
    // a wrong code.
    int entry;
    // The screen's frame; none for the screens drawn without one.
    std::function<MenuFrameBox()> frame;
};

const MenuScreen MENU_SCREENS[] = {
    { "main menu", GAME_STATE_MAIN_MENU, 0, MainMenuFrame },
    { "options", GAME_STATE_OPTIONS, 0, OptionsFrame },
    { "new game", GAME_STATE_NEW_GAME, 0, NewGameFrame },
    { "new game, name typed", GAME_STATE_NEW_GAME, 1, NewGameFrame },
    { "new game, code typed", GAME_STATE_NEW_GAME, 2, NewGameFrame },
    { "new game, wrong code", GAME_STATE_NEW_GAME, 3, nullptr },
    // The high-score screen's items stand at fixed distances above the screen's bottom, the back
    // item across the panel's lower edge: its texts are held to the screen.
    { "high scores", GAME_STATE_HIGH_SCORES, 0, nullptr },
    { "credits", GAME_STATE_CREDITS, 0, nullptr },
    { "quit box", GAME_STATE_QUIT_CONFIRM, 0, nullptr },
};

struct ScreenSize {
    int width, height;
};
const ScreenSize SIZES[] = { { 1024, 768 }, { 1280, 1024 }, { 1280, 720 }, { 1920, 1080 }, { 2560, 1440 } };

void ShowLanguage(int language)
{
    char path[32];
    snprintf(path, sizeof path, "data/textes%d.txt", language);
    ASSERT_EQ(LoadMenuTexts(path), 1) << path;
    g_Config.language = language;
}

TEST(DataMenuLayout, EveryTextStandsInsideItsFrameApartFromTheOthers)
{
    for (const ScreenSize& size : SIZES) {
        ASSERT_TRUE(StartRealGame(size.width, size.height));
        ASSERT_GT(g_LanguageCount, 1);
        for (int language = 0; language < g_LanguageCount; language++) {
            ShowLanguage(language);
            for (const MenuScreen& screen : MENU_SCREENS) {
                SCOPED_TRACE(std::string(screen.name) + " at " + std::to_string(size.width) + " x " +
                    std::to_string(size.height) + ", language " + std::to_string(language));
                g_GameState = screen.state;
                g_NameEntryActive = screen.entry == 1;
                g_CodeEntryActive = screen.entry == 2;
                g_BadCodeShown = screen.entry == 3;
                // The frame as the pass draws it, for the entry state the pass starts in.
                const ScreenBox area = screen.frame ? InsideFrame(screen.frame()) : WholeScreen();
                const Texts shown = PassDrawingTexts();
                ASSERT_EQ(g_GameState, screen.state);
                ASSERT_FALSE(shown.empty()) << "no text drawn";
                // The keyboard lies inside the frame too.
                if (screen.entry == 1 || screen.entry == 2) {
                    const KeyboardRect k = NewGameKeyboardRect();
                    const ScreenBox keyboard { (float)k.x0, (float)k.y0, (float)(k.x0 + k.width),
                        (float)(k.y0 + k.height), false };
                    EXPECT_TRUE(BoxInside(keyboard, area)) << DescribeBox("keyboard", keyboard) << " outside "
                                                           << DescribeBox("frame", area);
                }
                CountClashes(shown, area, screen.name);
            }
        }
        g_NameEntryActive = g_CodeEntryActive = g_BadCodeShown = 0;
        ShowLanguage(0);
        g_GameState = GAME_STATE_MAIN_MENU;
    }
}

// The panel is the margin left of the field's frame, above the preview of the brick painted
// (which stands at half the screen's height).
TEST(DataMenuLayout, EditorPanelTextsStandApartInsideThePanel)
{
    for (const ScreenSize& size : SIZES) {
        ASSERT_TRUE(StartRealGame(size.width, size.height));
        for (int language = 0; language < g_LanguageCount; language++) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", language " +
                std::to_string(language));
            ShowLanguage(language);
            g_GameState = GAME_STATE_LEVEL_EDITOR;
            const Texts shown = PassDrawingTexts();
            ASSERT_EQ(g_GameState, GAME_STATE_LEVEL_EDITOR);
            ASSERT_FALSE(shown.empty()) << "no text drawn";
            float fieldLeft = -0.05f, previewTop = EDITOR_VIEW_DEPTH / 2.0f + g_Scroll;
            g_Layer2D.LayerToScreen(&fieldLeft, &previewTop);
            CountClashes(shown, ScreenBox { 0, 0, fieldLeft, previewTop, false }, "panel");
            LeaveLevelEditor();
        }
        ShowLanguage(0);
    }
}

} // namespace
