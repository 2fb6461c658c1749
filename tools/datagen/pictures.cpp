// The pictures of menus, play effects, capsules, icons, intro and logo sequences, all painted in
// code. Sizes are those the loaders read; pictures keyed by colour or brightness are RGB, those
// that carry their own transparency RGBA.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/level/editor_box_layout.h"
#include "tools/datagen/generators.h"
#include "tools/datagen/paint.h"
#include "platform/gcc_false_positives.h"

namespace {

const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

void Save(DataOutput& out, const std::string& name, Canvas& c)
{
    // The image points into c's buffer, so c has to live through this call; its alpha flag decides
    // between RGB and RGBA.
    out.WritePng(name, c.AsImage());
}

// Brightness-keyed glow on black: a soft disc whose colour runs from hot centre to rim.
Canvas Glow(int size, Rgb centre, Rgb rim, float radius, uint32_t seed, float grain)
{
    Canvas c(size, size, false);
    const float h = size / 2.0f;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float d = std::hypot(x + 0.5f - h, y + 0.5f - h) / (h * radius);
            float k = std::max(0.0f, 1 - d);
            // The noise can only darken, by a factor between 1 - grain and 1; grain 0 leaves the
            // disc smooth.
            k *= 1 - grain + grain * Noise((float)x, (float)y, size / 4, 3, seed);
            // k sets both colour and brightness: brightness is full from k = 0.625 inwards, while
            // the colour goes on towards centre.
            c.Set(x, y, Scale(Lerp(rim, centre, k), std::min(1.0f, k * 1.6f)));
        }
    }
    return c;
}

void Effects(DataOutput& out)
{
    Canvas reflet(64, 64, false);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const float dx = (x - 22) / 26.0f, dy = (y - 20) / 14.0f;
            const float k = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
            reflet.Set(x, y, Scale(kWhite, k * k * 0.9f + 0.08f * (1 - y / 64.0f)));
        }
    Save(out, "gfx/divers/reflet.png", reflet);
    Canvas fireball = Glow(64, {255, 240, 160}, {220, 60, 0}, 0.95f, 11, 0.35f);
    Save(out, "gfx/divers/fireball.png", fireball);
    Canvas fireball2 = Glow(64, {230, 245, 255}, {40, 90, 255}, 0.95f, 12, 0.3f);
    Save(out, "gfx/divers/fireball2.png", fireball2);
    Canvas fire(64, 64, false);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const float n = Noise((float)x, y * 0.6f, 16, 4, 21);
            // The half width grows from 8 in the top row to about 32 in the bottom one, and y / 63
            // takes the brightness from nothing to full, so the flame tapers and dies upwards.
            const float shape = std::max(0.0f, 1 - std::fabs(x - 32.0f) / (8 + y * 0.38f)) * (y / 63.0f);
            const float k = std::clamp(shape * (0.6f + n), 0.0f, 1.0f);
            fire.Set(x, y, Scale(Lerp({200, 30, 0}, {255, 230, 120}, k), k));
        }
    Save(out, "gfx/divers/fire.png", fire);
    Canvas smoke = Glow(64, {170, 170, 175}, {60, 60, 64}, 0.9f, 31, 0.7f);
    Save(out, "gfx/divers/fumee.png", smoke);
    Canvas halo(128, 128, false);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64) / 64;
            // Two parts that do not meet: a ring that peaks at 0.7 and is gone about 0.22 to
            // either side, and a weak glow that ends at 0.35.
            const float k = std::max(0.0f, 1 - std::fabs(d - 0.7f) * 4.5f) + std::max(0.0f, 0.35f - d) ;
            halo.Set(x, y, Scale({150, 210, 255}, std::min(1.0f, k)));
        }
    Save(out, "gfx/divers/halo.png", halo);
    Canvas thunder(128, 128, false);
    Rng rng(41);
    float x = 64;
    for (int y = 0; y < 128; y += 8) {
        // Each step strays up to 15 pixels sideways; the limits hold the bolt off the picture's
        // edges, and nx becomes the next start so the segments join.
        const float nx = std::clamp(x + (rng.Unit() - 0.5f) * 30, 20.0f, 108.0f);
        Line(thunder, x, (float)y, nx, (float)y + 8, 7, {90, 120, 255});
        Line(thunder, x, (float)y, nx, (float)y + 8, 2.5f, {235, 240, 255});
        x = nx;
    }
    Save(out, "gfx/divers/thunder.png", thunder);

    Canvas debris(256, 256, false);
    Rng stones(51);
    for (int i = 0; i < 40; i++) {
        // Declarators are evaluated in order, so the draws stay tied to cx, cy and r. Radii stay
        // below 16 and centres within 16..240, so no stone is cut off by the edge.
        const float cx = 16 + stones.Unit() * 224, cy = 16 + stones.Unit() * 224, r = 4 + stones.Unit() * 12;
        const Rgb tone = Lerp({110, 90, 70}, {200, 180, 150}, stones.Unit());
        Ball(debris, cx, cy, r, tone);
    }
    Save(out, "gfx/divers/debris.png", debris);

    Canvas phong(256, 256, false);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const float dx = (x - 100) / 128.0f, dy = (y - 90) / 128.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float spec = std::pow(std::max(0.0f, 1 - d), 6.0f);
            const Rgb base = Lerp({40, 60, 110}, {150, 170, 210}, std::max(0.0f, 1 - d * 0.8f));
            phong.Set(x, y, Lerp(base, kWhite, spec));
        }
    Save(out, "gfx/divers/phong.png", phong);

    Canvas clouds(256, 256, false);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // Wrapping at the picture's own width lets copies join side by side; the five cells,
            // 64 down to 4, all divide 256 as Noise needs.
            const float n = Noise((float)x, (float)y, 64, 5, 61, 256);
            clouds.Set(x, y, Lerp({40, 80, 170}, {235, 240, 250}, std::clamp((n - 0.35f) * 2.2f, 0.0f, 1.0f)));
        }
    Save(out, "gfx/divers/clouds.png", clouds);
}

// Capsule faces and icons: each a colour of its own and its number, so no two look alike.
void Capsules(DataOutput& out)
{
    for (int i = 1; i <= 18; i++) {
        Canvas face(64, 64, false);
        const Rgb tone = Hue(0.25f + i * 0.027f, 0.75f, 0.9f);
        VerticalGradient(face, 0, 0, 64, 64, Scale(tone, 1.2f), Scale(tone, 0.45f));
        Rect(face, 0, 28, 64, 36, Scale(tone, 0.3f));
        TextCentred(face, std::to_string(i), 26, 32, 32, kWhite);
        Save(out, "gfx/bonus/bonus" + std::to_string(i) + ".png", face);

        Canvas icon(64, 64, false, {10, 12, 24});
        // The icons spread over the full hue circle in steps of 1/18; number 18 reaches 1, which
        // Hue wraps to red.
        Bevel(icon, 4, 4, 60, 60, Hue(i / 18.0f, 0.65f, 0.85f), 4);
        Disc(icon, 32, 32, 18, Scale(Hue(i / 18.0f, 0.65f, 0.85f), 0.5f), 0.15f);
        TextCentred(icon, std::to_string(i), 22, 32, 32, kWhite);
        Save(out, "gfx/iconesbonus/bonus" + std::to_string(i) + ".png", icon);
    }
    for (int i = 1; i <= 13; i++) {
        Canvas face(64, 64, false);
        // Starts at 0.982 and passes 1 on the way to 1.126, which Hue wraps to 0.126: reds to
        // orange, apart from the greens and blues of the faces above.
        const Rgb tone = Hue(0.97f + i * 0.012f, 0.85f, 0.85f);
        VerticalGradient(face, 0, 0, 64, 64, Scale(tone, 1.1f), Scale(tone, 0.35f));
        // Stripes lean 24 pixels to the left on their way down; the parts beyond the left edge are
        // dropped by Blend. Their brightness climbs with the number, from 0.58 to 0.94.
        for (int k = 0; k < 64; k += 8)
            Line(face, (float)k, 0, (float)k - 24, 64, 2, Scale(tone, 0.55f + 0.03f * i));
        TextCentred(face, std::to_string(i), 26, 32, 32, {255, 235, 200});
        Save(out, "gfx/malus/malus" + std::to_string(i) + ".png", face);
    }
    for (int i = 1; i <= 5; i++) {
        Canvas gem(64, 64, false);
        const Rgb tone = Hue((i - 1) / 5.0f + 0.05f, 0.85f, 1.0f);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                // Blocks of 16 pixels take four brightness steps in diagonal bands, since three
                // more per row is one less modulo 4; (20, 40) in gem 1 gives 1 + 6 + 1 = 8, so
                // step 0.
                const int facet = ((x / 16) + (y / 16) * 3 + i) % 4;
                gem.Set(x, y, Scale(tone, 0.45f + 0.18f * facet));
            }
        Line(gem, 8, 8, 56, 56, 2, Scale(tone, 1.4f));
        Line(gem, 56, 8, 8, 56, 2, Scale(tone, 1.4f));
        Disc(gem, 20, 18, 6, kWhite, 0.8f);
        Save(out, "gfx/gems/gems" + std::to_string(i) + ".png", gem);
    }
    for (int m = 2; m <= 5; m++) {
        Canvas mult(128, 128, false);
        Disc(mult, 64, 64, 58, {60, 30, 0}, 0.1f);
        Disc(mult, 64, 64, 52, {150, 90, 10}, 0.1f);
        // GCC 12 (-O3) warns of an overlap in "text" + std::string that cannot occur (GCC bug 105329).
        RUVEX_GCC_FALSE_POSITIVE_BEGIN("-Wrestrict")
        TextCentred(mult, "x" + std::to_string(m), 64, 64, 64, {255, 220, 80});
        RUVEX_GCC_FALSE_POSITIVE_END
        Save(out, "gfx/mult/multx" + std::to_string(m) + ".png", mult);
    }
}

// Play-screen pieces that the game cuts by fixed rectangles.
void PlayPieces(DataOutput& out)
{
    // HUD bars: the fill in rows 0-15 over 193 columns, the gauge frame in rows 16-31 over 171.
    Canvas bar(256, 256, false);
    // Column 96 starts the second blend at the yellow where the first ends, and column 192 is
    // exactly the last red, so the 193 columns run without a jump.
    for (int x = 0; x <= 192; x++) {
        const Rgb c = x < 96 ? Lerp({40, 220, 60}, {250, 230, 40}, x / 96.0f)
                             : Lerp({250, 230, 40}, {240, 40, 30}, (x - 96) / 96.0f);
        // Half a sine wave over the 16 rows shades the bar like a tube: about 0.64 in the outer
        // rows, nearly 1 in the middle.
        for (int y = 0; y < 16; y++)
            bar.Set(x, y, Scale(c, 0.6f + 0.4f * std::sin(3.1416f * (y + 0.5f) / 16)));
    }
    for (int x = 0; x <= 170; x++)
        for (int y = 16; y < 32; y++)
            if (y < 18 || y > 29 || x < 2 || x > 168)
                bar.Set(x, y, {190, 200, 220});
    Save(out, "gfx/divers/barre.png", bar);

    // Field frame: corners in the outer thirds of the top row, edge pieces in the middle thirds.
    for (int n = 0; n < 2; n++) {
        Canvas frame(256, 256, false);
        const Rgb tone = n == 0 ? Rgb{120, 140, 170} : Rgb{170, 120, 80};
        Bevel(frame, 0, 0, 85, 85, tone, 10);
        Bevel(frame, 171, 0, 256, 85, tone, 10);
        Disc(frame, 42, 42, 20, Scale(tone, 0.5f), 0.2f);
        Disc(frame, 213, 42, 20, Scale(tone, 0.5f), 0.2f);
        // The edge pieces start at 84, one row or column into the corners, so they must be painted
        // after them to come out whole.
        Bevel(frame, 84, 0, 170, 25, tone, 5);
        Bevel(frame, 0, 84, 25, 170, tone, 5);
        Bevel(frame, 230, 84, 256, 170, tone, 5);
        Save(out, "gfx/divers/bords_niveau" + std::to_string(n) + ".png", frame);
    }

    for (int value : {200, 500}) {
        Canvas marker(128, 64, true, kBlack, 0);
        const Rgb tone = value == 200 ? Rgb{120, 255, 140} : Rgb{255, 200, 60};
        TextCentred(marker, std::to_string(value), 44, 66, 34, Scale(tone, 0.4f));
        TextCentred(marker, std::to_string(value), 44, 64, 32, tone);
        Save(out, "gfx/fontes/" + std::to_string(value) + ".png", marker);
    }
}

// A scroll button of the editor's file box over the area its clicks are taken in: a raised box
// with an arrow up or down. The box stretches the picture across 384 units, one and a half times
// its width, so the arrow is laid out in box units to keep its shape on the screen.
void ScrollButton(Canvas& c, const EditorBoxArea& area, bool up)
{
    const float kx = (float)EDITOR_BOX_PICTURE_SIZE / EDITOR_BOX_WIDTH;
    const float ky = (float)EDITOR_BOX_PICTURE_SIZE / EDITOR_BOX_HEIGHT;
    // Rounding inwards keeps the painted button within the click area.
    const int x0 = (int)std::ceil(area.x0 * kx), x1 = (int)std::floor(area.x1 * kx);
    const int y0 = (int)std::ceil(area.y0 * ky), y1 = (int)std::floor(area.y1 * ky);
    Bevel(c, x0, y0, x1, y1, {70, 110, 190}, 2);
    const float cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
    // The arrow takes 60 percent of the area's width and height, centred.
    const float half = (area.x1 - area.x0) * 0.3f, tip = (area.y1 - area.y0) * 0.3f;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            // The pixel's centre in box units; the arrow widens from its tip to its base.
            const float bx = (x + 0.5f) / kx - cx, by = ((y + 0.5f) / ky - cy) * (up ? 1.0f : -1.0f);
            // At by = -tip the allowed width is zero, at by = tip it is half to each side; the
            // sign chosen for by puts the tip above or below.
            if (by >= -tip && by <= tip && std::fabs(bx) <= half * (by + tip) / (2 * tip))
                c.Set(x, y, {255, 240, 170});
        }
}

void MenuPictures(DataOutput& out)
{
    Canvas background(512, 512, false);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            const float n = Noise((float)x, (float)y, 128, 5, 71);
            const Rgb sky = Lerp({6, 10, 40}, {30, 20, 70}, y / 511.0f);
            background.Set(x, y, Lerp(sky, {90, 60, 160}, std::clamp((n - 0.5f) * 2.0f, 0.0f, 1.0f)));
        }
    Rng stars(72);
    for (int i = 0; i < 160; i++)
        Disc(background, stars.Unit() * 512, stars.Unit() * 512, 0.6f + stars.Unit() * 1.2f, kWhite, 0.6f);
    out.WriteJp2("gfx/background-game.jp2", background.AsImage(), 25);

    // The title band is drawn over the top quarter of the screen and the high-score panel covers
    // the screen from a fifth of its height: the lettering keeps to the band's upper four fifths.
    Canvas logo(1024, 256, true, kBlack, 0);
    // At size 140 TextCentred takes a cap height of 102, so the title's baseline is at 151 and
    // titleBottom lies just under it. The subtitle at size 40 has its baseline at 194, above four
    // fifths of 256.
    const int titleCentre = 100, titleBottom = 152, subtitleCentre = 180;
    TextCentred(logo, "3D RUVEX", 140, 518, titleCentre + 6, {20, 10, 40});
    TextCentred(logo, "3D RUVEX", 140, 512, titleCentre, {255, 190, 60});
    TextCentred(logo, "Ovalis", 40, 760, subtitleCentre, {180, 210, 255});
    for (int y = 0; y < titleBottom; y++)  // a gradient over the title, brighter at the top
        for (int x = 0; x < 1024; x++) {
            uint8_t* p = &logo.pixels[((size_t)y * 1024 + x) * 4];
            // Transparent pixels are left alone. Row 50 gains 34 and row 151 nothing, so the lift
            // fades out at the foot of the title.
            if (p[3])
                for (int k = 0; k < 3; k++)
                    p[k] = (uint8_t)std::min(255, p[k] + (titleBottom - y) / 3);
        }
    Save(out, "gfx/logo.png", logo);

    // Menu frame: corner ornaments in the four 15 x 15 corner patches, a translucent centre patch.
    Canvas frame(256, 256, true, kBlack, 0);
    Rect(frame, 16, 16, 96, 96, {10, 20, 60}, 190);
    const int corners[4][2] = {{16, 16}, {81, 16}, {16, 81}, {81, 81}};
    for (const auto& corner : corners) {
        // The arc's centre is the patch corner nearest the panel's middle, 16 + 15 = 31 or 81, so
        // each arc bends round its outer corner.
        const float cx = corner[0] == 16 ? 31.0f : 81.0f, cy = corner[1] == 16 ? 31.0f : 81.0f;
        for (int y = corner[1]; y < corner[1] + 15; y++)
            for (int x = corner[0]; x < corner[0] + 15; x++) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                // Set replaces the panel's alpha of 190, so the arc is opaque on it.
                if (std::fabs(d - 11) < 2.2f)
                    frame.Set(x, y, {255, 200, 90}, 255);
            }
    }
    Save(out, "gfx/cadres.png", frame);

    // The on-screen keyboard is drawn a third of the screen wide and as high as its picture's
    // proportions make it. Keys a little wider than high keep it, and the new-game items above and
    // below it, inside that screen's frame on wide screens.
    const char* keys[4] = {"ABCDEFG123", "HIJKLMN456", "OPQRSTU789", "VWXYZ *0#="};
    const int keyboardWidth = 1024, keyHeight = 80;
    for (int lit = 0; lit < 2; lit++) {
        Canvas keyboard(keyboardWidth, 4 * keyHeight, true, kBlack, 0);
        for (int row = 0; row < 4; row++)
            for (int col = 0; col < 10; col++) {
                // Multiplying before dividing leaves no gaps: columns start at 0, 102, 204, 307
                // and so on, 102 or 103 wide, and the tenth ends at 1024.
                const int x0 = col * keyboardWidth / 10, y0 = row * keyHeight;
                const int x1 = (col + 1) * keyboardWidth / 10, y1 = y0 + keyHeight;
                Bevel(keyboard, x0 + 4, y0 + 4, x1 - 4, y1 - 4, lit ? Rgb{230, 140, 30} : Rgb{60, 80, 130}, 6);
                const char label = keys[row][col];
                // A space would paint nothing, so its key shows an underscore.
                const std::string text = label == ' ' ? "_" : std::string(1, label);
                TextCentred(keyboard, text, 48, (x0 + x1) / 2, (y0 + y1) / 2, lit ? Rgb{255, 255, 220} : Rgb{210, 220, 240});
            }
        Save(out, lit ? "gfx/keyboard_on.png" : "gfx/keyboard_off.png", keyboard);
    }

    // The pointer: one arrow in a colour seen nowhere else, on black (the key colour).
    Canvas mouse(32, 32, false);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x <= y * 2 / 3 && x < 16; x++)
            mouse.Set(x + 1, y + 1, {0, 255, 170});
    Line(mouse, 6, 14, 13, 29, 4, {0, 255, 170});
    Save(out, "gfx/divers/mouse.png", mouse);

    // The editor's boxes: the file box (dialog1) with its scroll buttons, the prompt (dialog2).
    for (int n = 1; n <= 2; n++) {
        const int side = EDITOR_BOX_PICTURE_SIZE;
        Canvas dialog(side, side, false);
        const Rgb tone = n == 1 ? Rgb{40, 70, 140} : Rgb{140, 50, 40};
        VerticalGradient(dialog, 0, 0, side, side, Scale(tone, 1.3f), Scale(tone, 0.5f));
        // Four nested rings, one pixel each. The order settles the shared corner pixels: the left
        // strip goes over the bottom one, and the right strip over the top one.
        for (int i = 0; i < 4; i++) {
            Rect(dialog, i, i, side - i, i + 1, Scale(tone, 1.8f));
            Rect(dialog, i, side - 1 - i, side - i, side - i, Scale(tone, 0.3f));
            Rect(dialog, i, i, i + 1, side - i, Scale(tone, 1.8f));
            Rect(dialog, side - 1 - i, i, side - i, side - i, Scale(tone, 0.3f));
        }
        if (n == 1) {
            ScrollButton(dialog, EDITOR_BOX_SCROLL_UP, true);
            ScrollButton(dialog, EDITOR_BOX_SCROLL_DOWN, false);
        }
        Save(out, "gfx/divers/dialog" + std::to_string(n) + ".png", dialog);
    }

    Canvas up(64, 64, false);
    // Starts with a single pixel at x = 32 and gains one on each side per row, 59 in the last; the
    // shaft below, 17 wide, has the same middle and carries on in the end colour.
    for (int y = 10; y < 40; y++)
        for (int x = 32 - (y - 10); x <= 32 + (y - 10); x++)
            up.Set(x, y, Lerp({255, 255, 255}, {120, 170, 255}, (y - 10) / 30.0f));
    Rect(up, 24, 40, 41, 56, {120, 170, 255});
    Save(out, "gfx/divers/up.png", up);
}

// Title letters, publisher logo sequence and logo intro.
void TitlePictures(DataOutput& out)
{
    Canvas titlemap(256, 256, true, kBlack, 0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const float n = Noise((float)x, (float)y, 32, 3, 81, 256);
            // Alpha climbs from 0 on the outermost pixels to full 24 pixels in, so the picture has
            // no hard border.
            const float edge = std::min(std::min(x, y), std::min(255 - x, 255 - y)) / 24.0f;
            titlemap.Set(x, y, Lerp({90, 40, 10}, {255, 220, 120}, n), (int)(255 * std::min(1.0f, edge)));
        }
    Save(out, "gfx/logo/titlemap.png", titlemap);

    Canvas gold(256, 256, false);
    // x is sampled at a quarter, which draws the grain out sideways; 256 columns then span 64
    // noise units, the wrap length, so the sides join.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            gold.Set(x, y, Lerp({150, 95, 20}, {255, 225, 120}, Noise(x * 0.25f, (float)y, 16, 3, 91, 64)));
    Save(out, "gfx/fontes/logo.png", gold);

    Canvas chrome(256, 256, false);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const float t = y / 255.0f;
            // The blend breaks off at the middle: row 127 is almost white, row 128 starts again
            // near dark brown, like a horizon mirrored in metal.
            const Rgb c = t < 0.5f ? Lerp({70, 120, 200}, {235, 240, 255}, t * 2)
                                   : Lerp({60, 45, 30}, {170, 150, 120}, (t - 0.5f) * 2);
            chrome.Set(x, y, Scale(c, 0.85f + 0.15f * Noise((float)x, (float)y, 32, 2, 92)));
        }
    Save(out, "gfx/fontes/chrome.png", chrome);

    Canvas emblem(256, 256, false);
    Disc(emblem, 128, 128, 100, {40, 120, 200}, 0.05f);
    Disc(emblem, 128, 128, 84, kBlack, 0.05f);
    for (int k = 0; k < 5; k++) {
        // The angles start at the top and go by a fifth of a turn; joining each point to the next
        // but one draws a five-pointed star within the ring.
        const float a = -1.5708f + k * 1.2566f, b = a + 2 * 1.2566f;
        Line(emblem, 128 + 70 * std::cos(a), 128 + 70 * std::sin(a), 128 + 70 * std::cos(b),
             128 + 70 * std::sin(b), 7, {250, 210, 80});
    }
    Save(out, "gfx/logo/belcor.png", emblem);
    // With grain 0 the noise drops out, so the seed has no effect.
    Canvas particle = Glow(64, {255, 255, 255}, {120, 160, 255}, 0.9f, 93, 0.0f);
    Save(out, "gfx/logo/particule.png", particle);
    Canvas floor(256, 256, false);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // The spacing of 32 divides 256, and the noise wraps at 256, so grid and ground both
            // carry on from tile to tile.
            const bool grid = x % 32 < 2 || y % 32 < 2;
            floor.Set(x, y, grid ? Rgb{80, 160, 255} : Scale({20, 30, 60}, 0.6f + 0.4f * Noise((float)x, (float)y, 64, 2, 94, 256)));
        }
    Save(out, "gfx/logo/sol.png", floor);

    const Rgb envTones[3][2] = {{{30, 40, 90}, {220, 230, 255}}, {{90, 20, 20}, {255, 200, 150}}, {{10, 70, 40}, {190, 255, 210}}};
    const char* envNames[3] = {"gfx/logo/env.png", "gfx/logo/env1.png", "gfx/logo/env2.png"};
    for (int e = 0; e < 3; e++) {
        Canvas env(256, 256, false);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                const float d = std::hypot(x - 110.0f, y - 100.0f) / 180.0f;
                // Each picture has its own seed, so the three differ in grain as well as in tone.
                env.Set(x, y, Lerp(envTones[e][1], envTones[e][0], std::min(1.0f, d + 0.2f * Noise((float)x, (float)y, 64, 3, 95 + e))));
            }
        Save(out, envNames[e], env);
    }
    Canvas light(256, 256, false);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // Close to 1 at the middle columns and 0 at the sides; squaring narrows the beam, and
            // the last factor leaves 0.15 in the bottom row.
            const float across = 1 - std::fabs(x - 127.5f) / 128;
            light.Set(x, y, Scale({255, 240, 200}, across * across * (1 - y / 300.0f)));
        }
    Save(out, "gfx/logo/light.png", light);
    Canvas bolt(256, 256, true, kBlack, 0);
    Rng rng(96);
    float bx = 0, by = 128;
    for (int step = 0; step < 16; step++) {
        // Sixteen steps of 16 pixels cross the full width, while the height moves by up to 30 a
        // step within 40..216.
        const float nx = bx + 16, ny = std::clamp(by + (rng.Unit() - 0.5f) * 60, 40.0f, 216.0f);
        Line(bolt, bx, by, nx, ny, 14, {80, 110, 255});
        Line(bolt, bx, by, nx, ny, 5, {240, 245, 255});
        bx = nx;
        by = ny;
    }
    Save(out, "gfx/logo/thunder.png", bolt);
}

}  // namespace

void MakePictures(DataOutput& out)
{
    // The groups share only out, each with its own canvases and generators, so their order decides
    // nothing but the order in which files are made.
    Effects(out);
    Capsules(out);
    PlayPieces(out);
    MenuPictures(out);
    TitlePictures(out);
}
