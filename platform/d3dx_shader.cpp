// Shader code is the version token, the text's length in bytes, the text itself (zero-ended,
// padded to whole DWORDs) and the end token: the device re-reads the checked text when it creates
// the shader object, so one parser serves both places.
#include "platform/d3dx_shader.h"

#include <cstring>
#include <string>

namespace {

const DWORD kEndToken = 0x0000FFFFu;
const DWORD kMaxCodeText = 1u << 20;

}  // namespace

HRESULT D3DXAssembleShader(LPCSTR text, UINT length, LPD3DXMACRO, LPD3DXINCLUDE, DWORD,
                           LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
    if (shader) {
        *shader = nullptr;
    }
    if (errors) {
        *errors = nullptr;
    }
    if (!text || !shader || length > kMaxCodeText) {
        return D3DERR_INVALIDCALL;
    }
    ShaderProgram program;
    std::string messages;
    if (!ParseShaderAssembly(text, length, "memory", 1, &program, &messages)) {
        if (errors) {
            *errors = CreateD3DXTextBuffer(messages.data(), messages.size());
        }
        return D3DXERR_INVALIDDATA;
    }
    const DWORD words = 2 + (length + 1 + 3) / 4 + 1;
    ID3DXBuffer* code = CreateD3DXBuffer(words * 4);
    if (!code) {
        return E_OUTOFMEMORY;
    }
    DWORD* out = (DWORD*)code->data;
    out[0] = program.kind == SHADER_VERTEX_1_1 ? D3DVS_VERSION(1, 1) : D3DPS_VERSION(1, 4);
    out[1] = length;
    memcpy(out + 2, text, length);
    out[words - 1] = kEndToken;
    *shader = code;
    return S_OK;
}

int ShaderProgramFromCode(const DWORD* code, ShaderProgram* out) {
    if (!code || !out || (code[0] != D3DVS_VERSION(1, 1) && code[0] != D3DPS_VERSION(1, 4)) ||
        code[1] > kMaxCodeText) {
        return 0;
    }
    const DWORD length = code[1];
    const DWORD words = 2 + (length + 1 + 3) / 4 + 1;
    if (code[words - 1] != kEndToken) {
        return 0;
    }
    ShaderProgram program;
    if (!ParseShaderAssembly((const char*)(code + 2), length, "code", 1, &program, nullptr)) {
        return 0;
    }
    const ShaderKind want = code[0] == D3DVS_VERSION(1, 1) ? SHADER_VERTEX_1_1 : SHADER_PIXEL_1_4;
    if (program.kind != want) {
        return 0;
    }
    *out = std::move(program);
    return 1;
}
