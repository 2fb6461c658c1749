// Helpers of the shader-script compiler tests: compile a script, read line lists as strings.
#pragma once

#include "shaderscript/shader_compiler.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline std::vector<std::string> LinesOf(const ShaderLineList& list)
{
    std::vector<std::string> lines;
    for (const ShaderLineNode* n = list.first; n != nullptr; n = n->next)
        lines.push_back(n->value.text);
    return lines;
}

// The flag word the renderer passes on a device without pixel shaders 1.4 or 2.0.
constexpr int GAME_FLAGS = 0x10002 | SHADER_CAP_MULTITEXTURE | SHADER_CAP_DOT3;

struct CompiledScript
{
    std::unique_ptr<CShaderCompiler> compiler;
    bool ok;

    std::vector<std::string> TechniqueLines() const { return LinesOf(compiler->techniqueLines); }

    // The lines between the first line equal to first and the next line equal to last, both excluded.
    std::vector<std::string> Between(const std::string& first, const std::string& last) const
    {
        std::vector<std::string> all = TechniqueLines();
        std::vector<std::string> out;
        bool inside = false;
        for (const std::string& line : all)
        {
            if (inside && line == last)
                break;
            if (inside)
                out.push_back(line);
            if (!inside && line == first)
                inside = true;
        }
        return out;
    }

    std::string EffectText() const
    {
        char* text = compiler->BuildEffectText(0);
        std::string copy = text != nullptr ? text : "";
        free(text);
        return copy;
    }
};

inline CompiledScript CompileScript(const std::string& script, int flags = GAME_FLAGS)
{
    CompiledScript result;
    result.compiler = std::make_unique<CShaderCompiler>();
    result.compiler->Reset();
    result.ok = result.compiler->Compile(script.c_str(), flags);
    return result;
}

// The instructions of the first vertex program: the lines after the last dcl_ line up to "};".
inline std::vector<std::string> VertexInstructions(const CompiledScript& compiled)
{
    std::vector<std::string> lines = compiled.Between("vs.1.1", "};");
    if (lines.empty())
        lines = compiled.Between("vs.2.x", "};");
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("dcl", 0) != 0)
            out.push_back(line);
    return out;
}

// Finds the line of a script that holds a compiler error text the way the renderer does: lines and
// text compared upper-cased and without blanks; -1 when none holds it.
inline int ScriptLineOf(const std::string& script, const std::string& errorText)
{
    auto prepare = [](std::string text) {
        std::string out;
        for (char c : text)
        {
            if (c == '#')
                break;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            out += (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
        }
        return out;
    };
    const std::string wanted = prepare(errorText);
    if (wanted.empty())
        return -1;
    int index = 0;
    size_t start = 0;
    while (start <= script.size())
    {
        size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        if (prepare(script.substr(start, end - start)).find(wanted) != std::string::npos)
            return index;
        index++;
        start = end + 1;
    }
    return -1;
}
