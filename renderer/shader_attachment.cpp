// Attaching a shader script to a render object: the script compiler makes an effect text for the
// device's capabilities, D3DX makes the effect, and any error comes back as a message naming the
// script line at fault.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "renderer/shader_attachment.h"
#include "renderer/shader_line_search.h"
#include "shaderscript/shader_compiler.h"

// A malloc'ed copy of a text, for messages the caller frees.
static char* NewMessage(const std::string& text)
{
    char* copy = (char*)malloc(text.size() + 1);
    if (copy != nullptr) {
        memcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

static char* Report(const std::string& text)
{
    if (g_RenderLogEnabled) {
        WriteRenderLog(text.c_str());
    }
    return NewMessage(text);
}

int ShaderCompileFlags()
{
    int flags = SHADER_TARGET_D3D | SHADER_FLAG_SHADER_INPUTS;
    if (g_CapsMultiTexture) {
        flags |= SHADER_CAP_MULTITEXTURE;
    }
    if (g_CapsDot3) {
        flags |= SHADER_CAP_DOT3;
    }
    if (g_CapsPixelShader14) {
        flags |= SHADER_CAP_PS14;
    }
    if (g_CapsPixelShader20) {
        flags |= SHADER_CAP_PS20;
    }
    return flags;
}

char* CompileShaderEffect(IDirect3DDevice9* device, const char* script, CShaderCompiler** compilerOut,
    ID3DXEffect** effectOut)
{
    const int compileFlags = ShaderCompileFlags();
    if (script == nullptr) {
        script = "";
    }
    *effectOut = nullptr;
    CShaderCompiler* compiler = new CShaderCompiler();
    *compilerOut = compiler;
    compiler->Reset();
    if (!compiler->Compile(script, compileFlags)) {
        const int line = FindStatementLine(script, compiler->errorText);
        compiler->errorLine = line;
        char head[64];
        snprintf(head, sizeof(head), compiler->hasSyntaxError ? "Syntax error in line : %d : \""
                                                              : "Syntax error on modifiers in line : %d : \"", line);
        return Report(std::string(head) + compiler->errorText + "\"");
    }

    char* effectText = compiler->BuildEffectText(0);
    // Without an effect text (a line the build refused as too long) there is nothing to hand to the
    // effect compiler: a null text would be read.
    if (effectText == nullptr) {
        return Report("ERROR");
    }
    ID3DXEffect* made = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXCreateEffect(device, effectText, (UINT)strlen(effectText), nullptr, nullptr,
        (DWORD)compiler->effectFlags << 10, nullptr, &made, &errors);
    if (result < 0) {
        std::string messages;
        if (errors != nullptr && errors->GetBufferPointer() != nullptr) {
            messages.assign((const char*)errors->GetBufferPointer(), strnlen((const char*)errors->GetBufferPointer(),
                errors->GetBufferSize()));
        }
        if (errors != nullptr) {
            errors->Release();
        }
        if (made != nullptr) {
            made->Release();
        }
        int line = MapEffectLine(script, compiler, EffectErrorLine(messages.c_str()), effectText);
        if (messages.find("subscript") != std::string::npos) {
            // An indexed state out of range: the quoted name is searched from the mapped line on.
            const size_t open = messages.find('\'');
            const size_t close = open == std::string::npos ? open : messages.find('\'', open + 1);
            if (close != std::string::npos) {
                const std::string quoted = messages.substr(open + 1, close - open - 1);
                line = FindLineFrom(script, quoted.c_str(), line);
            }
        }
        compiler->errorLine = line;
        char head[64];
        snprintf(head, sizeof(head), "Error in line (owner script) : %d\n", line);
        const std::string message =
            head + JoinLines(messages.c_str(), false) + "\n" + JoinLines(effectText, true) + "\n";
        free(effectText);
        return Report(message);
    }
    if (errors != nullptr) {
        errors->Release();
    }
    if (made == nullptr) {
        free(effectText);
        return Report("ERROR");
    }
    made->SetTechnique(made->GetTechniqueByName("T0"));
    *effectOut = made;
    free(effectText);
    return nullptr;
}

void DestroyShaderCompiler(CShaderCompiler* compiler)
{
    if (compiler != nullptr) {
        compiler->Release();
        delete compiler;
    }
}

int ShaderMatrixArrayLength(const CShaderCompiler* compiler, const char* name)
{
    if (compiler == nullptr || !compiler->isModel3) {
        return -1;
    }
    // Entries sit at their first register; each is followed by the registers it fills.
    static const int kRegistersOfType[4] = { 0, 4, 1, 1 };
    int k = 0;
    while (k >= 0 && k < compiler->constantNextRegister && k < SHADER_MAX_CONSTANTS) {
        const int type = compiler->constantTypes[k];
        const int count = type >> 16;
        const int code = type & 0xFFFF;
        if (name != nullptr && compiler->constantNames[k] != nullptr && strcmp(compiler->constantNames[k], name) == 0) {
            return count > 0 ? count : 1;
        }
        const int slots = code >= 0 && code < 4 ? kRegistersOfType[code] : 0;
        k += (count > 0 ? count : 1) * (slots > 0 ? slots : 1);
    }
    return 0;
}
