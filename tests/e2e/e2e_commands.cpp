// The commands of e2e_check: each checks one thing a scripted run of the real program left
// behind (a screen capture, an X dump of the window, a saved file, captured sound), prints one
// line and returns 0 when it holds, 1 (with the reason on stderr) when it does not.
#include "e2e_commands.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "foundation/tga.h"
#include "game/shell/files/high_scores.h"
#include "picture_measures.h"

namespace {

int Fail(const std::string& reason)
{
    fprintf(stderr, "e2e_check: %s\n", reason.c_str());
    return 1;
}

int CannotRead(const char* path) { return Fail(std::string("cannot read ") + path); }

std::vector<uint8_t> ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool LoadTga(const char* path, Picture& picture, int* bitsPerPixel = nullptr)
{
    CTgaReader reader;
    if (reader.Load(path) != TGA_OK)
        return false;
    if (bitsPerPixel)
        *bitsPerPixel = reader.GetBitsPerPixel();
    Image image {};
    LoadTgaImage(path, &image);
    if (!image.pixels)
        return false;
    // The loaders give 4 bytes a pixel (alpha 255 where the file has none), or 1 for grey.
    const int channels = image.singleChannel ? 1 : 4;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(size_t(image.width) * image.height * 3);
    for (size_t i = 0; i < size_t(image.width) * image.height; i++)
        for (int c = 0; c < 3; c++)
            picture.rgb[i * 3 + c] = image.pixels[i * channels + (channels == 1 ? 0 : c)];
    free(image.pixels);
    // The reader keeps the rows in file order: bottom row first unless the descriptor's
    // top-origin bit is set.
    const std::vector<uint8_t> header = ReadBytes(path);
    if (header.size() > 17 && !(header[17] & 0x20)) {
        const size_t row = size_t(picture.width) * 3;
        for (int y = 0; y < picture.height / 2; y++)
            std::swap_ranges(picture.rgb.begin() + y * row, picture.rgb.begin() + (y + 1) * row,
                picture.rgb.begin() + (picture.height - 1 - y) * row);
    }
    return true;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An xwd dump of a true-colour window (ZPixmap, 24 or 32 bits per pixel, masks from the header).
bool LoadXwd(const char* path, Picture& picture)
{
    const std::vector<uint8_t> file = ReadBytes(path);
    if (file.size() < 100)
        return false;
    const uint8_t* h = file.data();
    const uint32_t headerSize = BigEndian32(h);
    const uint32_t format = BigEndian32(h + 8);
    const uint32_t width = BigEndian32(h + 16), height = BigEndian32(h + 20);
    const uint32_t byteOrder = BigEndian32(h + 28);
    const uint32_t bitsPerPixel = BigEndian32(h + 44);
    const uint32_t bytesPerLine = BigEndian32(h + 48);
    const uint32_t redMask = BigEndian32(h + 56), greenMask = BigEndian32(h + 60), blueMask = BigEndian32(h + 64);
    const uint32_t colourCount = BigEndian32(h + 76);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return false;
    const size_t start = size_t(headerSize) + size_t(colourCount) * 12;
    if (start + size_t(bytesPerLine) * height > file.size())
        return false;
    auto shiftOf = [](uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return shift;
    };
    picture.width = int(width);
    picture.height = int(height);
    picture.rgb.resize(size_t(width) * height * 3);
    const int step = int(bitsPerPixel / 8);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = file.data() + start + size_t(y) * bytesPerLine + size_t(x) * step;
            uint32_t v = 0;
            for (int b = 0; b < step; b++)
                v |= uint32_t(p[byteOrder == 0 ? b : step - 1 - b]) << (8 * b);
            uint8_t* out = &picture.rgb[(size_t(y) * width + x) * 3];
            out[0] = uint8_t((v & redMask) >> shiftOf(redMask));
            out[1] = uint8_t((v & greenMask) >> shiftOf(greenMask));
            out[2] = uint8_t((v & blueMask) >> shiftOf(blueMask));
        }
    }
    return true;
}

bool LoadPicture(const char* path, Picture& picture)
{
    const size_t n = strlen(path);
    if (n > 4 && strcmp(path + n - 4, ".xwd") == 0)
        return LoadXwd(path, picture);
    return LoadTga(path, picture);
}

// Share of pixels (outside the excluded rectangle X0 Y0 X1 Y1, when given) whose channels
// differ by more than the tolerance, for "same" (at most MAX_SHARE) and "differs" (more than
// MIN_SHARE): the second tells when a screen has changed from one dumped before.
int Compare(int argc, char** argv, bool wantSame)
{
    if (argc < 5)
        return Fail(std::string("usage: ") + argv[1] + " A B TOLERANCE " + (wantSame ? "MAX" : "MIN") +
            "_SHARE [X0 Y0 X1 Y1]");
    Picture a, b;
    if (!LoadPicture(argv[2], a))
        return CannotRead(argv[2]);
    if (!LoadPicture(argv[3], b))
        return CannotRead(argv[3]);
    if (a.width != b.width || a.height != b.height)
        return Fail("sizes differ");
    const int tolerance = atoi(argv[4]);
    const double limit = argc > 5 ? atof(argv[5]) : 0.01;
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    if (argc > 9) {
        x0 = atoi(argv[6]);
        y0 = atoi(argv[7]);
        x1 = atoi(argv[8]);
        y1 = atoi(argv[9]);
    }
    size_t differing = 0, counted = 0;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1)
                continue;
            counted++;
            const size_t i = (size_t(y) * a.width + x) * 3;
            for (int c = 0; c < 3; c++) {
                if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance) {
                    differing++;
                    break;
                }
            }
        }
    }
    const double share = counted ? double(differing) / counted : 0.0;
    if (wantSame) {
        printf("same: %.4f of the pixels differ (at most %.4f)\n", share, limit);
        return share <= limit ? 0 : Fail("the pictures differ");
    }
    printf("differs: %.4f of the pixels differ (more than %.4f)\n", share, limit);
    return share > limit ? 0 : Fail("the pictures are alike");
}

// How bright the picture is against the reference: the mean of its channels over the
// reference's must lie between MIN_RATIO and MAX_RATIO (a fade to black takes a scene from 1
// towards 0).
int CheckBrightness(int argc, char** argv)
{
    if (argc < 6)
        return Fail("usage: brightness PICTURE REFERENCE MIN_RATIO MAX_RATIO");
    Picture shown, reference;
    if (!LoadPicture(argv[2], shown))
        return CannotRead(argv[2]);
    if (!LoadPicture(argv[3], reference))
        return CannotRead(argv[3]);
    auto mean = [](const Picture& p) {
        double sum = 0;
        for (uint8_t v : p.rgb)
            sum += v;
        return p.rgb.empty() ? 0.0 : sum / double(p.rgb.size());
    };
    const double base = mean(reference);
    if (base <= 0)
        return Fail("the reference is black");
    const double ratio = mean(shown) / base;
    printf("brightness: %.3f of the reference's (from %s to %s)\n", ratio, argv[4], argv[5]);
    return ratio >= atof(argv[4]) && ratio <= atof(argv[5]) ? 0 : Fail("the brightness is outside the range");
}

// The window shows the picture as a full-screen slide shows it, at some brightness of at least
// MIN_LEVEL: the picture is sampled onto the window's size as the slide does it (nearest pixel,
// column x from x (w - 1) / W), the brightness fitted by least squares, and nine pixels in ten
// must lie within the tolerance of the picture at that brightness.
int CheckFaded(int argc, char** argv)
{
    if (argc < 5)
        return Fail("usage: faded DUMP PICTURE MIN_LEVEL [TOLERANCE]");
    Picture shown;
    if (!LoadPicture(argv[2], shown))
        return CannotRead(argv[2]);
    Image image {};
    LoadPngFile(argv[3], &image, 0);
    if (!image.pixels || image.width < 2 || image.height < 2 || shown.width == 0 || shown.height == 0) {
        free(image.pixels);
        return CannotRead(argv[3]);
    }
    const int channels = image.singleChannel ? 1 : 4;
    std::vector<uint8_t> sampled(shown.rgb.size());
    for (int y = 0; y < shown.height; y++) {
        const size_t sourceY = size_t(int64_t(y) * (image.height - 1) / shown.height);
        for (int x = 0; x < shown.width; x++) {
            const size_t sourceX = size_t(int64_t(x) * (image.width - 1) / shown.width);
            const uint8_t* from = &image.pixels[(sourceY * image.width + sourceX) * channels];
            for (int c = 0; c < 3; c++)
                sampled[(size_t(y) * shown.width + x) * 3 + c] = from[channels == 1 ? 0 : c];
        }
    }
    free(image.pixels);
    double product = 0, square = 0;
    for (size_t i = 0; i < sampled.size(); i++) {
        product += double(shown.rgb[i]) * sampled[i];
        square += double(sampled[i]) * sampled[i];
    }
    const double level = square > 0 ? product / square : 0.0;
    const int tolerance = argc > 5 ? atoi(argv[5]) : 16;
    size_t close = 0;
    const size_t pixels = sampled.size() / 3;
    for (size_t p = 0; p < pixels; p++) {
        bool near = true;
        for (int c = 0; c < 3; c++)
            near = near && std::fabs(shown.rgb[p * 3 + c] - level * sampled[p * 3 + c]) <= tolerance;
        close += near ? 1 : 0;
    }
    const double share = pixels ? double(close) / pixels : 0.0;
    printf("faded: the picture at level %.3f, %.4f of the pixels within %d of it\n", level, share, tolerance);
    if (level < atof(argv[4]))
        return Fail("the picture is not shown, or too dark");
    return share >= 0.9 ? 0 : Fail("the window does not show the picture");
}

int CheckTga(int argc, char** argv)
{
    if (argc < 5)
        return Fail("usage: tga FILE WIDTH HEIGHT");
    Picture picture;
    int bits = 0;
    if (!LoadTga(argv[2], picture, &bits))
        return CannotRead(argv[2]);
    printf("tga: %s %dx%d, %d bits\n", argv[2], picture.width, picture.height, bits);
    if (bits != 24 || picture.width != atoi(argv[3]) || picture.height != atoi(argv[4]))
        return Fail("not a 24-bit capture of the screen's size");
    return 0;
}

// The pixel at (x, y) is within the tolerance of the colour.
int CheckColour(int argc, char** argv)
{
    if (argc < 8)
        return Fail("usage: colour FILE X Y R G B TOLERANCE");
    Picture picture;
    if (!LoadPicture(argv[2], picture))
        return CannotRead(argv[2]);
    const int x = atoi(argv[3]), y = atoi(argv[4]);
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return Fail("point outside the picture");
    const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
    const int tolerance = argc > 8 ? atoi(argv[8]) : 16;
    printf("colour: (%d, %d) is %d %d %d\n", x, y, p[0], p[1], p[2]);
    for (int c = 0; c < 3; c++)
        if (std::abs(int(p[c]) - atoi(argv[5 + c])) > tolerance)
            return Fail("colour differs");
    return 0;
}

// The rectangle holds text: enough of its pixels stand out from its main colour (a flat or a
// dark rectangle has none, one holding letters their strokes).
int CheckText(int argc, char** argv)
{
    if (argc < 8)
        return Fail("usage: text FILE X0 Y0 X1 Y1 MIN_SHARE");
    Picture picture;
    if (!LoadPicture(argv[2], picture))
        return CannotRead(argv[2]);
    const PixelBox box = ClipBox(picture, (float)atof(argv[3]), (float)atof(argv[4]), (float)atof(argv[5]),
        (float)atof(argv[6]));
    const double share = ContrastShare(picture, box);
    printf("text: %.3f of %s stands out (at least %s)\n", share, Describe(box).c_str(), argv[7]);
    return share >= atof(argv[7]) ? 0 : Fail("no text where the layout puts it");
}

// A light text of the reference shows in the same pixels of the rectangle: of the pixels that
// are ink (channels adding up to 450 or more, as the white and golden texts drawn over a darker
// field) in either picture, at least MIN_OVERLAP are ink in both. The text over another field
// matches; another text there (a 3 where a 2 was) does not.
int CheckInk(int argc, char** argv)
{
    if (argc < 9)
        return Fail("usage: ink PICTURE REFERENCE X0 Y0 X1 Y1 MIN_OVERLAP");
    Picture shown, reference;
    if (!LoadPicture(argv[2], shown))
        return CannotRead(argv[2]);
    if (!LoadPicture(argv[3], reference))
        return CannotRead(argv[3]);
    if (shown.width != reference.width || shown.height != reference.height)
        return Fail("sizes differ");
    const PixelBox box = ClipBox(shown, (float)atof(argv[4]), (float)atof(argv[5]), (float)atof(argv[6]),
        (float)atof(argv[7]));
    auto ink = [](const Picture& p, int x, int y) {
        const uint8_t* c = p.At(x, y);
        return c[0] + c[1] + c[2] >= 450;
    };
    size_t inReference = 0, either = 0, both = 0;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++) {
            const bool a = ink(shown, x, y), b = ink(reference, x, y);
            inReference += b ? 1 : 0;
            either += a || b ? 1 : 0;
            both += a && b ? 1 : 0;
        }
    if (inReference == 0)
        return Fail("the reference shows no ink in " + Describe(box));
    const double overlap = double(both) / double(either);
    printf("ink: %.3f of the ink in %s is in both pictures (at least %s)\n", overlap, Describe(box).c_str(), argv[8]);
    return overlap >= atof(argv[8]) ? 0 : Fail("the text differs from the reference's");
}

// How many distinct colours a rectangle holds (a drawn scene holds many, a blank one few).
int CheckVaried(int argc, char** argv)
{
    if (argc < 4)
        return Fail("usage: varied FILE MIN_COLOURS");
    Picture picture;
    if (!LoadPicture(argv[2], picture))
        return CannotRead(argv[2]);
    std::map<uint32_t, int> colours;
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        colours[uint32_t(picture.rgb[i]) << 16 | uint32_t(picture.rgb[i + 1]) << 8 | picture.rgb[i + 2]]++;
    printf("varied: %zu colours\n", colours.size());
    return int(colours.size()) >= atoi(argv[3]) ? 0 : Fail("too few colours");
}

// The pointer picture (drawn 32 x 32 with its corner at X, Y) shows at the pointer's place: the
// pixels inside its opaque part, away from its edges where filtering blends, hold its colours.
int CheckPointer(int argc, char** argv)
{
    if (argc < 6)
        return Fail("usage: pointer CAPTURE MOUSE_PNG X Y [TOLERANCE]");
    Picture picture;
    if (!LoadPicture(argv[2], picture))
        return CannotRead(argv[2]);
    Image pointer {};
    // Alpha mode 1, as the game loads it: its black is the transparent part.
    LoadPngFile(argv[3], &pointer, 1);
    if (!pointer.pixels || pointer.singleChannel)
        return CannotRead(argv[3]);
    const int channels = 4;
    const int x0 = atoi(argv[4]), y0 = atoi(argv[5]);
    const int tolerance = argc > 6 ? atoi(argv[6]) : 40;
    auto opaque = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= pointer.width || y >= pointer.height)
            return false;
        return pointer.pixels[(size_t(y) * pointer.width + x) * 4 + 3] == 255;
    };
    int compared = 0, matching = 0;
    for (int v = 0; v < 32; v++) {
        for (int u = 0; u < 32; u++) {
            const int sx = (2 * u + 1) * pointer.width / 64, sy = (2 * v + 1) * pointer.height / 64;
            const int reach = pointer.width / 32 + 1;
            bool inside = true;
            for (int dy = -reach; dy <= reach && inside; dy++)
                for (int dx = -reach; dx <= reach && inside; dx++)
                    inside = opaque(sx + dx, sy + dy);
            const int px = x0 + u, py = y0 + v;
            if (!inside || px < 0 || py < 0 || px >= picture.width || py >= picture.height)
                continue;
            const uint8_t* want = &pointer.pixels[(size_t(sy) * pointer.width + sx) * channels];
            const uint8_t* got = &picture.rgb[(size_t(py) * picture.width + px) * 3];
            compared++;
            bool same = true;
            for (int c = 0; c < 3; c++)
                same = same && std::abs(int(want[c]) - int(got[c])) <= tolerance;
            matching += same ? 1 : 0;
        }
    }
    free(pointer.pixels);
    printf("pointer: %d of %d pixels inside the pointer hold its colour\n", matching, compared);
    if (compared == 0)
        return Fail("the pointer picture has no opaque inside");
    return matching * 5 >= compared * 4 ? 0 : Fail("the pointer is not at its place");
}

// Hue in 24 steps of 15 degrees of a saturated, lit colour; -1 for greys and dark colours.
int HueBin(const uint8_t* p)
{
    const int r = p[0], g = p[1], b = p[2];
    const int high = std::max({ r, g, b }), low = std::min({ r, g, b });
    if (high < 48 || high - low < high / 4)
        return -1;
    const double d = high - low;
    double hue = high == r ? std::fmod((g - b) / d, 6.0) : high == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
    if (hue < 0)
        hue += 6.0;
    return int(hue * 4.0) % 24;
}

// The commonest hue bin of a brick picture's pixels (-1 when it does not read).
int CommonestHue(const char* path)
{
    Image brick {};
    LoadPngFile(path, &brick, 0);
    if (!brick.pixels || brick.singleChannel) {
        free(brick.pixels);
        return -1;
    }
    size_t bins[24] = {};
    for (size_t i = 0; i < size_t(brick.width) * brick.height; i++) {
        const int bin = HueBin(&brick.pixels[i * 4]);
        if (bin >= 0)
            bins[bin]++;
    }
    free(brick.pixels);
    return int(std::max_element(bins, bins + 24) - bins);
}

// Whether a pixel's hue lies within one step of the bin.
bool NearHue(const uint8_t* p, int top)
{
    const int bin = HueBin(p);
    return bin >= 0 && (bin == top || bin == (top + 1) % 24 || bin == (top + 23) % 24);
}

// The capture holds the brick colours of one of the themes: for each theme picture (the brick
// images the level draws from) its commonest hue is found, and at least MIN_SHARE of the
// capture's pixels must lie within one step of it for some theme.
int CheckBrickHue(int argc, char** argv)
{
    if (argc < 5)
        return Fail("usage: hue CAPTURE MIN_SHARE BRICK_PICTURE...");
    Picture capture;
    if (!LoadPicture(argv[2], capture))
        return CannotRead(argv[2]);
    const size_t pixels = size_t(capture.width) * capture.height;
    const double minShare = atof(argv[3]);
    for (int k = 4; k < argc; k++) {
        const int top = CommonestHue(argv[k]);
        if (top < 0)
            return CannotRead(argv[k]);
        size_t near = 0;
        for (size_t i = 0; i < pixels; i++)
            near += NearHue(&capture.rgb[i * 3], top) ? 1 : 0;
        const double share = pixels ? double(near) / pixels : 0.0;
        printf("hue: %s (hue %d) covers %.4f of the capture\n", argv[k], top * 15, share);
        if (share >= minShare)
            return 0;
    }
    return Fail("no theme's brick colour shows");
}

// A row of bricks in one theme's colours runs across the picture: some band of ROWS pixel rows
// holds that theme's brick hue (as for "hue") in at least MIN_SPAN of the picture's columns.
// Texts, sprites and the few bricks of a row with gaps span less of the width than a full row.
int CheckBrickRowAcross(int argc, char** argv)
{
    if (argc < 6)
        return Fail("usage: across CAPTURE MIN_SPAN ROWS BRICK_PICTURE...");
    Picture capture;
    if (!LoadPicture(argv[2], capture))
        return CannotRead(argv[2]);
    const double minSpan = atof(argv[3]);
    const int rows = std::max(1, atoi(argv[4]));
    const int w = capture.width, h = capture.height;
    for (int k = 5; k < argc; k++) {
        const int top = CommonestHue(argv[k]);
        if (top < 0)
            return CannotRead(argv[k]);
        // For each column, the rows of the theme's hue; a band's span counts the columns with
        // one such row inside it.
        std::vector<uint8_t> near(size_t(w) * h);
        for (size_t i = 0; i < near.size(); i++)
            near[i] = NearHue(&capture.rgb[i * 3], top) ? 1 : 0;
        double widest = 0;
        int widestY = 0;
        for (int y0 = 0; y0 + rows <= h; y0++) {
            int columns = 0;
            for (int x = 0; x < w; x++) {
                bool any = false;
                for (int y = y0; y < y0 + rows && !any; y++)
                    any = near[size_t(y) * w + x] != 0;
                columns += any ? 1 : 0;
            }
            const double span = w ? double(columns) / w : 0.0;
            if (span > widest)
                widest = span, widestY = y0;
        }
        printf("across: %s (hue %d) spans %.3f of the width in rows %d-%d\n", argv[k], top * 15, widest, widestY,
            widestY + rows - 1);
        if (widest >= minSpan)
            return 0;
    }
    return Fail("no row of bricks across the picture");
}

// config.txt: KEY VALUE lines; every KEY=VALUE given must be there.
int CheckConfig(int argc, char** argv)
{
    std::ifstream in(argv[2]);
    if (!in)
        return CannotRead(argv[2]);
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        if (words >> key >> value)
            values[key] = value;
    }
    for (int i = 3; i < argc; i++) {
        const std::string want = argv[i];
        const size_t eq = want.find('=');
        const std::string key = want.substr(0, eq);
        if (eq == std::string::npos) {
            if (!values.count(key))
                return Fail(key + " missing");
            continue;
        }
        if (values[key] != want.substr(eq + 1))
            return Fail(key + " is \"" + values[key] + "\", not \"" + want.substr(eq + 1) + "\"");
    }
    printf("config: %zu keys as wanted\n", values.size());
    return 0;
}

// config2.txt: the player's name on the first line (any name when NAME is empty), the
// submission mode on the second.
int CheckConfig2(int argc, char** argv)
{
    if (argc < 5)
        return Fail("usage: config2 FILE NAME MODE");
    std::ifstream in(argv[2]);
    std::string name, mode;
    if (!std::getline(in, name) || !std::getline(in, mode))
        return Fail(std::string(argv[2]) + " does not hold two lines");
    if (argv[3][0] != 0 && name != argv[3])
        return Fail("the name is \"" + name + "\", not \"" + argv[3] + "\"");
    if (mode != argv[4])
        return Fail("the mode is \"" + mode + "\", not \"" + argv[4] + "\"");
    printf("config2: %s, mode %s\n", name.c_str(), mode.c_str());
    return 0;
}

// The file holds the text.
int CheckContains(int argc, char** argv)
{
    if (argc < 4)
        return Fail("usage: contains FILE TEXT");
    const std::vector<uint8_t> bytes = ReadBytes(argv[2]);
    const std::string text(bytes.begin(), bytes.end());
    if (text.find(argv[3]) == std::string::npos)
        return Fail(std::string(argv[2]) + " does not hold \"" + argv[3] + "\"");
    printf("contains: %s holds \"%s\"\n", argv[2], argv[3]);
    return 0;
}

// highscores.dat: the whole file, table 0 entry 0 named NAME with a score above 0; with
// "zeros-below", every other entry of the tables scores 0 (the player's entry went in above
// tables that held only zeros).
int CheckScores(int argc, char** argv)
{
    if (argc < 4)
        return Fail("usage: scores FILE NAME [zeros-below]");
    const std::vector<uint8_t> bytes = ReadBytes(argv[2]);
    if (bytes.size() != sizeof(g_HighScores))
        return Fail("highscores.dat is " + std::to_string(bytes.size()) + " bytes");
    HighScoreTable tables[HIGH_SCORE_TABLES];
    memcpy(tables, bytes.data(), sizeof(tables));
    const HighScoreEntry& first = tables[0][0];
    char name[HIGH_SCORE_NAME_SIZE + 1] = {};
    memcpy(name, first.name, HIGH_SCORE_NAME_SIZE);
    printf("scores: first entry %s %d\n", name, first.score);
    if (strcmp(name, argv[3]) != 0 || first.score <= 0)
        return Fail("the first entry is not the player's");
    if (argc > 4 && strcmp(argv[4], "zeros-below") == 0) {
        for (int t = 0; t < HIGH_SCORE_TABLES; t++)
            for (int e = t == 0 ? 1 : 0; e < HIGH_SCORE_ENTRIES; e++)
                if (tables[t][e].score != 0)
                    return Fail("table " + std::to_string(t) + " entry " + std::to_string(e) + " scores " +
                        std::to_string(tables[t][e].score));
    }
    return 0;
}

// Signed 16-bit samples: not all silent.
int CheckAudio(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: audio FILE [FROM_BYTE]");
    const std::vector<uint8_t> bytes = ReadBytes(argv[2]);
    const size_t from = argc > 3 ? size_t(atoll(argv[3])) : 0;
    size_t loud = 0;
    for (size_t i = from & ~size_t(1); i + 1 < bytes.size(); i += 2) {
        const int16_t sample = int16_t(bytes[i] | bytes[i + 1] << 8);
        if (std::abs(int(sample)) > 64)
            loud++;
    }
    printf("audio: %zu loud samples in %zu bytes\n", loud, bytes.size() - std::min(from, bytes.size()));
    return loud > 100 ? 0 : Fail("the sound capture is silent");
}

} // namespace

int RunE2eCheck(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: e2e_check tga|same|differs|faded|brightness|colour|text|ink|varied|hue|across|pointer|config|config2|contains|scores|audio FILE ...");
    const std::string command = argv[1];
    if (command == "tga")
        return CheckTga(argc, argv);
    if (command == "same")
        return Compare(argc, argv, true);
    if (command == "differs")
        return Compare(argc, argv, false);
    if (command == "faded")
        return CheckFaded(argc, argv);
    if (command == "brightness")
        return CheckBrightness(argc, argv);
    if (command == "colour")
        return CheckColour(argc, argv);
    if (command == "text")
        return CheckText(argc, argv);
    if (command == "ink")
        return CheckInk(argc, argv);
    if (command == "varied")
        return CheckVaried(argc, argv);
    if (command == "pointer")
        return CheckPointer(argc, argv);
    if (command == "hue")
        return CheckBrickHue(argc, argv);
    if (command == "across")
        return CheckBrickRowAcross(argc, argv);
    if (command == "config")
        return CheckConfig(argc, argv);
    if (command == "config2")
        return CheckConfig2(argc, argv);
    if (command == "contains")
        return CheckContains(argc, argv);
    if (command == "scores")
        return CheckScores(argc, argv);
    if (command == "audio")
        return CheckAudio(argc, argv);
    return Fail("unknown command " + command);
}
