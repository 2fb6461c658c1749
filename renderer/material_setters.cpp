// Setters of a texture's material, and the context's reach into its texture manager: the group
// tag that new textures carry, and a different manager for look-ups by number.
#include "renderer/render_context.h"

static void SetColour(float* out, float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

void Material::SetAmbient(Material* material, float r, float g, float b, float a)
{
    if (material != nullptr) {
        SetColour(material->ambient, r, g, b, a);
    }
}

void Material::SetDiffuse(Material* material, float r, float g, float b, float a)
{
    if (material != nullptr) {
        SetColour(material->diffuse, r, g, b, a);
    }
}

void Material::SetSpecular(Material* material, float r, float g, float b, float a)
{
    if (material != nullptr) {
        SetColour(material->specular, r, g, b, a);
    }
}

void Material::SetPower(Material* material, int power)
{
    if (material != nullptr) {
        material->power = power;
    }
}

void CRenderContext::SetTextureGroupTag(char* tag) { textures->groupTag = tag; }

char* CRenderContext::GetTextureGroupTag() { return textures->groupTag; }

void CRenderContext::UseTextureManager(CTextureManager* manager)
{
    // Without a manager the look-ups would have none to ask: the current one stays.
    if (manager == nullptr) {
        return;
    }
    manager->SetOwner(this);
    textureSlots.manager = manager;
    textureObjects.manager = manager;
    textureHandles.manager = manager;
}
