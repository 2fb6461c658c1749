// CText3D's record, face and settings.

#include "screens2d/text3d.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/face_file.h"

// Keeps the font face, the settings and a cache of one mesh per character for 3D text. Init has to
// run before LoadFace, which needs the FreeType library it starts; GetGlyphMesh then builds a
// character when it is first asked for. Settings are baked into a mesh as it is built, so
// SetOption does not alter glyphs already cached until Init or Release empties the cache. Both
// also reset the colours, materials and textures of the parts, but leave depth, rim and the other
// settings as they were.
CText3D g_Text3D[2];

CText3D::CText3D()
    : renderContext(nullptr), face(nullptr), library(nullptr), ascent(0), depth(0.1f), wallTextureRepeat(4.0f),
      rimWidth(0.015f), renderMode(0), rim(0), rimHeightFactor(0.8f), stringMesh(nullptr), plainObject(nullptr),
      texturedObject(nullptr), rayObject(nullptr)
{
    for (int c = 0; c < 256; c++) {
        glyphMeshes[c] = nullptr;
        glyphObjects[c][0] = glyphObjects[c][1] = nullptr;
        advances[c] = 0.0f;
        tops[c] = 0.0f;
    }
    for (int p = 0; p < TEXT3D_PART_COUNT; p++) {
        for (int k = 0; k < 4; k++) colours[p][k] = 1.0f;
        defaultMaterials[p] = 0;
        // -1 means no texture: the mesh builder takes any index from 0 up as textured and
        // otherwise uses the default material.
        textures[p] = -1;
    }
}

// Takes the pointer by reference and nulls it, so freeing the same slot again does nothing.
static void DeleteRenderObject(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}

static void DeleteMesh(CObject3D*& mesh)
{
    if (mesh == nullptr) return;
    mesh->Free();
    delete mesh;
    mesh = nullptr;
}

static void ResetParts(CText3D& t)
{
    for (int p = 0; p < TEXT3D_PART_COUNT; p++) {
        for (int k = 0; k < 4; k++) t.colours[p][k] = 1.0f;
        t.defaultMaterials[p] = 0;
        t.textures[p] = -1;
    }
}

static void FreeGlyphs(CText3D& t)
{
    for (int c = 0; c < 256; c++) {
        DeleteMesh(t.glyphMeshes[c]);
        DeleteRenderObject(t.glyphObjects[c][0]);
        DeleteRenderObject(t.glyphObjects[c][1]);
    }
}

// A second Init frees what the first one built rather than losing it.
void CText3D::Init()
{
    // The library outlives a repeated Init; a null one is how LoadFace knows the start failed.
    if (library == nullptr && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        fprintf(stderr, "CText3D: FreeType could not be started\n");
    }
    FreeGlyphs(*this);
    ResetParts(*this);
}

// One line on stderr for a face that did not load.
static void SayFaceFault(const std::string& line) { fputs(line.c_str(), stderr); }

void CText3D::LoadFace()
{
    if (library == nullptr) {
        SayFaceFault(std::string(TEXT3D_FACE_PATH) + ": FreeType could not be started; 3D texts are left empty\n");
        return;
    }
    if (face != nullptr) {
        FT_Done_Face(face);
        face = nullptr;
    }
    DataFileFound found;
    const FT_Error error = OpenFaceFile(library, TEXT3D_FACE_PATH, &face, &found);
    if (error != 0) {
        face = nullptr;
        if (found.outcome == RegularFileOpen::OPENED && error == FT_Err_Unknown_File_Format)
            SayFaceFault("(!) " + std::string(found.path) + " has format unknown to FreeType\n");
        // A device, FIFO or socket was said by the opener.
        else if (found.outcome != RegularFileOpen::NOT_REGULAR)
            SayFaceFault("**** Cannot access " + std::string(found.path) + " ****\n");
        return;
    }
    // Sizes are in 64ths of a point, so 8192 is 128 points; the zero height follows the width.
    FT_Set_Char_Size(face, 8192, 0, 0, 0);
    const FT_Pos top = FT_MulFix(face->bbox.yMax, face->size->metrics.y_scale);
    // Rounds up from 64ths to a whole pixel: 6500 becomes 6528, which is 102.
    ascent = (int)(((top + 63) & ~(FT_Pos)63) / 64);
}

void CText3D::AttachRenderContext() { renderContext = &g_RenderContext; }

void CText3D::SetOption(int option, int a, int b)
{
    // For a part, a picks what to set and b is the value; the options from 5 up read a alone.
    if (option >= 0 && option < TEXT3D_PART_COUNT) {
        if (a == 0) defaultMaterials[option] = b;
        else if (a == 1) {
            // Red is the lowest byte: b = 0x0080FF gives red 1, green 128 / 255 and blue 0.
            colours[option][0] = (b & 255) / 255.0f;
            colours[option][1] = ((b >> 8) & 255) / 255.0f;
            colours[option][2] = ((b >> 16) & 255) / 255.0f;
            colours[option][3] = 1.0f;
        } else if (a == 2) textures[option] = b;
        return;
    }
    switch (option) {
    case 5: renderMode = a == 1; break;
    // Lengths and factors come in thousandths: a = 100 gives a depth of 0.1.
    case 6: depth = a / 1000.0f; break;
    case 7: rimWidth = a / 1000.0f; break;
    case 8: wallTextureRepeat = a / 1000.0f; break;
    case 9: rim = a == 1; break;
    case 10: rimHeightFactor = a / 1000.0f; break;
    default: break;
    }
}

// Face and library stay open, so a glyph asked for afterwards is simply built again.
void CText3D::Release()
{
    FreeGlyphs(*this);
    ResetParts(*this);
    DeleteMesh(stringMesh);
    DeleteRenderObject(plainObject);
    DeleteRenderObject(texturedObject);
    DeleteRenderObject(rayObject);
}

CObject3D* CText3D::GetGlyphMesh(unsigned char ch)
{
    // rim * 2 is the flag bit the builder tests for a raised rim. A glyph that cannot be built
    // still stores an empty mesh, so it is not tried again on every call.
    if (glyphMeshes[ch] == nullptr) BuildGlyphMesh(2.0f, ch, rim * 2);
    return glyphMeshes[ch];
}

// An x edge of b strictly inside a's x range widened by 0.5 on both sides, and a z edge of b
// inside a's widened z range.
bool Text3DBoxNearOneSided(const float a[4], const float b[4])
{
    auto inside = [](float v, float lo, float hi) { return v > lo - 0.5f && v < hi + 0.5f; };
    const bool x = inside(b[0], a[0], a[2]) || inside(b[2], a[0], a[2]);
    const bool z = inside(b[1], a[1], a[3]) || inside(b[3], a[1], a[3]);
    return x && z;
}

// Both ways are needed: with a over x 0 to 1 and b over -2 to 3, no x edge of b is near a, yet
// both edges of a lie inside b.
bool Text3DBoxNear(const float a[4], const float b[4]) { return Text3DBoxNearOneSided(a, b) || Text3DBoxNearOneSided(b, a); }
