// Showing a slide: tiles made on the first frame, the fade of each frame, the time's advance by
// mode and the player's Escape, click or Enter.
#include "screens2d/slide_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32.h"
#include "renderer/render_context.h"
#include "screens2d/input_state.h"

// Uploads a slide's picture as a grid of square textures, draws them with a brightness and an
// alpha worked out from one clock, and moves that clock on after each draw. The context has to be
// set before InitSlideScreen, which sizes the picture from it; DrawSlideScreen is then called once
// a frame until it returns 1, and ReleaseSlideScreen frees the picture. Context, slot base and
// grid size are shared through g_SlideContext, so two slides use the same texture slots and only
// one can have its tiles loaded at a time.
SlideContext g_SlideContext;

SlideContext::SlideContext()
    : context(nullptr), firstTileSlot(0), alpha(1.0f), tileAlpha(0), tileColumns(0), tileRows(0)
{
}

void SetSlideContext(CRenderContext* context)
{
    g_SlideContext.context = context;
}

void SetSlideFirstSlot(int)
{
    // The constructor leaves the base at 0; this call moves it to the fixed slot whatever the
    // argument.
    g_SlideContext.firstTileSlot = SLIDE_FIRST_TILE_SLOT;
}

void SetSlideAlpha(float alpha)
{
    g_SlideContext.alpha = alpha;
}

void PrepareSlideScreen(SlideScreen* slide, uint8_t mode, float step, uint8_t kind)
{
    // Mode 2 has no fade in: 1.9 already gives full brightness, and the fade out begins past 2.0.
    slide->time = mode == 2 ? 1.9f : 0.0f;
    slide->step = step;
    slide->kind = kind;
    slide->mode = mode;
    slide->skip = 0;
    slide->tilesMade = 0;
}

void InitSlideScreen(SlideScreen* slide, uint8_t mode, const char* path, float step, uint8_t kind)
{
    // The fields come first because the picture's source is chosen by slide->kind.
    PrepareSlideScreen(slide, mode, step, kind);
    BuildSlideScreen(slide, path);
}

static int TileSlot(int column, int row)
{
    // With the base at 220, column 2 of row 1 is slot 220 + 16 + 2 = 238.
    return g_SlideContext.firstTileSlot + 16 * row + column;
}

// Columns and rows of tiles that cover the screen, at most 16 columns: tile (c, r) lies in slot
// first + 16 r + c, so a 17th column would overwrite the next row's first tile.
static void CountTiles()
{
    CRenderContext* context = g_SlideContext.context;
    // The extra column covers the remainder: 1920 / 256 + 1 = 8. A width of exactly 1024 gives 5,
    // the last lying wholly off screen.
    int columns = context->width / SLIDE_TILE_SIZE + 1;
    if (columns > SLIDE_MAX_TILE_COLUMNS) {
        static bool told = false;
        if (!told) {
            fprintf(stderr, "slide: a screen %d pixels wide needs %d tile columns, only %d are shown\n",
                context->width, columns, SLIDE_MAX_TILE_COLUMNS);
            told = true;
        }
        columns = SLIDE_MAX_TILE_COLUMNS;
    }
    g_SlideContext.tileColumns = columns;
    g_SlideContext.tileRows = context->height / SLIDE_TILE_SIZE + 1;
}

static void MakeTiles(const SlideScreen* slide)
{
    CRenderContext* context = g_SlideContext.context;
    const int width = context->width, height = context->height;
    std::vector<uint8_t> tile((size_t)SLIDE_TILE_SIZE * SLIDE_TILE_SIZE * 4);
    context->SetState(7, 8);
    context->SetState(7, 16);
    for (int c = 0; c < g_SlideContext.tileColumns; ++c) {
        for (int r = 0; r < g_SlideContext.tileRows; ++r) {
            // The buffer is reused, so without clearing it an edge tile would keep pixels of the
            // tile before it.
            memset(tile.data(), 0, tile.size());
            // Picture columns that fall in this tile: at width 1920 and c = 7 that is 1920 - 1792
            // = 128. A column past the edge gives 0 or less, and the copy below is skipped.
            const int columns = width - SLIDE_TILE_SIZE * c < SLIDE_TILE_SIZE ? width - SLIDE_TILE_SIZE * c
                                                                               : SLIDE_TILE_SIZE;
            const int rows = height - SLIDE_TILE_SIZE * r < SLIDE_TILE_SIZE ? height - SLIDE_TILE_SIZE * r
                                                                             : SLIDE_TILE_SIZE;
            for (int y = 0; slide->pixels != nullptr && columns > 0 && y < rows; ++y) {
                // Source rows are a screen width apart and tile rows SLIDE_TILE_SIZE apart, hence
                // one copy per row.
                const uint8_t* source =
                    slide->pixels + ((size_t)(SLIDE_TILE_SIZE * r + y) * width + (size_t)SLIDE_TILE_SIZE * c) * 4;
                memcpy(tile.data() + (size_t)y * SLIDE_TILE_SIZE * 4, source, (size_t)columns * 4);
            }
            context->CreateSquareTextureInSlot(TileSlot(c, r), SLIDE_TILE_SIZE, tile.data(), SLIDE_TILE_SIZE,
                g_SlideContext.tileAlpha ? 1 : 0);
        }
    }
    context->SetState(7, 9);
    context->SetState(7, 15);
}

static void FreeTiles()
{
    CRenderContext* context = g_SlideContext.context;
    if (context == nullptr) {
        return;
    }
    // Relies on the counts of the last CountTiles; before any frame they are 0 and nothing is
    // freed.
    for (int c = 0; c < g_SlideContext.tileColumns; ++c) {
        for (int r = 0; r < g_SlideContext.tileRows; ++r) {
            context->FreeTexture(TileSlot(c, r));
        }
    }
}

static void DrawTiles(float brightness, float alpha)
{
    CRenderContext* context = g_SlideContext.context;
    context->SetState(6, 1);
    context->SetState(13, 1);
    for (int c = 0; c < g_SlideContext.tileColumns; ++c) {
        for (int r = 0; r < g_SlideContext.tileRows; ++r) {
            context->BindTexture(TileSlot(c, r));
            context->DrawQuad2DAlpha((float)(SLIDE_TILE_SIZE * c), (float)(SLIDE_TILE_SIZE * r), (float)SLIDE_TILE_SIZE,
                (float)SLIDE_TILE_SIZE, 0, 0, 1, 1, brightness, brightness, brightness, alpha);
        }
    }
    context->SetState(13, 0);
    context->SetState(6, 0);
}

// Advances the time by the slide's mode; true when the slide has ended.
static bool AdvanceSlide(SlideScreen* slide)
{
    // The clock stands still past 1.5 until skip is set; later frames then run it on to 3.0.
    if (slide->mode == SLIDE_MODE_WAIT) {
        // Once shown whole the slide waits for a click or Enter; while it fades in it takes
        // neither.
        if (slide->skip == 0 && slide->time > 1.5f) {
            if (g_Input.leftButton == 1) {
                slide->skip = 1;
                g_Input.leftButton = -1;
            }
            if (g_Input.keyDown[VK_RETURN] == 1) {
                g_Input.keyDown[VK_RETURN] = 0;
                slide->skip = 1;
            }
            return false;
        }
        slide->time += slide->step;
        if (slide->time >= 3.0f) {
            slide->time = 3.0f;
            return true;
        }
        return false;
    }
    // Ends just after full brightness is reached, with no fade out and no input read.
    if (slide->mode == SLIDE_MODE_SHORT) {
        slide->time += slide->step;
        return slide->time > 1.1f;
    }
    slide->time += slide->step;
    if (g_Input.keyDown[VK_ESCAPE]) {
        // The fade out starts from the brightness shown now.
        g_Input.keyDown[VK_ESCAPE] = 0;
        // A time of 0.4 becomes 2.6, where the brightness 3 - time is 0.4 again; from 1.0 up to
        // 2.0 it becomes 2.0, the start of the fade out.
        slide->time = 3.0f - (slide->time < 1.0f ? slide->time : 1.0f);
    }
    // The clock counts frames, not milliseconds, so this second sleep lengthens the fully bright
    // stretch.
    if (slide->time >= 1.0f && slide->time < 2.0f) {
        Sleep(5);
    }
    if (slide->time >= 3.0f) {
        slide->time = 3.0f;
        return true;
    }
    return false;
}

int DrawSlideScreen(SlideScreen* slide)
{
    // Reports the slide as ended, so a caller looping until 1 does not wait forever.
    if (g_SlideContext.context == nullptr) {
        return 1;
    }
    CountTiles();
    if (slide->tilesMade == 0) {
        MakeTiles(slide);
        slide->tilesMade = 1;
    }
    Sleep(5);
    // Brightness rises over 0 to 1, holds until 2 and falls to 0 at 3.
    float brightness = slide->time < 1.0f ? slide->time : 1.0f;
    if (slide->time > 2.0f) {
        brightness = 3.0f - slide->time;
    }
    const float most = g_SlideContext.alpha;
    float alpha = most;
    // Alpha rises until 1.5 and then stays at its most, except on a dismissed slide: at time 2.25
    // that one has 1 - 0.75 / 1.5, half of the most.
    if (slide->time > 1.5f && slide->skip == 1) {
        alpha = (1.0f - (slide->time - 1.5f) / 1.5f) * most;
    } else if (slide->time < 1.5f) {
        alpha = slide->time / 1.5f * most;
    }
    // Drawn before the clock advances, so input read in this call first shows in the next frame.
    DrawTiles(brightness, alpha);
    if (!AdvanceSlide(slide)) {
        return 0;
    }
    // The pixels are kept, so drawing the slide again makes its tiles anew.
    slide->tilesMade = 0;
    FreeTiles();
    return 1;
}

void ReleaseSlideScreen(SlideScreen* slide)
{
    FreeTiles();
    free(slide->pixels);
    // Cleared so that a second release does not free the same picture twice.
    slide->pixels = nullptr;
}
