// A loaded model's textures and materials: each texture entry becomes a texture of the render
// context (a white stand-in when its image is missing), materials without a texture get a white
// texture carrying their colours, and every face learns the texture to draw with.
#include "models/model3d.h"

#include "foundation/image.h"
#include "foundation/png_reader.h"
#include "mesh/object3d.h"
#include "platform/file_paths.h"
#include "renderer/render_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int WHITE_TEXTURE_SIZE = 32;

// Texture-manager group names outlive the model that set them: a texture keeps a pointer to its
// group's name until it is freed, and models are often locals. Each distinct name is kept once
// for the whole run.
char* InternGroupName(const char* name)
{
    static CList<char*> names;
    for (auto* n = names.first; n != nullptr; n = n->next)
        if (strcmp(n->value, name) == 0) return n->value;
    return names.Append(strdup(name))->value;
}

int CreateWhiteTexture(CRenderContext& context)
{
    static uint8_t white[WHITE_TEXTURE_SIZE * WHITE_TEXTURE_SIZE * 4];
    static bool filled = false;
    if (!filled) {
        memset(white, 0xFF, sizeof white);
        filled = true;
    }
    return context.CreateTexture(WHITE_TEXTURE_SIZE, white, WHITE_TEXTURE_SIZE, 0);
}

// The entry's file name (the part after the last '\' or '/') in the folder.
std::string TexturePath(const char* folder, const char* entryPath)
{
    const char* file = entryPath != nullptr ? entryPath : "";
    for (const char* p = file; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') file = p + 1;
    return std::string(folder != nullptr ? folder : "") + file;
}

// The image texture of an entry, or a white one when the image cannot be had.
int CreateEntryTexture(CRenderContext& context, ModelTexture& entry, const char* folder)
{
    const std::string path = TexturePath(folder, entry.path);
    if (g_RenderLogEnabled) WriteRenderLog(path.c_str());
    Image image = {};
    LoadPngFile(path.c_str(), &image, 0);
    if (image.pixels != nullptr && image.width > 0 && image.height > 0) {
        context.SetState(7, 9);
        // Width and height both given, so a picture that is not square is copied as it is.
        const int number = context.CreateTextureRect(image.width, image.height, image.pixels, image.width,
                                                     image.height, image.hasAlpha ? TEXTURE_FLAG_ALPHA : 0);
        entry.alpha = image.hasAlpha ? 1 : 0;
        free(image.pixels);
        return number;
    }
    free(image.pixels);
    return CreateWhiteTexture(context);
}

void CopyColours(Material& target, const ModelMaterial& m)
{
    for (int c = 0; c < 3; ++c) {
        target.ambient[c] = m.colour1[c];
        target.diffuse[c] = m.colour2[c];
        target.specular[c] = m.colour3[c];
    }
    target.ambient[3] = target.diffuse[3] = target.specular[3] = 1.0f;
}

ModelMaterial* MaterialAt(CModel3D& model, int index)
{
    if (index < 0 || index >= model.materials.count) return nullptr;
    return &model.materials.GetAt(index)->value;
}

ModelTexture* TextureAt(CModel3D& model, int index)
{
    if (index < 0 || index >= model.textures.count) return nullptr;
    return &model.textures.GetAt(index)->value;
}

// Faces take their material's texture number, draw layer and the texture entry whose UV matrix
// their corners use.
void ApplyToFaces(CModel3D& model, CModelObject& object)
{
    CObject3D& mesh = *object.mesh;
    for (int i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].mark = -1;
    for (int f = 0; f < mesh.faceCount; ++f) {
        Face3D& face = mesh.faces[f];
        const ModelMaterial* m = MaterialAt(model, face.material);
        if (m == nullptr) continue;
        if (m->texture < 0) {
            face.layer = 0;
            for (int k = 0; k < 3; ++k) mesh.vertices[face.index[k]].mark = -1;
            if (model.loadTextures) face.material = (int16_t)(m->whiteTexture >= 0 ? m->whiteTexture : model.whiteTexture);
        } else if (const ModelTexture* t = TextureAt(model, m->texture)) {
            face.layer = t->alpha;
            for (int k = 0; k < 3; ++k) mesh.vertices[face.index[k]].mark = m->texture;
            if (model.loadTextures) face.material = (int16_t)t->textureNumber;
        }
        if (m->secondTexture >= 0) {
            if (model.loadTextures) {
                const ModelTexture* second = TextureAt(model, m->secondTexture);
                if (second != nullptr) face.texture2 = (int16_t)second->textureNumber;
            }
            object.secondTexture = 1;
        }
    }
    for (int i = 0; i < mesh.vertexCount; ++i) {
        Vertex3D& v = mesh.vertices[i];
        const ModelTexture* t = TextureAt(model, v.mark);
        if (t == nullptr) continue;
        const float (*m)[4] = t->uvMatrix.m;
        const float u = v.uv0[0], w = v.uv0[1];
        v.uv0[0] = m[0][0] * u + m[1][0] * w;
        v.uv0[1] = 1.0f - (m[0][1] * u + m[1][1] * w);
    }
}

} // namespace

void CModel3D::LoadTextures(const char* groupName, const char* folder)
{
    if (context == nullptr) {
        fprintf(stderr, "CModel3D::LoadTextures: no render context attached\n");
        return;
    }
    CRenderContext& rc = *context;
    snprintf(group, sizeof group, "%s", groupName != nullptr ? groupName : "");
    rc.textures->SetGroupTag(InternGroupName(group));

    if (loadTextures) {
        rc.SetState(7, 15);
        whiteTexture = CreateWhiteTexture(rc);
        for (auto* n = textures.first; n != nullptr; n = n->next)
            n->value.textureNumber = CreateEntryTexture(rc, n->value, folder);
    } else {
        whiteTexture = 0;
    }

    // A material's own white texture is kept apart from its texture index, which goes on naming
    // a texture entry.
    for (auto* n = materials.first; n != nullptr; n = n->next) {
        ModelMaterial& m = n->value;
        m.whiteTexture = -1;
        if (!buildMaterials) continue;
        if (m.texture < 0 && m.secondTexture < 0) {
            m.whiteTexture = CreateWhiteTexture(rc);
            if (Material* target = rc.GetTextureMaterial(m.whiteTexture)) CopyColours(*target, m);
        } else if (m.texture >= 0 && loadTextures) {
            // Without loaded textures the entry holds no texture number of its own, and the
            // colours would land on whatever texture sits in slot 0.
            const ModelTexture* t = TextureAt(*this, m.texture);
            Material* target = t != nullptr ? rc.GetTextureMaterial(t->textureNumber) : nullptr;
            if (target != nullptr) CopyColours(*target, m);
        }
    }

    if (applyToFaces)
        for (CModelObject* o = objects.first; o != nullptr; o = o->next)
            if (o->mesh != nullptr) ApplyToFaces(*this, *o);

    rc.textures->SetGroupTag(nullptr);
}

void CModel3D::LoadTexturesInDefaultGroup(const char* folder)
{
    char name[MODEL_GROUP_NAME_SIZE];
    snprintf(name, sizeof name, "ZOV3D_GROUP_%d", 0);
    LoadTextures(name, folder);
}

void CModel3D::FreeTextures()
{
    if (context == nullptr) return;
    context->textures->SetGroupTag(InternGroupName(group));
    context->textures->FreeGroup();
    context->textures->SetGroupTag(nullptr);
}
