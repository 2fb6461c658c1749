// Effect texts in the legacy effect dialect: parameter declarations, techniques, passes, state
// lines, constant bindings and vs.1.1 / ps.1.4 programs, parsed into a record that the effect
// object (d3dx_effect.h) runs.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx_effect_states.h"
#include "platform/shader_asm.h"

enum EffectParamType : uint8_t { EPT_TEXTURE, EPT_MATRIX, EPT_VECTOR, EPT_DWORD, EPT_FLOAT };

struct EffectParamDecl {
    std::string name;
    EffectParamType type = EPT_VECTOR;
    int elements = 0;                // array length, 0 for a single value
    std::vector<float> initial;      // values given in the declaration (DWORDs as numbers)
    int line = 0;
};

enum EffectValueForm : uint8_t { EVF_DWORD, EVF_FLOATS, EVF_PARAM, EVF_SHADER, EVF_NULL };

struct EffectStateLine {
    const EffectStateInfo* state = nullptr;
    int index = 0;
    EffectValueForm form = EVF_DWORD;
    DWORD value = 0;                 // EVF_DWORD (floats as their bits for float states)
    std::vector<float> floats;       // EVF_FLOATS
    int param = -1;                  // EVF_PARAM: index into ParsedEffect::params
    int shader = -1;                 // EVF_SHADER: index into ParsedEffect::shaders
    int line = 0;
};

struct EffectPassDecl {
    std::string name;
    std::vector<EffectStateLine> states;
};

struct EffectTechniqueDecl {
    std::string name;
    std::vector<EffectPassDecl> passes;
};

struct ParsedEffect {
    std::vector<EffectParamDecl> params;
    std::vector<EffectTechniqueDecl> techniques;
    std::vector<ShaderProgram> shaders;
};

// Parses `length` characters of `text`. Messages read "name(line,col): error Xnnnn: ..." with
// 1-based positions in the whole text, shader errors included. Returns 1, or 0 with `errors` set.
int ParseEffectText(const char* text, size_t length, const char* name, ParsedEffect* out,
                    std::string* errors);

int FindEffectParam(const ParsedEffect& effect, const char* name);
