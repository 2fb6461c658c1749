// Pixel format sizes and conversions.
#include "platform/d3d9_formats.h"

#include <cstring>

// Works out pixel sizes, sorts formats into texture and depth kinds, and converts runs of tightly
// packed pixels to and from 8-bit BGRA. Reading picks the format once and hands ForEachPixel a
// small converter; packed 16-bit texels pass through Expand16, which cuts out the channels and
// widens them with Expand. Writing decides per pixel and shifts the low bits away instead. The
// size table here also backs IsTextureFormat and the two-byte store that ends the writing loop. No
// state is kept between calls, so the caller supplies both buffers, large enough for the count.
int FormatBytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

int IsTextureFormat(D3DFORMAT format) { return FormatBytesPerPixel(format) > 0 ? 1 : 0; }

// None of these formats has a size in FormatBytesPerPixel, so no format passes both this test and
// IsTextureFormat.
int IsDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24FS8:
    case D3DFMT_D32F_LOCKABLE:
        return 1;
    default:
        return 0;
    }
}

// Widens an n-bit channel to 8 bits by repeating its high bits below it.
static uint8_t Expand(unsigned value, int bits)
{
    // Repeating the high bits keeps both ends of the range exact: for 5 bits, 0 stays 0, 16 gives
    // 128 | 4 = 132, and 31 gives 248 | 7 = 255. The value must already be masked to its width.
    switch (bits) {
    case 1:
        return value ? 255 : 0;
    case 4:
        return (uint8_t)(value << 4 | value);
    case 5:
        return (uint8_t)(value << 3 | value >> 2);
    case 6:
        return (uint8_t)(value << 2 | value >> 4);
    default:
        return (uint8_t)value;
    }
}

// Widens a 16-bit texel whose channels, from the lowest bit, are blue, green and red of the given
// widths, then alpha in the bits left (taken when `alpha`, else the texel is opaque).
static void Expand16(uint8_t* out, unsigned word, int blue, int green, int red, bool alpha)
{
    out[0] = Expand(word & ((1u << blue) - 1), blue);
    out[1] = Expand(word >> blue & ((1u << green) - 1), green);
    out[2] = Expand(word >> (blue + green) & ((1u << red) - 1), red);
    // No mask is needed, as the word comes from two bytes and has nothing above bit 15. Widths 5,
    // 5, 5 leave one alpha bit; 4, 4, 4 leave four.
    out[3] = alpha ? Expand(word >> (blue + green + red), 16 - blue - green - red) : 255;
}

// Calls convert(out, i) for every pixel i, with out its four bytes of the result.
template <typename Convert>
static void ForEachPixel(uint8_t* bgra, int count, Convert convert)
{
    for (int i = 0; i < count; i++) {
        convert(bgra + 4 * i, i);
    }
}

void ConvertPixelsToBgra8(D3DFORMAT format, const uint8_t* source, int count, uint8_t* bgra)
{
    // A negative count would become a huge size_t in the memcpy and memset below.
    if (count <= 0) {
        return;
    }
    // The format is looked at once, so each loop below is a plain run over the pixels.
    const auto word = [source](int i) { return (unsigned)source[2 * i] | (unsigned)source[2 * i + 1] << 8; };
    switch (format) {
    case D3DFMT_A8R8G8B8:
        memcpy(bgra, source, (size_t)count * 4);
        break;
    case D3DFMT_X8R8G8B8:
        ForEachPixel(bgra, count, [source](uint8_t* out, int i) {
            memcpy(out, source + 4 * i, 3);
            // The fourth source byte carries no alpha in this format, so it is replaced with
            // opaque.
            out[3] = 255;
        });
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: {
        const bool alpha = format == D3DFMT_A8B8G8R8;
        ForEachPixel(bgra, count, [source, alpha](uint8_t* out, int i) {
            // Red comes first in memory here, so bytes 0 and 2 change places.
            out[0] = source[4 * i + 2];
            out[1] = source[4 * i + 1];
            out[2] = source[4 * i + 0];
            out[3] = alpha ? source[4 * i + 3] : 255;
        });
        break;
    }
    case D3DFMT_R8G8B8:
        ForEachPixel(bgra, count, [source](uint8_t* out, int i) {
            memcpy(out, source + 3 * i, 3);
            out[3] = 255;
        });
        break;
    case D3DFMT_R5G6B5:
        // The word is put together low byte first, which works for any source alignment and host
        // byte order.
        ForEachPixel(bgra, count, [word](uint8_t* out, int i) { Expand16(out, word(i), 5, 6, 5, false); });
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const bool alpha = format == D3DFMT_A1R5G5B5;
        ForEachPixel(bgra, count, [word, alpha](uint8_t* out, int i) { Expand16(out, word(i), 5, 5, 5, alpha); });
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const bool alpha = format == D3DFMT_A4R4G4B4;
        ForEachPixel(bgra, count, [word, alpha](uint8_t* out, int i) { Expand16(out, word(i), 4, 4, 4, alpha); });
        break;
    }
    case D3DFMT_A8L8:
        ForEachPixel(bgra, count, [word](uint8_t* out, int i) {
            const unsigned w = word(i);
            out[0] = out[1] = out[2] = (uint8_t)(w & 255);
            out[3] = (uint8_t)(w >> 8);
        });
        break;
    case D3DFMT_A8:
        ForEachPixel(bgra, count, [source](uint8_t* out, int i) {
            out[0] = out[1] = out[2] = 0;
            out[3] = source[i];
        });
        break;
    case D3DFMT_L8:
        ForEachPixel(bgra, count, [source](uint8_t* out, int i) {
            out[0] = out[1] = out[2] = source[i];
            out[3] = 255;
        });
        break;
    default:
        // An unhandled format gives transparent black, so the result is never left unset.
        memset(bgra, 0, (size_t)count * 4);
        break;
    }
}

void ConvertPixelsFromBgra8(D3DFORMAT format, const uint8_t* bgra, int count, uint8_t* destination)
{
    for (int i = 0; i < count; i++) {
        const uint8_t* const in = bgra + 4 * i;
        const unsigned b = in[0], g = in[1], r = in[2], a = in[3];
        unsigned word = 0;
        switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            memcpy(destination + 4 * i, in, 4);
            // Leaves the switch and the 16-bit store below, as the pixel is already written.
            continue;
        case D3DFMT_R8G8B8:
            memcpy(destination + 3 * i, in, 3);
            continue;
        case D3DFMT_R5G6B5:
            // Red 255, green 128, blue 0 pack as 31 << 11 | 32 << 5 | 0 = 0xFC00. Reading that
            // back gives green 130, since the two dropped bits are refilled by replication.
            word = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            // A single alpha bit survives: 128 and above sets it, 127 and below clears it.
            word = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
            break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            word = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
            break;
        default:
            break;
        }
        if (FormatBytesPerPixel(format) == 2) {
            // Low byte first, matching how ConvertPixelsToBgra8 reads its words.
            destination[2 * i] = (uint8_t)(word & 255);
            destination[2 * i + 1] = (uint8_t)(word >> 8);
        }
    }
}
