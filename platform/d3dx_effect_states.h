// The state names an effect pass may assign, the device state each one sets, and the value
// names each accepts (Direct3D 9 numbering throughout).
#pragma once

#include "platform/win32_types.h"

// Where a state line lands on the device.
enum EffectStateTarget : uint8_t {
    EST_RENDER,          // SetRenderState(code, value)
    EST_STAGE,           // SetTextureStageState(index, code, value)
    EST_SAMPLER,         // SetSamplerState(index, code, value)
    EST_TEXTURE,         // SetTexture(index, texture parameter)
    EST_VS_CONST,        // SetVertexShaderConstantF(index, ..., code registers; 0 = by value size)
    EST_PS_CONST,        // SetPixelShaderConstantF
    EST_VERTEX_SHADER,
    EST_PIXEL_SHADER,
};

// How a state's value is written when it is a name.
enum EffectValueKind : uint8_t {
    EVK_DWORD, EVK_BOOL, EVK_FLOAT, EVK_TOP, EVK_TA, EVK_BLEND, EVK_BLENDOP, EVK_CMP, EVK_CULL,
    EVK_SHADE, EVK_FILL, EVK_STENCILOP, EVK_TEXF, EVK_TADDRESS, EVK_ZB, EVK_DEPTHBIAS8,
    EVK_NONE,
};

struct EffectStateInfo {
    const char* name;       // compared without case and without underscores
    EffectStateTarget target;
    DWORD code;
    EffectValueKind kind;
    int maxIndex;           // highest [n] allowed; 0 = no index
};

// The state called `name` (case and underscores ignored), or null.
const EffectStateInfo* FindEffectState(const char* name, size_t length);

// The value of a value name for a kind of state; returns 1 and sets *value, or 0 when unknown.
int FindEffectValueName(EffectValueKind kind, const char* name, size_t length, DWORD* value);
