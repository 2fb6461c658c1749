// PNG files for the image tests, made and decoded with libpng and zlib (the references).
#pragma once
#include <png.h>
#include <zlib.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline void PutBigEndian32(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Appends a chunk with its length and CRC; a nonzero crcXor damages the CRC.
inline void PutChunk(Bytes& out, const char* type, const uint8_t* data, size_t length, uint32_t crcXor = 0)
{
    PutBigEndian32(out, uint32_t(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length)
        out.insert(out.end(), data, data + length);
    const uint32_t crc = uint32_t(crc32(0, out.data() + start, uInt(length + 4)));
    PutBigEndian32(out, crc ^ crcXor);
}

inline Bytes Ihdr(uint32_t width, uint32_t height, int depth, int colourType, int interlace = 0)
{
    Bytes h;
    PutBigEndian32(h, width);
    PutBigEndian32(h, height);
    h.push_back(uint8_t(depth));
    h.push_back(uint8_t(colourType));
    h.push_back(0);
    h.push_back(0);
    h.push_back(uint8_t(interlace));
    return h;
}

// A PNG from already filtered rows (each a filter-type byte and the row's bytes), the zlib
// stream split into IDAT chunks of at most idatSize bytes.
inline Bytes PngFromFiltered(uint32_t width, uint32_t height, int colourType, const Bytes& filtered,
                             size_t idatSize = 1 << 20, const Bytes* palette = nullptr, int depth = 8)
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes ihdr = Ihdr(width, height, depth, colourType);
    PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (palette)
        PutChunk(out, "PLTE", palette->data(), palette->size());
    uLongf packedLength = compressBound(uLong(filtered.size()));
    Bytes packed(packedLength);
    compress2(packed.data(), &packedLength, filtered.data(), uLong(filtered.size()), 6);
    packed.resize(packedLength);
    for (size_t pos = 0; pos < packed.size(); pos += idatSize) {
        const size_t n = packed.size() - pos < idatSize ? packed.size() - pos : idatSize;
        PutChunk(out, "IDAT", packed.data() + pos, n);
    }
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

struct Writer {
    Bytes* out;
};

inline void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void FlushNothing(png_structp) {}

// Encodes rows with libpng: depth 8, the given colour type, filters (PNG_FILTER_* mask),
// interlacing and a compression buffer size (small values give many IDAT chunks).
inline Bytes LibpngEncode(uint32_t width, uint32_t height, int colourType, const Bytes& pixels,
                          int filters = PNG_ALL_FILTERS, int interlace = PNG_INTERLACE_NONE,
                          size_t bufferSize = 8192, int depth = 8, const Bytes* palette = nullptr)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    png_set_compression_buffer_size(png, bufferSize);
    png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette)
        png_set_PLTE(png, info, reinterpret_cast<const png_color*>(palette->data()), int(palette->size() / 3));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Reader {
    const Bytes* data;
    size_t pos;
};

inline void ReadFromVector(png_structp png, png_bytep data, png_size_t length)
{
    Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->pos + length > r->data->size())
        png_error(png, "read past end");
    memcpy(data, r->data->data() + r->pos, length);
    r->pos += length;
}

// Decodes with libpng into what our loader gives under mode 0: grey stays one byte per pixel,
// everything else becomes R, G, B, A with alpha 255 where the file has none.
// Returns false when libpng rejects the file.
inline bool LibpngDecode(const Bytes& file, Bytes* pixels, uint32_t* width, uint32_t* height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Reader reader = {&file, 0};
    png_set_read_fn(png, &reader, ReadFromVector);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels->assign(rowBytes * *height, 0);
    std::vector<png_bytep> rows(*height);
    for (uint32_t y = 0; y < *height; y++)
        rows[y] = pixels->data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Deterministic test pixels: smooth gradients with some noise, so every filter has work to do.
inline Bytes TestPixels(uint32_t width, uint32_t height, int channels, uint32_t seed)
{
    Bytes pixels(size_t(width) * height * channels);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            for (int c = 0; c < channels; c++) {
                state = state * 1664525u + 1013904223u;
                const uint32_t noise = (state >> 24) & 15;
                pixels[(size_t(y) * width + x) * channels + c] = uint8_t(x * (c + 1) + y * (3 - c) + noise);
            }
        }
    }
    return pixels;
}

}  // namespace pngtest
