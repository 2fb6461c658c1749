// Feeding a render object's effect: matrices read from the device, vectors, and textures handed
// over through texture stage 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx9_math.h"
#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "renderer/shader_attachment.h"

constexpr int MATRIX_ARRAY_SCRATCH = 64;

// Elements of one effect matrix array while one of them is replaced.
static Matrix4x4 g_MatrixArrayScratch[MATRIX_ARRAY_SCRATCH];

static D3DXMATRIX DeviceTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE which)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (device != nullptr) {
        device->GetTransform(which, &m);
    }
    return m;
}

static D3DXMATRIX ViewProjection(IDirect3DDevice9* device)
{
    const D3DXMATRIX view = DeviceTransform(device, D3DTS_VIEW);
    const D3DXMATRIX projection = DeviceTransform(device, D3DTS_PROJECTION);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &view, &projection);
    return product;
}

void CRenderObject::UpdateWorld()
{
    if (effect == nullptr) {
        return;
    }
    const D3DXMATRIX world = DeviceTransform(device, D3DTS_WORLD);
    effect->SetMatrix("WORLD", &world);
}

void CRenderObject::UpdateViewProj()
{
    SetViewProjMatrix("VIEWPROJ");
}

void CRenderObject::SetViewProjMatrix(const char* name)
{
    if (effect == nullptr) {
        return;
    }
    const D3DXMATRIX viewProjection = ViewProjection(device);
    effect->SetMatrix(name, &viewProjection);
}

void CRenderObject::SetWorldViewProjMatrix(const char* name)
{
    if (effect == nullptr) {
        return;
    }
    const D3DXMATRIX world = DeviceTransform(device, D3DTS_WORLD);
    const D3DXMATRIX viewProjection = ViewProjection(device);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &world, &viewProjection);
    effect->SetMatrix(name, &product);
}

void CRenderObject::SetWorld2Matrix(Matrix4x4 m)
{
    if (effect != nullptr) {
        effect->SetMatrix("WORLD2", &m);
    }
}

// Shader-model-3 scripts declare matrix arrays: the element is replaced inside the whole array.
// Other scripts declare one matrix per element, named by the array name and the index.
void CRenderObject::SetEffectMatrixElement(const char* name, int index, Matrix4x4 m)
{
    if (effect == nullptr || name == nullptr) {
        return;
    }
    const int elements = ShaderMatrixArrayLength(compiler, name);
    if (elements < 0) {
        char element[160];
        snprintf(element, sizeof(element), "%s%d", name, index);
        effect->SetMatrix(element, &m);
        return;
    }
    // An element outside the array, or an array longer than the scratch, would be written past the
    // scratch's 64 matrices.
    if (index < 0 || index >= elements || elements > MATRIX_ARRAY_SCRATCH) {
        return;
    }
    effect->GetMatrixArray(name, g_MatrixArrayScratch, (UINT)elements);
    g_MatrixArrayScratch[index] = m;
    effect->SetMatrixArray(name, g_MatrixArrayScratch, (UINT)elements);
}

void CRenderObject::SetEffectVector(const char* name, float x, float y, float z)
{
    if (effect != nullptr) {
        const D3DXVECTOR4 v = { x, y, z, 0.0f };
        effect->SetVector(name, &v);
    }
}

void CRenderObject::SetEffectPoint(const char* name, float x, float y, float z)
{
    if (effect != nullptr) {
        const D3DXVECTOR4 v = { x, y, z, 1.0f };
        effect->SetVector(name, &v);
    }
}

void CRenderObject::SetEffectVectorElement(const char* name, int index, float x, float y, float z)
{
    if (effect == nullptr || name == nullptr) {
        return;
    }
    char element[160];
    snprintf(element, sizeof(element), "%s%d", name, index);
    SetEffectVector(element, x, y, z);
}

void CRenderObject::SetEffectScalar(const char* name, float v)
{
    SetEffectVector(name, v, v, v);
}

static CRenderContext* ContextOf(CRenderContext* context)
{
    return context != nullptr ? context : g_CurrentRenderContext;
}

// Hands the texture now on stage 0 to the effect parameter and keeps the reference until the
// object renderer releases it after the draw. Beyond the kept slots the reference is let go at
// once; the effect holds its own.
static void KeepStageTexture(CRenderObject* object, const char* name)
{
    IDirect3DBaseTexture9* texture = nullptr;
    object->device->GetTexture(0, &texture);
    object->effect->SetTexture(name, texture);
    if (object->keptTextureCount >= 0 && object->keptTextureCount < RO_KEPT_TEXTURES) {
        object->keptTextures[object->keptTextureCount++] = texture;
    } else if (texture != nullptr) {
        texture->Release();
    }
}

void CRenderObject::SetEffectTexture(const char* name, int number)
{
    if (effect == nullptr || device == nullptr) {
        return;
    }
    CRenderContext* owner = ContextOf(context);
    if (number < 0) {
        // Render-target textures -1 to -10; any other negative number (such as -555, nothing
        // bound) binds nothing.
        const int index = -number - 1;
        if (owner != nullptr && index < RENDER_TARGET_MAX) {
            device->SetTexture(0, owner->targetTextures[index]);
            device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        }
    } else if (owner != nullptr && owner->textures != nullptr) {
        const CTexture* texture = owner->textures->GetTexture(number);
        if (texture != nullptr) {
            device->SetTexture(0, texture->texture);
            const DWORD address = texture->clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
            device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            device->SetSamplerState(0, D3DSAMP_MIPFILTER, texture->mipmapped ? D3DTEXF_LINEAR : D3DTEXF_NONE);
        }
    }
    KeepStageTexture(this, name);
}

void CRenderObject::SetEffectLightmapTexture(const char* name, int page)
{
    if (effect == nullptr || device == nullptr) {
        return;
    }
    CRenderContext* owner = ContextOf(context);
    if (page >= 0 && owner != nullptr && owner->lightmapPages != nullptr) {
        const CTexture* texture = owner->lightmapPages->GetTexture(page);
        device->SetTexture(0, texture != nullptr ? texture->texture : nullptr);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    KeepStageTexture(this, name);
    if (owner != nullptr && owner->boundTexture[0] != NO_TEXTURE_BOUND) {
        owner->BindTexture(owner->boundTexture[0]);
    }
}

void CRenderObject::UseTexParameterName()
{
    free(parameterNames[1]);
    parameterNames[1] = strdup("tex");
}

void CRenderObject::FreeNames()
{
    for (int k = 1; k < RO_PARAMETER_NAMES; ++k) {
        free(parameterNames[k]);
        parameterNames[k] = nullptr;
    }
}
