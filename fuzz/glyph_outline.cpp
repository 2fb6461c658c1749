// Glyph outlines from arbitrary bytes through the 3D text's glyph mesh builder: byte 0 picks the
// variant, byte 1 the contour count, then one byte per contour end step, then per point a tag byte
// and two 16-bit coordinates (26.6 pixels).
#include <cstdint>
#include <vector>

#include "screens2d/text3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    static CText3D* text = new CText3D();
    const int flags = data[0] & 2;
    const int contours = data[1] % 40;
    size_t at = 2;
    std::vector<short> ends;
    int end = -1;
    for (int c = 0; c < contours && at < size; c++) end += 1 + data[at++] % 64, ends.push_back((short)end);
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    while (at + 5 <= size && points.size() < 30000) {
        tags.push_back((char)data[at]);
        const int16_t x = (int16_t)(data[at + 1] | data[at + 2] << 8), y = (int16_t)(data[at + 3] | data[at + 4] << 8);
        points.push_back(FT_Vector{x, y});
        at += 5;
    }
    FT_Outline outline = {};
    outline.n_contours = (short)ends.size();
    outline.n_points = (short)points.size();
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    FT_Glyph_Metrics metrics = {};
    metrics.horiAdvance = 8192;
    metrics.horiBearingY = 64 * 90;
    text->depth = 0.1f;
    text->rimWidth = 0.015f;
    text->BuildGlyphMeshFromOutline(2.0f, 'a', flags, outline, metrics);
    text->Release();
    return 0;
}
