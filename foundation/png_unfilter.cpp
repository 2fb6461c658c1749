// Reconstruction of PNG rows (filter types 0 to 4, arithmetic modulo 256), one row at a time in
// order, for 1, 3 and 4 bytes per pixel. The filtered and the reconstructed rows may be one
// buffer: each byte is read before it is written.
#include <cstdlib>
#include <cstring>
#include "foundation/png_reader.h"

int AbsInt(int value)
{
    return value < 0 ? -value : value;
}

float AbsIntToFloat(int value)
{
    return float(AbsInt(value));
}

int PaethPredictor(int a, int b, int c)
{
    const int pa = AbsInt(b - c);          // |p - a| with p = a + b - c
    const int pb = AbsInt(a - c);          // |p - b|
    const int pc = AbsInt(a + b - 2 * c);  // |p - c|
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

static size_t RowBytes(int bpp)
{
    return size_t(g_PngWidth) * size_t(bpp);
}

template <int BPP>
static void UnfilterNone(int row)
{
    const size_t n = RowBytes(BPP);
    if (g_PngRows != g_PngFilteredRows)
        memcpy(g_PngRows + size_t(row) * n, g_PngFilteredRows + size_t(row) * n, n);
}

template <int BPP>
static void UnfilterSub(int row)
{
    const size_t n = RowBytes(BPP);
    const uint8_t* in = g_PngFilteredRows + size_t(row) * n;
    uint8_t* out = g_PngRows + size_t(row) * n;
    for (size_t i = 0; i < size_t(BPP) && i < n; i++)
        out[i] = in[i];
    for (size_t i = BPP; i < n; i++)
        out[i] = uint8_t(in[i] + out[i - BPP]);
}

template <int BPP>
static void UnfilterUp(int row)
{
    if (row == 0) {
        UnfilterNone<BPP>(row);
        return;
    }
    const size_t n = RowBytes(BPP);
    const uint8_t* in = g_PngFilteredRows + size_t(row) * n;
    uint8_t* out = g_PngRows + size_t(row) * n;
    const uint8_t* up = out - n;
    for (size_t i = 0; i < n; i++)
        out[i] = uint8_t(in[i] + up[i]);
}

template <int BPP>
static void UnfilterAverage(int row)
{
    const size_t n = RowBytes(BPP);
    const uint8_t* in = g_PngFilteredRows + size_t(row) * n;
    uint8_t* out = g_PngRows + size_t(row) * n;
    if (row == 0) {
        for (size_t i = 0; i < size_t(BPP) && i < n; i++)
            out[i] = in[i];
        for (size_t i = BPP; i < n; i++)
            out[i] = uint8_t(in[i] + (out[i - BPP] >> 1));
        return;
    }
    const uint8_t* up = out - n;
    for (size_t i = 0; i < size_t(BPP) && i < n; i++)
        out[i] = uint8_t(in[i] + (up[i] >> 1));
    for (size_t i = BPP; i < n; i++)
        out[i] = uint8_t(in[i] + ((out[i - BPP] + up[i]) >> 1));
}

template <int BPP>
static void UnfilterPaeth(int row)
{
    const size_t n = RowBytes(BPP);
    const uint8_t* in = g_PngFilteredRows + size_t(row) * n;
    uint8_t* out = g_PngRows + size_t(row) * n;
    if (row == 0) {
        // With no row above, b = c = 0 and the predictor is the left byte.
        for (size_t i = 0; i < size_t(BPP) && i < n; i++)
            out[i] = in[i];
        for (size_t i = BPP; i < n; i++)
            out[i] = uint8_t(in[i] + out[i - BPP]);
        return;
    }
    const uint8_t* up = out - n;
    for (size_t i = 0; i < size_t(BPP) && i < n; i++)
        out[i] = uint8_t(in[i] + up[i]);
    // The pixel's bytes are independent of each other, so each pass of the loop carries the
    // previous pixel in registers.
    int a[BPP], c[BPP];
    for (int k = 0; k < BPP; k++) {
        a[k] = out[k];
        c[k] = up[k];
    }
    for (size_t i = BPP; i < n; i += BPP) {
        for (int k = 0; k < BPP; k++) {
            const int b = up[i + size_t(k)];
            const int pa = AbsInt(b - c[k]);
            const int pb = AbsInt(a[k] - c[k]);
            const int pc = AbsInt(a[k] + b - 2 * c[k]);
            const int predictor = (pa <= pb && pa <= pc) ? a[k] : (pb <= pc ? b : c[k]);
            const uint8_t x = uint8_t(in[i + size_t(k)] + predictor);
            out[i + size_t(k)] = x;
            a[k] = x;
            c[k] = b;
        }
    }
}

void UnfilterNone1(int row) { UnfilterNone<1>(row); }
void UnfilterSub1(int row) { UnfilterSub<1>(row); }
void UnfilterUp1(int row) { UnfilterUp<1>(row); }
void UnfilterAverage1(int row) { UnfilterAverage<1>(row); }
void UnfilterPaeth1(int row) { UnfilterPaeth<1>(row); }
void UnfilterNone3(int row) { UnfilterNone<3>(row); }
void UnfilterSub3(int row) { UnfilterSub<3>(row); }
void UnfilterUp3(int row) { UnfilterUp<3>(row); }
void UnfilterAverage3(int row) { UnfilterAverage<3>(row); }
void UnfilterPaeth3(int row) { UnfilterPaeth<3>(row); }
void UnfilterNone4(int row) { UnfilterNone<4>(row); }
void UnfilterSub4(int row) { UnfilterSub<4>(row); }
void UnfilterUp4(int row) { UnfilterUp<4>(row); }
void UnfilterAverage4(int row) { UnfilterAverage<4>(row); }
void UnfilterPaeth4(int row) { UnfilterPaeth<4>(row); }
