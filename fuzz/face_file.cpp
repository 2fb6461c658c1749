// TrueType faces from arbitrary bytes, read through the data opener into FreeType (as the 3D
// text's face and the compositions' faces are), then a few glyphs built into 3D text meshes,
// plain and rimmed.
#include <cstdint>
#include <string>

#include "fuzz_temp_file.h"
#include "screens2d/face_file.h"
#include "screens2d/text3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CText3D* text = [] {
        CText3D* made = new CText3D();
        made->Init();
        return made;
    }();
    const std::string path = FuzzTempPath("ruvex_fuzz_face.ttf");
    if (!WriteFuzzFile(path, data, size)) return 0;
    if (OpenFaceFile(text->library, path.c_str(), &text->face) != 0) return 0;
    if (FT_Set_Char_Size(text->face, 8192, 0, 0, 0) == 0) {
        for (const unsigned char c : { 'A', 'O', ' ', '%', 'g', '\xE9' }) {
            text->BuildGlyphMesh(2.0f, c, 0);
            text->BuildGlyphMesh(2.0f, c, 2);
        }
    }
    text->Release();
    FT_Done_Face(text->face);
    text->face = nullptr;
    return 0;
}
