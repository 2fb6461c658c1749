// The program's own PNG reader: chunk parsing with CRC checks, the program's own inflater, row
// unfiltering, and the alpha modes that turn plain RGB pictures into transparent textures.
// It reads 8-bit, non-interlaced grey, RGB, palette and RGBA images; anything else, and damaged
// files, leave an empty Image (null pixels) and one line on stderr.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "foundation/image.h"

// Decoder state of the image being read; one image is decoded at a time.
extern uint8_t g_PngHeader[13];
extern uint32_t g_PngWidth;
extern uint32_t g_PngHeight;
extern uint8_t* g_PngFilteredRows;   // filtered rows without their filter-type bytes
extern uint8_t* g_PngRows;           // reconstructed rows (the reader uses one buffer for both)
extern const uint8_t* g_PngMemoryData;
extern size_t g_PngMemoryPos;
extern size_t g_PngMemoryLength;

// A file that cannot be opened leaves the image as it was; one that is there but cannot be read
// is said in one line naming it and why. False when nothing is there (nothing said).
bool LoadPngFile(const char* path, Image* image, char mode);
// The PNG an open stream holds from its start (left open); name is the file for its lines.
void LoadPngStream(FILE* file, const char* name, Image* image, char mode);
// A complete PNG of length bytes held in memory.
void LoadPngMemory(const uint8_t* data, size_t length, Image* image, char mode);

int AbsInt(int value);
float AbsIntToFloat(int value);
int PaethPredictor(int a, int b, int c);

// Each reconstructs row r of g_PngRows from row r of g_PngFilteredRows (and row r - 1 of
// g_PngRows) for an image of g_PngWidth pixels of 1, 3 or 4 bytes; the two may be one buffer.
void UnfilterNone1(int row);
void UnfilterSub1(int row);
void UnfilterUp1(int row);
void UnfilterAverage1(int row);
void UnfilterPaeth1(int row);
void UnfilterNone3(int row);
void UnfilterSub3(int row);
void UnfilterUp3(int row);
void UnfilterAverage3(int row);
void UnfilterPaeth3(int row);
void UnfilterNone4(int row);
void UnfilterSub4(int row);
void UnfilterUp4(int row);
void UnfilterAverage4(int row);
void UnfilterPaeth4(int row);

// The image data of all IDAT chunks, gathered in one buffer that grows geometrically.
struct PngChunkData {
    uint8_t* bytes;
    size_t length;
    size_t capacity;
};
// Appends a chunk's data; 0 when memory runs out.
int JoinChunkData(PngChunkData* accumulated, const uint8_t* chunk, size_t chunkLength);

// Copies up to count bytes from g_PngMemoryData at g_PngMemoryPos, advances the position and
// returns the number copied (fewer at the end of the data).
size_t ReadMemoryBytes(uint8_t* destination, size_t count);
