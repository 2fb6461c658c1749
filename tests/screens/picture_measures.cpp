/*
 * Turns pairs of pictures, boxes and image files into numbers that a check can compare with a
 * limit. Boxes are half-open, so a width is a plain subtraction and a box that misses the picture
 * comes out empty. One pixel test, Changed, decides what counts as a difference for the share, the
 * solid box and the mean colour alike, so moving its threshold shifts all three.
 */
#include "picture_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "platform/gcc_false_positives.h"

PixelBox ClipBox(const Picture& picture, float x0, float y0, float x1, float y1)
{
    // Rounding outwards keeps partly covered pixels: x from 2.3 to 5.1 gives 2 to 6, four columns.
    PixelBox box;
    box.x0 = std::clamp((int)std::floor(x0), 0, picture.width);
    box.y0 = std::clamp((int)std::floor(y0), 0, picture.height);
    box.x1 = std::clamp((int)std::ceil(x1), 0, picture.width);
    box.y1 = std::clamp((int)std::ceil(y1), 0, picture.height);
    return box;
}

PixelBox ShrinkBox(const PixelBox& box, float fraction)
{
    // The cast rounds down: a width of 10 with fraction 0.25 loses 2 on each side and keeps 6.
    const int dx = (int)(box.Width() * fraction), dy = (int)(box.Height() * fraction);
    return PixelBox { box.x0 + dx, box.y0 + dy, box.x1 - dx, box.y1 - dy };
}

std::string Describe(const PixelBox& box)
{
    // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
    RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
    return "(" + std::to_string(box.x0) + ", " + std::to_string(box.y0) + ") to (" + std::to_string(box.x1) + ", " +
        std::to_string(box.y1) + ")";
    RUVEX_GCC_FALSE_POSITIVE_END
}

bool Changed(const Picture& a, const Picture& b, int x, int y)
{
    const uint8_t* p = a.At(x, y);
    const uint8_t* q = b.At(x, y);
    // The comparison is strict: 15 in each channel sums to 45 and still counts as unchanged. The
    // coordinates must lie inside both pictures.
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > CHANGED;
}

double ChangedShare(const Picture& a, const Picture& b, const PixelBox& box)
{
    // Pictures of different sizes also give 0, so a 0 alone does not prove that they match.
    if (box.Empty() || a.width != b.width || a.height != b.height)
        return 0;
    int changed = 0;
    for (int y = box.y0; y < box.y1; y++) {
        for (int x = box.x0; x < box.x1; x++)
            changed += Changed(a, b, x, y);
    }
    return (double)changed / ((double)box.Width() * box.Height());
}

PixelBox SolidChange(const Picture& a, const Picture& b, const PixelBox& window)
{
    // Starts inside out, so the first solid pixel sets all four edges and a search without a hit
    // leaves the box empty.
    PixelBox found { window.x1, window.y1, window.x0, window.y0 };
    if (a.width != b.width || a.height != b.height)
        return PixelBox {};
    // Staying one pixel inside the window keeps the 3 by 3 test within it; a window under three
    // pixels wide or high finds nothing.
    for (int y = window.y0 + 1; y < window.y1 - 1; y++) {
        for (int x = window.x0 + 1; x < window.x1 - 1; x++) {
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; dy++) {
                for (int dx = -1; dx <= 1 && solid; dx++)
                    solid = Changed(a, b, x + dx, y + dy);
            }
            if (!solid)
                continue;
            // Takes in the whole 3 by 3 block: a lone centre at x = 5 gives 4 to 7, with the far
            // edge exclusive.
            found.x0 = std::min(found.x0, x - 1), found.y0 = std::min(found.y0, y - 1);
            found.x1 = std::max(found.x1, x + 2), found.y1 = std::max(found.y1, y + 2);
        }
    }
    return found.Empty() ? PixelBox {} : found;
}

Colour MeanOfChanged(const Picture& from, const Picture& a, const Picture& b, const PixelBox& box)
{
    Colour sum;
    int count = 0;
    for (int y = box.y0; y < box.y1; y++) {
        for (int x = box.x0; x < box.x1; x++) {
            if (!Changed(a, b, x, y))
                continue;
            const uint8_t* p = from.At(x, y);
            sum.r += p[0], sum.g += p[1], sum.b += p[2];
            count++;
        }
    }
    if (count > 0)
        sum.r /= count, sum.g /= count, sum.b /= count;
    return sum;
}

Colour MeanColourOfFile(const std::string& path)
{
    Image image = {};
    LoadPngFile(path.c_str(), &image, 0);
    Colour sum;
    // The loop below steps four bytes a pixel, which a single-channel image does not have.
    if (image.pixels == nullptr || image.singleChannel) {
        free(image.pixels);
        return sum;
    }
    int count = 0;
    for (size_t i = 0; i < (size_t)image.width * image.height; i++) {
        const uint8_t* p = image.pixels + i * 4;
        if (p[3] < 128)
            continue;
        sum.r += p[0], sum.g += p[1], sum.b += p[2];
        count++;
    }
    free(image.pixels);
    if (count > 0)
        sum.r /= count, sum.g /= count, sum.b /= count;
    return sum;
}

double ChromaDistance(const Colour& a, const Colour& b)
{
    // The floor of 1 avoids dividing by zero for black. (200, 100, 100) and (100, 50, 50) both
    // become (0.5, 0.25, 0.25), at distance 0.
    const double sa = std::max(1.0, a.r + a.g + a.b), sb = std::max(1.0, b.r + b.g + b.b);
    const double dr = a.r / sa - b.r / sb, dg = a.g / sa - b.g / sb, db = a.b / sa - b.b / sb;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

double ContrastShare(const Picture& picture, const PixelBox& box)
{
    if (box.Empty())
        return 0;
    std::vector<int> channel[3];
    for (int y = box.y0; y < box.y1; y++) {
        for (int x = box.x0; x < box.x1; x++) {
            for (int c = 0; c < 3; c++)
                channel[c].push_back(picture.At(x, y)[c]);
        }
    }
    int median[3];
    for (int c = 0; c < 3; c++) {
        // Sorts a copy, because the last loop needs the same index in all three lists to mean the
        // same pixel.
        std::vector<int> sorted = channel[c];
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        median[c] = sorted[sorted.size() / 2];
    }
    size_t far = 0;
    for (size_t i = 0; i < channel[0].size(); i++) {
        far += std::abs(channel[0][i] - median[0]) + std::abs(channel[1][i] - median[1]) +
                std::abs(channel[2][i] - median[2]) >
            100;
    }
    return (double)far / (double)channel[0].size();
}
