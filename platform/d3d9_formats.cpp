// Pixel format sizes and conversions.
#include "platform/d3d9_formats.h"

#include <cstring>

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

void ConvertPixelsToBgra8(D3DFORMAT format, const uint8_t* source, int count, uint8_t* bgra)
{
    for (int i = 0; i < count; i++) {
        uint8_t* const out = bgra + 4 * i;
        unsigned word = 0;
        if (FormatBytesPerPixel(format) == 2) {
            word = (unsigned)source[2 * i] | (unsigned)source[2 * i + 1] << 8;
        }
        switch (format) {
        case D3DFMT_A8R8G8B8:
            memcpy(out, source + 4 * i, 4);
            break;
        case D3DFMT_X8R8G8B8:
            memcpy(out, source + 4 * i, 3);
            out[3] = 255;
            break;
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            out[0] = source[4 * i + 2];
            out[1] = source[4 * i + 1];
            out[2] = source[4 * i + 0];
            out[3] = format == D3DFMT_A8B8G8R8 ? source[4 * i + 3] : 255;
            break;
        case D3DFMT_R8G8B8:
            memcpy(out, source + 3 * i, 3);
            out[3] = 255;
            break;
        case D3DFMT_R5G6B5:
            out[0] = Expand(word & 31, 5);
            out[1] = Expand(word >> 5 & 63, 6);
            out[2] = Expand(word >> 11 & 31, 5);
            out[3] = 255;
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            out[0] = Expand(word & 31, 5);
            out[1] = Expand(word >> 5 & 31, 5);
            out[2] = Expand(word >> 10 & 31, 5);
            out[3] = format == D3DFMT_A1R5G5B5 ? Expand(word >> 15, 1) : 255;
            break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            out[0] = Expand(word & 15, 4);
            out[1] = Expand(word >> 4 & 15, 4);
            out[2] = Expand(word >> 8 & 15, 4);
            out[3] = format == D3DFMT_A4R4G4B4 ? Expand(word >> 12, 4) : 255;
            break;
        case D3DFMT_A8L8:
            out[0] = out[1] = out[2] = (uint8_t)(word & 255);
            out[3] = (uint8_t)(word >> 8);
            break;
        case D3DFMT_A8:
            out[0] = out[1] = out[2] = 0;
            out[3] = source[i];
            break;
        case D3DFMT_L8:
            out[0] = out[1] = out[2] = source[i];
            out[3] = 255;
            break;
        default:
            memset(out, 0, 4);
            break;
        }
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
            continue;
        case D3DFMT_R8G8B8:
            memcpy(destination + 3 * i, in, 3);
            continue;
        case D3DFMT_R5G6B5:
            word = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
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
            destination[2 * i] = (uint8_t)(word & 255);
            destination[2 * i + 1] = (uint8_t)(word >> 8);
        }
    }
}
