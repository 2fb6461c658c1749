// JPEG 2000 pictures through the OpenJPEG codec: finding the codestream in a file or block,
// converting the codec's component planes into Image pixels, and encoding Images with fixed
// coding parameters. Every block this layer allocates for a decode or an encode is recorded in
// g_CodecAllocations and released at the end of the call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "foundation/image.h"

struct opj_image;

struct AllocationTracker {
    void** pointers;   // blocks in allocation order
    size_t* sizes;     // byte size of the block at the same index
    int32_t count;
    int32_t capacity;  // grows by doubling from 16,384 entries
};
extern AllocationTracker g_CodecAllocations;

void CodecAllocInit();
void* CodecMalloc(size_t size);
void* CodecCalloc(size_t count, size_t size);
void* CodecRealloc(void* pointer, size_t size);
void CodecFreeAll();

// Quantisation step of one subband, as the codestream stores it.
struct J2kStepSize {
    int exponent;
    int mantissa;
};

// Code-block style bit: each coding pass ends in a way a decoder can check (PTERM).
constexpr int J2K_PREDICTABLE_TERMINATION = 0x10;

// Coding parameters of one component.
struct J2kComponentParams {
    int resolutions;          // decomposition levels + 1
    int codeBlockWidthExp;    // code-block size 2^exp
    int codeBlockHeightExp;
    int codeBlockStyle;
    int reversible;           // 1: reversible 5/3 wavelet, 0: irreversible 9/7
    int quantisationStyle;    // 0: none
    int guardBits;
    int roiShift;
    J2kStepSize stepSizes[97];
};

// Coding parameters of an encode: one tile, one quality layer.
struct J2kCodingParams {
    int tileX0, tileY0, tileWidth, tileHeight, tilesX, tilesY;
    int codingStyle;
    int progression;          // 0: layer-resolution-component-position
    int layers;
    uint64_t layerBudget;     // bytes
    int componentTransform;
    int componentCount;
    J2kComponentParams components[4];
};

void ComputeStepSizes(J2kComponentParams* params, int precision);
void EncodeStepSize(int step, int bitCount, J2kStepSize* result);
int FloorLog2(int value);
int CeilDiv(int a, int b);

// Fill the codec image's planes from the image (allocated with the codec's own allocator, since the
// codec takes them over when compression starts); 1, or 0 when memory runs out.
int ImageToJ2kComponents(opj_image* codecImage, const Image* image);
int GreyImageToJ2kComponent(opj_image* codecImage, const Image* image);

// Loaders. The file loader applies the alpha mode to 3-component images; the block and memory
// decoders give them alpha 255. Corrupt or unsupported data empties the image and prints one line;
// picture data the codec finds damaged while decoding (the check of predictable termination) is
// corrupt too.
bool LoadJpeg2000Image(const char* path, Image* image, char mode);
// The file loader's decode of an open stream from its start (left open); name is the file for its
// lines. LoadJpeg2000Image says in one line a file that is there but does not open; it gives false
// when nothing is there (nothing said).
void LoadJpeg2000Stream(FILE* file, const char* name, Image* image, char mode);
void ReadJ2kBlock(FILE* file, Image* image);
void DecodeJ2kMemory(size_t length, const uint8_t* data, Image* image);
// Decodes a block {32-bit little-endian length, codestream} of at most `available` bytes and
// returns the block's size (length + 4), or -1 when the block does not fit in `available`.
int DecodeJ2kBlock(const uint8_t* block, size_t available, Image* image);

// Writers: byte budget = ratePercent x raw size / 100. SaveJ2kFile and WriteJ2kBlock return 0
// when written, 1 when nothing was produced or written; EncodeJ2kMemory stores a malloc'ed buffer
// in *buffer (the caller frees it, also after a failure) and returns the codestream length or -1.
int SaveJ2kFile(const Image* image, const char* path, int ratePercent);
int WriteJ2kBlock(const Image* image, FILE* file, int ratePercent);
int EncodeJ2kMemory(int ratePercent, const Image* image, uint8_t** buffer);
