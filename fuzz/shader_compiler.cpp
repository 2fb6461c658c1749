// Compiles arbitrary text as a shader script and joins the effect text. The first byte picks the
// target and capabilities, so every output form is reached.
#include "shaderscript/shader_compiler.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int flagWords[8] = {
        0x10002 | SHADER_CAP_MULTITEXTURE | SHADER_CAP_DOT3,
        0x10002 | SHADER_CAP_PS14,
        0x10002 | SHADER_CAP_PS20,
        0x10002 | SHADER_CAP_PS14 | SHADER_CAP_PS20 | SHADER_CAP_MULTITEXTURE | SHADER_CAP_DOT3,
        0x2,
        SHADER_TARGET_OPENGL | SHADER_CAP_PS20,
        SHADER_TARGET_OPENGL,
        0x10002 | SHADER_FLAG_D3D10,
    };
    const int flags = flagWords[data[0] & 7];
    const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
    CShaderCompiler* compiler = new CShaderCompiler();
    compiler->Reset();
    if (compiler->Compile(script.c_str(), flags))
        free(compiler->BuildEffectText(0));
    compiler->Release();
    delete compiler;
    return 0;
}
