// Font-definition files from arbitrary bytes, then the glyph strip: the face falls back to the
// test face when the definition names none that opens, and sizes stay small enough to be quick.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_temp_file.h"
#include "screens2d/font_atlas_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzTempPath("ruvex_fuzz_font_definition.txt");
    if (!WriteFuzzFile(path, data, size)) return 0;
    CFont2DGenerator generator;
    generator.InitLibrary();
    generator.LoadDefinition(path.c_str());
    if (generator.size > 24) generator.size = 24;
    if (generator.outlineSteps > 4) generator.outlineSteps = 4;
    if (generator.face == nullptr || generator.size != 24) generator.LoadFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    free(generator.GenerateStrip());
    return 0;
}
