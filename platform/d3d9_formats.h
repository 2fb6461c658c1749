// Pixel formats of textures and surfaces: sizes, and conversion of their pixels to and from
// 8-bit BGRA (bytes blue, green, red, alpha), expanding narrow channels by bit replication.
#pragma once

#include <cstdint>

#include "platform/d3d9_types.h"

// Bytes per pixel, 0 for formats textures cannot hold.
int FormatBytesPerPixel(D3DFORMAT format);
int IsTextureFormat(D3DFORMAT format);
int IsDepthFormat(D3DFORMAT format);

void ConvertPixelsToBgra8(D3DFORMAT format, const uint8_t* source, int count, uint8_t* bgra);
void ConvertPixelsFromBgra8(D3DFORMAT format, const uint8_t* bgra, int count, uint8_t* destination);
