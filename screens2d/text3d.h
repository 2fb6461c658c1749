// CText3D: solid 3D letters from a TrueType face. Each character is turned once, on first use,
// from its glyph outline into an extruded mesh (front face, back face, side walls and an optional
// raised rim); a whole string is merged from those meshes into one centred mesh with a plain, a
// textured and a light-ray render object.
//
// Text units: 128 pixels at the face's size (128 points at 72 dpi) make one unit. A glyph lies in
// the x-z plane (z = minus the glyph's y), extruded along y: front face at +depth, back at -depth.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

struct CObject3D;
struct CRenderContext;
struct CRenderObject;

// The parts of a glyph mesh, indexing colours, default materials and textures.
enum {
    TEXT3D_PART_FRONT = 0,
    TEXT3D_PART_BACK = 1,
    TEXT3D_PART_BACK_EDGE = 2, // colour of the wall's back ring; no face uses its material
    TEXT3D_PART_WALL = 3,      // wall faces; colour of the rim rings
    TEXT3D_PART_RIM = 4,       // rim faces; colour of the wall's front ring
    TEXT3D_PART_COUNT = 5,
};

// Limits of one glyph: contours, and the entries of the outline and triangulation work arrays.
constexpr int TEXT3D_MAX_CONTOURS = 32;
constexpr int TEXT3D_MAX_POINTS = 20000;

// The face every CText3D opens.
constexpr const char* TEXT3D_FACE_PATH = "data/gfx/fontes/zov.fnt";

struct CText3D {
    CRenderContext* renderContext;
    CObject3D* glyphMeshes[256];
    CRenderObject* glyphObjects[256][2]; // plain, textured
    float advances[256];
    float tops[256];
    FT_Face face;
    FT_Library library;
    int ascent;
    float depth;
    float wallTextureRepeat;
    float rimWidth;
    float colours[TEXT3D_PART_COUNT][4];
    int defaultMaterials[TEXT3D_PART_COUNT];
    int textures[TEXT3D_PART_COUNT];
    int renderMode; // 0 vertex colours, 1 lit, other neither
    int rim;
    float rimHeightFactor;
    CObject3D* stringMesh;
    CRenderObject* plainObject;
    CRenderObject* texturedObject;
    CRenderObject* rayObject;

    CText3D();
    CText3D(const CText3D&) = delete;
    CText3D& operator=(const CText3D&) = delete;

    void Init();
    void LoadFace();
    void AttachRenderContext();
    void SetOption(int option, int a, int b);
    void SetOptionValue(int option, int a) { SetOption(option, a, 0); }
    void Release();

    // Glyph meshes (text3d_glyph_mesh.cpp).
    void BuildGlyphMesh(float steps, unsigned char ch, int flags);
    // The builder behind BuildGlyphMesh, over an outline in 26.6 pixels and its metrics; stores
    // the mesh (empty when the outline is over the limits) as the character's glyph mesh.
    void BuildGlyphMeshFromOutline(float steps, unsigned char ch, int flags, const FT_Outline& outline,
                                   const FT_Glyph_Metrics& metrics);
    CObject3D* GetGlyphMesh(unsigned char ch);
    float GetGlyphAdvance(unsigned char ch) const { return advances[ch]; }
    float GetGlyphTop(unsigned char ch) const { return ascent / 128.0f - tops[ch]; }

    // Strings and drawing (text3d_string.cpp).
    void BuildString(const char* text);
    void DrawString();
    CRenderObject* DrawStringRays();
    void BuildGlyphRenderObjects(unsigned char ch);
    void DrawGlyph(unsigned char ch, const struct Matrix4x4& world);
    void DrawText(const char* text, const struct Matrix4x4& world);
    void DrawTextCentered(const char* text, const struct Matrix4x4& world);

private:
    // Plain and textured render objects of a mesh (textured only when a face carries tag 1).
    void MakeRenderObjects(CObject3D* mesh, CRenderObject** plain, CRenderObject** textured);
    void DrawObjects(CRenderObject* plain, CRenderObject* textured);
    void DrawTextFrom(const char* text, float pen, const struct Matrix4x4& world);
};

// The box tests of the glyph grouping, over boxes {min x, min z, max x, max z}: an x edge and a
// z edge of b inside a's ranges widened by 0.5 (one-sided), or either way round (two-sided).
bool Text3DBoxNearOneSided(const float a[4], const float b[4]);
bool Text3DBoxNear(const float a[4], const float b[4]);

// The two 3D text objects of the end screens.
extern CText3D g_Text3D[2];
