#include "foundation/png_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "foundation/crc32.h"
#include "foundation/deflate.h"
#include "foundation/image_save.h"

uint32_t Adler32(const uint8_t* data, size_t length)
{
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulo.
    uint32_t s1 = 1, s2 = 0;
    while (length > 0) {
        const size_t n = length < 5552 ? length : 5552;
        for (size_t i = 0; i < n; i++) {
            s1 += data[i];
            s2 += s1;
        }
        s1 %= 65521;
        s2 %= 65521;
        data += n;
        length -= n;
    }
    return s2 << 16 | s1;
}

// How one writer lays out its rows.
struct PngLayout {
    int colourType;      // 0 grey, 2 RGB, 6 RGBA
    int filterType;      // 0 to 3
    bool reduce565;      // keep 5, 6 and 5 bits of R, G, B
};

static int BytesPerPixel(int colourType)
{
    return colourType == 0 ? 1 : colourType == 2 ? 3 : 4;
}

// Filtered rows: a filter-type byte, then each byte minus its prediction from the unfiltered
// byte to the left (a) and above (b), modulo 256.
static std::vector<uint8_t> FilterRows(const Image* image, const PngLayout& layout)
{
    const size_t bpp = size_t(BytesPerPixel(layout.colourType));
    const size_t width = size_t(image->width);
    const size_t rowBytes = bpp * width;
    const size_t sourceStep = image->singleChannel ? 1 : 4;
    static const uint8_t MASK_565[3] = {0xF8, 0xFC, 0xF8};
    std::vector<uint8_t> out((rowBytes + 1) * size_t(image->height));
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes);
    for (int y = 0; y < image->height; y++) {
        const uint8_t* src = image->pixels + size_t(y) * width * sourceStep;
        for (size_t x = 0; x < width; x++) {
            for (size_t c = 0; c < bpp; c++) {
                const uint8_t v = src[x * sourceStep + c];
                current[x * bpp + c] = layout.reduce565 ? uint8_t(v & MASK_565[c]) : v;
            }
        }
        uint8_t* row = out.data() + size_t(y) * (rowBytes + 1);
        row[0] = uint8_t(layout.filterType);
        for (size_t i = 0; i < rowBytes; i++) {
            const int a = i >= bpp ? current[i - bpp] : 0;
            const int b = previous[i];
            int prediction = 0;
            switch (layout.filterType) {
            case 1: prediction = a; break;
            case 2: prediction = b; break;
            case 3: prediction = (a + b) >> 1; break;
            default: break;
            }
            row[1 + i] = uint8_t(current[i] - prediction);
        }
        previous.swap(current);
    }
    return out;
}

static void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length)
{
    uint8_t word[4];
    WriteBigEndian32(word, uint32_t(length));
    out.insert(out.end(), word, word + 4);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length)
        out.insert(out.end(), data, data + length);
    WriteBigEndian32(word, ChunkCrc(out.data() + start, out.data() + start + 4, length));
    out.insert(out.end(), word, word + 4);
}

// The whole file: signature, IHDR, one IDAT with the zlib stream of the filtered rows, IEND.
// Empty when the image cannot be written.
static std::vector<uint8_t> BuildPng(const Image* image, const PngLayout& layout, const char* name)
{
    std::vector<uint8_t> file;
    if (!image->pixels || !ImageSizeAllowed(image->width, image->height)) {
        fprintf(stderr, "image: %s: no image to write\n", name);
        return file;
    }
    const std::vector<uint8_t> rows = FilterRows(image, layout);
    g_DeflateFastMode = 1;
    uint8_t* packed = DeflateCompress(rows.data(), unsigned(rows.size()), 2, 256);
    if (!packed || g_DeflateOutputSize <= 0) {
        free(packed);
        fprintf(stderr, "image: %s: compression failed\n", name);
        return file;
    }
    const size_t packedLength = size_t(g_DeflateOutputSize);
    std::vector<uint8_t> stream = {0x78, 0x9C};
    stream.insert(stream.end(), packed, packed + packedLength);
    free(packed);
    uint8_t word[4];
    WriteBigEndian32(word, Adler32(rows.data(), rows.size()));
    stream.insert(stream.end(), word, word + 4);

    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    file.assign(SIGNATURE, SIGNATURE + 8);
    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, uint8_t(layout.colourType), 0, 0, 0};
    WriteBigEndian32(ihdr, uint32_t(image->width));
    WriteBigEndian32(ihdr + 4, uint32_t(image->height));
    PutChunk(file, "IHDR", ihdr, sizeof ihdr);
    PutChunk(file, "IDAT", stream.data(), stream.size());
    PutChunk(file, "IEND", nullptr, 0);
    return file;
}

// Filter types 0 to 3 are the ones written; any other value would put a filter byte into the
// file that no reader can undo, so it writes None.
static int RgbFilter(int filterType)
{
    return filterType >= 0 && filterType <= 3 ? filterType : 0;
}

static void WritePngFile(const char* path, const std::vector<uint8_t>& file)
{
    if (file.empty())
        return;
    ImageSave save;
    FILE* f = ImageSaveBegin(&save, path);
    if (!f)
        return;
    fwrite(file.data(), 1, file.size(), f);
    ImageSaveCommit(&save);
}

// The caller's buffer is given with its capacity: a PNG that does not fit is not placed,
// rather than written past the buffer's end.
static void PlacePng(const std::vector<uint8_t>& file, uint8_t* output, size_t outputCapacity,
                     size_t* outputLength)
{
    *outputLength = 0;
    if (file.empty())
        return;
    if (file.size() > outputCapacity) {
        fprintf(stderr, "image: PNG of %zu bytes does not fit in %zu\n", file.size(), outputCapacity);
        return;
    }
    memcpy(output, file.data(), file.size());
    *outputLength = file.size();
}

void SavePngFile(const char* path, const Image* image, int filterType)
{
    PngLayout layout = {2, RgbFilter(filterType), false};
    if (image->hasAlpha)
        layout = {6, 0, false};
    else if (image->singleChannel)
        layout = {0, 0, false};
    WritePngFile(path, BuildPng(image, layout, path));
}

// The RGB and RGBA writers read four bytes per pixel, which a single-channel image does not
// have: they refuse it rather than read past its pixels.
void SavePngRgb(const char* path, const Image* image)
{
    if (image->singleChannel) {
        fprintf(stderr, "image: %s: SavePngRgb needs a 4-byte-per-pixel image\n", path);
        return;
    }
    WritePngFile(path, BuildPng(image, PngLayout{2, 1, false}, path));
}

void EncodePngRgba(const Image* image, uint8_t* output, size_t outputCapacity, size_t* outputLength)
{
    *outputLength = 0;
    if (image->singleChannel) {
        fprintf(stderr, "image: EncodePngRgba needs a 4-byte-per-pixel image\n");
        return;
    }
    PlacePng(BuildPng(image, PngLayout{6, 0, false}, "PNG in memory"), output, outputCapacity, outputLength);
}

void EncodePngRgb565(const Image* image, int filterType, uint8_t* output, size_t outputCapacity,
                     size_t* outputLength)
{
    *outputLength = 0;
    if (image->singleChannel) {
        fprintf(stderr, "image: EncodePngRgb565 needs a 4-byte-per-pixel image\n");
        return;
    }
    PlacePng(BuildPng(image, PngLayout{2, RgbFilter(filterType), true}, "PNG in memory"), output, outputCapacity,
             outputLength);
}
