// The presentation list, its start-up slide, and the three pages: compositions converted to
// UTF-16 with a byte-order mark, beside the face and the picture they name.
#include <cmath>
#include <fstream>
#include <iterator>

#include "tools/datagen/generators.h"
#include "tools/datagen/glyph_raster.h"
#include "tools/datagen/latin1.h"
#include "tools/datagen/paint.h"

void MakePresentation(DataOutput& out)
{
    const std::string list = "scripts/presentation.txt";
    out.WriteText(list, Utf8ToLatin1(out.ReadSource(list), out.SourceRoot() + "/" + list));
    for (int page = 1; page <= 3; page++) {
        const std::string name = "pres/page" + std::to_string(page) + ".txt";
        out.WriteText(name, Utf8ToUtf16Le(out.ReadSource(name), out.SourceRoot() + "/" + name));
    }
    std::ifstream face(FacePath(), std::ios::binary);
    out.WriteBytes("pres/texte.ttf", std::vector<uint8_t>(std::istreambuf_iterator<char>(face), {}));

    // The pages' picture: a field of bricks under a ball, JPEG 2000 only.
    Canvas field(512, 384, false);
    VerticalGradient(field, 0, 0, 512, 384, {10, 16, 50}, {30, 20, 60});
    for (int row = 0; row < 6; row++)
        for (int col = 0; col < 8; col++)
            Bevel(field, 24 + col * 58, 30 + row * 26, 78 + col * 58, 52 + row * 26, Hue(row / 6.0f, 0.7f, 0.85f), 3);
    Ball(field, 300, 280, 14, {230, 230, 240});
    Bevel(field, 200, 350, 330, 366, {200, 205, 220}, 3);
    out.WriteJp2("pres/terrain.jp2", field.AsImage(), 30);

    // The start-up slide, exactly the 1280 x 1024 the slide sampling assumes.
    Canvas slide(1280, 1024, false);
    for (int y = 0; y < 1024; y++)
        for (int x = 0; x < 1280; x++) {
            const float n = Noise((float)x, (float)y, 256, 4, 501);
            slide.Set(x, y, Lerp(Lerp({5, 8, 30}, {40, 15, 60}, y / 1023.0f), {80, 90, 200}, std::fmax(0.0f, n - 0.55f) * 2));
        }
    TextCentred(slide, "3D RUVEX", 180, 646, 438, {20, 10, 30});
    TextCentred(slide, "3D RUVEX", 180, 640, 432, {255, 200, 70});
    TextCentred(slide, "Ovalis", 64, 640, 620, {190, 215, 255});
    out.WritePng("gfx/presentation/slide1.png", slide.AsImage());
}
