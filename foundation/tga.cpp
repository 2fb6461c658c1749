#include "foundation/tga.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include "foundation/byte_order_io.h"
#include "foundation/image_save.h"
#include "platform/file_paths.h"

static constexpr size_t TGA_HEADER_SIZE = 18;
static constexpr size_t TGA_PALETTE_SIZE = 768;

static int ReadLe16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

CTgaReader::CTgaReader()
    : width(0), height(0), bitsPerPixel(0), imageSize(0), imageType(0), image(nullptr),
      palette(nullptr), fileData(nullptr), fileLength(0)
{
}

CTgaReader::~CTgaReader()
{
    delete[] image;
    delete[] palette;
    delete[] fileData;
}

int CTgaReader::Load(const char* path)
{
    delete[] image;
    delete[] palette;
    delete[] fileData;
    image = palette = fileData = nullptr;
    fileLength = 0;
    FILE* file = OpenDataFile(path, "rb");
    if (!file)
        return TGA_ERR_OPEN;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return TGA_ERR_OPEN;
    }
    if (length > 0) {
        fileData = new (std::nothrow) uint8_t[size_t(length)];
        if (!fileData) {
            fclose(file);
            return TGA_ERR_MEMORY;
        }
        fileLength = fread(fileData, 1, size_t(length), file);
    }
    fclose(file);
    if (fileLength == 0) {
        delete[] fileData;
        fileData = nullptr;
    }
    return Decode();
}

// Checks the header against the image type, decodes the pixels and puts them in R, G, B order
// with the rows as the descriptor asks.
int CTgaReader::Decode()
{
    const int header = ParseHeader();
    if (header != TGA_OK)
        return header;
    const int colorMapType = fileData[1];
    const size_t pixelOffset = PixelOffset();
    int result;
    switch (imageType) {
    case 1:
    case 9:
        if (colorMapType != 1)
            return TGA_ERR_DATA;
        if (imageType == 1 && fileLength < pixelOffset + size_t(imageSize))
            return TGA_ERR_DATA;
        result = imageType == 1 ? ReadRawImage() : DecodeRle();
        if (result == TGA_OK)
            result = ReadPalette();
        break;
    case 2:
    case 10:
        if (colorMapType != 0)
            return TGA_ERR_DATA;
        // Red and blue are bytes 0 and 2 of a 3- or 4-byte pixel; exchanging them in narrower
        // pixels would write past the end of the decoded buffer.
        if (bitsPerPixel != 24 && bitsPerPixel != 32)
            return TGA_ERR_UNSUPPORTED;
        if (imageType == 2 && fileLength < pixelOffset + size_t(imageSize))
            return TGA_ERR_DATA;
        result = imageType == 2 ? ReadRawImage() : DecodeRle();
        if (result == TGA_OK)
            SwapRedBlue();
        break;
    case 3:
        if (colorMapType != 0)
            return TGA_ERR_DATA;
        if (fileLength < pixelOffset + size_t(imageSize))
            return TGA_ERR_DATA;
        result = ReadRawImage();
        break;
    default:
        return TGA_ERR_UNSUPPORTED;
    }
    if (result != TGA_OK)
        return result;
    if (fileData[17] & 0x10)
        FlipRows();
    delete[] fileData;
    fileData = nullptr;
    fileLength = 0;
    return TGA_OK;
}

size_t CTgaReader::PixelOffset() const
{
    return TGA_HEADER_SIZE + fileData[0] + (fileData[1] == 1 ? TGA_PALETTE_SIZE : 0);
}

int CTgaReader::ParseHeader()
{
    if (!fileData)
        return TGA_ERR_OPEN;
    if (fileLength < TGA_HEADER_SIZE)
        return TGA_ERR_DATA;
    const uint8_t* h = fileData;
    if (h[1] > 1)
        return TGA_ERR_UNSUPPORTED;
    if (h[2] > 11)
        return TGA_ERR_UNSUPPORTED;
    if (h[1] == 1 && (ReadLe16(h + 3) != 0 || ReadLe16(h + 5) != 256 || h[7] != 24))
        return TGA_ERR_UNSUPPORTED;
    imageType = int8_t(h[2]);
    width = int16_t(ReadLe16(h + 12) - ReadLe16(h + 8));
    height = int16_t(ReadLe16(h + 14) - ReadLe16(h + 10));
    if (width < 1 || height < 1)
        return TGA_ERR_DATA;
    bitsPerPixel = h[16];
    if (h[17] > 32)
        return TGA_ERR_UNSUPPORTED;
    if (!ImageSizeAllowed(width, height))
        return TGA_ERR_UNSUPPORTED;
    // The size is formed in 64 bits; a run-length-encoded file cannot expand to more than 128
    // pixels per packet, which bounds what a short file may ask to allocate.
    const int64_t size = int64_t(bitsPerPixel / 8) * width * height;
    if (size > INT32_MAX)
        return TGA_ERR_DATA;
    if ((h[2] == 9 || h[2] == 10) && size > int64_t(fileLength) * 128)
        return TGA_ERR_DATA;
    imageSize = int32_t(size);
    return TGA_OK;
}

int CTgaReader::ReadRawImage()
{
    const size_t offset = PixelOffset();
    if (imageSize < 0 || fileLength < offset + size_t(imageSize))
        return TGA_ERR_DATA;
    image = new (std::nothrow) uint8_t[size_t(imageSize)];
    if (!image)
        return TGA_ERR_MEMORY;
    memcpy(image, fileData + offset, size_t(imageSize));
    return TGA_OK;
}

// Run packets (header 128 or more) repeat one pixel header - 127 times; raw packets carry
// header + 1 pixels. A file that ends before every pixel is decoded is refused: the rest of the
// buffer would otherwise reach the image as uninitialised memory.
int CTgaReader::DecodeRle()
{
    // Pixels under 8 bits have no whole bytes: the image size is then 0 and nothing is read.
    const size_t pixelSize = size_t(bitsPerPixel / 8);
    if (imageSize < 0)
        return TGA_ERR_DATA;
    image = new (std::nothrow) uint8_t[size_t(imageSize)];
    if (!image)
        return TGA_ERR_MEMORY;
    const size_t total = size_t(imageSize);
    size_t pos = PixelOffset();
    size_t out = 0;
    while (out < total) {
        if (pos >= fileLength)
            return TGA_ERR_DATA;
        const int header = fileData[pos++];
        if (header >= 128) {
            if (fileLength - pos < pixelSize)
                return TGA_ERR_DATA;
            for (int n = header - 127; n > 0 && out < total; n--) {
                memcpy(image + out, fileData + pos, pixelSize);
                out += pixelSize;
            }
            pos += pixelSize;
        } else {
            size_t bytes = size_t(header + 1) * pixelSize;
            if (bytes > total - out)
                bytes = total - out;
            if (fileLength - pos < bytes)
                return TGA_ERR_DATA;
            memcpy(image + out, fileData + pos, bytes);
            out += bytes;
            pos += size_t(header + 1) * pixelSize;
        }
    }
    return TGA_OK;
}

int CTgaReader::ReadPalette()
{
    const size_t offset = TGA_HEADER_SIZE + fileData[0];
    // The colour map is 768 bytes whatever the file holds: a file that ends before it would have
    // the copy read past the file's data.
    if (fileLength < offset + TGA_PALETTE_SIZE)
        return TGA_ERR_DATA;
    palette = new (std::nothrow) uint8_t[TGA_PALETTE_SIZE];
    if (!palette)
        return TGA_ERR_MEMORY;
    memcpy(palette, fileData + offset, TGA_PALETTE_SIZE);
    for (size_t i = 0; i < TGA_PALETTE_SIZE; i += 3)
        std::swap(palette[i], palette[i + 2]);
    return TGA_OK;
}

void CTgaReader::SwapRedBlue()
{
    if (!image || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return;
    const size_t pixelSize = size_t(bitsPerPixel / 8);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; i++)
        std::swap(image[i * pixelSize], image[i * pixelSize + 2]);
}

void CTgaReader::FlipRows()
{
    if (!image)
        return;
    const size_t rowBytes = size_t(width) * size_t(bitsPerPixel / 8);
    for (int top = 0, bottom = height - 1; top < bottom; top++, bottom--) {
        uint8_t* a = image + size_t(top) * rowBytes;
        uint8_t* b = image + size_t(bottom) * rowBytes;
        for (size_t i = 0; i < rowBytes; i++)
            std::swap(a[i], b[i]);
    }
}

static const char* TgaResultText(int result)
{
    switch (result) {
    case TGA_ERR_OPEN: return "cannot be opened";
    case TGA_ERR_MEMORY: return "out of memory";
    case TGA_ERR_DATA: return "damaged or truncated";
    default: return "unsupported TGA type";
    }
}

// Turns the reader's pixels into the image: grey stays one byte per pixel, palette indices and
// 24-bit pixels become R, G, B, 255, 32-bit pixels keep their alpha.
static void TgaReaderToImage(const CTgaReader& reader, const char* name, Image* image)
{
    const size_t count = size_t(reader.width) * size_t(reader.height);
    uint8_t* pixels = static_cast<uint8_t*>(malloc(count * 4));
    if (!pixels) {
        fprintf(stderr, "image: %s: out of memory\n", name);
        return;
    }
    // 15- and 16-bit (and narrower) pixels have no conversion; copying them as 32-bit pixels
    // would read past the decoded buffer.
    const int depth = reader.bitsPerPixel;
    if (depth != 8 && depth != 24 && depth != 32) {
        free(pixels);
        fprintf(stderr, "image: %s: %d-bit TGA pixels are not supported\n", name, depth);
        return;
    }
    const uint8_t* src = reader.image;
    int singleChannel = 0;
    int hasAlpha = 0;
    if (reader.bitsPerPixel == 8 && reader.imageType == 3) {
        memcpy(pixels, src, count);
        singleChannel = 1;
    } else if (reader.bitsPerPixel == 8) {
        for (size_t i = 0; i < count; i++) {
            memcpy(pixels + i * 4, reader.palette + src[i] * 3, 3);
            pixels[i * 4 + 3] = 255;
        }
    } else if (reader.bitsPerPixel == 24) {
        for (size_t i = 0; i < count; i++) {
            memcpy(pixels + i * 4, src + i * 3, 3);
            pixels[i * 4 + 3] = 255;
        }
    } else {
        memcpy(pixels, src, count * 4);
        hasAlpha = 1;
    }
    image->pixels = pixels;
    image->width = reader.width;
    image->height = reader.height;
    image->hasAlpha = hasAlpha;
    image->singleChannel = singleChannel;
}

void LoadTgaImage(const char* path, Image* image)
{
    ClearImage(image);
    CTgaReader reader;
    const int result = reader.Load(path);
    if (result != TGA_OK) {
        fprintf(stderr, "image: %s: %s\n", path, TgaResultText(result));
        return;
    }
    TgaReaderToImage(reader, path, image);
}

void SaveTgaFile(const char* path, const Image* image)
{
    // The writer reads four bytes per pixel, which a single-channel image does not have, and
    // stores the size in signed 16 bits, which a larger side would turn negative (unreadable).
    if (!image->pixels || image->singleChannel || image->width < 1 || image->height < 1 ||
        image->width > 32767 || image->height > 32767) {
        fprintf(stderr, "image: %s: cannot store this image as TGA\n", path);
        return;
    }
    const int pixelSize = image->hasAlpha ? 4 : 3;
    const size_t width = size_t(image->width);
    const size_t rowBytes = width * size_t(pixelSize);
    uint8_t* row = static_cast<uint8_t*>(malloc(rowBytes));
    if (!row) {
        fprintf(stderr, "image: %s: out of memory\n", path);
        return;
    }
    ImageSave save;
    FILE* file = ImageSaveBegin(&save, path);
    if (!file) {
        free(row);
        return;
    }
    const uint8_t header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    fwrite(header, 1, sizeof header, file);
    WriteInt16(image->width, file);
    WriteInt16(image->height, file);
    const uint8_t tail[2] = {uint8_t(pixelSize * 8), 0x10};
    fwrite(tail, 1, sizeof tail, file);
    for (int j = 0; j < image->height; j++) {
        const uint8_t* src = image->pixels + size_t(image->height - 1 - j) * width * 4;
        for (size_t x = 0; x < width; x++) {
            uint8_t* out = row + x * size_t(pixelSize);
            out[0] = src[x * 4 + 2];
            out[1] = src[x * 4 + 1];
            out[2] = src[x * 4];
            if (pixelSize == 4)
                out[3] = src[x * 4 + 3];
        }
        fwrite(row, 1, rowBytes, file);
    }
    free(row);
    ImageSaveCommit(&save);
}
