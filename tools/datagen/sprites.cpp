// Backdrop tiles with their scripts, and the two sprite sheets with the scripts that cut them.
// The scripts are written here because their rectangles and file names follow the painting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"

namespace {

// The index is the number written after BOX: in the script.
struct Box {
    int index;
    int x0, y0, x1, y1;  // pixels of the 256 x 256 sheet, right and bottom exclusive
};

// Turns the boxes into one DEFSPRITE block, in list order, each with its two corners and the same
// white colour.
std::string SpriteScript(const std::string& sheet, const std::vector<Box>& boxes)
{
    std::string s = "DEFSPRITE\n{\n\tTEXTURE=\"" + sheet + "\"\n";
    for (const Box& b : boxes) {
        // The fixed text takes 44 characters, so even five integers of 11 characters each fit.
        char text[160];
        snprintf(text, sizeof text, "\tBOX:%d\n\t{\n\t\tDEF=(%d,%d),(%d,%d)\n\t\tCOLOR=(1,1,1,1)\n\t}\n", b.index,
                 b.x0, b.y0, b.x1, b.y1);
        s += text;
    }
    return s + "}\n";
}

// Tile styles: each backdrop has its own colour and pattern; tiles wrap at 64 pixels.
void PaintTile(Canvas& c, int backdrop, int tile)
{
    // Both colours depend on the backdrop alone, so its tiles share a palette and differ in noise
    // and pattern.
    const Rgb dark = Hue(backdrop * 0.17f + 0.55f, 0.6f, 0.25f), light = Hue(backdrop * 0.17f + 0.6f, 0.45f, 0.7f);
    // Fifty seeds are set aside per backdrop: tile 2 of backdrop 1 gets 1052. A backdrop with more
    // than 50 tiles would run into the next one's seeds.
    const uint32_t seed = 1000u + backdrop * 50u + tile;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float k = Noise((float)x, (float)y, 32, 4, seed, 64);
            // Successive tiles step through the four patterns, and each backdrop starts one
            // further on: backdrop 1 begins with plates.
            switch ((backdrop + tile) % 4) {
            case 0: k = 0.5f + 0.5f * std::sin(k * 12); break;               // marble
            // Dark lines at every 16th pixel; as 64 is a multiple of 16, the grid continues across
            // tile edges.
            case 1: k = (x % 16 < 1 || y % 16 < 1) ? 0.1f : k; break;       // plates
            // Folds the noise at its middle: 0.5 becomes 0, while 0 and 1 both become 1.
            case 2: k = std::fabs(k - 0.5f) * 2; break;                      // ridges
            default: k = k * k; break;                                       // smoke
            }
            c.Set(x, y, Lerp(dark, light, k));
        }
}

void Backdrops(DataOutput& out)
{
    // Pairs of backdrop number and tile count: {12, 4} writes fond12_0.png to fond12_3.png.
    const int backdrops[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {12, 4}};
    for (const auto& entry : backdrops) {
        const int number = entry[0], tiles = entry[1];
        // The count must equal the number of TEXTURE blocks that follow; both come from the same
        // variable.
        std::string script = "FOND\n{\n\tNBRE=" + std::to_string(tiles) + "\n";
        for (int t = 0; t < tiles; t++) {
            Canvas tile(64, 64, false);
            PaintTile(tile, number, t);
            // The output path has no data/ in front; the script's FICHIER entry adds it.
            const std::string name = "gfx/fonds/fond" + std::to_string(number) + "_" + std::to_string(t) + ".png";
            out.WritePng(name, tile.AsImage());
            script += "\tTEXTURE:" + std::to_string(t) + "\n\t{\n\t\tFICHIER=\"data/" + name + "\"\n\t}\n";
        }
        out.WriteText("scripts/fonds/fond" + std::to_string(number) + ".txt", script + "}\n");
    }
}

// A paddle strip: rounded caps at both ends, a darker band in the middle.
void PaddleStrip(Canvas& c, int x0, int y0, int x1, int y1, Rgb body, Rgb caps)
{
    // Integer division: a strip 192 wide gets caps of 16 pixels, one of 128 gets caps of 10.
    const int h = y1 - y0, cap = (x1 - x0) / 12;
    for (int y = y0; y < y1; y++) {
        // Half a sine over the height: the factor is about 0.6 in the outer rows and nearly 1.15
        // in the middle ones.
        const float shade = 0.55f + 0.6f * std::sin(3.1416f * (y - y0 + 0.5f) / h);
        for (int x = x0; x < x1; x++) {
            const bool isCap = x < x0 + cap || x >= x1 - cap;
            c.Set(x, y, Scale(isCap ? caps : body, shade));
        }
    }
}

// Paints each sprite and records its box right beside it. The two sets of coordinates are written
// separately, so moving a sprite means changing both.
void PaddleSheet(DataOutput& out)
{
    // This sheet has no alpha channel; whatever is left unpainted keeps the magenta key colour.
    const Rgb magenta{255, 0, 255};
    Canvas sheet(256, 256, false, magenta);
    std::vector<Box> boxes;
    const Rgb looks[4] = {{200, 205, 220}, {90, 160, 255}, {255, 110, 90}, {110, 230, 120}};
    for (int i = 0; i < 4; i++) {
        // Strips are 20 pixels high and 24 apart, which leaves four rows of key colour between
        // them.
        PaddleStrip(sheet, 0, i * 24, 192, i * 24 + 20, looks[i], {250, 200, 60});
        boxes.push_back({i, 0, i * 24, 192, i * 24 + 20});
    }
    // The laser-charge glow: a disc on the key colour, so only the disc shows around the paddle;
    // its rim stays bright, as a dark rim would ring the paddle.
    for (int y = 0; y < 64; y++)
        for (int x = 192; x < 256; x++) {
            // Falls from 1 at the centre (224, 32) to 0 at a radius of 31, so the disc stays
            // inside its 64-pixel box.
            const float k = 1 - std::hypot(x + 0.5f - 224, y + 0.5f - 32) / 31;
            if (k > 0)
                sheet.Set(x, y, Scale(Lerp({255, 120, 20}, {255, 250, 210}, k), std::min(1.0f, 0.6f + 0.6f * k)));
        }
    boxes.push_back({4, 192, 0, 256, 64});
    const Rgb singles[4] = {{250, 200, 60}, {170, 230, 255}, {220, 250, 255}, {200, 205, 220}};
    for (int i = 0; i < 4; i++) {  // 5 reversed caps, 6 frozen, 7 icy, 8 normal
        PaddleStrip(sheet, 0, 96 + i * 24, 128, 116 + i * 24, singles[i], i == 0 ? Rgb{120, 90, 20} : Rgb{250, 200, 60});
        boxes.push_back({5 + i, 0, 96 + i * 24, 128, 116 + i * 24});
    }
    const Rgb lights[3] = {{255, 80, 60}, {80, 255, 100}, {80, 140, 255}};
    for (int i = 0; i < 3; i++) {
        // The black square replaces the key colour, so the light's surroundings are black within
        // its box.
        Rect(sheet, 192 + i * 16, 64, 208 + i * 16, 80, {0, 0, 0});
        Disc(sheet, 200 + i * 16, 72, 7, lights[i], 0.3f);
        boxes.push_back({9 + i, 192 + i * 16, 64, 208 + i * 16, 80});
    }
    Bevel(sheet, 192, 96, 256, 128, {150, 150, 170}, 4);
    // Must come after the bevel, which would otherwise paint over this darker notch.
    Rect(sheet, 218, 96, 230, 104, {60, 60, 70});
    boxes.push_back({12, 192, 96, 256, 128});
    PaddleStrip(sheet, 0, 200, 192, 220, {255, 170, 220}, {250, 200, 60});
    boxes.push_back({13, 0, 200, 192, 220});
    out.WritePng("gfx/sprites/raquette.png", sheet.AsImage());
    out.WriteText("scripts/spriteraquette.txt", SpriteScript("data/gfx/sprites/raquette.png", boxes));
}

void BallSheet(DataOutput& out)
{
    // Starts fully transparent, so this sheet uses alpha where the paddle sheet uses a key colour.
    Canvas sheet(256, 256, true, {0, 0, 0}, 0);
    std::vector<Box> boxes;
    const Rgb balls[3] = {{220, 225, 240}, {255, 120, 30}, {120, 120, 135}};
    for (int i = 0; i < 3; i++) {
        Ball(sheet, 16 + i * 32.0f, 16, 14, balls[i]);
        boxes.push_back({i, i * 32, 0, i * 32 + 32, 32});
    }
    // The 28 half-strength discs, one pixel apart, overlap and build up into an upright capsule.
    for (int y = 2; y < 30; y++)
        Disc(sheet, 104, (float)y, 3.5f, {255, 255, 120}, 0.5f);
    boxes.push_back({3, 96, 0, 112, 32});
    for (int y = 0; y < 64; y++)
        for (int x = 112; x < 128; x++) {
            // 119.5 lies midway between columns 112 and 127. k runs from 0.0625 at the edges to
            // 0.9375 in the middle and sets both colour and opacity.
            const float k = 1 - std::fabs(x - 119.5f) / 8;
            sheet.Blend(x, y, Lerp({60, 255, 80}, {230, 255, 230}, k), k);
        }
    boxes.push_back({4, 112, 0, 128, 64});
    for (int y = 64; y < 80; y++)
        for (int x = 0; x < 256; x++) {
            // The same falloff turned sideways: a beam across the whole sheet, centred between
            // rows 71 and 72.
            const float k = 1 - std::fabs(y - 71.5f) / 8;
            sheet.Blend(x, y, Lerp({40, 120, 255}, {200, 240, 255}, k), k);
        }
    boxes.push_back({5, 0, 64, 256, 80});
    Ball(sheet, 144, 16, 14, {120, 240, 120});
    Disc(sheet, 144, 16, 5, {255, 255, 255}, 0.6f);
    boxes.push_back({6, 128, 0, 160, 32});
    out.WritePng("gfx/sprites/balles.png", sheet.AsImage());
    out.WriteText("scripts/ballesetmissiles.txt", SpriteScript("data/gfx/sprites/balles.png", boxes));
}

}  // namespace

void MakeSpriteScripts(DataOutput& out)
{
    Backdrops(out);
    PaddleSheet(out);
    BallSheet(out);
}
