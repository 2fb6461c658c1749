// Truevision TGA files: a reader for the uncompressed and run-length-encoded image types, and a
// writer of uncompressed true-colour files.
#pragma once
#include <cstddef>
#include <cstdint>
#include "foundation/image.h"

constexpr int TGA_OK = 1;
constexpr int TGA_ERR_OPEN = 2;          // the file cannot be opened, or holds no data
constexpr int TGA_ERR_MEMORY = 4;        // an allocation failed
constexpr int TGA_ERR_DATA = 8;          // bad size, short file, or colour-map type not fitting the image type
constexpr int TGA_ERR_UNSUPPORTED = 64;  // a type, depth, colour map or descriptor this reader does not decode

struct CTgaReader {
    int16_t width;
    int16_t height;
    int16_t bitsPerPixel;
    int32_t imageSize;      // bytes of decoded pixels: (bitsPerPixel / 8) x width x height
    int8_t imageType;
    uint8_t* image;         // decoded pixels (new[])
    uint8_t* palette;       // 256 entries of R, G, B (new[])
    uint8_t* fileData;      // the whole file while it is decoded (new[])
    size_t fileLength;      // bytes in fileData

    CTgaReader();
    ~CTgaReader();
    CTgaReader(const CTgaReader&) = delete;
    CTgaReader& operator=(const CTgaReader&) = delete;

    int Load(const char* path);
    int ParseHeader();
    int ReadRawImage();
    int DecodeRle();
    int ReadPalette();
    void SwapRedBlue();
    void FlipRows();

    int GetBitsPerPixel() const { return bitsPerPixel; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    uint8_t* GetImage() const { return image; }
    uint8_t* GetPalette() const { return palette; }

private:
    int Decode();
    size_t PixelOffset() const;
};

// Fills the image from a TGA file; on any failure the image is left empty (null pixels, size 0)
// and one line goes to stderr.
void LoadTgaImage(const char* path, Image* image);
// Writes the image as an uncompressed true-colour TGA (32 bits with alpha, else 24), bottom row
// first. Nothing is written for a single-channel image or one wider or taller than 32767.
void SaveTgaFile(const char* path, const Image* image);
