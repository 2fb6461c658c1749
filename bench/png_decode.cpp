// Our PNG reader against libpng and libspng, decoding textures made here (RGB and RGBA, 256 to 2048 pixels a
// side) to the same R, G, B, A output.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "foundation/png_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A linear congruential step modulo 2^32. The low 8 bits are dropped because in such a generator
// they repeat after short periods, which leaves 24-bit results. The state belongs to the caller,
// so equal seeds give equal noise.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Texture-like pictures: shaded discs and bands over gradients with a little noise, alpha a soft
// disc.
Bytes MakeTexture(int side, int channels)
{
    Bytes pixels(size_t(side) * side * channels);
    // Seeded from the arguments alone, so a given size and channel count yields the same picture
    // in each run.
    uint32_t seed = uint32_t(side * 7 + channels);
    const float cx = side * 0.4f, cy = side * 0.6f;
    size_t i = 0;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            // Cells of 32 x 24 pixels cycle through 0, 1 and 2 along both axes: pixel (40, 50)
            // gives 1 + 2, hence band 0.
            const int band = (x / 32 + y / 24) % 3;
            for (int c = 0; c < channels; c++) {
                // Alpha is 255 at the disc's centre and falls by 400 / side per pixel; at side 256
                // it reaches 0 about 163 pixels out and would go negative beyond, which the clamp
                // below catches.
                int v = c == 3 ? int(255 - d * 400 / side)
                               : int(128 + 90 * std::cos(d * 0.05f + c) + band * 20 + (y * 16) / side);
                // Adds noise from -3 to 3. Bright colour sums can pass 255 as well, so both ends
                // are clamped before the narrowing to a byte, which would otherwise wrap.
                v += int(NextRandom(seed) % 7) - 3;
                pixels[i++] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return pixels;
}

// libpng hands over the file in pieces; appending them in call order rebuilds it in the vector
// given to png_set_write_fn.
void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed explicitly because libpng replaces a null flush callback with its default, which takes
// the io pointer for a FILE.
void FlushNothing(png_structp) {}

// Encoded by libpng with its default settings (adaptive filters, level 6, 8 KB IDAT chunks).
Bytes EncodeTexture(int side, int channels)
{
    const Bytes pixels = MakeTexture(side, channels);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    png_set_IHDR(png, info, side, side, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows(side);
    for (int y = 0; y < side; y++)
        rows[y] = const_cast<png_bytep>(pixels.data() + size_t(y) * side * channels);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encodes a texture at its first request and keeps it for the rest of the process, so the decoders
// read identical bytes. The returned reference stays valid when more are added, as std::map does
// not move its elements.
const Bytes& Texture(int side, int channels)
{
    static std::map<std::pair<int, int>, Bytes> cache;
    Bytes& file = cache[{side, channels}];
    if (file.empty())
        file = EncodeTexture(side, channels);
    return file;
}

// A read position over bytes it does not own; the file must outlive the decode.
struct MemoryReader {
    const Bytes* data;
    size_t pos;
};

void ReadFromVector(png_structp png, png_bytep data, png_size_t length)
{
    MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Checked before the copy; png_error does not return, so a short file never reaches memcpy.
    if (r->pos + length > r->data->size())
        png_error(png, "read past end");
    memcpy(data, r->data->data() + r->pos, length);
    r->pos += length;
}

// libpng into a malloc'ed R, G, B, A buffer, as our loader gives it.
uint8_t* LibpngDecode(const Bytes& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    uint8_t* pixels = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        free(pixels);
        return nullptr;
    }
    MemoryReader reader = {&file, 0};
    png_set_read_fn(png, &reader, ReadFromVector);
    png_read_info(png, info);
    // The textures are 8-bit RGB or RGBA, so the one conversion needed is a fourth byte of 0xFF
    // after each RGB triple.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Has to come after the filler request and before the rows are read, so that libpng applies it
    // to the row layout.
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    pixels = static_cast<uint8_t*>(malloc(size_t(width) * height * 4));
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; y++)
        rows[y] = pixels + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// libspng into a malloc'ed R, G, B, A buffer (RGB widened with an opaque alpha, as ours does).
uint8_t* SpngDecode(const Bytes& file)
{
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx)
        return nullptr;
    uint8_t* pixels = nullptr;
    size_t size = 0;
    // Both calls return 0 on success, and the second gives the size in the RGBA output format,
    // whatever the file's own channels.
    if (spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        pixels = static_cast<uint8_t*>(malloc(size));
        if (pixels && spng_decode_image(ctx, pixels, size, SPNG_FMT_RGBA8, 0) != 0) {
            // A failed decode leaves null, so the caller has one test for every failure and
            // nothing to free.
            free(pixels);
            pixels = nullptr;
        }
    }
    spng_ctx_free(ctx);
    return pixels;
}

void BM_PngDecode_Ours(benchmark::State& state)
{
    const int side = int(state.range(0));
    // Fetched before the loop, which keeps the encoding out of the timing.
    const Bytes& file = Texture(side, int(state.range(1)));
    for (auto _ : state) {
        // Cleared in each pass, so a failed load shows as null pixels and not as the buffer freed
        // in the pass before.
        Image image = {nullptr, 0, 0, 0, 0};
        LoadPngMemory(file.data(), file.size(), &image, 0);
        if (!image.pixels) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image.pixels);
        free(image.pixels);
    }
    // Counts decoded output at 4 bytes a pixel, not file size: 4,194,304 bytes a pass at side
    // 1024, for RGB and RGBA alike.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void BM_PngDecode_Libpng(benchmark::State& state)
{
    const int side = int(state.range(0));
    const Bytes& file = Texture(side, int(state.range(1)));
    for (auto _ : state) {
        // The time covers creating libpng's structures and allocating the buffer, not just the
        // decoding.
        uint8_t* pixels = LibpngDecode(file);
        if (!pixels) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void BM_PngDecode_Spng(benchmark::State& state)
{
    const int side = int(state.range(0));
    const Bytes& file = Texture(side, int(state.range(1)));
    for (auto _ : state) {
        // Context creation and the buffer's allocation and release are timed here too, as for the
        // others.
        uint8_t* pixels = SpngDecode(file);
        if (!pixels) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

// Arguments: side, channels (3 RGB, 4 RGBA).
void TextureArgs(benchmark::internal::Benchmark* b)
{
    // Makes eight runs per decoder, the four RGB sizes first and then the four RGBA ones.
    for (int channels : {3, 4})
        for (int side : {256, 512, 1024, 2048})
            b->Args({side, channels});
}

}  // namespace

// All three share TextureArgs, so each result has a counterpart with the same arguments in the
// other two.
BENCHMARK(BM_PngDecode_Ours)->Apply(TextureArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libpng)->Apply(TextureArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Spng)->Apply(TextureArgs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
