// Start-up, the main loop's pass and shutdown.
#include "game/shell/program/game_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "game/level/brick_instances.h"
#include "game/level/brick_types.h"
#include "game/level/effect_meshes.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_resources.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/menu_frame.h"
#include "game/level/menu_texts.h"
#include "game/level/paddle.h"
#include "game/level/play_view.h"
#include "game/level/screen_metrics.h"
#include "game/play/lightning_bolts.h"
#include "game/play/play_camera.h"
#include "game/shell/editor/editor_texts.h"
#include "game/shell/editor/level_editor.h"
#include "game/shell/files/config_files.h"
#include "game/shell/files/high_scores.h"
#include "game/shell/files/score_submitter.h"
#include "game/shell/files/user_folders.h"
#include "game/shell/program/main_script_check.h"
#include "game/shell/program/texture_slots.h"
#include "game/shell/screens/credits_screen.h"
#include "game/shell/screens/end_screens.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/screens/high_score_screen.h"
#include "game/shell/screens/menu_widgets.h"
#include "game/shell/screens/new_game_screen.h"
#include "game/shell/screens/options_screen.h"
#include "game/shell/screens/quit_boxes.h"
#include "game/shell/screens/stage_running.h"
#include "game/shell/sequences/end_title.h"
#include "game/shell/sequences/logo_intro.h"
#include "game/shell/sequences/presentation_pages.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/text_tables.h"
#include "game/shell/window/window_input.h"
#include "mesh/object3d.h"
#include "platform/file_paths.h"
#include "platform/ini_files.h"
#include "platform/shell_open.h"
#include "platform/win32.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "scripts/script_codegen.h"
#include "screens2d/image_font.h"
#include "screens2d/input_state.h"
#include "screens2d/layer2d.h"
#include "screens2d/slide_screen.h"
#include "sound/music_player.h"
#include "sound/sound_device.h"
#include "sound/sound_effect.h"

char g_GameName[512];
char g_GameSubTitle[512];

namespace {

const int POINTER_TEXTURE = 0;
const int WHITE_TEXTURE = 1010;

// Frames per second of the render context, from the renderer's clock. The first update has no
// previous one to measure from, and two updates within one count of the clock would divide by
// zero: both leave the figure as it was.
int64_t s_LastFigureCounter = 0;

void UpdateFrameFigure()
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    if (s_LastFigureCounter != 0 && frequency.QuadPart > 0) {
        const float ms = (float)((now.QuadPart - s_LastFigureCounter) * 1000) / (float)frequency.QuadPart;
        if (ms > 0.0f)
            g_RenderContext.framesPerSecond = 1000.0f / ms;
    }
    s_LastFigureCounter = now.QuadPart;
}

void PresentAndCount()
{
    g_RenderContext.PresentFrame();
    UpdateFrameFigure();
}

// The text tables of a language; a language without tables falls back to language 0.
bool LoadLanguageTexts(int language)
{
    char path[64];
    snprintf(path, sizeof path, "data/textes%d.txt", language);
    if (!LoadMenuTexts(path)) {
        if (language == 0 || !LoadMenuTexts("data/textes0.txt"))
            return false;
        language = 0;
    }
    snprintf(path, sizeof path, "data/aide%d.txt", language);
    LoadHelpTexts(path);
    return true;
}

// The pointer picture alone on the first texture stage: a screen before it (the end title) may
// leave the second stage adding its own texture.
void DrawPointer()
{
    g_RenderContext.FlushQuadBatch();
    g_RenderContext.SetState(14, 0);
    g_RenderContext.SetState(5, 1);
    g_RenderContext.BindTexture(POINTER_TEXTURE);
    g_RenderContext.SetState(6, 1);
    g_RenderContext.SetState(1, 0);
    g_RenderContext.DrawQuad2D((float)g_Input.mouseX, (float)g_Input.mouseY, 32, 32, 0, 0, 1, 1, 1, 1, 1);
    g_RenderContext.SetState(6, 0);
    g_RenderContext.SetState(1, 1);
    g_RenderContext.FlushQuadBatch();
}

// Outside play, and in play while the quit box or an end screen asks for a click, unless the
// game holds the mouse.
bool PointerShown()
{
    if (g_Input.captureMouse != 0)
        return false;
    return g_GameState != GAME_STATE_PLAYING || g_InGameQuitBox == 1 || EndScreenShowing();
}

void ApplySoundSettings()
{
    if (g_Config.sound == 1)
        EnableSoundEffects();
    else
        DisableSoundEffects();
    SetMusicVolume(g_Config.volume / 10.0f);
    SetMusicFadeMode(g_Config.music == 1 ? 4 : 3);
}

// The screens of the states.
void DrawState()
{
    switch (g_GameState) {
    case GAME_STATE_MAIN_MENU:
        DrawMenuBackground();
        DrawMenuFrame(MainMenuFrame());
        MainMenu();
        // The help page's models and pictures are loaded as the menu leaves for it.
        if (g_GameState == GAME_STATE_HELP)
            LoadHelpScreen();
        break;
    case GAME_STATE_HIGH_SCORES:
        DrawMenuBackground();
        DrawMenuFrame(SCORE_PANEL_X, SCORE_PANEL_Y, SCORE_PANEL_WIDTH, SCORE_PANEL_HEIGHT);
        DrawHighScoresScreen();
        break;
    case GAME_STATE_CREDITS:
        g_RenderContext.BindTexture(MENU_BACKGROUND_TEXTURE);
        g_RenderContext.DrawQuad2D(0, 0, (float)g_RenderContext.width, (float)g_RenderContext.height, 0, 0, 1, 1, 1, 1, 1);
        CreditsScreen();
        break;
    case GAME_STATE_NEW_GAME:
        DrawMenuBackground();
        NewGameScreen();
        break;
    case GAME_STATE_OPTIONS:
        DrawMenuBackground();
        DrawMenuFrame(OptionsFrame());
        OptionsScreen();
        break;
    case GAME_STATE_HELP:
        g_RenderContext.SetState(1, 0);
        g_RenderContext.BindTexture(MENU_BACKGROUND_TEXTURE);
        g_RenderContext.DrawQuad2D(0, 0, (float)g_RenderContext.width, (float)g_RenderContext.height, 0, 0, 1, 1, 1, 1, 1);
        g_RenderContext.SetState(1, 1);
        HelpScreen();
        break;
    case GAME_STATE_PLAYING:
        PlayingState();
        break;
    case GAME_STATE_QUIT_CONFIRM:
        DrawMenuBackground();
        QuitConfirmScreen();
        break;
    case GAME_STATE_PRESENTATION_PAGE:
        DrawMenuBackground();
        PresentationPageScreen();
        break;
    case GAME_STATE_PRESENTATION_SLIDESHOW:
        DrawMenuBackground();
        PresentationSlideshowScreen();
        break;
    case GAME_STATE_LEVEL_EDITOR:
        LevelEditorState();
        break;
    case GAME_STATE_QUIT:
    case GAME_STATE_QUIT_NOW:
        g_ExitCode = g_MenuExitCode;
        break;
    default:
        break;
    }
}

void HandleEscape()
{
    if (g_Input.keyDown[VK_ESCAPE] != 1)
        return;
    g_Input.keyDown[VK_ESCAPE] = 0;
    switch (g_GameState) {
    case GAME_STATE_MAIN_MENU:
        g_GameState = GAME_STATE_QUIT_CONFIRM;
        g_MenuExitCode = 2;
        break;
    case GAME_STATE_HIGH_SCORES:
    case GAME_STATE_CREDITS:
    case GAME_STATE_NEW_GAME:
        g_GameState = GAME_STATE_MAIN_MENU;
        break;
    case GAME_STATE_LEVEL_EDITOR:
        LeaveLevelEditor();
        break;
    default:
        break;
    }
}

// html.ini names the page opened at exit: only an existing local .html file under html/. The
// name goes to the desktop's opener, so anything else (a program, a web address, a file outside
// the game) would be run or opened at the file's word. It is taken from the start folder, where
// the default ".\html\index.html" names the game's page; taken from inside html/ it would name
// html/html/index.html, which is not there.
void OpenClosingHtmlPage()
{
    char name[1024];
    GetPrivateProfileStringA("Html", "FileName", ".\\html\\index.html", name, sizeof name, ".\\data\\html.ini");
    std::string path(name);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    while (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    const bool local = path.rfind("html/", 0) == 0 && path.find("..") == std::string::npos &&
        path.find(':') == std::string::npos && path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
    if (!local) {
        fprintf(stderr, "html.ini: \"%s\" is not a local page under html/; nothing opened\n", name);
        return;
    }
    if (!DataFileExists(path.c_str()))
        return;
    ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void DropRenderObject(CRenderObject*& object)
{
    if (object == nullptr)
        return;
    object->Release();
    delete object;
    object = nullptr;
}

// What start-up made for the whole run and shutdown does not otherwise release: the shared
// effects, the effect meshes and the bolt strip.
void ReleaseRunObjects()
{
    DropRenderObject(g_EffectObject);
    DropRenderObject(g_BrickEffectWide);
    DropRenderObject(g_BrickEffectTall);
    ReleaseEffectMeshes();
    if (g_BoltStripMesh) {
        g_BoltStripMesh->Free();
        delete g_BoltStripMesh;
        g_BoltStripMesh = nullptr;
    }
}

} // namespace

int GameStartup()
{
    g_BrickParallax[0] = 0.0f;
    g_BrickParallax[1] = 0.0f;
    GetPrivateProfileStringA("Name", "GameName", "3D Ruvex", g_GameName, sizeof g_GameName, "data/gamename.ini");
    GetPrivateProfileStringA("Name", "SubTitle", "Ovalis", g_GameSubTitle, sizeof g_GameSubTitle, "data/gamename.ini");

    if (!DataFileExists("data/textes0.txt") || !LoadMenuTexts("data/textes0.txt")) {
        fprintf(stderr, "The game's data set is missing: data/textes0.txt cannot be read (see README)\n");
        return 0;
    }
    LoadLanguageList();
    SetUpUserFolders();
    LoadCONFIG();
    // A language the list lacks (a damaged languages.txt) runs as 0, but the setting stays as
    // read, so the exit saves the player's choice back.
    const int language = ClampLanguage(g_Config.language);
    if (language != g_Config.language)
        ReportUnlistedLanguage(g_Config.language);
    if (!LoadLanguageTexts(language)) {
        fprintf(stderr, "The game's data set is missing: data/textes0.txt cannot be read (see README)\n");
        return 0;
    }
    LoadShortConfig();
    // The tables start as a first run writes them: a score file lost since (deleted, never
    // written) would otherwise leave ten nameless entries of 0, and the places a short file
    // lacks would read so too.
    ResetHighScores();
    LoadHighScores();
    ReadDefinitionFile(g_EditorTextKeywords, "data/scripts/editeur.txt");
    if (!CheckMainScript())
        return 0;

    g_RenderContext.window = g_MainWindow;
    g_RenderContext.instance = g_AppInstance;
    g_RenderContext.SetState(22, 0);
    g_RenderContext.stencilEnabled = 0;
    g_RenderContext.SetState(8, 42);
    g_RenderContext.SetRenderTargetBaseSize(128);
    g_RenderContext.SetState(28, 68);
    g_RenderContext.SetState(22, 1);
    for (CRenderObject*& ship : g_IntroShipObjects)
        ship = nullptr;
    if (!g_RenderContext.InitDevice(g_Screen.desktopWidth, g_Screen.desktopHeight, 0)) {
        fprintf(stderr, "No graphics device could be created; see troubleshooting.html\n");
        WriteTroubleshootingPage();
        ShellExecuteA(nullptr, "open", "troubleshooting.html", nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    }
    g_RenderContext.SetState(27, 0);
    g_RenderContext.aspect = g_Screen.aspectFactor;
    g_RenderContext.SetFullViewport();
    SetUiScales(g_RenderContext.width, g_RenderContext.height);
    g_RenderContext.ClearFrame();
    PresentAndCount();

    LoadFont(0);
    DrawLoadingScreen(0.05f);
    InitTitleFonts();
    LoadScoreSettings();
    LoadEnemyDefinitions();
    LoadPaddleModel();
    static const int states17[][2] = { { 6, 0 }, { 3, 1 }, { 5, 1 }, { 5, 6 }, { 1, 1 }, { 4, 1 }, { 4, 5 } };
    for (const auto& s : states17)
        g_RenderContext.SetState(s[0], s[1]);
    SetSlideContext(&g_RenderContext);
    SetSlideFirstSlot(SLIDE_FIRST_TILE_SLOT);
    LoadPresentationList();

    if (g_Config.soundCard == 1 && LoadGameSounds(g_MainWindow) == 1 && g_SoundRunning) {
        SelectMusicModule(g_MenuMusic);
        SetMusicVolume(g_Config.volume / 10.0f);
        SetMusicFadeMode(g_Config.music == 1 ? 2 : 3);
    }
    if (g_Config.sound == 1)
        EnableSoundEffects();
    else
        DisableSoundEffects();

    RunLogoIntro();
    RunStartupSlides();
    g_RenderContext.SetState(4, 5);
    g_RenderContext.ClearFrame();
    PresentAndCount();
    static const int states24[][2] = { { 7, 16 }, { 6, 0 }, { 3, 1 }, { 5, 1 }, { 5, 6 }, { 1, 1 }, { 4, 1 }, { 4, 5 } };
    for (const auto& s : states24)
        g_RenderContext.SetState(s[0], s[1]);
    g_RenderContext.nearPlane = 0.1f;
    g_RenderContext.farPlane = 100.0f;

    LoadGameResources();

    static uint8_t white[32 * 32 * 4];
    memset(white, 255, sizeof white);
    g_RenderContext.CreateSquareTextureInSlot(WHITE_TEXTURE, 32, white, 32, 0);
    g_RenderContext.SetState(7, 9);
    for (int font = 1; font < 6; font++)
        LoadFont(font);
    g_RenderContext.SetState(7, 8);
    g_RenderContext.SetState(7, 16);
    LoadPointerTexture(POINTER_TEXTURE);
    LoadTextureSlot(2, "data/gfx/divers/dialog1.png", 256, 1, 0);
    LoadTextureSlot(3, "data/gfx/divers/dialog2.png", 256, 1, 0);
    g_RenderContext.SetState(7, 9);
    LoadTextureSlot(1011, "data/gfx/divers/up.png", 0, 1, 1);
    g_RenderContext.SetState(7, 15);
    BuildEffectMeshes();
    InitEffectTables();
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    g_RenderContext.SetState(7, 11);
    LoadTextureSlot(511, "data/gfx/logo/titlemap.png", 0, 0, 1);
    g_RenderContext.SetState(7, 12);
    g_ImageOpaqueAlpha = 255;
    g_ImageFillColorOn = 0;
    LoadTextureSlot(103, "data/gfx/divers/phong.png", 256, 2, 0);

    g_Stage = 1;
    g_RenderContext.ClearFrame();
    PresentAndCount();
    memset(g_BrickInstances, 0, sizeof g_BrickInstances);
    LoadMenuBackdrop();

    g_ExitCode = 0;
    g_GameState = GAME_STATE_MAIN_MENU;
    g_MenuExitCode = 1;
    g_Layer2D.tiltAngle = 30.0f;
    PumpOneMessage();
    g_Input.keyDown[VK_ESCAPE] = 0;
    ResetFrameTimer();
    return 1;
}

int GameRunPass()
{
    if (g_ExitCode != 0)
        return 0;
    // A quit of code 0 (F12) taken here, or a window closed here or during start-up, ends the loop
    // with everything saved.
    if (PumpOneMessage() == 0 || g_QuitRequested) {
        g_ExitCode = 1;
        return 0;
    }

    if (g_Input.mediaRemoved == 1) {
        if (g_RenderContext.BeginFrame()) {
            g_RenderContext.ClearFrame();
            DrawMenuLabel(MenuText(55), (float)(g_RenderContext.height / 2));
            FrameTimer();
            g_RenderContext.EndFrame();
            PresentAndCount();
        }
        return 1;
    }

    ApplySoundSettings();
    if (!g_RenderContext.BeginFrame())
        return 1;
    g_RenderContext.nearPlane = 0.1f;
    g_RenderContext.farPlane = 100.0f;
    g_RenderContext.ClearFrame();

    if (g_Input.keyDown[VK_PRIOR])
        g_Layer2D.tiltAngle += 1.0f;
    if (g_Input.keyDown[VK_NEXT])
        g_Layer2D.tiltAngle -= 1.0f;
    if (g_Layer2D.tiltAngle < 5.0f)
        g_Layer2D.tiltAngle = 5.0f;
    if (g_Layer2D.tiltAngle > 30.0f)
        g_Layer2D.tiltAngle = 30.0f;
    g_Layer2D.tilt = g_Config.flatDisplay ? 0 : 1;
    g_PlayFlatDisplay = g_Config.flatDisplay ? 1 : 0;

    DrawState();

    if (PointerShown())
        DrawPointer();
    if (g_Input.keyDown[VK_F9]) {
        g_Input.keyDown[VK_F9] = 0;
        g_RenderContext.SaveScreenshotTGA((std::string(g_CapturesFolder) + "screenshot").c_str());
        ResetFrameTimer();
    }
    if (g_Input.rightButton)
        g_Input.keyDown[VK_ESCAPE] = 0;
    HandleEscape();

    g_RenderContext.EndFrame();
    PresentAndCount();
    return g_ExitCode == 0 ? 1 : 0;
}

void GameShutdown()
{
    FinishScoreSubmissions();
    ShowClosingPage();
    if (g_ExitCode != 2)
        SaveCONFIG();
    SaveHighScores();
    if (g_SoundRunning) {
        g_ChunkRequest = 0;
        StopMusicPlayer();
        ReleaseSoundEffects();
    }
    UnloadHelpScreen();
    UnloadEditorResources(); // the game may end inside the editor
    ReleaseEditorTexts();
    UnloadGameResources();
    ReleaseRunObjects();
    ReleaseTitleFonts();
    for (int font = 2; font < 6; font++)
        g_ImageFontSources[font].font->Release();
    FreeBrickInstances();
    PoolFree();
    g_FontFile.Release();
    UnloadEnemyDefinitions();
    UnloadPaddleModel();
    g_FontMain.Release();
    g_RenderContext.Shutdown();
    SaveShortConfig();
    OpenClosingHtmlPage();
    g_QuitRequested = 0;
}

void GameMain()
{
    if (!GameStartup())
        return;
    while (GameRunPass()) {
    }
    GameShutdown();
}
