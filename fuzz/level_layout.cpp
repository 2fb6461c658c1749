// Level layout text (the generator's level sources) through the layout reader and the brick
// placing, over the generator's own brick types, then read back from the record.
#include <cstdint>
#include <string>

#include "fuzz_stream.h"
#include "game/level/brick_types.h"
#include "scripts/definition_file.h"
#include "tools/datagen/level_layout.cpp"

namespace {

const char BRICK_TYPES[] =
    "DEFSPRITE\n{\n"
    "\tBOX:0\n\t{\n\t\tDEF=(0,0),(16,16)\n\t}\n"
    "\tBOX:1\n\t{\n\t\tDEF=(16,0),(48,16)\n\t}\n"
    "\tBOX:4\n\t{\n\t\tDEF=(160,0),(192,16)\n\t}\n"
    "\tBOX:5\n\t{\n\t\tDEF=(0,16),(32,48)\n\t}\n"
    "\tBOX:10\n\t{\n\t\tDEF=(0,48),(96,80)\n\t}\n"
    "}\n";

bool ReadTypesOnce()
{
    Tools stream;
    OpenFuzzStream(&stream, (const uint8_t*)BRICK_TYPES, sizeof BRICK_TYPES - 1);
    BeginBrickTypeRead();
    ReadDefinitionStream(&stream, g_BrickTypeKeywords);
    EndBrickTypeRead();
    stream.Close();
    FillBrickTypeList();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = ReadTypesOnce();
    (void)ready;
    static LevelData level;
    const std::string text((const char*)data, size);
    LayoutError error;
    if (BuildLevelFromLayout(text, &level, &error)) {
        LevelLayout layout;
        ParseLevelLayout(text, &layout, &error);
        LevelToRows(level, layout);
    }
    return 0;
}
