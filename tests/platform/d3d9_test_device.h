// A window and a Direct3D device on it, for drawing tests that read pixels back.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9.h"
#include "platform/window.h"

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static const DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct WorldVertex {
    float x, y, z;
    D3DCOLOR colour;
};
static const DWORD WORLD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class DeviceTest : public ::testing::Test {
protected:
    static const int SIZE = 64;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS parameters = {};

    void SetUp() override;
    void TearDown() override;

    // The back buffer's pixel at (x, y) as 0xAARRGGBB (alpha forced to FF).
    D3DCOLOR Pixel(int x, int y);
    // A screen rectangle [x0, x1) x [y0, y1) in one colour, with texture coordinates 0..1.
    void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f);
};

// True when every channel of a and b differs by at most `tolerance` levels.
bool Near(D3DCOLOR a, D3DCOLOR b, int tolerance = 2);
#define EXPECT_COLOUR(actual, expected) \
    EXPECT_TRUE(Near(actual, expected)) << std::hex << "got 0x" << (actual) << " expected 0x" << (expected)
