// Procedural clouds: a midpoint-displacement height map that tiles (its last row and column repeat
// the first), tinted into an RGBA picture.

#include <cstdlib>
#include <vector>

#include "foundation/image.h"
#include "screens2d/ui_composition.h"

namespace {

// Builds a random height map by repeated halving and tints it into RGBA pixels. The map is one
// entry wider and higher than the picture: corners come first, then the top and left edges, which
// are copied to the bottom and right, and the inside is filled last from those borders. An entry
// of 0 counts as not drawn yet, so a span's ends must be set before it is halved. The numbers come
// from rand(), so its seed and earlier draws decide the picture.
struct HeightMap {
    int width; // w + 1
    std::vector<unsigned char> v;
    unsigned char& At(int x, int y) { return v[(size_t)y * width + x]; }
};

int Displaced(int range, int average)
{
    // The offset reaches about half the range to each side, so shorter spans vary less: range 5
    // around 100 gives 98 to 102.
    const int value = rand() % range + average - range / 2;
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// One edge: `at(i)` addresses its entries from lo to hi.
template <typename At>
void Subdivide1D(At at, int lo, int hi)
{
    for (;;) {
        const int d = hi - lo + 1;
        if (d <= 1) return;
        const int mid = (lo + hi) / 2;
        if (at(mid) == 0) at(mid) = (unsigned char)Displaced(d, (at(lo) + at(hi)) / 2);
        // With two entries mid equals lo, and going on from mid would repeat the same span for
        // ever.
        if (d < 3) return;
        Subdivide1D(at, lo, mid);
        lo = mid;
    }
}

void Subdivide2D(HeightMap& m, int x0, int y0, int x1, int y1)
{
    for (;;) {
        const int c = x1 - x0 + 1, d = y1 - y0 + 1;
        if (c <= 1 || d <= 1) return;
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        auto set = [&](int x, int y, int range, int average) {
            if (m.At(x, y) == 0) m.At(x, y) = (unsigned char)Displaced(range, average);
        };
        set(mx, y0, c, (m.At(x0, y0) + m.At(x1, y0)) / 2);
        set(mx, y1, c, (m.At(x0, y1) + m.At(x1, y1)) / 2);
        set(x0, my, d, (m.At(x0, y0) + m.At(x0, y1)) / 2);
        set(x1, my, d, (m.At(x1, y0) + m.At(x1, y1)) / 2);
        set(mx, my, c > d ? c : d, (m.At(x0, y0) + m.At(x1, y0) + m.At(x0, y1) + m.At(x1, y1)) / 4);
        if (c <= 2 || d <= 2) return;
        Subdivide2D(m, x0, y0, mx, my);
        Subdivide2D(m, mx, y0, x1, my);
        Subdivide2D(m, x0, my, mx, y1);
        x0 = mx;
        y0 = my;
    }
}

} // namespace

uint8_t* MakeCloudsPicture(int w, int h, int r, int g, int b)
{
    if (!ImageSizeAllowed(w, h)) return nullptr;
    auto channel = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
    r = channel(r), g = channel(g), b = channel(b);
    HeightMap m{w + 1, std::vector<unsigned char>((size_t)(w + 1) * (h + 1), 0)};
    // The values -128 to -2 become 128 to 254 as bytes, so a drawn corner is never 0.
    m.At(0, 0) = (unsigned char)(rand() % 127 - 128);
    m.At(w, 0) = (unsigned char)(rand() % 127 - 128);
    m.At(0, h) = m.At(w, 0);
    Subdivide1D([&](int i) -> unsigned char& { return m.At(i, 0); }, 0, w);
    Subdivide1D([&](int i) -> unsigned char& { return m.At(0, i); }, 0, h);
    // Rows before columns: the column copy then leaves all four corners equal to the top-left one.
    for (int x = 0; x <= w; x++) m.At(x, h) = m.At(x, 0);
    for (int y = 0; y <= h; y++) m.At(w, y) = m.At(0, y);
    Subdivide2D(m, 0, 0, w, h);

    uint8_t* pixels = (uint8_t*)malloc((size_t)w * h * 4);
    if (pixels == nullptr) return nullptr;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const int v = m.At(i, j);
            uint8_t* p = pixels + ((size_t)j * w + i) * 4;
            p[0] = (uint8_t)(v * r / 255), p[1] = (uint8_t)(v * g / 255), p[2] = (uint8_t)(v * b / 255), p[3] = 255;
        }
    return pixels;
}
