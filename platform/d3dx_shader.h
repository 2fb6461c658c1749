// D3DXAssembleShader for vs.1.1 and ps.1.4 texts, and the shader code it produces.
#pragma once

#include "platform/d3dx_buffer.h"
#include "platform/shader_asm.h"
#include "platform/win32_types.h"

#ifndef D3DERR_INVALIDCALL
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086Cu)
#endif
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B5Au)

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
typedef const D3DXMACRO* LPD3DXMACRO;
struct ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;

// Version tokens that open shader code.
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | ((major) << 8) | (minor))
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))

// Assembles `length` characters of `text` (no terminating zero needed). On success *shader
// receives the code; on failure *errors (when asked for) the messages, "memory(line,col): error
// ...". Macros and include handlers are not supported: the program texts have no directives.
HRESULT D3DXAssembleShader(LPCSTR text, UINT length, LPD3DXMACRO defines, LPD3DXINCLUDE include,
                           DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors);

// Reads shader code made by D3DXAssembleShader back into a program (for CreateVertexShader and
// CreatePixelShader). Returns 1, or 0 for code that is not ours.
int ShaderProgramFromCode(const DWORD* code, ShaderProgram* out);
