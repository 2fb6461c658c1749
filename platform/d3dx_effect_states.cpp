// Tables of effect state names and value names.
#include "platform/d3dx_effect_states.h"

#include <cctype>
#include <cstring>

namespace {

// Turns the words of an effect's state lines into numbers by linear scans of two constant tables.
// FindEffectState matches a state name and hands back its row, which carries the target call, the
// state code, the value kind and the highest subscript. The caller then passes that row's kind to
// FindEffectValueName, so the state lookup has to come before the value lookup. Both leave the
// spelling rules to SameName and stop at the first match. Nothing here changes at run time, so
// lookups do not depend on earlier ones.
const EffectStateInfo kStates[] = {
    {"ZEnable", EST_RENDER, 7, EVK_ZB, 0},
    {"FillMode", EST_RENDER, 8, EVK_FILL, 0},
    {"ShadeMode", EST_RENDER, 9, EVK_SHADE, 0},
    {"ZWriteEnable", EST_RENDER, 14, EVK_BOOL, 0},
    {"AlphaTestEnable", EST_RENDER, 15, EVK_BOOL, 0},
    {"LastPixel", EST_RENDER, 16, EVK_BOOL, 0},
    {"SrcBlend", EST_RENDER, 19, EVK_BLEND, 0},
    {"DestBlend", EST_RENDER, 20, EVK_BLEND, 0},
    {"CullMode", EST_RENDER, 22, EVK_CULL, 0},
    {"ZFunc", EST_RENDER, 23, EVK_CMP, 0},
    {"AlphaRef", EST_RENDER, 24, EVK_DWORD, 0},
    {"AlphaFunc", EST_RENDER, 25, EVK_CMP, 0},
    {"DitherEnable", EST_RENDER, 26, EVK_BOOL, 0},
    {"AlphaBlendEnable", EST_RENDER, 27, EVK_BOOL, 0},
    {"FogEnable", EST_RENDER, 28, EVK_BOOL, 0},
    {"SpecularEnable", EST_RENDER, 29, EVK_BOOL, 0},
    {"FogColor", EST_RENDER, 34, EVK_DWORD, 0},
    {"FogStart", EST_RENDER, 36, EVK_FLOAT, 0},
    {"FogEnd", EST_RENDER, 37, EVK_FLOAT, 0},
    {"FogDensity", EST_RENDER, 38, EVK_FLOAT, 0},
    {"StencilEnable", EST_RENDER, 52, EVK_BOOL, 0},
    {"StencilFail", EST_RENDER, 53, EVK_STENCILOP, 0},
    {"StencilZFail", EST_RENDER, 54, EVK_STENCILOP, 0},
    {"StencilPass", EST_RENDER, 55, EVK_STENCILOP, 0},
    {"StencilFunc", EST_RENDER, 56, EVK_CMP, 0},
    {"StencilRef", EST_RENDER, 57, EVK_DWORD, 0},
    {"StencilMask", EST_RENDER, 58, EVK_DWORD, 0},
    {"StencilWriteMask", EST_RENDER, 59, EVK_DWORD, 0},
    {"TextureFactor", EST_RENDER, 60, EVK_DWORD, 0},
    {"Wrap0", EST_RENDER, 128, EVK_DWORD, 0},
    {"Wrap1", EST_RENDER, 129, EVK_DWORD, 0},
    {"Wrap2", EST_RENDER, 130, EVK_DWORD, 0},
    {"Wrap3", EST_RENDER, 131, EVK_DWORD, 0},
    {"Clipping", EST_RENDER, 136, EVK_BOOL, 0},
    {"Lighting", EST_RENDER, 137, EVK_BOOL, 0},
    {"Ambient", EST_RENDER, 139, EVK_DWORD, 0},
    {"ColorVertex", EST_RENDER, 141, EVK_BOOL, 0},
    {"NormalizeNormals", EST_RENDER, 143, EVK_BOOL, 0},
    {"VertexBlend", EST_RENDER, 151, EVK_DWORD, 0},
    {"ClipPlaneEnable", EST_RENDER, 152, EVK_DWORD, 0},
    {"ColorWriteEnable", EST_RENDER, 168, EVK_DWORD, 0},
    {"BlendOp", EST_RENDER, 171, EVK_BLENDOP, 0},
    {"SlopeScaleDepthBias", EST_RENDER, 175, EVK_FLOAT, 0},
    {"AntialiasedLineEnable", EST_RENDER, 176, EVK_BOOL, 0},
    {"TwoSidedStencilMode", EST_RENDER, 185, EVK_BOOL, 0},
    {"CcwStencilFail", EST_RENDER, 186, EVK_STENCILOP, 0},
    {"CcwStencilZFail", EST_RENDER, 187, EVK_STENCILOP, 0},
    {"CcwStencilPass", EST_RENDER, 188, EVK_STENCILOP, 0},
    {"CcwStencilFunc", EST_RENDER, 189, EVK_CMP, 0},
    {"DepthBias", EST_RENDER, 195, EVK_FLOAT, 0},
    // The older name of the depth bias: integer steps, written as a depth-bias float.
    {"ZBias", EST_RENDER, 195, EVK_DEPTHBIAS8, 0},
    {"ColorOp", EST_STAGE, 1, EVK_TOP, 7},
    {"ColorArg1", EST_STAGE, 2, EVK_TA, 7},
    {"ColorArg2", EST_STAGE, 3, EVK_TA, 7},
    {"AlphaOp", EST_STAGE, 4, EVK_TOP, 7},
    {"AlphaArg1", EST_STAGE, 5, EVK_TA, 7},
    {"AlphaArg2", EST_STAGE, 6, EVK_TA, 7},
    {"BumpEnvMat00", EST_STAGE, 7, EVK_FLOAT, 7},
    {"BumpEnvMat01", EST_STAGE, 8, EVK_FLOAT, 7},
    {"BumpEnvMat10", EST_STAGE, 9, EVK_FLOAT, 7},
    {"BumpEnvMat11", EST_STAGE, 10, EVK_FLOAT, 7},
    {"TexCoordIndex", EST_STAGE, 11, EVK_DWORD, 7},
    {"TextureTransformFlags", EST_STAGE, 24, EVK_DWORD, 7},
    {"ColorArg0", EST_STAGE, 26, EVK_TA, 7},
    {"AlphaArg0", EST_STAGE, 27, EVK_TA, 7},
    {"ResultArg", EST_STAGE, 28, EVK_TA, 7},
    {"AddressU", EST_SAMPLER, 1, EVK_TADDRESS, 15},
    {"AddressV", EST_SAMPLER, 2, EVK_TADDRESS, 15},
    {"AddressW", EST_SAMPLER, 3, EVK_TADDRESS, 15},
    {"BorderColor", EST_SAMPLER, 4, EVK_DWORD, 15},
    {"MagFilter", EST_SAMPLER, 5, EVK_TEXF, 15},
    {"MinFilter", EST_SAMPLER, 6, EVK_TEXF, 15},
    {"MipFilter", EST_SAMPLER, 7, EVK_TEXF, 15},
    {"MipMapLodBias", EST_SAMPLER, 8, EVK_FLOAT, 15},
    {"MaxMipLevel", EST_SAMPLER, 9, EVK_DWORD, 15},
    {"MaxAnisotropy", EST_SAMPLER, 10, EVK_DWORD, 15},
    {"Texture", EST_TEXTURE, 0, EVK_NONE, 7},
    {"VertexShaderConstant", EST_VS_CONST, 0, EVK_NONE, 95},
    {"VertexShaderConstant1", EST_VS_CONST, 1, EVK_NONE, 95},
    {"VertexShaderConstant2", EST_VS_CONST, 2, EVK_NONE, 95},
    {"VertexShaderConstant3", EST_VS_CONST, 3, EVK_NONE, 95},
    {"VertexShaderConstant4", EST_VS_CONST, 4, EVK_NONE, 95},
    {"PixelShaderConstant", EST_PS_CONST, 0, EVK_NONE, 7},
    {"PixelShaderConstant1", EST_PS_CONST, 1, EVK_NONE, 7},
    {"PixelShaderConstant2", EST_PS_CONST, 2, EVK_NONE, 7},
    {"PixelShaderConstant3", EST_PS_CONST, 3, EVK_NONE, 7},
    {"PixelShaderConstant4", EST_PS_CONST, 4, EVK_NONE, 7},
    {"VertexShader", EST_VERTEX_SHADER, 0, EVK_NONE, 0},
    {"PixelShader", EST_PIXEL_SHADER, 0, EVK_NONE, 0},
};

// One accepted word for one kind of state. The kind is part of the key because the same word can
// have different numbers: Add is 7 under EVK_TOP but 1 under EVK_BLENDOP, and None is 1 under
// EVK_CULL but 0 under EVK_TEXF.
struct ValueName {
    EffectValueKind kind;
    const char* name;
    DWORD value;
};

// Only rows of the wanted kind can match, so the order of the kinds does not matter, but a name
// repeated within one kind would hide the later row. EVK_DWORD, EVK_FLOAT and EVK_DEPTHBIAS8 have
// no rows here, so the only words they accept are True and False, through the fallback in
// FindEffectValueName.
const ValueName kValues[] = {
    {EVK_BOOL, "True", 1}, {EVK_BOOL, "False", 0},
    {EVK_ZB, "True", 1}, {EVK_ZB, "False", 0}, {EVK_ZB, "UseW", 2},
    {EVK_TOP, "Disable", 1}, {EVK_TOP, "SelectArg1", 2}, {EVK_TOP, "SelectArg2", 3},
    {EVK_TOP, "Modulate", 4}, {EVK_TOP, "Modulate2x", 5}, {EVK_TOP, "Modulate4x", 6},
    {EVK_TOP, "Add", 7}, {EVK_TOP, "AddSigned", 8}, {EVK_TOP, "AddSigned2x", 9},
    {EVK_TOP, "Subtract", 10}, {EVK_TOP, "AddSmooth", 11}, {EVK_TOP, "BlendDiffuseAlpha", 12},
    {EVK_TOP, "BlendTextureAlpha", 13}, {EVK_TOP, "BlendFactorAlpha", 14},
    {EVK_TOP, "BlendTextureAlphaPM", 15}, {EVK_TOP, "BlendCurrentAlpha", 16},
    {EVK_TOP, "PreModulate", 17}, {EVK_TOP, "ModulateAlphaAddColor", 18},
    {EVK_TOP, "ModulateColorAddAlpha", 19}, {EVK_TOP, "ModulateInvAlphaAddColor", 20},
    {EVK_TOP, "ModulateInvColorAddAlpha", 21}, {EVK_TOP, "BumpEnvMap", 22},
    {EVK_TOP, "BumpEnvMapLuminance", 23}, {EVK_TOP, "DotProduct3", 24},
    {EVK_TOP, "MultiplyAdd", 25}, {EVK_TOP, "Lerp", 26},
    {EVK_TA, "Diffuse", 0}, {EVK_TA, "Current", 1}, {EVK_TA, "Texture", 2}, {EVK_TA, "TFactor", 3},
    {EVK_TA, "Specular", 4}, {EVK_TA, "Temp", 5}, {EVK_TA, "Constant", 6},
    {EVK_BLEND, "Zero", 1}, {EVK_BLEND, "One", 2}, {EVK_BLEND, "SrcColor", 3},
    {EVK_BLEND, "InvSrcColor", 4}, {EVK_BLEND, "SrcAlpha", 5}, {EVK_BLEND, "InvSrcAlpha", 6},
    {EVK_BLEND, "DestAlpha", 7}, {EVK_BLEND, "InvDestAlpha", 8}, {EVK_BLEND, "DestColor", 9},
    {EVK_BLEND, "InvDestColor", 10}, {EVK_BLEND, "SrcAlphaSat", 11},
    {EVK_BLEND, "BothSrcAlpha", 12}, {EVK_BLEND, "BothInvSrcAlpha", 13},
    {EVK_BLEND, "BlendFactor", 14}, {EVK_BLEND, "InvBlendFactor", 15},
    {EVK_BLENDOP, "Add", 1}, {EVK_BLENDOP, "Subtract", 2}, {EVK_BLENDOP, "RevSubtract", 3},
    {EVK_BLENDOP, "Min", 4}, {EVK_BLENDOP, "Max", 5},
    {EVK_CMP, "Never", 1}, {EVK_CMP, "Less", 2}, {EVK_CMP, "Equal", 3}, {EVK_CMP, "LessEqual", 4},
    {EVK_CMP, "Greater", 5}, {EVK_CMP, "NotEqual", 6}, {EVK_CMP, "GreaterEqual", 7},
    {EVK_CMP, "Always", 8},
    {EVK_CULL, "None", 1}, {EVK_CULL, "Cw", 2}, {EVK_CULL, "Ccw", 3},
    {EVK_SHADE, "Flat", 1}, {EVK_SHADE, "Gouraud", 2}, {EVK_SHADE, "Phong", 3},
    {EVK_FILL, "Point", 1}, {EVK_FILL, "Wireframe", 2}, {EVK_FILL, "Solid", 3},
    {EVK_STENCILOP, "Keep", 1}, {EVK_STENCILOP, "Zero", 2}, {EVK_STENCILOP, "Replace", 3},
    {EVK_STENCILOP, "IncrSat", 4}, {EVK_STENCILOP, "DecrSat", 5}, {EVK_STENCILOP, "Invert", 6},
    {EVK_STENCILOP, "Incr", 7}, {EVK_STENCILOP, "Decr", 8},
    {EVK_TEXF, "None", 0}, {EVK_TEXF, "Point", 1}, {EVK_TEXF, "Linear", 2},
    {EVK_TEXF, "Anisotropic", 3},
    {EVK_TADDRESS, "Wrap", 1}, {EVK_TADDRESS, "Mirror", 2}, {EVK_TADDRESS, "Clamp", 3},
    {EVK_TADDRESS, "Border", 4}, {EVK_TADDRESS, "MirrorOnce", 5},
};

// Compares an identifier with a table name, ignoring case and underscores on both sides.
bool SameName(const char* name, size_t length, const char* table) {
    // The identifier is bounded by its length and the table name by its terminator, because the
    // parser passes a slice of the effect text that has no terminator of its own.
    size_t i = 0;
    const char* t = table;
    while (true) {
        // Underscores are dropped before the end test, so trailing ones cannot spoil a match:
        // src_blend_ against SrcBlend uses up both sides together.
        while (i < length && name[i] == '_') {
            i++;
        }
        while (*t == '_') {
            t++;
        }
        // Once either side runs out, the names agree only if the other has run out too. This
        // rejects prefixes: Wrap against Wrap0 stops with the 0 left over. It also keeps the read
        // of name[i] below within length.
        if (i == length || *t == '\0') {
            return i == length && *t == '\0';
        }
        // The casts are needed because tolower is undefined for negative values other than EOF,
        // and a plain char above 127 can be negative.
        if (tolower((unsigned char)name[i]) != tolower((unsigned char)*t)) {
            return false;
        }
        i++;
        t++;
    }
}

}  // namespace

// The result points into the constant table, so the caller must not free it and may keep it, as
// the parser does in the state lines it builds. Null means that no row matched, which the parser
// reports as an unknown state.
const EffectStateInfo* FindEffectState(const char* name, size_t length) {
    // DepthBias and ZBias share code 195 but are separate rows of different kinds, so the spelling
    // used in the effect decides how its number is converted.
    for (const EffectStateInfo& s : kStates) {
        if (SameName(name, length, s.name)) {
            return &s;
        }
    }
    return nullptr;
}

// Tries the names of the state's own kind first, then the boolean words. Under EVK_CMP, LessEqual
// gives 4 in the loop, while True finds no row there and gives 1 through the fallback. *value is
// written only on a match, so the caller must test the result before using it.
int FindEffectValueName(EffectValueKind kind, const char* name, size_t length, DWORD* value) {
    // Neither EVK_DEPTHBIAS8 nor EVK_DWORD has rows in kValues, so both go on to the boolean
    // words.
    const EffectValueKind lookup = kind == EVK_DEPTHBIAS8 ? EVK_DWORD : kind;
    for (const ValueName& v : kValues) {
        if (v.kind == lookup && SameName(name, length, v.name)) {
            *value = v.value;
            return 1;
        }
    }
    // True and False stand for 1 and 0 in every state.
    if (lookup != EVK_BOOL) {
        // The recursion goes one level deep at most, since the inner call looks up EVK_BOOL and
        // cannot come back here. Running it after the loop gives a kind's own meaning of a word
        // precedence.
        return FindEffectValueName(EVK_BOOL, name, length, value);
    }
    return 0;
}
