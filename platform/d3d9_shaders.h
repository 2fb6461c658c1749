// Shader objects of the Direct3D device and the GL side of drawing with them: objects are made
// from the code D3DXAssembleShader writes; a draw with programs makes their linked GL program
// current, loads the constant registers and binds the vertex arrays to the declared inputs.
#pragma once

#include "platform/d3d9.h"
#include "platform/shader_asm.h"

HRESULT CreatePixelShaderObject(const DWORD* code, IDirect3DPixelShader9** shader);
HRESULT CreateVertexShaderObject(const DWORD* code, IDirect3DVertexShader9** shader);

// The program behind an object made above (null for null or foreign objects).
const ShaderProgram* ShaderProgramOf(IDirect3DPixelShader9* shader);
const ShaderProgram* ShaderProgramOf(IDirect3DVertexShader9* shader);

// Where a draw's vertex data lies (offsets -1 when absent; D3DCOLOR colours, float otherwise).
struct ShaderDrawArrays {
    const uint8_t* vertices;
    UINT stride;
    int positionOffset;
    int positionSize;
    int normalOffset;
    int diffuseOffset;
    int specularOffset;
    int texCoordCount;
    int texCoordOffset[8];
    int texCoordSize[8];
};

// Makes the program pair current (either may be null), loads `vsConstants` (96 registers) and
// `psConstants` (8), and for a vertex program binds each declared input to its array: position,
// normal, colour 0/1 and texture coordinate sets by usage. Clip space is adapted as the device
// draws: y flipped and pixel centres on integers for a viewport of the given size. Returns 1, or
// 0 when the programs cannot be linked (the caller then draws without them).
int BeginShaderDraw(const ShaderProgram* vertex, const ShaderProgram* pixel, const float* vsConstants,
                    const float* psConstants, const ShaderDrawArrays& arrays, UINT viewportWidth,
                    UINT viewportHeight);
void EndShaderDraw();
