// The main script, the brick types and the brick images: two sets (flat and relief) of four
// themes, each theme in five wear stages. Every type's art is painted at its own rectangle of the
// 256 x 256 picture, read from the brick-type file itself so the two never disagree.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"

namespace {

struct Box {
    int x0, y0, x1, y1;  // pixels, right and bottom exclusive
};

// The DEF rectangles of the brick-type file, in file order.
std::vector<Box> ReadBoxes(const std::string& text, const std::string& file)
{
    std::vector<Box> boxes;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const size_t at = line.find("DEF=");
        if (at == std::string::npos)
            continue;
        Box b;
        if (sscanf(line.c_str() + at, "DEF=(%d,%d),(%d,%d)", &b.x0, &b.y0, &b.x1, &b.y1) != 4 || b.x0 < 0 ||
            b.y0 < 0 || b.x1 > 256 || b.y1 > 256 || b.x1 <= b.x0 || b.y1 <= b.y0)
            FailSource(file, lineNumber, "a brick rectangle must be DEF=(x0,y0),(x1,y1) inside 256 x 256");
        boxes.push_back(b);
    }
    return boxes;
}

// Theme base colours; each type shifts the hue a little so neighbours read apart.
const Rgb THEME_COLOURS[4] = {{70, 140, 220}, {220, 120, 60}, {90, 190, 100}, {190, 90, 200}};

void PaintBrick(Canvas& c, const Box& b, Rgb base, bool relief, int wear, uint32_t seed)
{
    const int edge = relief ? 3 : 2;
    Bevel(c, b.x0, b.y0, b.x1, b.y1, base, edge);
    // A soft grain so the faces are not flat colour.
    for (int y = b.y0 + edge; y < b.y1 - edge; y++)
        for (int x = b.x0 + edge; x < b.x1 - edge; x++)
            c.Blend(x, y, {0, 0, 0}, 0.18f * Noise((float)x, (float)y, 8, 2, seed));
    // Cracks: one more for each wear stage, drawn from fixed random points of the brick.
    Rng rng(seed * 7 + 3);
    for (int k = 0; k < wear * 2; k++) {
        const float x0 = b.x0 + edge + rng.Unit() * (b.x1 - b.x0 - 2 * edge);
        const float y0 = b.y0 + edge + rng.Unit() * (b.y1 - b.y0 - 2 * edge);
        const float x1 = std::fmin(std::fmax(x0 + (rng.Unit() - 0.5f) * 14, b.x0 + edge), b.x1 - edge - 1);
        const float y1 = std::fmin(std::fmax(y0 + (rng.Unit() - 0.5f) * 14, b.y0 + edge), b.y1 - edge - 1);
        Line(c, x0, y0, x1, y1, 1.0f, Scale(base, 0.3f));
    }
}

}  // namespace

void MakeBrickData(DataOutput& out)
{
    out.WriteText("scripts/scriptprincipal.txt", out.ReadSource("scripts/scriptprincipal.txt"));
    const std::string types = out.ReadSource("scripts/briques.txt");
    out.WriteText("scripts/briques.txt", types);
    const std::vector<Box> boxes = ReadBoxes(types, out.SourceRoot() + "/scripts/briques.txt");
    for (int set = 0; set < 2; set++) {
        for (int theme = 1; theme <= 4; theme++) {
            for (int wear = 0; wear < 5; wear++) {
                Canvas c(256, 256, false);
                for (size_t t = 0; t < boxes.size(); t++) {
                    const Rgb base = Lerp(THEME_COLOURS[theme - 1], Hue(t / 12.0f, 0.6f, 0.9f), 0.3f);
                    PaintBrick(c, boxes[t], base, set == 1, wear, (uint32_t)(theme * 100 + t));
                }
                char name[64];
                snprintf(name, sizeof name, "gfx/briques/%s%d_%d.png", set == 0 ? "plat" : "relief", theme, wear);
                out.WritePng(name, c.AsImage());
            }
        }
    }
}
