// Full-screen slides: one picture the size of the screen, cut into 256 x 256 tiles and shown
// with a fade in and a fade out; a slide in mode 4 waits for a click or Enter.
#pragma once

#include <cstdint>

struct CRenderContext;

constexpr int SLIDE_TILE_SIZE = 256;
constexpr int SLIDE_FIRST_TILE_SLOT = 220;
// Tile slots of one row are 16 apart, so a screen gets at most 16 tile columns.
constexpr int SLIDE_MAX_TILE_COLUMNS = 16;

// Sources of a slide's picture.
constexpr uint8_t SLIDE_KIND_IMAGE = 0;
constexpr uint8_t SLIDE_KIND_COMPOSITION = 2;
// Modes: 1 ends at full brightness at time 1.1; 4 waits at time 1.5 for the player; others are
// plain slides that Escape fades out.
constexpr uint8_t SLIDE_MODE_SHORT = 1;
constexpr uint8_t SLIDE_MODE_WAIT = 4;

struct SlideScreen {
    uint8_t* pixels; // screen width x height RGBA, rows top to bottom
    float time;      // 0 to 3
    float step;      // added every frame
    uint8_t kind;
    uint8_t mode;
    uint8_t skip;    // the player dismissed a waiting slide
    int tilesMade;
};

struct SlideContext {
    CRenderContext* context;
    int firstTileSlot;
    float alpha;       // the most alpha any slide reaches
    int tileAlpha;     // tiles keep an alpha channel when set
    int tileColumns;
    int tileRows;

    SlideContext();
};

extern SlideContext g_SlideContext;

void SetSlideContext(CRenderContext* context);
void SetSlideFirstSlot(int unused);
void SetSlideAlpha(float alpha);
void InitSlideScreen(SlideScreen* slide, uint8_t mode, const char* path, float step, uint8_t kind);
// InitSlideScreen's fields alone, for a slide whose picture is made apart.
void PrepareSlideScreen(SlideScreen* slide, uint8_t mode, float step, uint8_t kind);

// Fills the picture from an image file (kind 0) or a UI composition (kind 2); anything that
// cannot be shown leaves it black.
void BuildSlideScreen(SlideScreen* slide, const char* path);
// The two halves of BuildSlideScreen, for a picture drawn only when it is first shown: a black
// picture of the screen's size (given back), then the picture drawn into it at the width and
// height it was made at.
void MakeSlidePicture(SlideScreen* slide, int* width, int* height);
void FillSlidePicture(SlideScreen* slide, const char* path, int width, int height);
// Draws one frame and advances the time; returns 1 when the slide has ended (its tiles are
// freed then), else 0.
int DrawSlideScreen(SlideScreen* slide);
// Frees the tile slots and the picture.
void ReleaseSlideScreen(SlideScreen* slide);

// Renders the composition at path into the W x H RGB(A) picture; false when it cannot.
bool RenderSlideComposition(const char* path, uint8_t* pixels, int width, int height);
