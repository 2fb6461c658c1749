// The decoded-picture record that every image loader fills, and the settings the loaders read.
#pragma once
#include <cstdint>

// Pixel rows from top to bottom; 4 bytes R, G, B, A per pixel, or one byte per pixel when
// singleChannel is 1. The buffer comes from malloc and belongs to the caller, who frees it.
struct Image {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t hasAlpha;
    int32_t singleChannel;
};

// Settings of the PNG loaders' alpha modes; game code changes them around a load and restores them.
extern int g_ImageOpaqueAlpha;   // alpha of opaque RGB pixels under modes 1, 6 and 7 (255)
extern int g_ImageFillColorOn;   // 1: mode 2 replaces every colour by the fill colour (0)
extern int g_ImageFillRed;       // the fill colour (0, 0, 0)
extern int g_ImageFillGreen;
extern int g_ImageFillBlue;

// Mode of the PNG file loader that returns the palette indices of a palette image.
constexpr char IMAGE_MODE_PALETTE_INDEX = 'X';

// Sets the record to the empty image (no pixels, size 0): what a loader leaves after bad data.
void ClearImage(Image* image);

// Largest image a loader accepts, by its pixel count: 16384 x 16384, or a strip of any width
// with as many pixels. Four bytes per pixel then stay within 2^30, so every buffer size, row
// offset and count the loaders and the users of an Image form in 32-bit ints fits; a header
// claiming more (two sides of 2^30) would overflow them into small buffers that the decoding
// then overruns.
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(1) << 28;
bool ImageSizeAllowed(int64_t width, int64_t height);
