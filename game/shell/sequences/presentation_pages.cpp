/*
 * Builds full-screen slides from the presentation list and runs them. Loading fills the start-up
 * slots, then sets the composition canvas and builds the pages; g_PresentationPagesLoaded tells
 * the page functions whether there is anything to draw. The start-up slides and the closing page
 * run loops of their own, which present frames, take messages and release their slides at the end.
 * The menu's page and the slideshow draw one step per call without beginning or presenting a
 * frame, which is left to the caller, and leave by setting g_GameState.
 */
#include "game/shell/sequences/presentation_pages.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/level/screen_metrics.h"
#include "game/shell/window/frame_figure.h"
#include "game/shell/window/main_window.h"
#include "game/shell/window/shell_state.h"
#include "game/shell/window/window_input.h"
#include "platform/file_paths.h"
#include "platform/win32.h"
#include "platform/window.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"
#include "screens2d/ui_composition.h"

SlideScreen g_StartupSlides[PRESENTATION_SLIDE_CAPACITY];
int g_StartupSlideCount = 0;
SlideScreen g_PresentationPages[PRESENTATION_PAGE_COUNT];
int g_PresentationPagesLoaded = 0;
SlideScreen g_SlideshowSlides[SLIDESHOW_CAPACITY];
int g_SlideshowCount = 0;
int g_SlideshowCurrent = 0;

namespace {

constexpr uint8_t PLAIN_SLIDE_MODE = 3;
constexpr float SLIDE_STEP = 0.01f;
// Indices from 0, so the header's page 2 is index 1 here and its page 3 is index 2.
constexpr int MENU_PAGE = 1;
constexpr int CLOSING_PAGE = 2;

// Both callers run this before BuildPages, and it takes the render context's current size, which
// is how a reload picks up a new screen size.
void SetCanvas(const PresentationList& list)
{
    snprintf(g_CompositionFolder, sizeof g_CompositionFolder, "%s", list.compositionFolder.c_str());
    ResetCompositionCanvas();
    SetCompositionOutputSize(g_RenderContext.width, g_RenderContext.height);
}

void BuildPages(const PresentationList& list)
{
    for (int page = 0; page < PRESENTATION_PAGE_COUNT; page++) {
        g_PresentationPages[page].pixels = nullptr;
        InitSlideScreen(&g_PresentationPages[page], SLIDE_MODE_WAIT, list.pages[page].c_str(), SLIDE_STEP,
            SLIDE_KIND_COMPOSITION);
    }
    g_PresentationPagesLoaded = 1;
}

// The flag makes a second call return at once, so the pages are not released twice.
void ReleasePages()
{
    if (!g_PresentationPagesLoaded)
        return;
    for (SlideScreen& page : g_PresentationPages)
        ReleaseSlideScreen(&page);
    g_PresentationPagesLoaded = 0;
}

} // namespace

bool ReadPresentationList(PresentationList* list)
{
    FILE* file = OpenDataFile(PRESENTATION_LIST_PATH, "rb");
    if (file == nullptr) {
        fprintf(stderr, "%s cannot be read; no presentation slides or pages\n", PRESENTATION_LIST_PATH);
        return false;
    }
    std::vector<char> text;
    char buffer[4096];
    size_t got;
    // Reading stops at 1 MiB: after 256 full buffers the size is 1048576, so a 257th is read but
    // not added, and the parser sees a cut text.
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.insert(text.end(), buffer, buffer + got);
    fclose(file);
    std::string error;
    if (!ParsePresentationList(text.data(), text.size(), list, &error)) {
        fprintf(stderr, "%s: %s; no presentation slides or pages\n", PRESENTATION_LIST_PATH, error.c_str());
        return false;
    }
    // A successful parse can still leave a note here: with 20 slides named it is printed, and
    // loading goes on with the first 16.
    if (!error.empty())
        fprintf(stderr, "%s: %s\n", PRESENTATION_LIST_PATH, error.c_str());
    return true;
}

void LoadPresentationList()
{
    // A second load replaces what the first one built.
    for (int i = 0; i < g_StartupSlideCount; i++)
        ReleaseSlideScreen(&g_StartupSlides[i]);
    g_StartupSlideCount = 0;
    ReleasePages();
    PresentationList list;
    if (!ReadPresentationList(&list))
        return;
    // The parser keeps at most PRESENTATION_SLIDE_CAPACITY names, which is what holds this index
    // inside g_StartupSlides.
    for (const std::string& name : list.slides) {
        SlideScreen& slide = g_StartupSlides[g_StartupSlideCount++];
        slide.pixels = nullptr;
        InitSlideScreen(&slide, PLAIN_SLIDE_MODE, name.c_str(), SLIDE_STEP, SLIDE_KIND_IMAGE);
    }
    SetCanvas(list);
    BuildPages(list);
}

// Reads before it releases, unlike LoadPresentationList: if the list cannot be read now, the pages
// already built stay in use.
void ReloadPresentationPages()
{
    PresentationList list;
    if (!ReadPresentationList(&list))
        return;
    ReleasePages();
    SetCanvas(list);
    BuildPages(list);
}

void RunStartupSlides()
{
    CRenderContext& context = g_RenderContext;
    g_Input.keyDown[VK_ESCAPE] = 0;
    context.focal = 768.0f;
    // The index moves only by what DrawSlideScreen returns, so a slide is repeated until it ends,
    // and a frame that cannot begin just tries the same slide again.
    for (int i = 0; i < g_StartupSlideCount && !g_QuitRequested;) {
        if (context.BeginFrame()) {
            context.ClearFrame();
            i += DrawSlideScreen(&g_StartupSlides[i]);
            context.EndFrame();
            PresentFrameCounted();
        }
        // Outside the BeginFrame block, so the loop also rests while no frame can be drawn.
        Sleep(20);
        PumpOneMessage();
        if (g_QuitRequested)
            break;
        if (g_Input.keyDown[VK_ESCAPE] == 1) {
            // Cleared so that the press that ended the slides is not taken again by the next
            // screen.
            g_Input.keyDown[VK_ESCAPE] = 0;
            break;
        }
    }
    for (int i = 0; i < g_StartupSlideCount; i++)
        ReleaseSlideScreen(&g_StartupSlides[i]);
    g_StartupSlideCount = 0;
    context.focal = g_UiScaleX * 768.0f;
}

int PresentationPageScreen()
{
    if (!g_PresentationPagesLoaded) {
        g_GameState = GAME_STATE_MAIN_MENU;
        return 1;
    }
    SlideScreen& page = g_PresentationPages[MENU_PAGE];
    SetSlideAlpha(0.85f);
    const int ended = DrawSlideScreen(&page);
    SetSlideAlpha(1.0f);
    if (ended) {
        g_GameState = GAME_STATE_MAIN_MENU;
        // Rewound so that the page starts from the beginning when the menu opens it again.
        page.time = 0.0f;
        page.skip = 0;
    }
    return ended;
}

void PresentationSlideshowScreen()
{
    // Also catches the empty list: 0 >= 0 holds, so no slide is drawn.
    if (g_SlideshowCurrent < 0 || g_SlideshowCurrent >= g_SlideshowCount) {
        g_SlideshowCurrent = 0;
        g_GameState = GAME_STATE_MAIN_MENU;
        return;
    }
    SetSlideAlpha(0.85f);
    g_SlideshowCurrent += DrawSlideScreen(&g_SlideshowSlides[g_SlideshowCurrent]);
    SetSlideAlpha(1.0f);
    if (g_SlideshowCurrent >= g_SlideshowCount) {
        g_SlideshowCurrent = 0;
        g_GameState = GAME_STATE_MAIN_MENU;
        for (int i = 0; i < g_SlideshowCount; i++) {
            g_SlideshowSlides[i].time = 0.0f;
            g_SlideshowSlides[i].skip = 0;
        }
    }
}

void ShowClosingPage()
{
    if (!g_PresentationPagesLoaded)
        return;
    CRenderContext& context = g_RenderContext;
    // Once the window is gone (closed here or before) nobody is left to click the page away.
    for (;;) {
        // Messages are taken before the test, so a close that arrives in this pass ends the loop
        // before another frame is drawn.
        PumpOneMessage();
        if (g_QuitRequested || g_MainWindow == nullptr || !IsWindow(g_MainWindow))
            break;
        int ended = 0;
        if (context.BeginFrame()) {
            context.ClearFrame();
            ended = DrawSlideScreen(&g_PresentationPages[CLOSING_PAGE]);
            context.EndFrame();
            PresentFrameCounted();
        }
        if (ended)
            break;
    }
    ReleasePages();
}
