// A started game with the data the menu screens read, driven by posted window messages.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/win32.h"

// The menu texts of the fixture: "<prefix> n" for lines 0 to 95 (58 "Player"), three credit lines
// (the middle one starting with '*') and "END".
std::string ScreenMenuTexts(const std::string& prefix);

// A picture of one colour, with its folders.
void WritePlainPng(const char* path, int width, int height, uint8_t r, uint8_t g, uint8_t b);

// A 24-bit TGA capture read back: the pixel at (x, y) from the top.
struct ScreenCapture {
    std::string bytes;
    int width = 0, height = 0;
    bool Load(const std::string& path);
    void Pixel(int x, int y, int* r, int* g, int* b) const;
    // Pixels of the rectangle that are mostly the colour (0 red, 1 green, 2 blue).
    int CountColour(int x0, int y0, int x1, int y1, int channel) const;
};

struct CImageFont;

// A text an image font drew: which font, the text, its left edge, top, width and height in pixels
// (the font's height, scaled), and its colour.
struct DrawnText {
    const CImageFont* font;
    std::string text;
    float x, y, width, height;
    float r, g, b;
};

class ShellScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the data tree into a new folder; StartGame runs start-up on it.
    void WriteDataTree();
    void StartGame();
    // One pass of the main loop.
    void Pass();
    // One pass, and the texts the image fonts drew in it.
    std::vector<DrawnText> PassDrawingTexts();
    // Passes until no message waits (at most ten).
    void Drain();
    // Moves the mouse there (one pass), then posts a button press and runs a pass.
    void ClickAt(int x, int y);
    void RightClickAt(int x, int y);
    void MoveTo(int x, int y);
    // Drains, posts a message through the window and runs the one pass that takes it.
    void PostAndPass(UINT message, WPARAM wParam, LPARAM lParam = 0);
    // The centre of the hover box of an item drawn centred on x at y.
    void ItemCentre(const char* text, float centreX, float y, int* x, int* itemY);
    // Clicks an item centred on the screen at y / centred on x / left edge at x.
    void ClickItem(const char* text, float y);
    void ClickItemCentredAt(const char* text, float centreX, float y);
    // F9 in a pass, and the capture it wrote.
    ScreenCapture Capture();

    bool shutDown = false;
    bool windowOpened = false;
    // The desktop size the game starts at (set before SetUp).
    int desktopWidth = 960, desktopHeight = 540;
    int captures = 0;
    // Help lines written to data/aide0.txt.
    std::string helpLines;
};
