// Brick types: the brick-type file, the image sets, the size rule's variants, box meshes and the
// shadow blur.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/png_writer.h"
#include "game/level/brick_size.h"
#include "game/level/brick_types.h"
#include "game/level/game_config.h"
#include "game_fixtures.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"

namespace {

void WriteSolidPng(const std::string& path, int size, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
    WriteFile(path, ""); // makes the folders
    Image image = { pixels.data(), size, size, 1, 0 };
    SavePngFile(path.c_str(), &image, 0);
}

// Red channel of a texture's top-left texel.
int RedOfSlot(int slot)
{
    CTexture* texture = g_RenderContext.textureObjects[slot];
    if (texture == nullptr) return -1;
    uint8_t* pixels = texture->ReadPixels();
    const int red = pixels[0];
    free(pixels);
    return red;
}

const char* const BRICK_FILE = "DEFSPRITE\n"
                               "{\n"
                               "  TEXTURE=\"briques.png\"\n"
                               "  BOX:3\n"
                               "  {\n"
                               "    DEF=(0,0),(64,16)\n"
                               "    COLOR=(1,0.5,0.25,1)\n"
                               "  }\n"
                               "  BOX:7\n"
                               "  {\n"
                               "    DEF=(16,32),(32,64)\n"
                               "  }\n"
                               "  BOX:64\n"
                               "  {\n"
                               "    DEF=(0,0),(16,16)\n"
                               "  }\n"
                               "}\n";

TEST(BrickTypes, FileImageSetsAndBoxesLoadOnce)
{
    OpenGameDevice();
    ForgetBrickTypes();
    WriteFile("data/scripts/BRIQUES.TXT", BRICK_FILE);
    WriteSolidPng("data/gfx/plat/b1_0.png", 256, 255, 0, 0);
    WriteSolidPng("data/gfx/relief/b1_0.png", 256, 0, 0, 255);
    // A picture of the wrong size is uploaded from within its own pixels.
    WriteSolidPng("data/gfx/relief/b1_1.png", 16, 255, 255, 255);
    char flat[] = "data/gfx/plat/b", relief[] = "data/gfx/relief/b";
    g_BrickImagesFlat = BrickImageSet{ flat, 1, 0 };
    g_BrickImages3D = BrickImageSet{ relief, 25, 0 };
    g_Config.flatDisplay = 0;

    testing::internal::CaptureStderr();
    LoadBrickTypes(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("BOX:64"), std::string::npos) << err;
    EXPECT_NE(err.find("scriptprincipal.txt: BRIQUES3D NBRETHEMES 25"), std::string::npos) << err;

    const SpriteFrame& three = g_BrickSprites[3];
    EXPECT_FLOAT_EQ(three.u0, 0.0f);
    EXPECT_FLOAT_EQ(three.u1, 63.0f / 255.0f);
    EXPECT_FLOAT_EQ(three.v1, 15.0f / 255.0f);
    EXPECT_FLOAT_EQ(three.g, 0.5f);
    EXPECT_EQ(three.slot, BRICK_TYPE_DEFINED_SLOT);
    EXPECT_EQ(g_BrickSprites[4].slot, -1);
    EXPECT_EQ(g_BrickTypeList[0], 3);
    EXPECT_EQ(g_BrickTypeList[1], 7);
    EXPECT_EQ(g_BrickTypeList[2], -1);
    const BrickSize size = BrickTypeSize(3, BRICK_SIZE_RENUMBER);
    EXPECT_EQ(size.widthCells, 4);
    EXPECT_EQ(size.heightCells, 1);

    // The 3D set, limited to 20 themes: its last slot is 399, the bonus icons' 400 stays free.
    EXPECT_EQ(g_BrickThemesLoaded, 20);
    EXPECT_LT(RedOfSlot(300), 50);
    EXPECT_GT(RedOfSlot(301), 200);
    EXPECT_TRUE(g_RenderContext.IsTextureValid(399));
    EXPECT_FALSE(g_RenderContext.IsTextureValid(400));

    ASSERT_EQ(g_BrickBoxesBuilt, 1);
    CObject3D* box = g_BrickBoxMeshes[3];
    ASSERT_NE(box, nullptr);
    ASSERT_NE(g_BrickBoxObjects[7], nullptr);
    EXPECT_EQ(g_BrickBoxMeshes[4], nullptr);
    float maxX = 0, maxY = 0;
    for (int v = 0; v < box->vertexCount; ++v) {
        maxX = std::max(maxX, box->vertices[v].position.x);
        maxY = std::max(maxY, box->vertices[v].position.y);
    }
    EXPECT_FLOAT_EQ(maxX, 0.95f * 0.1f / 2);
    EXPECT_FLOAT_EQ(maxY, 0.95f * (1.0f / 30.0f) / 2);

    // A second load (the level editor's: the flat set) reloads images but keeps the boxes.
    LoadBrickTypes(1);
    EXPECT_GT(RedOfSlot(300), 200);
    EXPECT_EQ(g_BrickThemesLoaded, 1);
    EXPECT_EQ(g_BrickBoxMeshes[3], box);

    UnloadBrickTypes();
    EXPECT_EQ(g_BrickBoxesBuilt, 0);
    EXPECT_EQ(g_BrickBoxMeshes[3], nullptr);
    EXPECT_EQ(g_BrickBoxObjects[7], nullptr);
    g_BrickImagesFlat = g_BrickImages3D = BrickImageSet{ nullptr, 0, 0 };
}

// An empty, damaged or cut file, a box that is not a number, and types whose box has no size or
// lies beyond the image are each reported in one line naming the file; types with such a box stay
// in the list.
TEST(BrickTypes, DamagedFilesGetOneLinePerFault)
{
    OpenGameDevice();
    g_BrickImagesFlat = g_BrickImages3D = BrickImageSet{ nullptr, 0, 0 };
    const std::string good = "DEFSPRITE\n{\n  BOX:3\n  {\n    DEF=(0,0),(64,16)\n  }\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines; // a text each line holds
        std::vector<int> list;
    };
    const Case cases[] = {
        { "good", good + "}\n", {}, { 3 } },
        { "empty", "", { "no brick type" }, {} },
        { "damaged", "\x01\xff{{ BOX:} DEF=(((\n\n", { "no brick type" }, {} },
        { "boxes without size",
            good + "  BOX:5\n  {\n    DEF=(0,0),(1,16)\n  }\n  BOX:6\n  {\n    DEF=(nan,0),(16,16)\n  }\n"
                   "  BOX:9\n  {\n    DEF=(32,32),(16,16)\n  }\n}\n",
            { "BOX:6 DEF (nan,0),(16,16) is not a number", "types 5, 9 have no usable box" }, { 3, 5, 9 } },
        { "boxes beyond the image",
            good + "  BOX:5\n  {\n    DEF=(0,0),(1e20,16)\n  }\n  BOX:6\n  {\n    DEF=(0,0),(1e50,16)\n  }\n}\n",
            { "BOX:6 DEF (0,0),(1e50,16) is out of range", "type 5 has no usable box" }, { 3, 5 } },
        { "cut inside a box's value", good + "  BOX:5\n  {\n    DEF=(16,0),(4", { "ends inside BOX:5" }, { 3 } },
        { "cut before the block's end", good, { "ends inside DEFSPRITE" }, { 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetBrickTypes();
        WriteFile("data/scripts/BRIQUES.TXT", c.text);
        testing::internal::CaptureStderr();
        LoadBrickTypes(1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOccurrences(err, "BRIQUES.TXT"), (int)c.lines.size()) << err;
        EXPECT_EQ(CountOccurrences(err, "\n"), (int)c.lines.size()) << err;
        for (const std::string& line : c.lines) EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
        std::vector<int> list;
        for (int i = 0; i < BRICK_TYPE_LIST_SIZE && g_BrickTypeList[i] >= 0; ++i) list.push_back(g_BrickTypeList[i]);
        EXPECT_EQ(list, c.list);
        UnloadBrickTypes();
    }
    ForgetBrickTypes();
}

// A type that a later read no longer defines still has its box freed on unloading.
TEST(BrickTypes, UnloadFreesTheBoxOfATypeDroppedByALaterRead)
{
    OpenGameDevice();
    g_BrickImagesFlat = g_BrickImages3D = BrickImageSet{ nullptr, 0, 0 };
    ForgetBrickTypes();
    WriteFile("data/scripts/BRIQUES.TXT", "DEFSPRITE\n{\n  BOX:3\n  {\n    DEF=(0,0),(64,16)\n  }\n}\n");
    LoadBrickTypes(1);
    ASSERT_NE(g_BrickBoxMeshes[3], nullptr);
    WriteFile("data/scripts/BRIQUES.TXT", "DEFSPRITE\n{\n  BOX:4\n  {\n    DEF=(0,0),(64,16)\n  }\n}\n");
    LoadBrickTypes(1);
    EXPECT_EQ(g_BrickSprites[3].slot, -1);
    UnloadBrickTypes();
    EXPECT_EQ(g_BrickBoxMeshes[3], nullptr);
    EXPECT_EQ(g_BrickBoxObjects[3], nullptr);
    ForgetBrickTypes();
}

// The lines about the brick-type file name it as it is spelled on disk.
TEST(BrickTypes, LinesNameTheFileAsFoundOnDisk)
{
    OpenGameDevice();
    g_BrickImagesFlat = g_BrickImages3D = BrickImageSet{ nullptr, 0, 0 };
    for (const char* spelled : { "data/scripts/briques.txt", "Data/Scripts/Briques.Txt" }) {
        SCOPED_TRACE(spelled);
        ForgetBrickTypes();
        WriteFile(spelled, "DEFSPRITE\n{\n  BOX:3\n  {\n    DEF=(0,0),(64,16)\n  }\n  BOX:5\n  {\n"
                           "    DEF=(0,0),(nan,16)\n  }\n  BOX:6\n  {\n    DEF=(0,0),(1,16)\n  }\n}\n");
        testing::internal::CaptureStderr();
        LoadBrickTypes(1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOccurrences(err, "\n"), 2) << err;
        EXPECT_EQ(CountOccurrences(err, spelled), 2) << err;
        UnloadBrickTypes();
        std::filesystem::remove_all(std::string(spelled, 4));
    }
    ForgetBrickTypes();
}

TEST(BrickTypes, SizeRuleVariants)
{
    const BrickSizeRule R = BRICK_SIZE_RENUMBER, P = BRICK_SIZE_PLACE, I = BRICK_SIZE_INSTANCE, B = BRICK_SIZE_BOX;
    const struct Case {
        int w, h; // box in pixels, inclusive edges as the file gives them
        BrickSizeRule rule;
        int widthCells, heightCells;
    } cases[] = {
        { 64, 16, R, 4, 1 }, { 64, 24, R, 2, 1 }, { 64, 25, R, 5, 2 }, { 64, 25, P, 5, 2 },
        { 16, 32, R, 1, 2 }, { 9, 24, R, 1, 2 }, { 9, 24, P, 1, 2 }, { 9, 24, I, 1, 1 }, { 16, 30, I, 1, 2 },
        { 8, 8, R, 1, 1 }, { 8, 8, P, 0, 0 }, { 200, 16, R, 13, 1 }, { 200, 16, B, 0, 1 }, { 64, 16, B, 4, 1 },
        { 1, 1, R, 1, 1 }, { 1, 1, P, 0, 0 },
    };
    for (const Case& c : cases) {
        ForgetBrickTypes();
        DefineBrickType(1, c.w, c.h);
        const BrickSize size = BrickTypeSize(1, c.rule);
        EXPECT_EQ(size.widthCells, c.widthCells) << c.w << "x" << c.h << " rule " << c.rule;
        EXPECT_EQ(size.heightCells, c.heightCells) << c.w << "x" << c.h << " rule " << c.rule;
    }
    // Types without a box, outside 0..63, or with a damaged box.
    ForgetBrickTypes();
    for (int type : { 1, -1, 64, 255 }) {
        EXPECT_EQ(BrickTypeSize(type, R).widthCells, 1);
        EXPECT_EQ(BrickTypeSize(type, P).widthCells, 0);
    }
    EXPECT_EQ(BrickSizeFromBox(NAN, 0.1f, R).heightCells, 1);
    EXPECT_EQ(BrickSizeFromBox(0.5f, 1e-30f, P).widthCells, 0);
    // A short side of 8 pixels or less takes the previous brick's count under the carrying rules.
    BrickSize carry = { 3, 2 };
    const BrickSize small = BrickSizeFromBox(7 / 255.0f, 7 / 255.0f, I, &carry);
    EXPECT_EQ(small.widthCells, 3);
    EXPECT_EQ(small.heightCells, 1);
    EXPECT_EQ(carry.widthCells, 3);
}

TEST(BrickTypes, BoxMeshShowsTheRectangleOnEverySide)
{
    g_BrickBoxRect[0] = 0.25f, g_BrickBoxRect[1] = 0.5f, g_BrickBoxRect[2] = 0.75f, g_BrickBoxRect[3] = 0.625f;
    CObject3D* mesh = BuildBrickBoxMesh(0.1f, 0.05f, 0.025f);
    ASSERT_EQ(mesh->vertexCount, 24);
    ASSERT_EQ(mesh->faceCount, 12);
    for (int side = 0; side < 6; ++side) {
        // Vertex k + 3 takes (left, top), k + 2 (right, top), k + 1 (right, bottom), k (left, bottom).
        const float* uv0 = mesh->vertices[side * 4].uv0;
        const float* uv3 = mesh->vertices[side * 4 + 3].uv0;
        EXPECT_FLOAT_EQ(uv0[0], 0.25f);
        EXPECT_FLOAT_EQ(uv0[1], 0.625f);
        EXPECT_FLOAT_EQ(uv3[0], 0.25f);
        EXPECT_FLOAT_EQ(uv3[1], 0.5f);
    }
    // Every face turns the same way relative to the box's centre, and lies on its surface.
    int outward = 0;
    for (int f = 0; f < 12; ++f) {
        const Face3D& face = mesh->faces[f];
        Vector3 centre = { 0, 0, 0 };
        for (int k = 0; k < 3; ++k) centre = centre + face.vertex[k]->position;
        const float dot = face.normal.x * centre.x + face.normal.y * centre.y + face.normal.z * centre.z;
        EXPECT_NE(dot, 0.0f);
        outward += dot > 0 ? 1 : 0;
        EXPECT_FLOAT_EQ(face.color[3], 1.0f);
    }
    EXPECT_TRUE(outward == 0 || outward == 12) << outward;
    mesh->Free();
    delete mesh;
}

TEST(BrickTypes, ShadowBlurReadsOnlyThePicture)
{
    uint8_t* none = BlurAlphaForShadow(nullptr, 256, 256);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(std::count(none, none + 256 * 256 * 4, 0), 256 * 256 * 4);
    free(none);

    std::vector<uint8_t> opaque(256 * 256 * 4, 255);
    uint8_t* full = BlurAlphaForShadow(opaque.data(), 256, 256);
    EXPECT_EQ(full[(128 * 256 + 128) * 4 + 3], 190);
    EXPECT_EQ(full[(128 * 256 + 128) * 4 + 0], 0);
    EXPECT_LT(full[3], 190);
    free(full);

    // A small picture in a heap block of its own size: ASan reports any read past it.
    std::vector<uint8_t> small(4 * 3 * 4, 255);
    uint8_t* blurred = BlurAlphaForShadow(small.data(), 4, 3);
    EXPECT_GT(blurred[(1 * 256 + 1) * 4 + 3], 0);
    EXPECT_EQ(blurred[(100 * 256 + 100) * 4 + 3], 0);
    free(blurred);
}

} // namespace
