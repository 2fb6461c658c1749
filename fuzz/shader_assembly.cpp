// vs.1.1 / ps.1.4 assembly of any bytes through D3DXAssembleShader: code that is made reads back
// as the same program and translates; failures come with a positioned message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.data(), (UINT)text.size(), nullptr, nullptr, 0, &code,
                                          &errors);
    if (hr >= 0) {
        ShaderProgram program;
        if (!code || !ShaderProgramFromCode((const DWORD*)code->GetBufferPointer(), &program)) {
            __builtin_trap();
        }
        if (TranslateShaderToGLSL(program).empty()) __builtin_trap();
        code->Release();
    } else if (errors) {
        const std::string message((const char*)errors->GetBufferPointer());
        if (message.rfind("memory(", 0) != 0) __builtin_trap();
        errors->Release();
    }
    return 0;
}
