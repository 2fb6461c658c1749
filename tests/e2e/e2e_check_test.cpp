// The picture commands of e2e_check on small pictures that each must accept or refuse: the
// waits of the scripted player take a screen as shown only when these hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_commands.h"
#include "foundation/image.h"
#include "foundation/png_writer.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A picture as a function of the pixel.
using Painter = std::function<Rgb(int x, int y)>;

// Fills an RGBA image, top row first, with alpha 255 throughout. The pixels come from malloc and
// belong to the caller, who frees them as WritePng does.
Image Paint(int width, int height, const Painter& paint)
{
    Image image { static_cast<uint8_t*>(malloc(size_t(width) * height * 4)), width, height, 0, 0 };
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Rgb c = paint(x, y);
            uint8_t* p = image.pixels + (size_t(y) * width + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return image;
}

// A capture as the game writes one on F9: a 24-bit TGA, bottom row first.
void WriteTga(const std::string& path, int width, int height, const Painter& paint)
{
    // An 18-byte header: type 2 is uncompressed true colour, width and height stand low byte
    // first, and the last 0 puts the origin at the bottom left, which the row loop below follows.
    std::vector<uint8_t> out { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
        uint8_t(height), uint8_t(height >> 8), 24, 0 };
    for (int y = height - 1; y >= 0; y--)
        for (int x = 0; x < width; x++) {
            const Rgb c = paint(x, y);
            out.insert(out.end(), { c.b, c.g, c.r });
        }
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(out.data(), 1, out.size(), file);
    fclose(file);
}

void WritePng(const std::string& path, int width, int height, const Painter& paint)
{
    Image image = Paint(width, height, paint);
    SavePngRgb(path.c_str(), &image);
    free(image.pixels);
}

// Writes v highest byte first, as the X dump's header has it: 100 becomes 00 00 00 64 in hex. The
// four bytes must already exist in out.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = uint8_t(v >> (24 - 8 * i));
}

// An X dump as xwd writes one of a 24-bit true-colour window: ZPixmap, 32 bits a pixel, least
// significant byte first, masks in the header.
void WriteXwd(const std::string& path, int width, int height, const Painter& paint)
{
    // The header is 25 fields of 4 bytes. Those not written below stay 0, among them the number of
    // colours, so the pixels follow the header at once.
    const size_t header = 100, line = size_t(width) * 4;
    std::vector<uint8_t> out(header + line * height);
    Put32(out, 0, header);
    Put32(out, 8, 2);
    Put32(out, 16, uint32_t(width));
    Put32(out, 20, uint32_t(height));
    Put32(out, 28, 0);
    Put32(out, 44, 32);
    Put32(out, 48, uint32_t(line));
    Put32(out, 56, 0xff0000);
    Put32(out, 60, 0x00ff00);
    Put32(out, 64, 0x0000ff);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Rgb c = paint(x, y);
            // With the low byte first, the three masks put blue in byte 0, green in byte 1 and red
            // in byte 2; byte 3 is unused.
            uint8_t* p = &out[header + size_t(y) * line + size_t(x) * 4];
            p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0;
        }
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(out.data(), 1, out.size(), file);
    fclose(file);
}

int RunCheck(std::vector<std::string> args)
{
    // The program name takes place 0, as in a real argv. It goes in before the pointers are taken,
    // because an insert moves the strings and would leave the pointers dangling.
    args.insert(args.begin(), "e2e_check");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunE2eCheck(int(args.size()), argv.data());
}

// A 20 x 10 scene: a gradient with a bright square whose left edge lies at x = 4; its row order
// tells a picture from its mirror.
Rgb Scene(int x, int y)
{
    // The square covers x 4 to 7 and y 0 to 3. Elsewhere red grows by 10 a column and green by 20
    // a row, to 190 and 180 at most, so no channel overflows.
    if (x >= 4 && x < 8 && y < 4)
        return { 250, 240, 30 };
    return { uint8_t(10 * x), uint8_t(20 * y), 90 };
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    bool accepted;
};

// SetUp writes these pictures into the working directory before each test. A test that needs
// others writes them itself before it calls Expect.
class PictureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same scene goes out bottom row first as TGA and top row first as X dump, so
        // comparing the two also shows that both are read the right way up.
        WriteTga("scene.tga", 20, 10, Scene);
        WriteXwd("scene.xwd", 20, 10, Scene);
        // Two pixels of 200 changed by 60 (1 %); one changed by 20; the square moved by one.
        WriteTga("two_pixels.tga", 20, 10, [](int x, int y) {
            Rgb c = Scene(x, y);
            if (y == 9 && x >= 18)
                c.b = 150;
            return c;
        });
        WriteTga("faint.tga", 20, 10, [](int x, int y) {
            // Blue goes from 90 to 110 at one pixel, a change that lies between the tolerances 8
            // and 24 used below.
            Rgb c = Scene(x, y);
            if (y == 9 && x == 0)
                c.b = 110;
            return c;
        });
        // Column 0 is repeated, as nothing lies to its left. The square then covers x 5 to 8.
        WriteTga("moved.tga", 20, 10, [](int x, int y) { return Scene(x == 0 ? 0 : x - 1, y); });
        WriteTga("upside_down.tga", 20, 10, [](int x, int y) { return Scene(x, 9 - y); });
        WriteTga("small.tga", 10, 10, Scene);
    }

    void Expect(const std::vector<Case>& cases)
    {
        // A result other than 0 counts as a refusal, whatever the reason. EXPECT goes on after a
        // failure, so one run names every wrong case.
        for (const Case& c : cases)
            EXPECT_EQ(RunCheck(c.args) == 0, c.accepted) << c.name;
    }
};

TEST_F(PictureCommands, DiffersTakesOnlyAChangeLargerThanTheShareOutsideTheBox)
{
    // After the pictures come the tolerance, the share to exceed and, if given, a box x0 y0 x1 y1
    // to leave out, its end edges exclusive. Two pixels of 200 are 0.01, which exceeds 0.005 but
    // not 0.01. In the moved scene the gradient changes by only 10, within 24, but the square's
    // two edges change 2 x 4 pixels, or 4 %. Pictures that cannot be compared are refused, not
    // taken as different.
    Expect({
        { "a picture and itself", { "differs", "scene.tga", "scene.tga", "24", "0" }, false },
        { "an X dump and the capture of the same picture", { "differs", "scene.xwd", "scene.tga", "8", "0" }, false },
        { "the same picture upside down", { "differs", "scene.xwd", "upside_down.tga", "24", "0.1" }, true },
        { "1 % changed, more than 0.5 %", { "differs", "scene.tga", "two_pixels.tga", "24", "0.005" }, true },
        { "1 % changed, not more than 1 %", { "differs", "scene.tga", "two_pixels.tga", "24", "0.01" }, false },
        { "a change within the tolerance", { "differs", "scene.tga", "faint.tga", "24", "0" }, false },
        { "the same change above a lower tolerance", { "differs", "scene.tga", "faint.tga", "8", "0" }, true },
        { "the change inside the box left out",
            { "differs", "scene.tga", "two_pixels.tga", "24", "0", "18", "9", "20", "10" }, false },
        { "the box beside the change", { "differs", "scene.tga", "two_pixels.tga", "24", "0", "16", "9", "18", "10" },
            true },
        { "the picture moved by a pixel", { "differs", "scene.tga", "moved.tga", "24", "0.01" }, true },
        { "pictures of two sizes", { "differs", "scene.tga", "small.tga", "24", "0" }, false },
        { "a file that is not there", { "differs", "scene.tga", "missing.tga", "24", "0" }, false },
    });
}

TEST_F(PictureCommands, SameTakesAtMostTheShare)
{
    // Here a share equal to the limit is accepted, where differs refuses it. With tolerance 0 and
    // share 0 the X dump and the capture must agree in every pixel.
    Expect({
        { "an X dump and the capture of the same picture", { "same", "scene.xwd", "scene.tga", "0", "0" }, true },
        { "1 % changed, at most 1 %", { "same", "scene.tga", "two_pixels.tga", "24", "0.01" }, true },
        { "1 % changed, at most 0.5 %", { "same", "scene.tga", "two_pixels.tga", "24", "0.005" }, false },
        { "the same picture upside down", { "same", "scene.xwd", "upside_down.tga", "24", "0.1" }, false },
    });
}

TEST_F(PictureCommands, BrightnessTakesTheRatioOfTheMeansWithinTheRange)
{
    // The scene darkened to a tenth, as a fade to black takes it.
    WriteXwd("tenth.xwd", 20, 10, [](int x, int y) {
        // Every channel of Scene is a multiple of 10, so the division is exact and the ratio of
        // the means is 0.1: inside 0 to 0.15 and below 0.3.
        const Rgb c = Scene(x, y);
        return Rgb { uint8_t(c.r / 10), uint8_t(c.g / 10), uint8_t(c.b / 10) };
    });
    WriteTga("black.tga", 20, 10, [](int, int) { return Rgb { 0, 0, 0 }; });
    // The first picture is measured against the second; then come the lowest and highest ratio. A
    // black reference has a mean of 0 and gives no ratio, so even the range 0 to 100 refuses it.
    Expect({
        { "the scene against itself", { "brightness", "scene.xwd", "scene.tga", "0.95", "1.05" }, true },
        { "the scene darkened to a tenth, below 15 %", { "brightness", "tenth.xwd", "scene.tga", "0", "0.15" },
            true },
        { "the scene darkened to a tenth, 30 % and more", { "brightness", "tenth.xwd", "scene.tga", "0.3", "100" },
            false },
        { "the scene, below 15 %", { "brightness", "scene.xwd", "scene.tga", "0", "0.15" }, false },
        { "a black reference", { "brightness", "scene.xwd", "black.tga", "0", "100" }, false },
    });
}

// A slide picture of 8 x 6 shown stretched over a 16 x 12 window, as a full-screen slide shows
// it (nearest pixel, column x from x (w - 1) / W), at some brightness.
Rgb Slide(int x, int y) { return { uint8_t(30 * x + 20), uint8_t(40 * y + 10), uint8_t(x == y ? 250 : 60) }; }

Painter ShownAt(double level, const Painter& slide = Slide)
{
    // Captured by value, so the painter keeps its own copy of slide when the argument was a
    // temporary, as for mirrored.xwd.
    return [=](int x, int y) {
        // Whole-number division picks the slide pixel: window column 15 gives 105 / 16 = 6 and row
        // 11 gives 55 / 12 = 4, both inside the 8 x 6 slide.
        const Rgb c = slide(x * 7 / 16, y * 5 / 12);
        return Rgb { uint8_t(c.r * level), uint8_t(c.g * level), uint8_t(c.b * level) };
    };
}

TEST_F(PictureCommands, FadedTakesTheSlideAtAnyBrightnessAboveTheLevel)
{
    WritePng("slide.png", 8, 6, Slide);
    WriteXwd("full.xwd", 16, 12, ShownAt(1.0));
    WriteXwd("half.xwd", 16, 12, ShownAt(0.5));
    WriteXwd("black.xwd", 16, 12, [](int, int) { return Rgb { 0, 0, 0 }; });
    WriteXwd("mirrored.xwd", 16, 12, ShownAt(1.0, [](int x, int y) { return Slide(7 - x, y); }));
    // Text over the slide: a share of its pixels white.
    auto lettered = [](int rows) {
        // One row of 12 covers 8 % of the window and three cover 25 %. The command has to put up
        // with the first and refuse the second.
        return [=](int x, int y) { return y < rows ? Rgb { 255, 255, 255 } : ShownAt(1.0)(x, y); };
    };
    WriteXwd("one_row_of_text.xwd", 16, 12, lettered(1));
    WriteXwd("three_rows_of_text.xwd", 16, 12, lettered(3));
    // The last argument is the least brightness: the half-bright slide, at 0.5, is taken for 0.1
    // and refused for 0.6.
    Expect({
        { "the slide at full brightness", { "faded", "full.xwd", "slide.png", "0.9" }, true },
        { "the slide at half brightness, above 0.1", { "faded", "half.xwd", "slide.png", "0.1" }, true },
        { "the slide at half brightness, below 0.6", { "faded", "half.xwd", "slide.png", "0.6" }, false },
        { "a black window", { "faded", "black.xwd", "slide.png", "0.05" }, false },
        { "the slide mirrored", { "faded", "mirrored.xwd", "slide.png", "0.1" }, false },
        { "a twelfth of the window covered", { "faded", "one_row_of_text.xwd", "slide.png", "0.1" }, true },
        { "a quarter of the window covered", { "faded", "three_rows_of_text.xwd", "slide.png", "0.1" }, false },
        { "no slide picture", { "faded", "full.xwd", "missing.png", "0.1" }, false },
    });
}

// A 40 x 20 window over a dark blue field, with runs of a colour on some rows.
Painter Runs(Rgb colour, std::vector<std::vector<int>> runs)
{
    return [=](int x, int y) {
        for (const std::vector<int>& run : runs) // y, x0, x1
            if (y == run[0] && x >= run[1] && x < run[2])
                return colour;
        return Rgb { 20, 20, 70 };
    };
}

TEST_F(PictureCommands, AcrossTakesARowOfTheBrickHueOverTheShareOfTheWidth)
{
    const Rgb red { 220, 60, 50 }, green { 60, 200, 60 };
    WritePng("red_brick.png", 4, 2, [&](int, int) { return red; });
    WritePng("green_brick.png", 4, 2, [&](int, int) { return green; });
    // x 2 to 37 is 36 of 40 columns, a share of 0.9: over 0.5 but under 0.95.
    WriteXwd("full_row.xwd", 40, 20, Runs(red, { { 10, 2, 38 }, { 11, 2, 38 } }));
    // Bricks 4 wide with gaps of 6: 40 % of the width.
    std::vector<std::vector<int>> gapped;
    // Runs at x 0, 10, 20 and 30 cover 16 of 40 columns, exactly 0.4. A share of 0.4 accepts that,
    // so the limit itself counts.
    for (int x = 0; x < 40; x += 10)
        gapped.push_back({ 10, x, x + 4 });
    WriteXwd("gapped_row.xwd", 40, 20, Runs(red, gapped));
    // Two halves of a row 13 rows apart.
    WriteXwd("split_row.xwd", 40, 20, Runs(red, { { 2, 0, 16 }, { 15, 16, 32 } }));
    WriteXwd("green_row.xwd", 40, 20, Runs(green, { { 10, 0, 40 } }));
    // Red is the strongest channel here as in the red brick, so it is the darkness and not the hue
    // that has to make the command refuse this row.
    WriteXwd("dark_row.xwd", 40, 20, Runs({ 40, 10, 10 }, { { 10, 0, 40 } }));
    // After the picture come the share of the width, the height of the band in rows and one or
    // more brick pictures. Each half of the split row covers 0.4 of the width and both together
    // 0.8; rows 2 and 15 fit into a band of 14 rows but not into one of 4.
    Expect({
        { "a full row", { "across", "full_row.xwd", "0.5", "4", "red_brick.png" }, true },
        { "a full row, not all of the width", { "across", "full_row.xwd", "0.95", "4", "red_brick.png" }, false },
        { "a row with gaps", { "across", "gapped_row.xwd", "0.5", "4", "red_brick.png" }, false },
        { "a row with gaps, over its share", { "across", "gapped_row.xwd", "0.4", "4", "red_brick.png" }, true },
        { "halves of a row farther apart than the band", { "across", "split_row.xwd", "0.5", "4", "red_brick.png" },
            false },
        { "halves of a row within the band", { "across", "split_row.xwd", "0.5", "14", "red_brick.png" }, true },
        { "a row in another theme's hue", { "across", "green_row.xwd", "0.5", "4", "red_brick.png" }, false },
        { "the same row with that theme given too",
            { "across", "green_row.xwd", "0.5", "4", "red_brick.png", "green_brick.png" }, true },
        { "a row too dark to have a hue", { "across", "dark_row.xwd", "0.5", "4", "red_brick.png" }, false },
        { "no brick picture", { "across", "full_row.xwd", "0.5", "4", "missing.png" }, false },
    });
}

// A 40 x 20 page on a dark blue field with a word at x 4..20, y 4..12: letters of LETTER colour
// in every other column of rows 5..10 (a third of the word's box).
Painter Page(Rgb field, Rgb letter)
{
    return [=](int x, int y) {
        // The letters take the 8 even columns from 4 to 18 in 6 rows: 48 pixels of the 16 x 8 box,
        // a share of 0.375.
        if (x >= 4 && x < 20 && y >= 5 && y < 11 && x % 2 == 0)
            return letter;
        return field;
    };
}

TEST_F(PictureCommands, TextTakesLettersThatStandOutInTheBox)
{
    const Rgb blue { 20, 20, 70 }, white { 250, 250, 250 };
    WriteXwd("page.xwd", 40, 20, Page(blue, white));
    WriteTga("page.tga", 40, 20, Page(blue, white));
    WriteXwd("dark_on_light.xwd", 40, 20, Page({ 230, 220, 200 }, { 30, 30, 30 }));
    // Letters 20 brighter than the field: a texture, not a text.
    WriteXwd("faint.xwd", 40, 20, Page(blue, { 40, 40, 90 }));
    WriteXwd("white.xwd", 40, 20, [&](int, int) { return white; });
    // The box x0 y0 x1 y1 is followed by the least share of letter pixels. The word's 0.375 passes
    // 0.08 and fails 0.5, and the box over half of the word still holds 24 letter pixels of 128,
    // or 0.19. A box may reach past the picture, but one with no pixel inside it is refused.
    Expect({
        { "the word's box", { "text", "page.xwd", "4", "4", "20", "12", "0.08" }, true },
        { "the word's box in a capture", { "text", "page.tga", "4", "4", "20", "12", "0.08" }, true },
        { "the word's box, at least half", { "text", "page.xwd", "4", "4", "20", "12", "0.5" }, false },
        { "a box of the field beside the word", { "text", "page.xwd", "22", "4", "38", "12", "0.01" }, false },
        { "a box over half of the word", { "text", "page.xwd", "12", "4", "28", "12", "0.08" }, true },
        { "a box past the picture's edge", { "text", "page.xwd", "-10", "-10", "20", "12", "0.05" }, true },
        { "a box outside the picture", { "text", "page.xwd", "50", "4", "60", "12", "0.01" }, false },
        { "dark letters on a light field", { "text", "dark_on_light.xwd", "4", "4", "20", "12", "0.08" }, true },
        { "letters too faint to stand out", { "text", "faint.xwd", "4", "4", "20", "12", "0.01" }, false },
        { "a white box", { "text", "white.xwd", "4", "4", "20", "12", "0.01" }, false },
        { "a file that is not there", { "text", "missing.xwd", "4", "4", "20", "12", "0" }, false },
    });
}

// Digits of 5 x 7 cells drawn at (3, 2) of a 12 x 10 picture over a field, white unless told.
Painter Digit(const std::vector<std::string>& rows, Rgb field, Rgb ink = { 255, 255, 255 })
{
    // The bounds are tested before the lookup and keep the indexes within 7 rows of 5 characters,
    // so a digit's table must have at least that size.
    return [=](int x, int y) {
        if (x >= 3 && x < 8 && y >= 2 && y < 9 && rows[y - 2][x - 3] == '#')
            return ink;
        return field;
    };
}

const std::vector<std::string> TWO = { ".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####" };
// This digit covers 10 of the 14 ink pixels of TWO, a share of 0.71, so a match of 0.8 can tell
// the two apart.
const std::vector<std::string> THREE = { "####.", "....#", "....#", ".###.", "....#", "....#", "####." };

TEST_F(PictureCommands, InkTakesTheReferencesLightTextInTheSamePixels)
{
    const Rgb dark { 10, 10, 40 }, red { 120, 20, 20 };
    WriteTga("two.tga", 12, 10, Digit(TWO, dark));
    WriteXwd("two_over_red.xwd", 12, 10, Digit(TWO, red));
    WriteXwd("golden_two_over_grey.xwd", 12, 10, Digit(TWO, { 140, 140, 140 }, { 250, 200, 110 }));
    WriteXwd("three.xwd", 12, 10, Digit(THREE, dark));
    WriteXwd("blank.xwd", 12, 10, [&](int, int) { return dark; });
    WriteXwd("white.xwd", 12, 10, [](int, int) { return Rgb { 255, 255, 255 }; });
    // Two bright specks of the backdrop beside the digit.
    WriteXwd("two_and_specks.xwd", 12, 10, [&](int x, int y) {
        // Both specks lie inside the box used below but outside the digit's cells: 2 light pixels
        // beside the digit's 14 must not spoil the match.
        return (x == 9 && y == 3) || (x == 9 && y == 7) ? Rgb { 240, 240, 230 } : Digit(TWO, red)(x, y);
    });
    // The second picture is the reference; the box and the least match follow. The white window is
    // light at all 14 ink pixels and is still refused, so light around the digit counts against a
    // match. The box from x 8 starts just right of the digit's last column, 7: without reference
    // ink there is nothing to match, and even 0 is refused.
    Expect({
        { "the digit over another field", { "ink", "two_over_red.xwd", "two.tga", "2", "1", "10", "10", "0.8" }, true },
        { "the digit in gold over a grey field",
            { "ink", "golden_two_over_grey.xwd", "two.tga", "2", "1", "10", "10", "0.8" }, true },
        { "the digit beside two specks", { "ink", "two_and_specks.xwd", "two.tga", "2", "1", "10", "10", "0.8" },
            true },
        { "another digit", { "ink", "three.xwd", "two.tga", "2", "1", "10", "10", "0.8" }, false },
        { "no digit", { "ink", "blank.xwd", "two.tga", "2", "1", "10", "10", "0.8" }, false },
        { "a white window", { "ink", "white.xwd", "two.tga", "2", "1", "10", "10", "0.8" }, false },
        { "a box where the reference shows no ink", { "ink", "two.tga", "two.tga", "8", "0", "12", "10", "0" },
            false },
        { "pictures of two sizes", { "ink", "scene.xwd", "two.tga", "2", "1", "10", "10", "0" }, false },
        { "a file that is not there", { "ink", "missing.xwd", "two.tga", "2", "1", "10", "10", "0" }, false },
    });
}

} // namespace
