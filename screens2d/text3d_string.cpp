// CText3D strings: the glyph meshes of a text merged into one centred mesh, its render objects,
// and the drawing of strings and single glyphs.

#include "screens2d/text3d.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/matrix4x4.h"
#include "mesh/mesh_builder.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "shaderscript/game_shader_scripts.h"

// The scripts' compile messages are not used: an object whose script failed draws nothing.
namespace {

constexpr int TEXTURED_FORMAT = 141;

void DeleteObject(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}

void DeleteMesh(CObject3D*& mesh)
{
    if (mesh == nullptr) return;
    mesh->Free();
    delete mesh;
    mesh = nullptr;
}

bool HasTaggedFace(const CObject3D* mesh)
{
    for (int f = 0; f < mesh->faceCount; f++)
        if (mesh->faces[f].tag == 1) return true;
    return false;
}

} // namespace

void CText3D::MakeRenderObjects(CObject3D* mesh, CRenderObject** plain, CRenderObject** textured)
{
    *plain = nullptr;
    *textured = nullptr;
    if (renderContext == nullptr || mesh == nullptr) return;
    const int plainFormat = renderMode == 0 ? 135 : renderMode == 1 ? 141 : 133;
    if (!HasTaggedFace(mesh)) {
        *plain = renderContext->CreateRenderObject(mesh, plainFormat);
        return;
    }
    CObject3D* untagged = mesh->ExtractFacesByTag(0);
    CObject3D* tagged = mesh->ExtractFacesByTag(1);
    *plain = renderContext->CreateRenderObject(untagged, plainFormat);
    *textured = renderContext->CreateRenderObject(tagged, TEXTURED_FORMAT);
    if (*textured != nullptr) free((*textured)->AttachShader(TEXT3D_TEXTURED_SCRIPT));
    DeleteMesh(untagged);
    DeleteMesh(tagged);
}

void CText3D::BuildString(const char* text)
{
    if (text == nullptr) text = "";
    // The program's mesh builder, emptied, gathers the glyphs: its pools are made once at start.
    CMeshBuilder* builder = &g_MeshBuilder;
    builder->Reset();
    float total = 0.0f;
    for (const char* c = text; *c; c++) {
        const unsigned char ch = (unsigned char)*c;
        GetGlyphMesh(ch);
        total += advances[ch];
    }
    float pen = 0.0f;
    for (const char* c = text; *c; c++) {
        const unsigned char ch = (unsigned char)*c;
        if (ch != ' ') {
            Matrix4x4 m;
            m.Translate(pen, 0, 0);
            m.Translate(-total / 2, 0, 0);
            const Matrix4x4 n; // the translation row cleared: nothing else is left
            CObject3D* glyph = GetGlyphMesh(ch);
            glyph->TransformByMatrices(m, n);
            builder->AppendObject(*glyph); // a glyph that does not fit is left out, with one line
        }
        pen += advances[ch];
    }
    CObject3D* mesh = builder->BuildObject();
    builder->Reset();
    mesh->CenterOnCentroid();

    DeleteMesh(stringMesh);
    DeleteObject(plainObject);
    DeleteObject(texturedObject);
    DeleteObject(rayObject);
    stringMesh = mesh;
    MakeRenderObjects(mesh, &plainObject, &texturedObject);
    // A string with no faces (no letters, or no face to draw them) gets no ray volume: the device
    // refuses buffers of no vertices, with a line each time, and the caller draws nothing.
    if (renderContext != nullptr && mesh->faceCount > 0) {
        rayObject = new CRenderObject();
        rayObject->AttachContext(renderContext);
        rayObject->BuildEdgeQuadsWelded(mesh);
        free(rayObject->AttachShader(TEXT3D_RAYS_SCRIPT));
    }
}

// Plain object with the caller's transforms and states, then the textured one through its script.
void CText3D::DrawObjects(CRenderObject* plain, CRenderObject* textured)
{
    if (renderContext == nullptr) return;
    if (plain != nullptr) {
        renderContext->SetCurrentObject(plain);
        renderContext->DrawCurrentObject();
    }
    if (textured != nullptr) {
        textured->SetEffectVector("alpha", 1, 1, 1);
        textured->SetEffectVector("color", 1, 1, 1);
        textured->UseTexParameterName();
        textured->UpdateWorld();
        textured->UpdateViewProj();
        renderContext->SetCurrentObject(textured);
        renderContext->DrawCurrentObject();
    }
}

void CText3D::DrawString() { DrawObjects(plainObject, texturedObject); }

CRenderObject* CText3D::DrawStringRays()
{
    if (rayObject == nullptr) return nullptr;
    rayObject->UpdateWorld();
    rayObject->UpdateViewProj();
    rayObject->SetEffectVector("decal", 0, 0, 0);
    return rayObject;
}

void CText3D::BuildGlyphRenderObjects(unsigned char ch)
{
    if (glyphObjects[ch][0] != nullptr || glyphObjects[ch][1] != nullptr) return;
    MakeRenderObjects(GetGlyphMesh(ch), &glyphObjects[ch][0], &glyphObjects[ch][1]);
}

void CText3D::DrawGlyph(unsigned char ch, const Matrix4x4& world)
{
    if (renderContext != nullptr) renderContext->SetWorldMatrix(world);
    if (ch == ' ') {
        GetGlyphMesh(ch);
        return;
    }
    BuildGlyphRenderObjects(ch);
    DrawObjects(glyphObjects[ch][0], glyphObjects[ch][1]);
}

void CText3D::DrawTextFrom(const char* text, float start, const Matrix4x4& world)
{
    if (text == nullptr) return;
    float pen = 0.0f;
    for (const char* c = text; *c; c++) {
        const unsigned char ch = (unsigned char)*c;
        GetGlyphMesh(ch);
        Matrix4x4 m;
        m.Translate(pen, 0, 0);
        m.Translate(start, 0, 0);
        DrawGlyph(ch, MultiplyMatrices(m, world));
        pen += advances[ch];
    }
}

void CText3D::DrawText(const char* text, const Matrix4x4& world) { DrawTextFrom(text, 0.0f, world); }

void CText3D::DrawTextCentered(const char* text, const Matrix4x4& world)
{
    if (text == nullptr) return;
    float total = 0.0f;
    for (const char* c = text; *c; c++) {
        GetGlyphMesh((unsigned char)*c);
        total += advances[(unsigned char)*c];
    }
    DrawTextFrom(text, -total / 2, world);
}
