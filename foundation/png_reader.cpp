#include "foundation/png_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include "foundation/crc32.h"
#include "foundation/inflate.h"
#include "foundation/picture_file.h"
#include "platform/file_paths.h"

uint8_t g_PngHeader[13];
uint32_t g_PngWidth = 0;
uint32_t g_PngHeight = 0;
uint8_t* g_PngFilteredRows = nullptr;
uint8_t* g_PngRows = nullptr;
const uint8_t* g_PngMemoryData = nullptr;
size_t g_PngMemoryPos = 0;
size_t g_PngMemoryLength = 0;

static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Deflate expands at most 1032 times (a 258-byte match in two 1-bit codes); image data that
// would need more than that is damaged, which is known before anything is allocated (a small
// file claiming a huge size would otherwise take gigabytes only to be refused).
static constexpr uint64_t DEFLATE_MAX_EXPANSION = 1032;

typedef void (*UnfilterFunction)(int row);
// By bytes per pixel (1, 3, 4) and filter type (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth).
static const UnfilterFunction s_Unfilters[3][5] = {
    {UnfilterNone1, UnfilterSub1, UnfilterUp1, UnfilterAverage1, UnfilterPaeth1},
    {UnfilterNone3, UnfilterSub3, UnfilterUp3, UnfilterAverage3, UnfilterPaeth3},
    {UnfilterNone4, UnfilterSub4, UnfilterUp4, UnfilterAverage4, UnfilterPaeth4},
};

size_t ReadMemoryBytes(uint8_t* destination, size_t count)
{
    const size_t left = g_PngMemoryLength - g_PngMemoryPos;
    const size_t n = count < left ? count : left;
    if (n == 0)
        return 0;
    memcpy(destination, g_PngMemoryData + g_PngMemoryPos, n);
    g_PngMemoryPos += n;
    return n;
}

int JoinChunkData(PngChunkData* accumulated, const uint8_t* chunk, size_t chunkLength)
{
    if (chunkLength > accumulated->capacity - accumulated->length) {
        size_t capacity = accumulated->capacity ? accumulated->capacity : 65536;
        while (capacity - accumulated->length < chunkLength)
            capacity *= 2;
        uint8_t* bytes = static_cast<uint8_t*>(realloc(accumulated->bytes, capacity));
        if (!bytes)
            return 0;
        accumulated->bytes = bytes;
        accumulated->capacity = capacity;
    }
    memcpy(accumulated->bytes + accumulated->length, chunk, chunkLength);
    accumulated->length += chunkLength;
    return 1;
}

// Sum of the lengths of the IDAT chunks from the read position on, walking the chunks as the
// chunk loop does.
static size_t IdatLengthAhead()
{
    size_t total = 0;
    for (size_t pos = g_PngMemoryPos; g_PngMemoryLength - pos >= 12;) {
        const uint8_t* chunk = g_PngMemoryData + pos;
        const uint32_t length = ReadBigEndian32(chunk);
        if (length >= 0x80000000u || size_t(length) + 12 > g_PngMemoryLength - pos ||
            memcmp(chunk + 4, "IEND", 4) == 0)
            break;
        if (memcmp(chunk + 4, "IDAT", 4) == 0)
            total += length;
        pos += size_t(length) + 12;
    }
    return total;
}

// What differs between the file and the memory loader.
struct PngLoadRules {
    bool fromFile;
};

// R, G, B, A of one RGB pixel under an alpha mode.
static inline void ModePixel(int r, int g, int b, int mode, const PngLoadRules& rules, uint8_t* out)
{
    const uint8_t opaque = uint8_t(g_ImageOpaqueAlpha);
    uint8_t alpha = 255;
    switch (mode) {
    case 1:
        alpha = r + g + b < 10 ? 0 : opaque;
        break;
    case 2: {
        const float l = (g / 255.0f * 0.7f + r / 255.0f * 0.2f) + b / 255.0f * 0.1f;
        int value;
        if (rules.fromFile) {
            value = l > 0.7f ? 255 : l < 0.2f ? 0 : int(((l - 0.2f) * 255.0f) * 2.0f);
            if (g_ImageFillColorOn == 1) {
                r = g_ImageFillRed & 0xFF;
                g = g_ImageFillGreen & 0xFF;
                b = g_ImageFillBlue & 0xFF;
            }
        } else {
            value = l > 0.7f ? 255 : int((l * 255.0f) / 0.7f);
        }
        alpha = uint8_t(value > 255 ? 255 : value);
        break;
    }
    case 3: alpha = 128; break;
    case 4: alpha = 70; break;
    case 5: alpha = 150; break;
    case 6: alpha = opaque; break;
    case 7:
        // The memory loader has no key colour: mode 7 is opaque there, like the modes above 7.
        if (!rules.fromFile)
            break;
        if (AbsInt(r - 255) < 3 && g < 3 && AbsInt(b - 255) < 3)
            r = g = b = alpha = 0;
        else
            alpha = opaque;
        break;
    default:
        break;
    }
    out[0] = uint8_t(r);
    out[1] = uint8_t(g);
    out[2] = uint8_t(b);
    out[3] = alpha;
}

// Widens count RGB pixels or palette indices at the start of buffer into R, G, B, A pixels in
// the same buffer, from the last pixel backwards so that no source byte is overwritten before
// it is read.
static void ExpandToRgba(uint8_t* buffer, size_t count, int colourType, const uint8_t* palette, int mode,
                         const PngLoadRules& rules)
{
    if (colourType == 3) {
        for (size_t i = count; i-- > 0;) {
            const uint8_t* entry = palette + buffer[i] * 3;
            uint8_t* out = buffer + i * 4;
            const uint8_t r = entry[0], g = entry[1], b = entry[2];
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = 255;
        }
    } else if (mode == 0) {
        for (size_t i = count; i-- > 0;) {
            const uint8_t* src = buffer + i * 3;
            const uint8_t r = src[0], g = src[1], b = src[2];
            uint8_t* out = buffer + i * 4;
            out[3] = 255;
            out[2] = b;
            out[1] = g;
            out[0] = r;
        }
    } else {
        for (size_t i = count; i-- > 0;) {
            const uint8_t* src = buffer + i * 3;
            ModePixel(src[0], src[1], src[2], mode, rules, buffer + i * 4);
        }
    }
}

// Work buffers of one decode, released together.
struct PngWork {
    PngChunkData joined = {nullptr, 0, 0};
    uint8_t* inflated = nullptr;
    uint8_t* pixels = nullptr;
    ~PngWork()
    {
        free(joined.bytes);
        free(inflated);
        free(pixels);
        g_PngFilteredRows = nullptr;
        g_PngRows = nullptr;
    }
};

// Decodes the PNG held at g_PngMemoryData; returns null on success or the reason of the failure.
static const char* DecodePng(Image* image, char mode, const PngLoadRules& rules)
{
    uint8_t head[33];
    // A file too short for its header, or one that is no PNG at all (another picture format under
    // a .png name), would otherwise be decoded from whatever its bytes happen to hold.
    if (ReadMemoryBytes(head, sizeof head) != sizeof head || memcmp(head, PNG_SIGNATURE, 8) != 0)
        return "not a PNG file";
    // The IHDR length is not read and its type is not compared: the header is the 13 bytes at
    // its fixed place, and the CRC over the type as read and those bytes vouches for them.
    memcpy(g_PngHeader, head + 16, 13);
    // A damaged header leaves nothing to decode: giving the image its claimed size with pixels
    // never written would hand over whatever the buffer held as a sound picture.
    if (ChunkCrc(head + 12, g_PngHeader, 13) != ReadBigEndian32(head + 29))
        return "IHDR CRC mismatch";
    g_PngWidth = ReadBigEndian32(g_PngHeader);
    g_PngHeight = ReadBigEndian32(g_PngHeader + 4);
    const int bitDepth = g_PngHeader[8];
    const int colourType = g_PngHeader[9];
    const int interlace = g_PngHeader[12];
    if (!ImageSizeAllowed(g_PngWidth, g_PngHeight))
        return "unsupported image size";
    if (bitDepth != 8)
        return "unsupported bit depth (only 8 bits per sample are read)";
    // Grey + alpha (4) has two bytes per pixel and 1, 5 and 7 on are no PNG colour type: read as
    // RGB, their data would come out as a garbled picture with no word said.
    if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 6)
        return "unsupported colour type";
    // Deflate and the five row filters are the only methods PNG has; data under any other would
    // be decoded by the wrong rules into a garbled picture handed over as sound.
    if (g_PngHeader[10] != 0 || g_PngHeader[11] != 0)
        return "unknown compression or filter method";
    if (interlace != 0)
        return "interlaced images are not read";

    // Chunk loop: the palette and the image data that pass their CRC. A chunk that runs past the
    // end of the data ends the loop like the end of the file.
    static const int BYTES_PER_PIXEL[7] = {1, 0, 3, 1, 0, 0, 4};
    const size_t bpp = size_t(BYTES_PER_PIXEL[colourType]);
    uint8_t palette[768] = {};
    PngWork work;
    const uint8_t* single = nullptr;   // the data of the only IDAT chunk, read in place
    size_t singleLength = 0;
    int idatCount = 0;
    const size_t idatTotal = IdatLengthAhead();
    while (g_PngMemoryLength - g_PngMemoryPos >= 12) {
        const uint8_t* chunk = g_PngMemoryData + g_PngMemoryPos;
        const uint32_t length = ReadBigEndian32(chunk);
        if (length >= 0x80000000u)
            return "chunk length out of range";
        if (size_t(length) + 12 > g_PngMemoryLength - g_PngMemoryPos)
            break;
        const uint8_t* type = chunk + 4;
        const uint8_t* data = chunk + 8;
        g_PngMemoryPos += size_t(length) + 12;
        if (memcmp(type, "PLTE", 4) == 0) {
            memcpy(palette, data, length < 768 ? length : 768);
        } else if (memcmp(type, "IDAT", 4) == 0) {
            if (ChunkCrc(type, data, length) != ReadBigEndian32(data + length))
                continue;
            // The first chunk is used where it lies; a second one starts the joined copy.
            if (idatCount == 0) {
                single = data;
                singleLength = length;
            } else {
                // One allocation holds every chunk, so the joining stays linear.
                if (idatCount == 1) {
                    work.joined.bytes = static_cast<uint8_t*>(malloc(idatTotal));
                    work.joined.capacity = work.joined.bytes ? idatTotal : 0;
                    if (!JoinChunkData(&work.joined, single, singleLength))
                        return "out of memory";
                }
                if (!JoinChunkData(&work.joined, data, length))
                    return "out of memory";
            }
            idatCount++;
        } else if (memcmp(type, "IEND", 4) == 0) {
            break;
        }
    }
    const uint8_t* stream = idatCount > 1 ? work.joined.bytes : single;
    const size_t streamLength = idatCount > 1 ? work.joined.length : singleLength;
    if (streamLength <= 2)
        return "no image data";

    const size_t rowBytes = bpp * g_PngWidth;
    const uint64_t inflatedSize = uint64_t(rowBytes + 1) * g_PngHeight;
    if (inflatedSize > uint64_t(streamLength) * DEFLATE_MAX_EXPANSION)
        return "image data too short for the image size";
    // One buffer serves the inflated data, the rows and the pixels: it holds the larger of the
    // inflated data and the image's pixels.
    const size_t count = size_t(g_PngWidth) * g_PngHeight;
    const bool indexMode = colourType == 3 && rules.fromFile && mode == IMAGE_MODE_PALETTE_INDEX;
    const size_t pixelBytes = colourType == 0 ? count : count * 4;
    const size_t bufferSize = size_t(inflatedSize) > pixelBytes ? size_t(inflatedSize) : pixelBytes;
    work.inflated = static_cast<uint8_t*>(malloc(bufferSize));
    if (!work.inflated)
        return "out of memory";

    // The zlib header (2 bytes) is skipped unexamined. The data must fill every row: rows it
    // leaves unfilled would hand over whatever the buffer held as pixels. The compressed stream
    // must also end within the image data: a stream cut short is damage even when the rows are
    // already full. What the stream holds after the last row is left out.
    g_InflateOutputLimit = unsigned(inflatedSize);
    g_InflateNodeCount = 0;
    const int produced = InflateRawWhole(stream + 2, unsigned(streamLength - 2), work.inflated);
    g_InflateNodeCount = 0;
    if (produced == INFLATE_STREAM_CUT)
        return "the compressed image data is cut off before the end of its stream";
    if (produced < 0)
        return "corrupt image data";
    if (uint64_t(produced) != inflatedSize)
        return "the image data ends before the last row";

    // Each row in order: take its filter-type byte, move its bytes down over the filter-type
    // bytes before it (so the filtered rows lie end to end), and reconstruct it in place, where
    // the row above is already reconstructed.
    g_PngFilteredRows = work.inflated;
    g_PngRows = work.inflated;
    const int bppIndex = bpp == 1 ? 0 : bpp == 3 ? 1 : 2;
    for (uint32_t r = 0; r < g_PngHeight; r++) {
        const uint8_t* src = work.inflated + size_t(r) * (rowBytes + 1);
        const int filter = src[0];
        // No encoder writes a filter type above 4; such a byte comes only from damaged data, and
        // reconstructing its row with some other predictor would hand over a garbled picture as
        // if it were sound (and every row below it, which is predicted from it).
        if (filter > 4)
            return "unknown row filter type";
        memmove(work.inflated + size_t(r) * rowBytes, src + 1, rowBytes);
        s_Unfilters[bppIndex][filter](int(r));
    }

    // Grey and RGBA rows are the pixels themselves; RGB rows and palette colours widen to
    // 4 bytes per pixel; palette indices stay one byte per pixel at the start of a buffer of
    // 4 bytes per pixel (the rest zeroed).
    if (indexMode)
        memset(work.inflated + count, 0, pixelBytes - count);
    else if (colourType == 2 || colourType == 3)
        ExpandToRgba(work.inflated, count, colourType, palette, mode, rules);
    uint8_t* pixels = work.inflated;
    if (bufferSize != pixelBytes) {
        pixels = static_cast<uint8_t*>(realloc(work.inflated, pixelBytes));
        if (!pixels)
            return "out of memory";
    }
    work.inflated = nullptr;
    work.pixels = pixels;

    image->pixels = work.pixels;
    work.pixels = nullptr;
    image->width = int32_t(g_PngWidth);
    image->height = int32_t(g_PngHeight);
    image->hasAlpha = colourType == 6;
    image->singleChannel = colourType == 0;
    return nullptr;
}

static void LoadPng(const uint8_t* data, size_t length, Image* image, char mode, const PngLoadRules& rules,
                    const char* name)
{
    g_PngMemoryData = data;
    g_PngMemoryLength = data ? length : 0;
    g_PngMemoryPos = 0;
    const char* problem = DecodePng(image, mode, rules);
    g_PngMemoryData = nullptr;
    g_PngMemoryLength = 0;
    g_PngMemoryPos = 0;
    if (problem) {
        fprintf(stderr, "image: %s: %s\n", name, problem);
        ClearImage(image);
    }
}

void LoadPngStream(FILE* file, const char* name, Image* image, char mode)
{
    size_t length = 0;
    unsigned char* data = ReadWholeStream(file, size_t(std::numeric_limits<long>::max()), &length);
    LoadPng(data, data ? length : 0, image, mode, PngLoadRules{true}, name);
    free(data);
}

bool LoadPngFile(const char* path, Image* image, char mode)
{
    return LoadPictureFile(path, image, mode, LoadPngStream);
}

void LoadPngMemory(const uint8_t* data, size_t length, Image* image, char mode)
{
    LoadPng(data, length, image, mode, PngLoadRules{false}, "PNG in memory");
}
