// A render context with an open device on a hidden window, for tests that draw and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "renderer/render_context.h"

class RenderTest : public ::testing::Test {
protected:
    CRenderContext* context = nullptr;

    // Opens a device of the given size on `context` (made here when null); the stencil request
    // as the game writes it.
    void Open(int width = 256, int height = 192, bool stencil = false);
    void TearDown() override;

    // The back buffer's pixel at (x, y) as 0xRRGGBB.
    uint32_t Pixel(int x, int y);
    // A texture of one colour (RGBA bytes) in the slot.
    void SolidTexture(int number, int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255, int flags = 0);
};

// True when each channel of two 0xRRGGBB colours differs by at most `tolerance`.
bool NearColour(uint32_t a, uint32_t b, int tolerance = 8);
#define EXPECT_RGB(actual, expected) \
    EXPECT_TRUE(NearColour(actual, expected)) << std::hex << "got 0x" << (actual) << " expected 0x" << (expected)
