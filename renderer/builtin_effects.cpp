// The built-in effects of the render context: made from their texts on first use, their
// techniques chosen from the device capabilities and engine variables, and carried through
// device loss and shutdown.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3dx_effect.h"
#include "renderer/builtin_effect_texts.h"
#include "renderer/render_context.h"

// Entries of builtInEffects.
constexpr int COMBINE_EFFECT_FIRST = 0;
constexpr int LIGHTMAP_EFFECT = 4;
constexpr int THREE_LIGHT_LIGHTMAP_EFFECT = 5;
constexpr int BUMP_EFFECT = 6;
// The ten shadow-volume effects take entries 7 to 16, after the four combine effects at 0 to 3 and
// the single entries 4, 5 and 6. kEffectOrder lists each of these seventeen entries once; an entry
// left out of it would miss device loss, reset and release.
constexpr int SHADOW_VOLUME_EFFECT_FIRST = 7;

// The order in which every lose, reset and release pass visits builtInEffects.
static const int kEffectOrder[BUILT_IN_EFFECT_COUNT] = { 0, 2, 1, 3, 7, 11, 13, 14, 15, 16, 8, 12, 9, 10, 4, 6, 5 };

// Creates one effect from its text; with `technique` set, selects the first valid technique.
static ID3DXEffect* CreateBuiltinEffect(IDirect3DDevice9* device, const char* text, bool technique)
{
    ID3DXEffect* effect = nullptr;
    if (device == nullptr || text == nullptr ||
        D3DXCreateEffect(device, text, (UINT)strlen(text), nullptr, nullptr, 0, nullptr, &effect, nullptr) < 0 ||
        effect == nullptr) {
        return nullptr;
    }
    if (technique) {
        D3DXHANDLE first = nullptr;
        // A null start handle begins the search at the effect's first technique. A call that
        // succeeds without finding one is caught by the null test.
        if (effect->FindNextValidTechnique(nullptr, &first) < 0 || first == nullptr) {
            effect->Release();
            return nullptr;
        }
        effect->SetTechnique(first);
    }
    return effect;
}

// Fills the empty slots in order and stops at the first failure. Effects made before the failure
// stay in their slots, so a later call skips them and tries again from the one that failed.
int CRenderContext::CreateShadowVolumeEffects()
{
    for (int k = 0; k < SHADOW_VOLUME_EFFECT_COUNT; ++k) {
        ID3DXEffect*& slot = builtInEffects[SHADOW_VOLUME_EFFECT_FIRST + k];
        if (slot == nullptr) {
            slot = CreateBuiltinEffect(device, ShadowVolumeEffectText(k), true);
            if (slot == nullptr) {
                return 0;
            }
        }
    }
    return 1;
}

// The flag is set only once both effects exist, so a repeat call answers without making anything.
// ReleaseBuiltInEffects must clear it together with the pointers, or this would go on returning 0
// instead of making them again.
int CRenderContext::CreateEnvMapEffects()
{
    if (envMapEffectsCreated) {
        return envMapEffectA != nullptr && envMapEffectB != nullptr;
    }
    envMapEffectA = CreateBuiltinEffect(device, EnvMapEffectAText(), true);
    envMapEffectB = CreateBuiltinEffect(device, EnvMapEffectBText(), true);
    if (envMapEffectA == nullptr || envMapEffectB == nullptr) {
        // Either both exist or neither: a later call tries again.
        if (envMapEffectA != nullptr) {
            envMapEffectA->Release();
        }
        if (envMapEffectB != nullptr) {
            envMapEffectB->Release();
        }
        envMapEffectA = envMapEffectB = nullptr;
        return 0;
    }
    envMapEffectsCreated = 1;
    return 1;
}

int CRenderContext::CreateCombineEffect(int effect)
{
    if (effect < 0 || effect >= COMBINE_EFFECT_COUNT) {
        return 0;
    }
    ID3DXEffect*& slot = builtInEffects[COMBINE_EFFECT_FIRST + effect];
    if (slot == nullptr) {
        slot = CreateBuiltinEffect(device, CombineEffectText(effect), true);
    }
    return slot != nullptr;
}

// Neither effect gets a technique here, since SelectBuiltinTechniques picks one by name. If the
// three-light effect fails, the lightmap effect is not attempted; an effect already made is kept
// for the next call.
int CRenderContext::CreateLightmapEffects()
{
    if (builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT] == nullptr) {
        builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT] = CreateBuiltinEffect(device, ThreeLightLightmapEffectText(), false);
        if (builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT] == nullptr) {
            return 0;
        }
    }
    if (builtInEffects[LIGHTMAP_EFFECT] == nullptr) {
        builtInEffects[LIGHTMAP_EFFECT] = CreateBuiltinEffect(device, LightmapEffectText(), false);
        if (builtInEffects[LIGHTMAP_EFFECT] == nullptr) {
            return 0;
        }
    }
    return 1;
}

int CRenderContext::CreateBumpEffect()
{
    if (builtInEffects[BUMP_EFFECT] != nullptr) {
        return 1;
    }
    if (device == nullptr) {
        return 0;
    }
    // The parts form one effect, so they are joined before compiling. Their order matters later:
    // SelectBuiltinTechniques searches for the technique that follows a named one.
    std::string text;
    for (int part = 0; part < BUMP_EFFECT_PART_COUNT; ++part) {
        text += BumpEffectPartText(part);
    }
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXCreateEffect(device, text.c_str(), (UINT)text.size(), nullptr, nullptr, 0, nullptr,
        &effect, &errors);
    if (result < 0 || effect == nullptr) {
        if (g_RenderLogEnabled) {
            WriteRenderLog("error");
            if (errors != nullptr) {
                WriteRenderLog((const char*)errors->GetBufferPointer());
            }
        }
        if (errors != nullptr) {
            errors->Release();
        }
        return 0;
    }
    // Compilation can succeed and still hand back a buffer of warnings, so it is released on this
    // path too.
    if (errors != nullptr) {
        errors->Release();
    }
    builtInEffects[BUMP_EFFECT] = effect;
    return 1;
}

// Sets the named technique; a name the effect lacks leaves the technique as it was.
static void SetTechniqueByName(ID3DXEffect* effect, const char* name)
{
    const D3DXHANDLE handle = effect->GetTechniqueByName(name);
    if (handle != nullptr) {
        effect->SetTechnique(handle);
    }
}

// Choices are made from the variables as they stand at this call, so a later change needs another
// call. cachedEffect and techniqueEffect become borrowed pointers into builtInEffects, with no
// reference of their own.
void CRenderContext::SelectBuiltinTechniques()
{
    const int j = GetVariable("J");
    const int a = GetVariable("a");
    const int b = GetVariable("b");
    const int c = GetVariable("c");
    if (builtInEffects[LIGHTMAP_EFFECT] != nullptr) {
        const char* name;
        // The first test that holds decides. J of 19 wins over the rest, then a of 1 or 2 bypasses
        // the pixel shader and dot3 techniques even when the device has them: with a at 1 and
        // multitexturing present, the result is T2.
        if (j == 19) {
            name = "T4";
        } else if (a == 1 || a == 2) {
            name = g_CapsMultiTexture ? "T2" : "T3";
        } else if (g_CapsPixelShader14) {
            name = "T0";
        } else if (g_CapsDot3) {
            name = "T1";
        } else if (g_CapsMultiTexture) {
            name = "T2";
        } else {
            name = "T3";
        }
        if (builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT] != nullptr) {
            SetTechniqueByName(builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT], name);
        }
        SetTechniqueByName(builtInEffects[LIGHTMAP_EFFECT], name);
        cachedEffect = b == 0 || builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT] == nullptr
            ? builtInEffects[LIGHTMAP_EFFECT]
            : builtInEffects[THREE_LIGHT_LIGHTMAP_EFFECT];
    }
    ID3DXEffect* bump = builtInEffects[BUMP_EFFECT];
    if (bump != nullptr) {
        D3DXHANDLE handle = nullptr;
        if (j == 19) {
            handle = bump->GetTechniqueByName("T7");
        } else if (c >= 3) {
            handle = bump->GetTechniqueByName(a == 0 ? "T2" : "T4");
        } else if (c != 0) {
            char name[16];
            // c counts from 1 while technique names count from 0: c of 1 gives T0 and c of 2 gives
            // T1. A name the effect lacks gives a null handle, which then counts as naming none.
            snprintf(name, sizeof(name), "T%d", c - 1);
            handle = bump->GetTechniqueByName(name);
        }
        if (handle != nullptr) {
            bump->SetTechnique(handle);
        }
        // The technique run is the next valid one after the named one (the first valid one when
        // none is named). When nothing valid follows, the named technique stays if it is valid
        // itself, so the bump effect is never left without a technique to run.
        D3DXHANDLE next = nullptr;
        // With c at 1, T0 is named but T1 runs if the device validates it. T7 is the last
        // technique, so for J of 19 nothing follows and the second branch decides. When neither
        // branch applies, techniqueEffect keeps its earlier value.
        if (bump->FindNextValidTechnique(handle, &next) >= 0 && next != nullptr) {
            bump->SetTechnique(next);
            techniqueEffect = bump;
        } else if (handle != nullptr && bump->ValidateTechnique(handle) >= 0) {
            techniqueEffect = bump;
        }
    }
}

// Must run before the device is reset, since effects can hold device resources that would make the
// reset fail. ResetBuiltInEffects is the matching step after a successful reset.
void CRenderContext::LoseBuiltInEffects()
{
    if (envMapEffectsCreated) {
        if (envMapEffectA != nullptr) {
            envMapEffectA->OnLostDevice();
        }
        if (envMapEffectB != nullptr) {
            envMapEffectB->OnLostDevice();
        }
    }
    for (const int entry : kEffectOrder) {
        if (builtInEffects[entry] != nullptr) {
            builtInEffects[entry]->OnLostDevice();
        }
    }
}

void CRenderContext::ResetBuiltInEffects()
{
    if (envMapEffectsCreated) {
        if (envMapEffectA != nullptr) {
            envMapEffectA->OnResetDevice();
        }
        if (envMapEffectB != nullptr) {
            envMapEffectB->OnResetDevice();
        }
    }
    for (const int entry : kEffectOrder) {
        if (builtInEffects[entry] != nullptr) {
            builtInEffects[entry]->OnResetDevice();
        }
    }
}

void CRenderContext::ReleaseBuiltInEffects()
{
    if (envMapEffectsCreated) {
        if (envMapEffectA != nullptr) {
            envMapEffectA->Release();
        }
        if (envMapEffectB != nullptr) {
            envMapEffectB->Release();
        }
    }
    envMapEffectA = envMapEffectB = nullptr;
    envMapEffectsCreated = 0;
    for (const int entry : kEffectOrder) {
        if (builtInEffects[entry] != nullptr) {
            builtInEffects[entry]->Release();
        }
        builtInEffects[entry] = nullptr;
    }
    // Both pointed at effects just released and held no reference, so they are only cleared.
    cachedEffect = nullptr;
    techniqueEffect = nullptr;
    // TweenDeclaration makes a declaration again on demand when it finds its entry null.
    for (IDirect3DVertexDeclaration9*& declaration : vertexDeclarations) {
        if (declaration != nullptr) {
            declaration->Release();
        }
        declaration = nullptr;
    }
}
