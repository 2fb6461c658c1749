// Brick-type text through the brick-type keyword table as the loader reads it, the check of its
// boxes, then the type list, every size rule over the types read, and a box mesh for each
// defined type.
#include <cstdint>

#include <sanitizer/lsan_interface.h>

#include "fuzz_stream.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"
#include "mesh/object3d.h"
#include "scripts/definition_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (SpriteFrame& sprite : g_BrickSprites) sprite = SpriteFrame{};
    Tools stream;
    OpenFuzzStream(&stream, data, size);
    BeginBrickTypeRead();
    // A TEXTURE line read twice leaves its first copy to the reader's caller; not checked here.
    __lsan_disable();
    ReadDefinitionStream(&stream, g_BrickTypeKeywords);
    __lsan_enable();
    CheckBrickTypes("fuzz input");
    EndBrickTypeRead();
    stream.Close();
    FillBrickTypeList();

    BrickSize carries[4] = {};
    for (int i = 0; i < BRICK_TYPE_LIST_SIZE && g_BrickTypeList[i] >= 0; ++i) {
        const int type = g_BrickTypeList[i];
        for (int rule = BRICK_SIZE_RENUMBER; rule <= BRICK_SIZE_BOX; ++rule) {
            BrickTypeSize(type, (BrickSizeRule)rule, &carries[rule]);
        }
        const SpriteFrame& sprite = g_BrickSprites[type];
        g_BrickBoxRect[0] = sprite.u0, g_BrickBoxRect[1] = sprite.v0;
        g_BrickBoxRect[2] = sprite.u1, g_BrickBoxRect[3] = sprite.v1;
        CObject3D* mesh = BuildBrickBoxMesh(carries[BRICK_SIZE_BOX].widthCells * 0.025f,
            carries[BRICK_SIZE_BOX].heightCells / 30.0f, 0.025f);
        mesh->Free();
        delete mesh;
    }
    return 0;
}
