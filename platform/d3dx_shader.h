// D3DXAssembleShader for vs.1.1 and ps.1.4 texts, and the shader code it produces.
#pragma once

#include "platform/d3d9_types.h"
#include "platform/d3dx_buffer.h"
#include "platform/shader_asm.h"

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2906)

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
typedef const D3DXMACRO* LPD3DXMACRO;
struct ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;

// Assembles `length` characters of `text` (no terminating zero needed). On success *shader
// receives the code; on failure *errors (when asked for) the messages, "memory(line,col): error
// ...". Macros and include handlers are not supported: the program texts have no directives.
HRESULT D3DXAssembleShader(LPCSTR text, UINT length, LPD3DXMACRO defines, LPD3DXINCLUDE include,
                           DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors);

// Reads shader code made by D3DXAssembleShader back into a program (for CreateVertexShader and
// CreatePixelShader). Returns 1, or 0 for code that is not ours.
int ShaderProgramFromCode(const DWORD* code, ShaderProgram* out);
