// Batches of lightmapped objects (layout 7) through the built-in lightmap effects, and of
// bump-mapped objects (layout 9) through the built-in bump effect: per blend layer and batch,
// up to six textures are fetched from the texture managers by the batch's numbers and handed
// to the effect.
#include <cstdio>

#include "platform/d3dx9_math.h"
#include "renderer/draw_paths.h"

namespace drawpath {

namespace {

// Both numbers index builtInEffects. The first is also the entry tested to decide whether the
// lightmap effects still have to be created.
constexpr int LIGHTMAP_EFFECT = 4;
constexpr int THREE_LIGHT_LIGHTMAP_EFFECT = 5;
constexpr int FLAG_FLAT_BUMP = 0x20000;   // no light falloff and no transparency
constexpr int STENCIL_ONLY = 19;          // engine variable "h": draw into the stencil only

struct TextureSlot {
    const char* parameter;
    DWORD stage;
    bool lightmapPage;   // from the lightmap page manager, else from the texture manager
};
// The position in this table is the slot number k, shared by savedStageTextures[k],
// textureCallbacks[k + 1] and the cases of DefaultNumber, so the order must change in all of them
// together. The lightmap effect takes the first four slots, the bump effect all six. Note that
// "tex" takes a lightmap page and "lightmap" an ordinary texture.
const TextureSlot kSlots[6] = {
    { "tex", 1, true },
    { "lightmap", 0, false },
    { "vectors", 0, true },
    { "bump", 1, false },
    { "displace", 0, false },
    { "horizon", 0, false },
};

// Gives the number for a slot that has no selector callback. Slots 0 and 2 yield page numbers for
// the lightmap page manager, the others a texture number shifted by the slot's offset: texture 12
// with textureNumberOffset2 at 100 makes slot 3 fetch number 112.
int DefaultNumber(CRenderContext* context, int k, const DrawBatch& batch)
{
    switch (k) {
    case 0:
        return batch.lightmapPage;
    case 1:
        return batch.texture + context->textureNumberOffset1;
    case 2:
        return batch.lightmapPage2;
    case 3:
        return batch.texture + context->textureNumberOffset2;
    case 4:
        return batch.texture + context->textureNumberOffset3;
    default:
        return batch.texture + context->textureNumberOffset4;
    }
}

void TakeReference(CRenderContext* context, int k, DWORD stage)
{
    // Cleared first so that a failed GetTexture leaves null here and not an old pointer that would
    // be released again. A successful GetTexture adds a reference, which ReleaseReferences gives
    // back.
    context->savedStageTextures[k] = nullptr;
    context->device->GetTexture(stage, &context->savedStageTextures[k]);
}

// Sets slot k's texture on its stage and keeps a reference to it in savedStageTextures[k].
void FetchTexture(CRenderContext* context, int k, const DrawBatch& batch)
{
    const TextureSlot& slot = kSlots[k];
    // Callback 0 is the batch filter, so the selector of slot k sits at k + 1.
    const TextureCallback selector = context->textureCallbacks[k + 1];
    const int number = selector != nullptr
        ? selector(batch.texture, batch.texture2, batch.lightmapPage, batch.lightmapPage2, batch.group)
        : DefaultNumber(context, k, batch);
    const CTexture* texture = (slot.lightmapPage ? context->lightmapPages : context->textures)->GetTexture(number);
    context->device->SetTexture(slot.stage, texture != nullptr ? texture->texture : nullptr);
    // The reference has to be taken before the next slot is fetched, because slots share stages:
    // slot 2 replaces what slot 1 put on stage 0, and afterwards only savedStageTextures[1] still
    // leads to that texture.
    TakeReference(context, k, slot.stage);
}

// The count must cover all slots filled since the last release, or a texture reference leaks.
// Entries are nulled, so a second call does nothing.
void ReleaseReferences(CRenderContext* context, int count)
{
    for (int k = 0; k < count; ++k) {
        if (context->savedStageTextures[k] != nullptr) {
            context->savedStageTextures[k]->Release();
        }
        context->savedStageTextures[k] = nullptr;
    }
}

// Hands the saved textures to the effect by parameter name, so it must run between fetching and
// ReleaseReferences. A slot without a texture passes null.
void SetTextureParameters(CRenderContext* context, ID3DXEffect* effect, int count)
{
    for (int k = 0; k < count; ++k) {
        effect->SetTexture(kSlots[k].parameter, context->savedStageTextures[k]);
    }
}

// Black on stages 1 and 0, and references to it in the slots' order of stages.
void BlackReferences(CRenderContext* context, int count)
{
    // Each slot in the table uses stage 0 or 1, so filling these two makes every saved entry
    // black.
    context->device->SetTexture(1, context->blackTexture);
    context->device->SetTexture(0, context->blackTexture);
    for (int k = 0; k < count; ++k) {
        TakeReference(context, k, kSlots[k].stage);
    }
}

// "matWorld" and "matViewProj" from the device; returns the view matrix.
D3DXMATRIX SetTransforms(const DrawState& s, ID3DXEffect* effect)
{
    D3DXMATRIX world, view, projection, viewProjection;
    s.device->GetTransform(D3DTS_WORLD, &world);
    s.device->GetTransform(D3DTS_VIEW, &view);
    s.device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    effect->SetMatrix("matWorld", &world);
    effect->SetMatrix("matViewProj", &viewProjection);
    return view;
}

// "vecLight1..3" and "vecVar1..3" from the object's three light slots.
void SetLightVectors(const DrawState& s, ID3DXEffect* effect, bool flat)
{
    static const char* const lightNames[3] = { "vecLight1", "vecLight2", "vecLight3" };
    static const char* const varNames[3] = { "vecVar1", "vecVar2", "vecVar3" };
    for (int k = 0; k < 3; ++k) {
        const int slot = s.object->lightSlots[k];
        // A slot outside the table would read a light from past its 1,024 records: the vectors
        // of that light are left as they were, said in one line.
        if (slot < 0 || slot >= LIGHT_SLOT_COUNT) {
            fprintf(stderr, "lightmap draw: light slot %d outside 0-%d, vector not set\n", slot,
                LIGHT_SLOT_COUNT - 1);
            continue;
        }
        const LightSlot& light = s.context->lights[slot];
        const D3DXVECTOR4 position = { light.position[0], light.position[1], light.position[2], 0.0f };
        // Flat objects keep their light positions but get zero in all three components of the
        // variable vector.
        const float v = flat ? 0.0f : light.variable;
        const D3DXVECTOR4 variable = { v, v, v, 0.0f };
        effect->SetVector(lightNames[k], &position);
        effect->SetVector(varNames[k], &variable);
    }
}

const char* LightmapTechnique(CRenderContext* context)
{
    const int a = context->GetVariable("a");
    // Values 1 and 2 of "a" rule out T0 and T1 whatever the device can do: with "a" at 1, a device
    // with pixel shader 1.4 and multitexturing gets T2.
    if (a != 1 && a != 2) {
        if (g_CapsPixelShader14) {
            return "T0";
        }
        if (g_CapsDot3) {
            return "T1";
        }
    }
    return g_CapsMultiTexture ? "T2" : "T3";
}

}  // namespace

bool DrawLightmapBatches(DrawState& s)
{
    CRenderContext* context = s.context;
    if (context->builtInEffects[LIGHTMAP_EFFECT] == nullptr && !context->CreateLightmapEffects()) {
        return false;
    }
    const bool stencilOnly = context->GetVariable("h") == STENCIL_ONLY;
    ID3DXEffect* effect;
    if (!stencilOnly) {
        // While cachedEffect is set, "a" and "b" are not consulted for the effect or its
        // technique; a new choice is made here only once it is null.
        effect = context->cachedEffect;
        if (effect == nullptr) {
            effect = context->GetVariable("b") != 0 ? context->builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT]
                                                    : context->builtInEffects[LIGHTMAP_EFFECT];
            if (effect == nullptr) {
                return false;
            }
            const D3DXHANDLE technique = effect->GetTechniqueByName(LightmapTechnique(context));
            if (technique != nullptr) {
                effect->SetTechnique(technique);
            }
            context->cachedEffect = effect;
        }
    } else {
        effect = context->builtInEffects[LIGHTMAP_EFFECT];
        const D3DXHANDLE technique = effect->GetTechniqueByName("T5");
        if (technique != nullptr) {
            effect->SetTechnique(technique);
        }
        // T5 was just set on an effect that normal drawing also uses. Dropping the cached effect
        // makes the next normal draw choose its technique again instead of continuing with T5.
        context->cachedEffect = nullptr;
    }
    s.device->SetIndices(s.object->indexBuffer);
    if (context->GetVariable("b") != 0 && context->GetVariable("J") != 19) {
        SetLightVectors(s, effect, false);
    }
    SetTransforms(s, effect);

    int first, last;
    LayerRange(context, &first, &last);
    if (stencilOnly) {
        // The black textures are the same for all batches, so they are set once before the loop
        // and released once after it.
        BlackReferences(context, 4);
        SetTextureParameters(context, effect, 4);
        effect->SetInt("transparent", 0);
        ForEachBatchByLayer(s, [&](const DrawBatch& batch) {
            EffectDraw(s, effect, [&] { DrawBatchRange(s, batch); });
            return true;
        });
        ReleaseReferences(context, 4);
        return true;
    }
    const TextureCallback filter = context->textureCallbacks[0];
    // The whole batch list is walked once per layer, so batches are drawn in ascending layer order
    // whatever their order in the list. The filter runs before the layer test and is therefore
    // called for each batch on every pass: 5 batches over layers 0 to 2 make 15 calls.
    for (int layer = first; layer <= last; ++layer) {
        for (auto* node = s.object->drawBatches.first; node != nullptr; node = node->next) {
            const DrawBatch& batch = node->value;
            if (filter != nullptr
                && filter(batch.texture, batch.texture2, batch.lightmapPage, batch.lightmapPage2, batch.group) == 0) {
                continue;
            }
            if (batch.layer != layer) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                FetchTexture(context, k, batch);
            }
            SetTextureParameters(context, effect, 4);
            // Layer 0 is drawn opaque, other layers as transparent.
            effect->SetInt("transparent", batch.layer != 0 ? 1 : 0);
            EffectDraw(s, effect, [&] { DrawBatchRange(s, batch); });
            ReleaseReferences(context, 4);
        }
    }
    return true;
}

bool DrawBumpBatches(DrawState& s)
{
    CRenderContext* context = s.context;
    if (!context->CreateBumpEffect()) {
        return false;
    }
    // The technique is selected only while no effect is held; later draws reuse techniqueEffect.
    if (context->techniqueEffect == nullptr) {
        context->SelectBuiltinTechniques();
    }
    ID3DXEffect* effect = context->techniqueEffect;
    if (effect == nullptr) {
        // No valid technique for this device and these settings: nothing to draw with.
        return false;
    }
    s.device->SetIndices(s.object->indexBuffer);
    const bool flat = (s.object->flags & FLAG_FLAT_BUMP) != 0;
    const D3DXMATRIX view = SetTransforms(s, effect);
    D3DXMATRIX inverseView;
    D3DXMatrixInverse(&inverseView, nullptr, &view);
    // The translation row of the inverse view matrix is the camera position in world space: an
    // unrotated view with translation (0, 0, 5) gives an eye at (0, 0, -5).
    const D3DXVECTOR4 eye = { inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2], 0.0f };
    effect->SetVector("Eye", &eye);
    SetLightVectors(s, effect, flat);
    const bool stencilOnly = context->GetVariable("h") == STENCIL_ONLY;
    ForEachBatchByLayer(s, [&](const DrawBatch& batch) {
        if (stencilOnly) {
            // Taken anew for each batch, since the references are released at the end of each one.
            BlackReferences(context, 6);
        } else {
            for (int k = 0; k < 6; ++k) {
                FetchTexture(context, k, batch);
            }
        }
        effect->SetInt("transparent", !flat && batch.layer != 0 && !stencilOnly ? 1 : 0);
        SetTextureParameters(context, effect, 6);
        EffectDraw(s, effect, [&] { DrawBatchRange(s, batch); });
        ReleaseReferences(context, 6);
        return true;
    });
    return true;
}

}  // namespace drawpath
