#include "screen_tour.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/image.h"
#include "game/frame/play_frame.h"
#include "game/level/game_config.h"
#include "game/level/game_random.h"
#include "game/level/game_state.h"
#include "game/level/level_code.h"
#include "game/level/menu_texts.h"
#include "game/level/paddle.h"
#include "game/level/play_records.h"
#include "game/level/screen_metrics.h"
#include "game/play/paddle_movement.h"
#include "game/play/play_frame_state.h"
#include "game/play/play_lists.h"
#include "game/scene/scene_draw.h"
#include "game/scene/scene_state.h"
#include "game/shell/editor/level_editor.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/game_main.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/new_game_screen.h"
#include "game/shell/screens/options_screen.h"
#include "game/shell/screens/quit_boxes.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/sequences/logo_intro.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "page_layout.h"
#include "platform/clock.h"
#include "platform/file_paths.h"
#include "renderer/render_context.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "tools/headless/headless_game.h"
#include "tour_facts.h"
#include "tour_scene.h"

namespace {

// A pass of the main loop as the real program draws it at 60 frames a second, and the longest
// pass play counts in full (three nominal frames), used to get through long waits sooner.
constexpr int64_t PASS_COUNTS = 17000;
constexpr int64_t LONG_PASS_COUNTS = 51000;
constexpr unsigned TOUR_SEED = 5;
// Passes a stage gets after the reveal before its picture (and then those until a frame shows
// the stage title); long passes the boss gets to come into view (the paddle climbs to the
// guardian's arena first) and the stage title to settle below its bar (after six seconds in the
// middle the title glides a little each frame drawn).
constexpr int PLAY_PASSES = 20;
constexpr int BOSS_WAIT_PASSES = 600;

void Passes(int count, int64_t counts = PASS_COUNTS)
{
    for (int i = 0; i < count; i++) {
        AdvanceManualClock(counts);
        GameRunPass();
    }
}

// Passes whose frames of play are played but not drawn, for the waits in play that no picture or
// text is taken from: play's state moves as in drawn passes, so the pictures after them are the
// same, and the waits take a fraction of the time.
void UndrawnPasses(int count, int64_t counts = PASS_COUNTS)
{
    const bool drawn = PlayFramesDrawn();
    SetPlayFramesDrawn(false);
    Passes(count, counts);
    SetPlayFramesDrawn(drawn);
}

// A key pressed and let go at once, as a quick player types it.
void PressAndRelease(SDL_Scancode key)
{
    for (const Uint32 type : { SDL_KEYDOWN, SDL_KEYUP }) {
        SDL_Event event = {};
        event.type = type;
        event.key.keysym.scancode = key;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
}

void PointAt(float x, float y)
{
    g_Input.mouseX = (int)x;
    g_Input.mouseY = (int)y;
}

void Click()
{
    g_Input.leftButton = 1;
    Passes(1);
    g_Input.leftButton = 0;
}

// The mouse in the middle of a menu item's hover box, for its text centred on x with baseline y.
void PointAtItem(const char* text, float x, float y)
{
    const MenuItemBox box = MenuItemLayout(x, g_FontMenu0.GetTextWidth(text), y, g_UiScaleX, g_FontMenu0.imageHeight);
    PointAt(box.centreX, (box.top + box.bottom) / 2.0f);
}

// A click on an item centred on the screen (whatever its text: the middle is the same).
void ClickCentredItem(float y)
{
    PointAtItem("", g_RenderContext.width / 2.0f, y);
    Click();
}

// The texts the image fonts draw, kept while a set is named.
std::vector<TourText> s_Texts;
std::string s_TextSet;

void HearText(const ImageFontTextDraw& draw)
{
    if (s_TextSet.empty())
        return;
    TourText t;
    t.set = s_TextSet;
    for (int i = 0; i < 6; i++) {
        if (g_ImageFontSources[i].font == draw.font)
            t.font = i;
    }
    t.alpha = draw.alpha, t.r = draw.r, t.g = draw.g, t.b = draw.b;
    t.x = draw.x, t.y = draw.y, t.width = draw.width, t.height = draw.height;
    t.text = draw.text;
    s_Texts.push_back(t);
}

// One pass whose texts are kept under the set's name; with `clockStill` the clock does not move
// (a frame of play paused is then the frame before it drawn again).
std::vector<std::string> PassHearingTexts(const char* set, bool clockStill = false)
{
    s_Texts.clear();
    s_TextSet = set;
    if (clockStill)
        GameRunPass();
    else
        Passes(1);
    s_TextSet.clear();
    std::vector<std::string> facts;
    for (const TourText& t : s_Texts)
        facts.push_back(TextFact(t));
    return facts;
}

// Whether the last pass that kept its texts drew the stage title in white (its shadows are
// faint).
bool TitleHeard()
{
    for (const TourText& t : s_Texts) {
        if (t.text == g_StageTitle && t.alpha >= 0.95f && t.r + t.g + t.b >= 2.9f)
            return true;
    }
    return false;
}

// The paddle is drawn whole: it has energy and neither blinks (as it does for a while after a
// new ball) nor fades into its look.
bool PaddleDrawnInFull()
{
    return g_PaddleEnergy > 0 && g_DeathTimer == 0 && PaddleBlinkFactor(g_SafeTimer) == 1.0f &&
        g_PaddleLookBlend >= 1.0f && g_PaddleLookBlend2 >= 1.0f;
}

// Passes of play until one draws the stage title, which blinks while it stands in the middle,
// and, when asked, the paddle whole: the texts of that pass, kept under the set's name (at
// most a few blink periods of passes).
std::vector<std::string> PassesUntilTitleShows(const char* set, bool paddleToo = false)
{
    std::vector<std::string> facts = PassHearingTexts(set);
    for (int i = 0; i < 120 && !(TitleHeard() && (!paddleToo || PaddleDrawnInFull())); i++)
        facts = PassHearingTexts(set);
    return facts;
}

// The stage title has glided to its corner (to a few pixels: each frame takes it 2.5 % of the
// rest of the way).
bool TitleSettled()
{
    return g_StageTitleTimer <= 0 && std::abs(g_StageTitleY - TitleSettleY(g_RenderContext.height)) < 3.0f &&
        std::abs(g_StageTitleX - (float)(g_RenderContext.width * 150 / 1024)) < 3.0f;
}

Image CaptureFrame()
{
    Image image = {};
    g_RenderContext.CaptureToImage(&image);
    return image;
}

struct Tour {
    const std::function<void(const TourShot&)>& shot;
    std::vector<std::string>* missed;

    // The picture of the next pass, with the texts drawn in it and the given facts.
    void Shoot(const char* name, const char* title, std::vector<std::string> facts = {})
    {
        TourShot s { name, title, {}, PassHearingTexts("shot"), {} };
        s.facts.insert(s.facts.end(), facts.begin(), facts.end());
        s.picture = CaptureFrame();
        Save(s);
    }

    // The picture of a frozen moment (the clock stands still, play is paused), then the same
    // moment drawn again with each part of the scene hidden in turn and, after them all, as
    // shown: the picture and its references differ only by what is hidden. The facts are taken
    // in that moment.
    void ShootFrozen(const char* name, const char* title, std::vector<std::string> facts,
        const std::function<std::vector<std::string>()>& moreFacts)
    {
        g_Paused = 1;
        const DrawnFrameState moment = DrawnFrameState::Take();
        // The first frame drawn paused still differs a little from the ones after it: the
        // picture is the second.
        GameRunPass();
        moment.PutBack();
        TourShot s { name, title, {}, PassHearingTexts("shot", true), {} };
        s.picture = CaptureFrame();
        s.facts.insert(s.facts.end(), facts.begin(), facts.end());
        for (const std::string& fact : moreFacts())
            s.facts.push_back(fact);
        for (const SceneHider& hider : SceneHiders()) {
            if (!hider.shown())
                continue;
            moment.PutBack();
            const std::function<void()> restore = hider.hide();
            GameRunPass();
            s.references.push_back({ hider.name, CaptureFrame() });
            restore();
        }
        moment.PutBack();
        GameRunPass();
        s.references.push_back({ "frozen", CaptureFrame() });
        g_Paused = 0;
        Save(s);
    }

    void Save(TourShot& s)
    {
        if (s.picture.pixels == nullptr) {
            Expect(false, ("a picture of " + s.name).c_str());
        } else {
            shot(s);
        }
        free(s.picture.pixels);
        for (auto& reference : s.references)
            free(reference.second.pixels);
    }

    bool Expect(bool reached, const char* what)
    {
        if (!reached) {
            fprintf(stderr, "screen tour: %s was not reached\n", what);
            missed->push_back(what);
        }
        return reached;
    }

    void BackToMainMenu()
    {
        g_GameState = GAME_STATE_MAIN_MENU;
        Passes(2);
    }

    void MainMenu(const char* name, const char* title)
    {
        BackToMainMenu();
        PointAt(g_RenderContext.width * 0.1f, g_RenderContext.height * 0.9f);
        Passes(10);
        Shoot(name, title);
    }

    // The options, then a click on the language row (the last row before "back").
    void OptionsThenEnglish()
    {
        ClickCentredItem(MainMenuRowY(3));
        if (!Expect(g_GameState == GAME_STATE_OPTIONS, "the options screen"))
            return;
        Passes(5);
        Shoot("options", "Options");
        if (g_LanguageCount > 1) {
            ClickCentredItem(OptionsRowY(6));
            Expect(g_Config.language == 1, "the second language");
        }
        BackToMainMenu();
    }

    // The help opened from the main menu and pictured at its top; false when it did not open.
    bool HelpTop(const char* name, const char* title)
    {
        ClickCentredItem(MainMenuRowY(2));
        if (!Expect(g_GameState == GAME_STATE_HELP, "the help screen"))
            return false;
        PointAt(g_RenderContext.width * 0.9f, g_RenderContext.height * 0.5f);
        Passes(20);
        Shoot(name, title);
        return true;
    }

    // The help's top in the language shown, and back to the main menu.
    void HelpTopOnly(const char* name, const char* title)
    {
        if (!HelpTop(name, title))
            return;
        UnloadHelpScreen();
        BackToMainMenu();
    }

    void Help()
    {
        if (!HelpTop("help_top", "Help, top"))
            return;
        // The wheel scrolls the help down, a notch a pass, to the capsules.
        for (int i = 0; i < 12; i++) {
            g_Input.wheel = 1;
            Passes(1);
        }
        Passes(60);
        Shoot("help_scrolled", "Help, scrolled");
        // The wheel on to the end of the text, where the scroll stops with the last line shown.
        for (int i = 0; i < 2000 && HelpScrollState().offset < HelpScrollEnd(); i++) {
            g_Input.wheel = 1;
            Passes(1);
        }
        for (int i = 0; i < 200 && HelpScrollState().speed != 0.0f; i++)
            Passes(1);
        Expect(HelpScrollState().offset == HelpScrollEnd() && HelpScrollState().speed == 0.0f,
            "the end of the help text");
        Shoot("help_end", "Help, end");
        UnloadHelpScreen();
        BackToMainMenu();
    }

    // A screen of the main menu opened by a click on its row, pictured after some passes.
    void MenuScreen(int row, int state, int passes, const char* name, const char* title)
    {
        ClickCentredItem(MainMenuRowY(row));
        if (Expect(g_GameState == state, title)) {
            Passes(passes);
            Shoot(name, title);
        }
        BackToMainMenu();
    }

    // The page fades in over 150 passes and waits; a Return pressed (and let go) while it fades
    // in takes the player back once it has been shown.
    void Presentation()
    {
        ClickCentredItem(MainMenuRowY(6));
        if (!Expect(g_GameState == GAME_STATE_PRESENTATION_PAGE, "the presentation page"))
            return;
        Passes(148);
        std::vector<std::string> layout;
        for (const TourBox& box : PresentationPageTexts(g_RenderContext.width, g_RenderContext.height))
            layout.push_back(BoxFact(box));
        Shoot("presentation", "Presentation page", layout);
        // The page takes Return once it has been shown whole, and then fades out.
        Passes(5);
        PressAndRelease(SDL_SCANCODE_RETURN);
        int passes = 0;
        while (g_GameState == GAME_STATE_PRESENTATION_PAGE && passes++ < 400)
            Passes(1);
        Expect(g_GameState == GAME_STATE_MAIN_MENU, "the main menu after Return on the presentation page");
        BackToMainMenu();
    }

    void NewGameKeyboard()
    {
        ClickCentredItem(MainMenuRowY(0));
        if (!Expect(g_GameState == GAME_STATE_NEW_GAME, "the new-game screen"))
            return;
        Passes(2);
        ClickCentredItem(NewGameItemY(2));
        Expect(g_NameEntryActive == 1, "the name entry");
        Passes(10);
        Shoot("new_game_keyboard", "New game, keyboard");
        g_NameEntryActive = 0;
        BackToMainMenu();
    }

    // A boss level of the data set, put into the player's first folder and opened there: its
    // bricks, its enemy generators and its boss.
    void Editor()
    {
        ClickCentredItem(MainMenuRowY(4));
        if (!Expect(g_GameState == GAME_STATE_LEVEL_EDITOR, "the level editor"))
            return;
        Passes(2);
        std::error_code error;
        char level[1024];
        std::filesystem::copy_file(ResolveDataPath("data/niveaux/niveau3.niv", level, sizeof level) == 1 ? level : "",
            std::string(g_PersonalFolders[0]) + "tour.niv", std::filesystem::copy_options::overwrite_existing, error);
        g_EditorFolder = 0;
        Expect(EditorOpenLevel("tour.niv") == 1, "a boss level opened in the editor");
        PointAt(g_RenderContext.width * 0.6f, g_RenderContext.height * 0.5f);
        Passes(30);
        ShootFrozen("editor", "Level editor", {}, [] {
            std::vector<std::string> facts = GeneratorFacts();
            for (const std::string& fact : BossFacts())
                facts.push_back(fact);
            return facts;
        });
        LeaveLevelEditor();
        BackToMainMenu();
    }

    // A game started at `stage` as a player starts it, with that stage's level code typed on the
    // new-game screen, then played through the level's reveal. The texts of a pass in the
    // level's first second that shows its title (it blinks) are kept.
    bool StartStage(int stage, std::vector<std::string>* startTexts)
    {
        BackToMainMenu();
        ClickCentredItem(MainMenuRowY(0));
        if (g_GameState != GAME_STATE_NEW_GAME)
            return false;
        g_Lives = 3;
        g_CodeLevelSet = 0;
        g_ShownStage = stage;
        snprintf(g_LevelCodeInput, sizeof g_LevelCodeInput, "%s", BuildLevelCode());
        SeedGameRand(TOUR_SEED);
        ClickCentredItem(NewGameItemY(0));
        if (g_GameState != GAME_STATE_PLAYING)
            return false;
        UndrawnPasses(30);
        *startTexts = PassesUntilTitleShows("start");
        // Four phases on normal levels; longer passes get through them sooner.
        for (int i = 0; i < 1000 && g_GameState == GAME_STATE_PLAYING && g_LevelIntroPhase < 4; i++)
            UndrawnPasses(1, LONG_PASS_COUNTS);
        return g_GameState == GAME_STATE_PLAYING && g_ShownStage == stage && g_LevelIntroPhase >= 4;
    }

    // Play after the reveal with the ball launched by a click, pictured in a frame that shows the
    // stage title (the texts of that frame of play are kept, then it is drawn again paused); on the normal stage two capsules fall in view (and the quit box and game over
    // follow), on the boss stage the boss has come into view and the title has settled below its
    // bar.
    void Play(int stage, const char* name, const char* title)
    {
        std::vector<std::string> facts;
        if (!Expect(StartStage(stage, &facts), title)) {
            LeavePlay();
            return;
        }
        Click();
        UndrawnPasses(PLAY_PASSES);
        if (stage == 1) {
            AddFallingCapsule(2, 0.3f, g_Paddle.y - 0.6f, 0.004f);
            AddFallingCapsule(~2, 0.7f, g_Paddle.y - 0.5f, 0.004f);
            UndrawnPasses(10);
        }
        if (g_Level.bossNumber != 0) {
            for (int waited = 0; waited < BOSS_WAIT_PASSES && !(BossInView() && TitleSettled()); waited++)
                UndrawnPasses(1, LONG_PASS_COUNTS);
            Expect(BossInView(), "the boss in view");
            Expect(TitleSettled(), "the stage title settled below the boss bar");
        }
        const std::vector<std::string> shown = PassesUntilTitleShows("shown", true);
        facts.insert(facts.end(), shown.begin(), shown.end());
        Expect(TitleHeard() && PaddleDrawnInFull(), "a frame of play that shows the stage title and the paddle");
        ShootFrozen(name, title, facts, [] {
            std::vector<std::string> facts;
            for (const std::vector<std::string>& more : { PaddlePartFacts(), CapsuleFacts(), BossFacts() })
                facts.insert(facts.end(), more.begin(), more.end());
            return facts;
        });
        if (stage == 1)
            QuitBoxAndGameOver();
        LeavePlay();
    }

    static bool BossInView()
    {
        for (const std::string& fact : BossFacts()) {
            TourFacts boss;
            std::string error;
            if (boss.Read({ fact }, &error) && !boss.boxes.empty()) {
                const TourBox& b = boss.boxes[0];
                return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= g_RenderContext.width && b.y1 <= g_RenderContext.height * 0.9f;
            }
        }
        return false;
    }

    // Escape opens the quit box.
    void OpenQuitBox()
    {
        g_Input.keyDown[VK_ESCAPE] = 1;
        Passes(1);
    }

    // The mouse on the quit box's "yes" or "no", each drawn from its left edge.
    void PointAtAnswer(bool yes)
    {
        const QuitBoxLayout box = GetQuitBoxLayout();
        const char* text = MenuText(yes ? 22 : 23);
        PointAtItem(text, (yes ? box.yesX : box.noX) + g_FontMenu0.GetTextWidth(text) * g_UiScaleX / 2.0f, box.y);
    }

    // Escape, then the quit box's "yes", as a player leaves a game.
    void LeavePlay()
    {
        if (g_GameState != GAME_STATE_PLAYING)
            return;
        if (!EndScreenShowing())
            OpenQuitBox();
        PointAtAnswer(true);
        Click();
        Expect(g_GameState == GAME_STATE_MAIN_MENU, "the main menu after leaving a game");
        BackToMainMenu();
    }

    // In play, Escape opens the quit box (the mouse on "no"), whose "no" goes back to play; then
    // the last life is lost.
    void QuitBoxAndGameOver()
    {
        OpenQuitBox();
        Expect(g_InGameQuitBox == 1, "the in-game quit box");
        PointAtAnswer(false);
        Passes(5);
        Shoot("quit_box", "In-game quit box",
            { PointFact("pointer", (float)g_Input.mouseX, (float)g_Input.mouseY) });
        Click();
        Expect(g_InGameQuitBox == 0, "play after the quit box's no");
        // The shell's own answer to a frame that lost the last life.
        g_StagePlayCalls.unloadLevel();
        BeginGameOver();
        PointAt(g_RenderContext.width * 0.5f, g_RenderContext.height * 0.75f);
        Passes(90);
        Expect(g_GameOverTimer > 0, "the game-over screen");
        Shoot("game_over", "Game over");
        LeaveEndScreen(true);
        BackToMainMenu();
    }

    // In play the stage jump (Z O V, then 2 9 9, a key a pass) passes the last stage: the
    // game-complete screen, pictured a while into its frames, then left with Escape.
    void GameComplete()
    {
        std::vector<std::string> facts;
        if (!Expect(StartStage(1, &facts), "a stage to jump from")) {
            LeavePlay();
            return;
        }
        for (const SDL_Scancode key : { SDL_SCANCODE_Z, SDL_SCANCODE_O, SDL_SCANCODE_V, SDL_SCANCODE_2, SDL_SCANCODE_9,
                 SDL_SCANCODE_9 }) {
            PressAndRelease(key);
            Passes(1);
        }
        for (int i = 0; i < 100 && g_GameCompleteTimer == 0; i++)
            Passes(1);
        if (Expect(g_GameCompleteTimer > 0, "the game-complete screen")) {
            Passes(90);
            Shoot("game_complete", "Game complete");
        }
        g_Input.keyDown[VK_ESCAPE] = 1;
        Passes(1);
        Expect(g_GameState == GAME_STATE_MAIN_MENU, "the main menu after Escape on the game-complete screen");
        BackToMainMenu();
    }

    // The logo intro two seconds in (drawn last: it leaves its own settings behind).
    void Intro()
    {
        StartLogoIntro();
        for (int i = 0; i < 60; i++) {
            AdvanceManualClock(2 * PASS_COUNTS);
            StepLogoIntro();
        }
        TourShot s { "intro", "Logo intro", CaptureFrame(), {}, {} };
        if (s.picture.pixels != nullptr)
            shot(s);
        free(s.picture.pixels);
        EndLogoIntro();
    }
};

} // namespace

bool RunScreenTour(const char* dataDir, int width, int height, const std::function<void(const TourShot&)>& shot,
    std::vector<std::string>* missed)
{
    if (!EnterGameFolder(dataDir) || !StartGameHeadless(width, height))
        return false;
    g_ImageFontTextObserver = HearText;
    Tour tour { shot, missed };
    tour.MainMenu("main_menu_fr", "Main menu, French");
    tour.HelpTopOnly("help_top_fr", "Help, top, French");
    tour.OptionsThenEnglish();
    tour.MainMenu("main_menu_en", "Main menu, English");
    tour.Help();
    tour.MenuScreen(1, GAME_STATE_HIGH_SCORES, 10, "high_scores", "High scores");
    tour.MenuScreen(5, GAME_STATE_CREDITS, 90, "credits", "Credits");
    tour.Presentation();
    tour.NewGameKeyboard();
    tour.Editor();
    tour.Play(1, "play_normal", "Stage 1 (normal)");
    tour.Play(5, "play_bonus", "Stage 5 (bonus)");
    tour.Play(3, "play_boss", "Stage 3 (boss)");
    tour.Play(8, "play_ray", "Stage 8 (ray)");
    tour.Play(16, "play_turret", "Stage 16 (turret)");
    tour.GameComplete();
    tour.Intro();
    g_ImageFontTextObserver = nullptr;
    EndGameHeadless();
    return true;
}
