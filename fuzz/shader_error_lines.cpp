// Maps shader-script errors back to script lines for arbitrary scripts: the compiler's reported
// statement is searched in the script, and effect-text lines (one picked by the first bytes) are
// mapped through the compiler's line tables, as attaching a script does when a compile fails.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "renderer/shader_line_search.h"
#include "shaderscript/shader_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int effectLine = data[0] | (data[1] & 0x7F) << 8;
    const std::string script(reinterpret_cast<const char*>(data + 2), size - 2);
    CShaderCompiler* compiler = new CShaderCompiler();
    compiler->Reset();
    if (compiler->Compile(script.c_str(), 0x10002 | SHADER_CAP_PS14 | SHADER_CAP_MULTITEXTURE)) {
        char* effect = compiler->BuildEffectText(0);
        if (effect != nullptr) {
            MapEffectLine(script.c_str(), compiler, effectLine, effect);
            JoinLines(effect, true);
            free(effect);
        }
    } else {
        FindStatementLine(script.c_str(), compiler->errorText);
    }
    FindLineInPass(script.c_str(), "[SHADER]", data[0] & 3);
    FindLineFrom(script.c_str(), "X+=Y", effectLine & 15);
    EffectErrorLine(script.c_str());
    compiler->Release();
    delete compiler;
    return 0;
}
