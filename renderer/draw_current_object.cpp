// Drawing the render object stored in currentObject: the vertex layout is set on the device,
// then one drawing path is chosen from the object's flags, its layout and whether it was built
// with draw batches: its own effect, a built-in combine or environment-map effect, or the fixed
// function pipeline.
#include <cmath>
#include <cstring>

#include "platform/d3dx9_math.h"
#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "renderer/render_pass_hooks.h"
#include "renderer/draw_paths.h"

using namespace drawpath;

namespace {

// Object flags read here.
constexpr int DRAW_FLAG_ENV_MAP = 0x800;
constexpr int DRAW_FLAG_EDGE_QUADS = 0x1000;
// An installed shaderObject selects the same path as this flag, and its effect is then used in
// place of the object's own.
constexpr int DRAW_FLAG_OWN_EFFECT = 0x4000;
constexpr int DRAW_FLAG_TWEENED = 0x80000;
constexpr int DRAW_FLAG_TWEEN_FRAMES = 0x1000000;

// The lights considered when looking for the nearest one.
constexpr int NEAREST_LIGHT_SLOTS = 64;

// Indexed by layout code; a zero stride marks codes that set nothing.
const LayoutEntry kLayouts[42] = {
    { 24, 0x142, EXTRA_NONE },          // 0
    { 24, 0x142, EXTRA_NONE },          // 1
    { 16, 0x42, EXTRA_STAGE0_UNSET },   // 2
    { 24, 0x142, EXTRA_NONE },          // 3
    { 32, 0x242, EXTRA_COORDS_01 },     // 4
    { 32, 0x112, EXTRA_TWEEN_MATERIAL },// 5
    { 32, 0x242, EXTRA_COORDS_10 },     // 6
    { 40, 0x342, EXTRA_STAGE1_WRAP },   // 7
    { 0, 0, EXTRA_NONE },               // 8
    { 60, 0x452, EXTRA_STAGE1_WRAP },   // 9
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},   // 10..31
    { 44, 0x114E, EXTRA_NONE },         // 32
    { 44, 0x114E, EXTRA_NONE },         // 33
    { 36, 0x104E, EXTRA_STAGE0_UNSET }, // 34
    { 44, 0x114E, EXTRA_NONE },         // 35
    { 52, 0x124E, EXTRA_COORDS_01 },    // 36
    { 52, 0x111E, EXTRA_MATERIAL },     // 37
    { 52, 0x124E, EXTRA_COORDS_10 },    // 38
    { 60, 0x134E, EXTRA_STAGE1_WRAP },  // 39
    { 0, 0, EXTRA_NONE },               // 40
    { 80, 0x145E, EXTRA_STAGE1_WRAP },  // 41
};

// Gives null for a code outside 0 to 41 and for the unused ones, 8, 10 to 31 and 40; ApplyLayout
// then sets no stream or format. A stride has to agree with its format bits: 0x142 is a position
// of 12 bytes, a diffuse colour of 4 and one coordinate pair of 8, which makes 24.
const LayoutEntry* LayoutOf(int code)
{
    return code >= 0 && code < 42 && kLayouts[code].stride != 0 ? &kLayouts[code] : nullptr;
}

// Elements of the tween declaration: position, normal and coordinates from each of two streams.
const D3DVERTEXELEMENT9 kTweenElements[] = {
    { 0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0 },
    { 0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0 },
    { 0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0 },
    { 1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 1 },
    { 1, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 1 },
    { 1, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1 },
    D3DDECL_END(),
};

// SetRenderState takes a DWORD, but the tween factor has to arrive as the float's own bit pattern.
// A cast would turn 0.5 into 0, while copying the bytes gives 0x3F000000.
DWORD FloatBitsOf(float value)
{
    DWORD bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The vertex buffer of a chosen frame; the main buffer for a frame below 0 and for one the object
// does not have (an object made without frames has no frame table to read, and an index past its
// frames would read beside it).
IDirect3DVertexBuffer9* FrameBuffer(const CRenderObject* object, int frame)
{
    if (frame < 0 || object->frameBuffers == nullptr || frame >= object->frameCount) {
        return object->vertexBuffer;
    }
    return object->frameBuffers[frame];
}

// Streams 0 and 1 of a tweened draw: two chosen frames, or the main buffer and frame 0.
void SetTweenStreams(IDirect3DDevice9* device, const CRenderObject* object)
{
    if (object->flags & DRAW_FLAG_TWEEN_FRAMES) {
        device->SetStreamSource(0, FrameBuffer(object, object->tweenFrameA), 0, 32);
        device->SetStreamSource(1, FrameBuffer(object, object->tweenFrameB), 0, 32);
    } else {
        device->SetStreamSource(0, object->vertexBuffer, 0, 32);
        device->SetStreamSource(1, FrameBuffer(object, 0), 0, 32);
    }
}

// Creates the declaration on first use and keeps it in the context until ReleaseBuiltInEffects.
// Entry 0 serves the fixed-function tween in ApplyLayout and entry 1 the effect draw in
// OwnEffectWhole; both are built from the same elements.
IDirect3DVertexDeclaration9* TweenDeclaration(CRenderContext* context, int entry)
{
    if (context->vertexDeclarations[entry] == nullptr) {
        context->device->CreateVertexDeclaration(kTweenElements, &context->vertexDeclarations[entry]);
    }
    return context->vertexDeclarations[entry];
}

// The material of a texture, or white with power 20 when the texture has none.
void SetMaterialFor(CRenderContext* context, int number)
{
    D3DMATERIAL9 material = {};
    const Material* source = number >= 0 ? context->GetTextureMaterial(number) : nullptr;
    if (source != nullptr) {
        material.Ambient = { source->ambient[0], source->ambient[1], source->ambient[2], source->ambient[3] };
        material.Diffuse = { source->diffuse[0], source->diffuse[1], source->diffuse[2], source->diffuse[3] };
        material.Specular = { source->specular[0], source->specular[1], source->specular[2], source->specular[3] };
        material.Power = (float)source->power;
    } else {
        material.Ambient = material.Diffuse = material.Specular = { 1.0f, 1.0f, 1.0f, 1.0f };
        material.Power = 20.0f;
    }
    context->device->SetMaterial(&material);
}

// Sets the stream, the vertex format and the extras of the layout, and stores the coordinate sets
// that CombineDraw later passes to its effect. It has to run before the drawing path, because
// paths such as OwnEffectWhole and EnvMapDraw then replace part of what it set.
void ApplyLayout(DrawState& s)
{
    IDirect3DDevice9* device = s.device;
    CRenderObject* object = s.object;
    const LayoutEntry* layout = s.layout;
    if (layout == nullptr) {
        return;
    }
    if (layout->extra != EXTRA_TWEEN_MATERIAL) {
        device->SetStreamSource(0, object->vertexBuffer, 0, (UINT)layout->stride);
    }
    device->SetFVF(layout->fvf);
    switch (layout->extra) {
    case EXTRA_STAGE0_UNSET:
        // These formats carry no texture coordinates, so a texture left on stage 0 by an earlier
        // draw must not be sampled.
        device->SetTexture(0, nullptr);
        break;
    case EXTRA_COORDS_01:
        s.coord0 = 0;
        s.coord1 = 1;
        break;
    case EXTRA_COORDS_10:
        // FixedFunctionBatches puts the lightmap page of a layout 6 batch on stage 0 and the batch
        // texture on stage 1, the reverse of the usual order, and the coordinate sets are swapped
        // with them.
        s.coord0 = 1;
        s.coord1 = 0;
        break;
    case EXTRA_STAGE1_WRAP:
        device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        break;
    case EXTRA_TWEEN_MATERIAL:
        if (object->flags & DRAW_FLAG_EDGE_QUADS) {
            device->SetStreamSource(0, object->vertexBuffer, 0, 32);
            break;
        }
        if (object->flags & DRAW_FLAG_TWEENED) {
            // The declaration must follow SetFVF, because both set the same device state and the
            // later call wins.
            device->SetVertexDeclaration(TweenDeclaration(s.context, 0));
            device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_TWEENING);
            device->SetRenderState(D3DRS_TWEENFACTOR, FloatBitsOf(object->tweenFactor));
            SetTweenStreams(device, object);
        } else {
            device->SetStreamSource(0, object->vertexBuffer, 0, 32);
        }
        SetMaterialFor(s.context, s.context->boundTexture[0]);
        break;
    case EXTRA_MATERIAL:
        SetMaterialFor(s.context, s.context->boundTexture[0]);
        break;
    case EXTRA_NONE:
        break;
    }
}

// Layer 1 blends by source alpha, layer 2 adds, and other layers are opaque. With a source alpha
// of 0.25, layer 1 gives a quarter of the new colour plus three quarters of the old, and layer 2 a
// quarter of the new plus the old in full. With N at 3 or more the blending states are left as
// they are.
void LayerBlending(const DrawState& s, int layer)
{
    if (s.context->GetVariable("N") >= 3) {
        return;
    }
    IDirect3DDevice9* device = s.device;
    if (layer == 1) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else if (layer == 2) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

void ReleaseKeptTextures(CRenderObject* e)
{
    // Goes over the whole array whatever the count says, and nulls the entries so that a second
    // call releases nothing twice.
    for (IDirect3DBaseTexture9*& texture : e->keptTextures) {
        if (texture != nullptr) {
            texture->Release();
        }
        texture = nullptr;
    }
    e->keptTextureCount = 0;
}

void RebindStage0(CRenderContext* context)
{
    if (context->boundTexture[0] != NO_TEXTURE_BOUND) {
        context->BindTexture(context->boundTexture[0]);
    }
}

// The effect and its kept textures come from e, which may be the installed shaderObject, while
// buffers, flags and tween frames come from s.object. With no effect nothing is drawn, but
// DrawCurrentObject still goes on to its epilogue.
void OwnEffectWhole(DrawState& s, CRenderObject* e)
{
    if (e->effect == nullptr) {
        return;
    }
    IDirect3DDevice9* device = s.device;
    // ApplyLayout may have switched on fixed-function tweening for layout 5, which must not stay
    // active while the effect draws.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    if (s.object->flags & DRAW_FLAG_TWEENED) {
        device->SetFVF(0x112);
        device->SetVertexDeclaration(TweenDeclaration(s.context, 1));
        SetTweenStreams(device, s.object);
    }
    device->SetIndices(s.object->indexBuffer);
    EffectDraw(s, e->effect, [&] { DrawWhole(s); });
    ReleaseKeptTextures(e);
    RebindStage0(s.context);
    device->SetVertexDeclaration(nullptr);
}

void OwnEffectBatches(DrawState& s, CRenderObject* e)
{
    CRenderContext* context = s.context;
    ForEachBatchByLayer(s, [&](const DrawBatch& batch) {
        LayerBlending(s, batch.layer);
        bool drawn = true;
        // Names are found by position: 1 takes the batch texture plus the first offset, 2 the
        // second texture, 3 and 4 the two lightmap pages, 5 the batch texture plus the second
        // offset, and 6 to 9 the textures bound to stages 0 to 3. A null name skips its parameter.
        char** names = e->parameterNames;
        if (context->parameterBinder != nullptr) {
            // An installed binder takes over from the code that sets names 1, 2 and 5, and its
            // result can suppress the drawing of this batch. The lightmap and stage names are
            // still set here.
            drawn = context->parameterBinder->Run(e, batch.texture, batch.texture2, batch.group);
            if (names[3] != nullptr) {
                e->SetEffectLightmapTexture(names[3], batch.lightmapPage);
            }
        } else {
            if (names[1] != nullptr) {
                e->SetEffectTexture(names[1], batch.texture + context->textureNumberOffset1);
            }
            if (names[2] != nullptr) {
                e->SetEffectTexture(names[2], batch.texture2);
            }
            if (names[5] != nullptr) {
                e->SetEffectTexture(names[5], batch.texture + context->textureNumberOffset2);
            }
            if (names[3] != nullptr) {
                e->SetEffectLightmapTexture(names[3], batch.lightmapPage);
            }
        }
        if (names[4] != nullptr) {
            e->SetEffectLightmapTexture(names[4], batch.lightmapPage2);
        }
        for (int k = 0; k < 4; ++k) {
            if (names[6 + k] != nullptr) {
                e->SetEffectTexture(names[6 + k], context->boundTexture[k]);
            }
        }
        if (e->effect != nullptr && drawn) {
            s.device->SetIndices(s.object->indexBuffer);
            EffectDraw(s, e->effect, [&] { DrawBatchRange(s, batch); });
        }
        ReleaseKeptTextures(e);
        // A pass of the effect may have switched depth writes off, and the next batch has to start
        // with them on.
        s.device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        return true;
    });
    RebindStage0(context);
}

// References to the textures on stages 0 and 1, kept while an effect uses them.
void TakeStageTextures(CRenderContext* context)
{
    for (int stage = 0; stage < 2; ++stage) {
        // Nulled first so that a failed GetTexture leaves nothing to release. GetTexture adds a
        // reference to what it returns, so ReleaseStageTextures has to follow each use, or the
        // textures would be kept alive.
        context->savedStageTextures[stage] = nullptr;
        context->device->GetTexture((DWORD)stage, &context->savedStageTextures[stage]);
    }
}

void ReleaseStageTextures(CRenderContext* context)
{
    for (int stage = 0; stage < 2; ++stage) {
        if (context->savedStageTextures[stage] != nullptr) {
            context->savedStageTextures[stage]->Release();
        }
        context->savedStageTextures[stage] = nullptr;
    }
}

// Combine effect for the two stage operations; 0 for combinations other than the four known.
int CombineEffectFor(int stageOp0, int stageOp1)
{
    // ADD on stage 0 is worth 2 and on stage 1 is worth 1, and any other operation is worth 0. So
    // ADD followed by MODULATE gives entry 2, and ADD on both stages gives 3.
    const bool add0 = stageOp0 == D3DTOP_ADD;
    const bool add1 = stageOp1 == D3DTOP_ADD;
    return (add0 ? 2 : 0) + (add1 ? 1 : 0);
}

// Draws with the combine effect of the current stage operations; false when the effect cannot be
// made.
template <typename Draw> bool CombineDraw(DrawState& s, bool batchForm, Draw draw)
{
    CRenderContext* context = s.context;
    // All four are made before one is chosen, so a failure of one this draw does not need also
    // ends it. Once they exist, the calls only check the slots.
    for (int k = 0; k < 4; ++k) {
        if (!context->CreateCombineEffect(k)) {
            return false;
        }
    }
    // This has to come before TakeStageTextures, which reads the textures back from the device:
    // set later, black would not reach tex1 and tex2.
    if (batchForm && context->GetVariable("h") == 19) {
        s.device->SetTexture(1, context->blackTexture);
        s.device->SetTexture(0, context->blackTexture);
        s.device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    TakeStageTextures(context);
    // The result of CombineEffectFor is used directly as an index, which holds only while the
    // combine effects start at entry 0.
    ID3DXEffect* effect = context->builtInEffects[CombineEffectFor(context->stageOp0, context->stageOp1)];
    effect->SetTexture("tex1", context->savedStageTextures[0]);
    effect->SetTexture("tex2", context->savedStageTextures[1]);
    effect->SetInt("coord0", s.coord0);
    effect->SetInt("coord1", s.coord1);
    s.device->SetIndices(s.object->indexBuffer);
    EffectDraw(s, effect, draw);
    ReleaseStageTextures(context);
    return true;
}

Vector3 Normalised(float x, float y, float z)
{
    const float length = sqrtf(x * x + y * y + z * z);
    // A zero length has no direction, and a NaN or overflowing one would spread into the effect's
    // vectors, so these give the zero vector. For (3, 0, 4) the length is 5 and the result (0.6,
    // 0, 0.8).
    if (length <= 0.0f || !std::isfinite(length)) {
        return Vector3{ 0.0f, 0.0f, 0.0f };
    }
    return Vector3{ x / length, y / length, z / length };
}

// The direction from a light to a point as an effect vector, (0, 0, 0, 1) without a light.
D3DXVECTOR4 LightVector(CRenderContext* context, int slot, const Vector3& point)
{
    if (slot < 0) {
        return D3DXVECTOR4{ 0.0f, 0.0f, 0.0f, 1.0f };
    }
    const float* at = context->lights[slot].position;
    const Vector3 d = Normalised(point.x - at[0], point.y - at[1], point.z - at[2]);
    return D3DXVECTOR4{ d.x, d.y, d.z, 1.0f };
}

// Draws with an environment-map effect; false when it cannot be made or has no valid technique.
template <typename Draw> bool EnvMapDraw(DrawState& s, Draw draw)
{
    CRenderContext* context = s.context;
    IDirect3DDevice9* device = s.device;
    CRenderObject* object = s.object;
    if (!context->CreateEnvMapEffects()) {
        return false;
    }
    const bool twoLights = context->GetVariable("K") == 1;
    ID3DXEffect* effect = twoLights ? context->envMapEffectB : context->envMapEffectA;
    D3DXHANDLE technique = nullptr;
    // Compared with D3D_OK and not just tested for failure, so another success code is refused
    // too.
    if (effect->FindNextValidTechnique(nullptr, &technique) != D3D_OK || technique == nullptr) {
        return false;
    }
    effect->SetTechnique(technique);

    D3DXMATRIX world, view, projection, viewProjection, inverseView;
    device->GetTransform(D3DTS_WORLD, &world);
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    TakeStageTextures(context);
    D3DXMatrixIdentity(&inverseView);
    D3DXMatrixInverse(&inverseView, nullptr, &view);
    // The last row of the inverse view matrix is the camera's position in world space.
    const D3DXVECTOR4 camera = { inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2], 0.0f };

    const Vector3 position = { world.m[3][0], world.m[3][1], world.m[3][2] };
    // The direction runs from envMapOrigin to the object's world position. With the origin at (0,
    // 0, 0) and the object at (0, 0, 10) it is (0, 0, 1), and the direction stored in
    // envMapLightDirection is (0, 0, -1).
    const Vector3 d = Normalised(position.x - object->envMapOrigin.x, position.y - object->envMapOrigin.y,
        position.z - object->envMapOrigin.z);
    D3DXVECTOR4 light = { d.x, d.y, d.z, 1.0f };
    D3DXVECTOR4 light2 = { 0.0f, 0.0f, 0.0f, 1.0f };
    // With K at 1 the nearest lights replace the direction from the origin, but
    // envMapLightDirection and the light matrix still use d. With a single enabled light the
    // second vector is (0, 0, 0, 1), and with none both are.
    if (twoLights) {
        const int first = context->FindNearestLight(position.x, position.y, position.z);
        light = LightVector(context, first, position);
        const int second =
            first < 0 ? -1 : context->FindNearestLightExcept(first, position.x, position.y, position.z);
        light2 = LightVector(context, second, position);
    }
    object->envMapLightDirection = Vector3{ -d.x, -d.y, -d.z };
    Matrix4x4 lightMatrix;
    lightMatrix.LookAlong(0.0f, 0.0f, 0.0f, 0.0f, -d.x, -d.y, -d.z);

    effect->SetMatrix("matWorld", &world);
    effect->SetMatrix("matViewProj", &viewProjection);
    effect->SetMatrix("matLight", &lightMatrix);
    effect->SetVector("vecLight", &light);
    effect->SetVector("posCamera", &camera);
    // The environment map is expected on stage 0 and the surface texture on stage 1, the way
    // FixedFunctionBatches binds them.
    effect->SetTexture("texMap", context->savedStageTextures[1]);
    effect->SetTexture("texEnvMap", context->savedStageTextures[0]);
    if (twoLights) {
        const D3DXVECTOR4 ambient = { context->ambientColor[0], context->ambientColor[1], context->ambientColor[2],
            0.0f };
        effect->SetVector("ambient", &ambient);
        effect->SetVector("vecLight2", &light2);
    }
    // Stream and format are set again to 32 bytes of position, normal and one coordinate pair,
    // whatever the layout code chose, so the object's vertices must have that form.
    device->SetStreamSource(0, object->vertexBuffer, 0, 32);
    device->SetFVF(0x112);
    device->SetIndices(object->indexBuffer);
    EffectDraw(s, effect, draw);
    ReleaseStageTextures(context);
    return true;
}

// The texture number of slot k: the selector's choice when one is installed (bound as it is),
// else the default, bound only when the texture manager holds it.
void BindSlot(CRenderContext* context, int slot, int defaultNumber, const DrawBatch& batch)
{
    const TextureCallback selector = context->textureCallbacks[slot + 1];
    int number = defaultNumber;
    if (selector != nullptr) {
        number = selector(batch.texture, batch.texture2, batch.lightmapPage, batch.lightmapPage2, batch.group);
    } else if (number < 0 || number >= TEXTURE_SLOT_COUNT || !context->textures->HasTexture(number)) {
        // With no selector, a number that is out of range or not held leaves the stage with the
        // texture it had.
        return;
    }
    if (slot == 0) {
        context->BindTexture(number);
    } else {
        context->BindTextureStage1(number);
    }
}

// Returns false when a built-in effect could not be made: the whole draw then ends at once.
bool FixedFunctionBatches(DrawState& s)
{
    CRenderContext* context = s.context;
    CRenderObject* object = s.object;
    IDirect3DDevice9* device = s.device;
    const int layoutCode = object->layout;
    device->SetIndices(object->indexBuffer);
    return ForEachBatchByLayer(s, [&](const DrawBatch& batch) {
        LayerBlending(s, batch.layer);
        if (layoutCode == 6) {
            int page = batch.lightmapPage;
            // For layout 6 this callback picks a lightmap page, not a texture number, so its
            // result goes to lightmapPages. A page with no texture empties stage 0.
            const TextureCallback selector = context->textureCallbacks[1];
            if (selector != nullptr) {
                page = selector(batch.texture, batch.texture2, batch.lightmapPage, batch.lightmapPage2, batch.group);
            }
            const CTexture* pageTexture = context->lightmapPages->GetTexture(page);
            device->SetTexture(0, pageTexture != nullptr ? pageTexture->texture : nullptr);
            // Here -1 is a switch and not an offset: the batch texture gives way to white, which
            // leaves the lightmap unchanged when the two are multiplied.
            if (context->textureNumberOffset1 == -1) {
                device->SetTexture(1, context->whiteTexture);
            } else {
                BindSlot(context, 1, batch.texture + context->textureNumberOffset1, batch);
            }
        } else if (layoutCode == 4) {
            BindSlot(context, 0, batch.texture + context->textureNumberOffset1, batch);
            BindSlot(context, 1, batch.texture2, batch);
        } else if (object->flags & DRAW_FLAG_ENV_MAP) {
            BindSlot(context, 1, batch.texture + context->textureNumberOffset1, batch);
            // With e nonzero, stage 0 keeps the texture it already has, so one map bound
            // beforehand can serve the batches.
            if (context->GetVariable("e") == 0) {
                BindSlot(context, 0, batch.texture2 + context->textureNumberOffset0, batch);
            }
        } else {
            BindSlot(context, 0, batch.texture + context->textureNumberOffset1, batch);
        }
        if (layoutCode == 5) {
            // ApplyLayout took the material from the texture then on stage 0; a batch can use
            // another texture, so it is set anew here.
            SetMaterialFor(context, batch.texture);
        }
        if (object->flags & DRAW_FLAG_ENV_MAP) {
            // A false result passes out through ForEachBatchByLayer and makes DrawCurrentObject
            // return before the epilogue.
            return EnvMapDraw(s, [&] { DrawBatchRange(s, batch); });
        }
        if (layoutCode == 4 || layoutCode == 6) {
            return CombineDraw(s, true, [&] { DrawBatchRange(s, batch); });
        }
        if (s.stencilRule != 0) {
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        }
        DrawBatchRange(s, batch);
        return true;
    });
}

void Epilogue(const DrawState& s)
{
    IDirect3DDevice9* device = s.device;
    const int flags = s.object->flags;
    // Mirrors the one case in which ApplyLayout sets a declaration, so the two conditions have to
    // change together.
    if (s.object->layout == 5 && !(flags & DRAW_FLAG_EDGE_QUADS) && (flags & DRAW_FLAG_TWEENED)) {
        device->SetVertexDeclaration(nullptr);
    }
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // Disabling the colour operation of stage 1 ends the texture cascade there, so a second
    // texture left bound does not affect draws that use only stage 0.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

}  // namespace

// Gives the other drawing paths access to the cached declarations, since TweenDeclaration itself
// is local to the unnamed namespace.
IDirect3DVertexDeclaration9* drawpath::TweenDeclarationFor(CRenderContext* context, int entry)
{
    return TweenDeclaration(context, entry);
}

void CRenderContext::DrawCurrentObject()
{
    CRenderObject* object = currentObject;
    if (object == nullptr) {
        return;
    }
    // Counted before the device is tested, so the totals also grow without a device. Three indices
    // count as one triangle: 36 indices add 12.
    frameCounters[0] += object->drawVertexCount;
    frameCounters[1] += object->drawIndexCount / 3;
    frameCounters[2] += object->indexCount / 3;
    if (device == nullptr) {
        return;
    }
    DrawState s = { this, device, object, LayoutOf(object->layout), GetVariable("g"), 0, 0 };
    FlushQuadBatch();
    // Clears tweening and a declaration that an earlier draw may have left, before ApplyLayout
    // chooses anew.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetVertexDeclaration(nullptr);
    // An object meant for another target is dropped while render targets are switched off, though
    // it has already been counted.
    if (!renderTargetsEnabled && currentTarget != TARGET_BACK_BUFFER) {
        return;
    }
    ApplyLayout(s);
    device->SetTextureStageState(0, D3DTSS_COLOROP, (DWORD)stageOp0);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, (DWORD)stageOp0);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    const int flags = object->flags;
    const bool ownEffect = (flags & DRAW_FLAG_OWN_EFFECT) || shaderObject != nullptr;
    CRenderObject* effectObject = shaderObject != nullptr ? shaderObject : object;
    // Order decides when several conditions hold. With batches, layouts 7 and 9 come before an own
    // effect, so an object of layout 7 that has one is still drawn by DrawLightmapBatches. Without
    // batches the own effect comes first, then edge quads, layouts 4 and 6, the environment map
    // and the plain draw. A path that reports false ends the function without the epilogue.
    if (object->alternatePath) {
        if (object->layout == 7) {
            if (!DrawLightmapBatches(s)) {
                return;
            }
        } else if (object->layout == 9) {
            if (!DrawBumpBatches(s)) {
                return;
            }
        } else if (ownEffect) {
            OwnEffectBatches(s, effectObject);
        } else if (!FixedFunctionBatches(s)) {
            return;
        }
    } else if (ownEffect) {
        OwnEffectWhole(s, effectObject);
    } else if (flags & DRAW_FLAG_EDGE_QUADS) {
        if (!DrawShadowVolumes(s)) {
            return;
        }
    } else if (object->layout == 4 || object->layout == 6) {
        if (!CombineDraw(s, false, [&] { DrawWhole(s); })) {
            return;
        }
    } else if (flags & DRAW_FLAG_ENV_MAP) {
        if (!EnvMapDraw(s, [&] { DrawWhole(s); })) {
            return;
        }
    } else {
        device->SetIndices(object->indexBuffer);
        DrawWhole(s);
    }
    Epilogue(s);
}

// The nearest of the first 64 lights that are switched on; the lowest slot wins a tie.
static int NearestLight(const CRenderContext* context, int excluded, float x, float y, float z)
{
    int best = -1;
    float bestDistance = 0.0f;
    for (int slot = 0; slot < NEAREST_LIGHT_SLOTS; ++slot) {
        // An excluded value of -1 matches no slot, which is how FindNearestLight searches them
        // all.
        if (slot == excluded || context->lights[slot].enabled != 1) {
            continue;
        }
        const float* p = context->lights[slot].position;
        const float distance = sqrtf((p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) + (p[2] - z) * (p[2] - z));
        // The first enabled light is taken whatever its distance, and the strict comparison keeps
        // it on a tie: with lights at distance 5 in slots 2 and 7, slot 2 wins.
        if (best < 0 || distance < bestDistance) {
            best = slot;
            bestDistance = distance;
        }
    }
    // This is -1 when no light qualifies, so callers must test the result before indexing lights,
    // as LightVector does.
    return best;
}

int CRenderContext::FindNearestLight(float x, float y, float z)
{
    return NearestLight(this, -1, x, y, z);
}

int CRenderContext::FindNearestLightExcept(int excluded, float x, float y, float z)
{
    return NearestLight(this, excluded, x, y, z);
}
