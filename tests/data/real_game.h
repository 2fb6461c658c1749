// The real program started headless on the generated data set, as a player starts it: the start
// folder's data/ is the build's data, start-up runs whole with Escape held through its intro and
// slides (tools/headless), and then every main-loop pass lasts the time the test gives it on a hand-driven clock. Inputs go in
// as the window delivers them: mouse moves from the centre and button presses.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Starts the game at that screen size, once per process and size: a game running at another
// size is ended first. False when it cannot start.
bool StartRealGame(int width, int height);

// A new game from the given stage, as a level code starts one (nine lives), up to the first
// frame of its level.
void StartStageFromCode(int stage);

// One pass of the main loop lasting `ms` milliseconds of the game's clock.
void RealPass(int ms = 17);
// The same pass with its frame of play played but not drawn (what else the pass shows, an end
// screen or a box, is drawn): play's state moves as in a drawn pass, in a fraction of the time.
void UndrawnPass(int ms = 17);

// The mouse moved from the screen's centre by (dx, dy) pixels (the window puts the cursor back).
void MoveMouseBy(int dx, int dy);
// The left or right button pressed or released over the screen's centre.
void PressButton(bool left, bool down);
// The mouse moved to (x, y) and the left button pressed and released there.
void ClickAt(int x, int y);
// A key (SDL scancode) pressed and released.
void TypeKey(int scancode);

// The last frame's pixels as 0xRRGGBB, rows from the top.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
Frame ReadFrame();

// One piece drawn alone by the game's own drawing calls: a frame cleared to pure green (no piece
// of the data set is), the flat layer centred on (cx, cy) at `scale` pixels a unit, whose plane
// maps play units straight to pixels, then `draw`; the pixels read back.
struct AloneDrawing {
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        bool Empty() const { return x1 < x0; }
        int Width() const { return x1 - x0 + 1; }
        int Height() const { return y1 - y0 + 1; }
    };
    Frame frame;
    float originX = 0, originY = 0, scale = 1;
    // The pixel of a play point.
    void ToPixel(float x, float y, int* px, int* py) const;
    // The box of every pixel drawn.
    Box Covered() const;
    // The share of a play rectangle's pixels that are drawn, and their mean colour.
    float Coverage(float x0, float y0, float x1, float y1, int* r = nullptr, int* g = nullptr, int* b = nullptr) const;
};
AloneDrawing DrawAlone(float cx, float cy, float scale, const std::function<void()>& draw);
