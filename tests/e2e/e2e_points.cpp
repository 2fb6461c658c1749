// Prints the screen points the scripted player clicks, for one screen size, from the shell's own
// layout functions and the glyphs of the data set's menu font (cut without a render context), so
// that no point is written into the driver by hand. Output: one "NAME X Y" line per point; a
// point that moves with the texts of a language is printed once per language as NAME.LANGUAGE;
// each text of the presentation page as "presentation_text X0 Y0 X1 Y1", where its layout puts it
// (and of the closing page as "closing_text"); the game-complete screen's closing lines as
// "complete_text.LANGUAGE X0 Y0 X1 Y1"; the word and the number of stage 2's title as
// "stage_two_word.LANGUAGE X0 Y0 X1 Y1" and "stage_two_number.LANGUAGE X0 Y0 X1 Y1", where the
// title blinks at the start of the stage.
// Usage: e2e_points WIDTH HEIGHT GAME_FOLDER (the folder holding data/, where the game runs).
// With --capture-screens FOLDER [LAST] it instead starts the shell on the current video driver
// (offscreen in the driver script) and writes there the pictures of the screens the real
// program's are compared with (CaptureScreens), up to the screen LAST when it is named.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/menu_texts.h"
#include "game/level/screen_metrics.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/credits_screen.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/screens/high_score_screen.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/new_game_screen.h"
#include "game/shell/screens/options_screen.h"
#include "game/shell/screens/quit_boxes.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "page_layout.h"
#include "game/play/play_frame_state.h"
#include "game/scene/scene_state.h"
#include "platform/clock.h"
#include "platform/ini_files.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "tools/headless/headless_game.h"

namespace {

// The middle of a menu item's hover box whose baseline is y (the box starts 20 pixels above it).
float ItemMiddle(float y)
{
    return y - 20.0f + g_FontMenu0.imageHeight * g_UiScaleX / 2.0f;
}

// Frames of 17 ms, as the real program draws them, with the mouse at (x, y).
void PassesWithMouseAt(float x, float y, int passes)
{
    g_Input.mouseX = (int)x;
    g_Input.mouseY = (int)y;
    for (int pass = 0; pass < passes; pass++) {
        AdvanceManualClock(17000);
        GameRunPass();
    }
}

// A click on the item at x whose baseline is y, and frames for its screen to come.
void ClickItem(float x, float y)
{
    PassesWithMouseAt(x, ItemMiddle(y), 2);
    g_Input.leftButton = 1;
    PassesWithMouseAt(x, ItemMiddle(y), 1);
    g_Input.leftButton = 0;
    PassesWithMouseAt(x, ItemMiddle(y), 10);
}

void ClickCentredItem(float y)
{
    ClickItem(g_RenderContext.width / 2.0f, y);
}

void ClickScoreItem(int item)
{
    float x = 0, y = 0;
    HighScoreItemPlace(item, &x, &y);
    ClickItem(x, y);
}

// The baseline of the main menu's item for menu-text line `line`.
float MainMenuItemY(int line)
{
    for (int row = 0; row < MAIN_MENU_ROWS; row++)
        if (g_MainMenuLines[row] == line)
            return MainMenuRowY(row);
    return -1000.0f;
}

// The screen shown, with the mouse at (10, 10) after PASSES frames, captured with F9 and copied
// to FOLDER/NAME.tga.
bool CaptureScreen(const std::string& folder, const char* name, int passes = 30)
{
    static int captures = 0;
    PassesWithMouseAt(10, 10, passes);
    g_Input.keyDown[VK_F9] = 1;
    GameRunPass();
    char capture[32];
    snprintf(capture, sizeof capture, "screenshot%04d.tga", captures++);
    std::error_code error;
    const std::string from = std::string(g_CapturesFolder) + capture, to = folder + "/" + name + ".tga";
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error)) {
        fprintf(stderr, "e2e_points: no capture at %s\n", from.c_str());
        return false;
    }
    return true;
}

// The help page where the scripted player's wheel stops it: eight notches down and three up
// (xdotool's buttons 5 and 4). A notch adds 5 pixels a frame to the scroll's speed and the speed
// falls by 3 % a frame, so each notch moves the page 5 / 0.03 pixels in all, however many frames
// lie between the notches. The page is put there, not scrolled with the wheel: the picture shows
// where the wheel must take it.
void PutHelpWhereTheWheelStops()
{
    constexpr int NOTCHES_DOWN = 8, NOTCHES_UP = 3;
    constexpr float NOTCH_SPEED = 5.0f, SPEED_KEPT = 0.97f;
    HelpScrollState().offset = (NOTCHES_DOWN - NOTCHES_UP) * NOTCH_SPEED / (1.0f - SPEED_KEPT);
    HelpScrollState().speed = 0;
}

// Stage 2 started from the new-game screen with its level code (not the hidden sequence the
// scripted player types), as far as its title blinking on at the start (captured to
// FOLDER/NAME.tga): the phase of the blink is taken in the middle of its shown half, so that
// the capture's own pass still shows it.
bool CaptureStageTwoTitle(const std::string& folder, const char* name)
{
    ClickCentredItem(MainMenuItemY(0));
    g_Lives = 3;
    g_CodeLevelSet = 0;
    g_ShownStage = 2;
    snprintf(g_LevelCodeInput, sizeof g_LevelCodeInput, "%s", BuildLevelCode());
    ClickCentredItem(NewGameItemY(0));
    if (g_GameState != GAME_STATE_PLAYING || strcmp(g_StageTitle + strlen(g_StageTitle) - 3, " 2!") != 0) {
        fprintf(stderr, "e2e_points: stage 2 did not start from its level code\n");
        return false;
    }
    for (int pass = 0; pass < 200 && (int)g_StageTitleBlink % 30 != 22; pass++)
        PassesWithMouseAt(10, 10, 1);
    return g_StageTitleTimer > 0 && CaptureScreen(folder, name, 0);
}

// The main menu's quit box, opened from the main menu, captured to FOLDER/NAME.tga and answered
// no (back to the main menu).
bool CaptureQuitBox(const std::string& folder, const char* name)
{
    ClickCentredItem(MainMenuItemY(8));
    const bool captured = CaptureScreen(folder, name);
    const QuitBoxLayout box = GetQuitBoxLayout();
    ClickItem(box.noX + g_FontMenu0.GetTextWidth(MenuText(23)) * g_UiScaleX / 2.0f, box.y);
    return captured;
}

// In play, the hidden sequence to a stage past the last one (Z O V 2 9 9, a key a pass): the
// game-complete screen; true once it shows.
bool JumpToGameComplete()
{
    for (const char key : { 'Z', 'O', 'V', '2', '9', '9' }) {
        g_Input.lastKey = key;
        g_Input.keyTyped = 1;
        PassesWithMouseAt(10, 10, 1);
    }
    for (int pass = 0; pass < 400 && g_GameCompleteTimer == 0; pass++)
        PassesWithMouseAt(10, 10, 1);
    if (g_GameCompleteTimer == 0)
        fprintf(stderr, "e2e_points: the hidden sequence to stage 299 did not lead to the game-complete screen\n");
    return g_GameCompleteTimer > 0;
}

// The game-complete screen in language 0 (captured to FOLDER/NAME.tga), reached from stage 2's
// play in language 1: the hidden sequence past the last stage and Escape lead to the main menu,
// the options' language row to language 0, and a new game's first stage to the screen again.
// With one language, stage 2 leads to it at once.
bool CaptureGameComplete(const std::string& folder, const char* name, int optionCount)
{
    if (g_LanguageCount > 1) {
        if (!JumpToGameComplete())
            return false;
        g_Input.keyDown[VK_ESCAPE] = 1;
        PassesWithMouseAt(10, 10, 10);
        ClickCentredItem(MainMenuItemY(3));
        ClickCentredItem(OptionsRowY(optionCount - 1));
        ClickCentredItem(OptionsRowY(optionCount));
        ClickCentredItem(MainMenuItemY(0));
        ClickCentredItem(NewGameItemY(0));
        if (g_GameState != GAME_STATE_PLAYING) {
            fprintf(stderr, "e2e_points: no new game started in language 0\n");
            return false;
        }
    }
    return JumpToGameComplete() && CaptureScreen(folder, name);
}

} // namespace

// The screens the scripted player walks to, drawn headless from the same data at the same size
// with the mouse at (10, 10): its first main menu (menu.tga), the main menu's quit box
// (quit_box.tga) and options (options.tga) in language 0, then, with language 1 chosen on the
// options screen (its last row), the main menu (menu_english.tga), the help page at its top
// (help.tga) and where the player's wheel stops it (help_scrolled.tga), the high scores of a
// first run (scores.tga) and its next two tables (scores_1.tga, scores_2.tga), the credits
// (credits.tga), the new-game screen (new_game.tga), the quit box (quit_box_english.tga), stage
// 2 as its title blinks on (stage_two_title.tga) and, last, the game-complete screen in
// language 0 (game_complete.tga). Escape is held through the logo intro and the start-up
// slides, as a player holds it (the main menu they lead to is the same), and what start-up
// leaves of the key is dropped.
// The walk through the screens, each reached from the one before and captured; it ends after
// the screen LAST when one is named (a run that compares fewer screens draws no more).
static int CaptureScreens(int width, int height, const std::string& folder, const std::string& last)
{
    if (!StartGameHeadless(width, height))
        return 1;
    const int optionCount = g_LanguageCount > 1 ? 7 : 6;
    const std::vector<std::pair<const char*, std::function<bool()>>> walk = {
        { "menu", [&] { return CaptureScreen(folder, "menu"); } },
        { "quit_box", [&] { return CaptureQuitBox(folder, "quit_box"); } },
        { "options",
            [&] {
                ClickCentredItem(MainMenuItemY(3));
                return CaptureScreen(folder, "options");
            } },
        { "menu_english",
            [&] {
                if (g_LanguageCount > 1)
                    ClickCentredItem(OptionsRowY(optionCount - 1));
                ClickCentredItem(OptionsRowY(optionCount));
                return CaptureScreen(folder, "menu_english");
            } },
        { "help",
            [&] {
                ClickCentredItem(MainMenuItemY(2));
                return CaptureScreen(folder, "help");
            } },
        { "help_scrolled",
            [&] {
                PutHelpWhereTheWheelStops();
                return CaptureScreen(folder, "help_scrolled");
            } },
        { "scores",
            [&] {
                ClickCentredItem(HelpBackY());
                ClickCentredItem(MainMenuItemY(1));
                return CaptureScreen(folder, "scores");
            } },
        // The next tables chosen as the screen's state, not with its items: the pictures show
        // what the items must lead to.
        { "scores_1",
            [&] {
                g_ShownScoreTable = 1;
                return CaptureScreen(folder, "scores_1");
            } },
        { "scores_2",
            [&] {
                g_ShownScoreTable = 2;
                return CaptureScreen(folder, "scores_2");
            } },
        { "credits",
            [&] {
                ClickScoreItem(SCORE_ITEM_BACK);
                ClickCentredItem(MainMenuItemY(5));
                return CaptureScreen(folder, "credits");
            } },
        { "new_game",
            [&] {
                ClickCentredItem(CreditsBackY());
                ClickCentredItem(MainMenuItemY(0));
                return CaptureScreen(folder, "new_game");
            } },
        { "quit_box_english",
            [&] {
                ClickCentredItem(NewGameItemY(4));
                return CaptureQuitBox(folder, "quit_box_english");
            } },
        { "stage_two_title", [&] { return CaptureStageTwoTitle(folder, "stage_two_title"); } },
        { "game_complete", [&] { return CaptureGameComplete(folder, "game_complete", optionCount); } },
    };
    bool captured = true;
    for (const auto& [name, reachAndCapture] : walk) {
        captured = reachAndCapture();
        if (!captured || last == name)
            break;
    }
    EndGameHeadless();
    return captured ? 0 : 1;
}


namespace {

int g_Width = 0;

void Print(const char* name, float x, float y)
{
    printf("%s %d %d\n", name, (int)x, (int)y);
}

void PrintCentredItem(const char* name, float y)
{
    Print(name, (float)(g_Width / 2), ItemMiddle(y));
}

// The answers of the yes/no boxes move with the width of "yes" in each language.
void PrintQuitAnswers()
{
    for (int language = 0; language < (g_LanguageCount > 0 ? g_LanguageCount : 1); language++) {
        char path[64];
        snprintf(path, sizeof path, "data/textes%d.txt", language);
        if (!LoadMenuTexts(path))
            continue;
        const QuitBoxLayout box = GetQuitBoxLayout();
        const float s = g_UiScaleX;
        char name[32];
        snprintf(name, sizeof name, "quit_yes.%d", language);
        Print(name, box.yesX + g_FontMenu0.GetTextWidth(MenuText(22)) * s / 2.0f, ItemMiddle(box.y));
        snprintf(name, sizeof name, "quit_no.%d", language);
        Print(name, box.noX + g_FontMenu0.GetTextWidth(MenuText(23)) * s / 2.0f, ItemMiddle(box.y));
    }
}

// The game-complete screen's closing lines in each language, as boxes "complete_text.LANGUAGE
// X0 Y0 X1 Y1" (the main font's glyphs, cut like the menu font's).
void PrintGameCompleteLines()
{
    const ImageFontSource& mainFont = g_ImageFontSources[0];
    mainFont.font->Load(mainFont.path, mainFont.characters, mainFont.firstSlot);
    const float s = g_UiScaleX, height = g_FontMain.imageHeight * s;
    for (int language = 0; language < (g_LanguageCount > 0 ? g_LanguageCount : 1); language++) {
        char path[64];
        snprintf(path, sizeof path, "data/textes%d.txt", language);
        if (!LoadMenuTexts(path) || height <= 0)
            continue;
        for (int line = 0; line < GAME_COMPLETE_LINES; line++) {
            const float width = g_FontMain.GetTextWidth(GameCompleteLine(line)) * s;
            const float x0 = (float)(int)(g_Width / 2 - width / 2), y0 = GameCompleteLineY(line);
            printf("complete_text.%d %d %d %d %d\n", language, (int)x0, (int)y0, (int)(x0 + width), (int)(y0 + height));
        }
    }
}

// Stage 2's title ("%s 2!" of menu-text line 27) where it blinks at the start of the stage, for
// each language: the box of its word and that of its number. The run knows the title by its
// word, and stage 2 by its number.
void PrintStageTwoTitle(int width, int height)
{
    for (int language = 0; language < (g_LanguageCount > 0 ? g_LanguageCount : 1); language++) {
        char path[64];
        snprintf(path, sizeof path, "data/textes%d.txt", language);
        if (!LoadMenuTexts(path))
            continue;
        char title[STAGE_TITLE_SIZE], before[STAGE_TITLE_SIZE], through[STAGE_TITLE_SIZE];
        snprintf(title, sizeof title, "%s 2!", MenuText(27));
        snprintf(before, sizeof before, "%s ", MenuText(27));
        snprintf(through, sizeof through, "%s 2", MenuText(27));
        // The title's place in a frame that shows it blinking.
        g_StageTitleTimer = 1;
        g_StageTitleBlink = 20;
        const float titleWidth = (float)g_FontBig.GetTextWidth(title);
        const TitleFrame frame = TakeTitleFrame(width, height, titleWidth);
        const float left = frame.titleX - titleWidth * frame.titleScale / 2.0f;
        const int top = (int)frame.titleY - 2, bottom = (int)(frame.titleY + g_FontBig.imageHeight * frame.titleScale) + 2;
        printf("stage_two_word.%d %d %d %d %d\n", language, (int)left - 2, top,
            (int)(left + g_FontBig.GetTextWidth(MenuText(27)) * frame.titleScale) + 2, bottom);
        printf("stage_two_number.%d %d %d %d %d\n", language, (int)(left + g_FontBig.GetTextWidth(before) * frame.titleScale) - 2,
            top, (int)(left + g_FontBig.GetTextWidth(through) * frame.titleScale) + 2, bottom);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: e2e_points WIDTH HEIGHT GAME_FOLDER [--capture-screens FOLDER [LAST]]\n");
        return 1;
    }
    const int width = atoi(argv[1]);
    const int height = atoi(argv[2]);
    // The game reads data/ relative to the folder it runs in.
    if (chdir(argv[3]) != 0) {
        fprintf(stderr, "e2e_points: no folder %s\n", argv[3]);
        return 1;
    }
    if (argc > 5 && std::string(argv[4]) == "--capture-screens")
        return CaptureScreens(width, height, argv[5], argc > 6 ? argv[6] : "");
    g_Width = width;
    g_RenderContext.width = width;
    g_RenderContext.height = height;
    SetUiScales(width, height);
    // Without a render context the font is only cut into glyphs: their widths and height.
    const ImageFontSource& menuFont = g_ImageFontSources[4];
    menuFont.font->Load(menuFont.path, menuFont.characters, menuFont.firstSlot);
    const ImageFontSource& bigFont = g_ImageFontSources[3];
    bigFont.font->Load(bigFont.path, bigFont.characters, bigFont.firstSlot);
    if (g_FontMenu0.imageHeight <= 0 || g_FontMenu0.lastPage < 0 || g_FontBig.imageHeight <= 0) {
        fprintf(stderr, "e2e_points: no menu or title font in %s/data\n", argv[3]);
        return 1;
    }
    LoadLanguageList();

    Print("centre", width / 2.0f, height / 2.0f);
    Print("corner", 10, 10);
    for (int row = 0; row < MAIN_MENU_ROWS; row++) {
        char name[32];
        snprintf(name, sizeof name, "main_menu_%d", g_MainMenuLines[row]);
        PrintCentredItem(name, MainMenuRowY(row));
    }
    static const char* const optionRows[] = { "options_sound_card", "options_music", "options_effects",
        "options_volume", "options_collision", "options_submission", "options_language" };
    const int optionCount = g_LanguageCount > 1 ? 7 : 6;
    for (int row = 0; row < optionCount; row++)
        PrintCentredItem(optionRows[row], OptionsRowY(row));
    PrintCentredItem("options_back", OptionsRowY(optionCount));

    PrintCentredItem("help_back", HelpBackY());
    static const char* const scoreItems[SCORE_ITEM_COUNT] = { "scores_previous", "scores_next", "scores_reset",
        "scores_back" };
    for (int item = 0; item < SCORE_ITEM_COUNT; item++) {
        float x = 0, y = 0;
        HighScoreItemPlace(item, &x, &y);
        Print(scoreItems[item], x, ItemMiddle(y));
    }
    // The table of the high-score screen (names from W / 4, scores ending at 3 W / 4, one row of
    // the menu font each from H / 3), its title (centred, a row from two rows above the table)
    // and the name column of its first two rows.
    const float r = MenuRowHeight(), top = height / 3.0f;
    printf("score_table %d %d %d %d\n", width / 4 - 4, (int)top - 4, 3 * width / 4 + 4, (int)(top + 10 * r) + 4);
    printf("score_title %d %d %d %d\n", width / 4, (int)(top - 2 * r) - 4, 3 * width / 4, (int)(top - r) + 2);
    for (int row = 0; row < 2; row++)
        printf("score_name_%d %d %d %d %d\n", row, width / 4, (int)(top + row * r), width / 2, (int)(top + (row + 1) * r));
    PrintCentredItem("credits_back", CreditsBackY());

    // The new-game screen before an entry is opened.
    g_NameEntryActive = 0;
    g_CodeEntryActive = 0;
    PrintCentredItem("new_game_start", NewGameItemY(0));
    PrintCentredItem("new_game_name", NewGameItemY(2));
    PrintCentredItem("new_game_back", NewGameItemY(4));

    PrintQuitAnswers();
    PrintGameCompleteLines();
    PrintStageTwoTitle(width, height);

    // The presentation page's texts where its composition puts them (its title holds the window's).
    GetPrivateProfileStringA("Name", "WindowName", "3D Ruvex", g_WindowTitle, sizeof g_WindowTitle, "data/gamename.ini");
    for (const TourBox& text : PresentationPageTexts(width, height))
        printf("presentation_text %d %d %d %d\n", (int)text.x0, (int)text.y0, (int)text.x1, (int)text.y1);
    for (const TourBox& text : PresentationPageTexts(width, height, 2))
        printf("closing_text %d %d %d %d\n", (int)text.x0, (int)text.y0, (int)text.x1, (int)text.y1);
    return 0;
}
