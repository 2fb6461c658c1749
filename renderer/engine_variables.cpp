// The engine variables: named integers that carry settings between parts of the renderer, looked
// up by a byte-sum hash and then by text; a missing variable reads as -666.
#include <cstdio>
#include <cstring>

#include "renderer/render_context.h"

// Keeps named integers in the render context's list and answers capability questions from them and
// from device flags. Reads and writes by name go through FindVariable, which builds a key from the
// name and compares it with the stored variables. Creating adds a name only when it is absent,
// setting changes only one that exists, and VariableRef does both. Each variable has a second
// field that saving fills and restoring reads back. Capability questions 6 and 7 read variables,
// so their answers depend on the values set beforehand.
int EngineVariableHash(const char* text)
{
    int sum = 0;
    // Bytes are read unsigned, so characters above 127 add to the sum instead of lowering it.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        sum += *p;
    }
    return sum;
}

EngineVariable::EngineVariable() : name{}, hash(0), value(0), saved(0), named(0)
{
}

EngineVariable::EngineVariable(const char* text) : EngineVariable(text, 0)
{
}

EngineVariable::EngineVariable(const char* text, int initial) : name{}, value(initial), saved(initial), named(1)
{
    // Names keep at most 63 bytes: a longer one copied whole would write past the field over the
    // node's links. Look-ups cut the name the same way, so it still finds its own variable.
    snprintf(name, sizeof name, "%s", text);
    // Hashed from the cut copy, not from text: a hash of the full long name would not belong to
    // the stored characters.
    hash = EngineVariableHash(name);
}

bool EngineVariable::Equals(const EngineVariable& other) const
{
    // The sum ignores order, so "ab" and "ba" both give 195; the text comparison decides, and the
    // hash only spares most of those comparisons.
    return hash == other.hash && strcmp(name, other.name) == 0;
}

EngineVariable* CRenderContext::FindVariable(const char* name)
{
    const EngineVariable key(name);
    // First and Next take no position from the caller, so a look-up made inside another such walk
    // of this list would disturb it.
    for (auto* node = variables.First(); node != nullptr; node = variables.Next()) {
        if (node->value.Equals(key)) {
            variables.Next();
            return &node->value;
        }
    }
    return nullptr;
}

int CRenderContext::GetVariable(const char* name)
{
    const EngineVariable* variable = FindVariable(name);
    // A variable that really holds -666 cannot be told from a missing one here; FindVariable can
    // tell them apart.
    return variable != nullptr ? variable->value : ENGINE_VARIABLE_MISSING;
}

int CRenderContext::GetVariableValue(const char* name)
{
    return GetVariable(name);
}

int& CRenderContext::VariableRef(const char* name)
{
    EngineVariable* variable = FindVariable(name);
    if (variable == nullptr) {
        // A new variable starts at 0, and the second look-up fetches the stored node, because
        // CreateVariable returns nothing.
        CreateVariable(name);
        variable = FindVariable(name);
    }
    return variable->value;
}

void CRenderContext::CreateVariable(const char* name)
{
    const EngineVariable fresh(name);
    if (FindVariable(name) == nullptr) {
        variables.Append(fresh);
    }
}

EngineVariable* CRenderContext::CreateVariableWithValue(const char* name, int value)
{
    EngineVariable* existing = FindVariable(name);
    if (existing != nullptr) {
        // The passed value is ignored for an existing name: asking for "D" with 512 while it holds
        // 256 returns it still at 256.
        return existing;
    }
    return &variables.Append(EngineVariable(name, value))->value;
}

EngineVariable* CRenderContext::SetVariable(const char* name, int value)
{
    EngineVariable* variable = FindVariable(name);
    if (variable != nullptr) {
        variable->value = value;
    }
    // Null tells the caller that the name does not exist and nothing was stored.
    return variable;
}

void CRenderContext::SaveVariables()
{
    for (auto* node = variables.first; node != nullptr; node = node->next) {
        // There is one saved value per variable, so a second save replaces the first.
        node->value.saved = node->value.value;
    }
}

void CRenderContext::RestoreVariables()
{
    for (auto* node = variables.first; node != nullptr; node = node->next) {
        // A variable created after the last save goes back to its initial value, since the
        // constructor fills both fields.
        node->value.value = node->value.saved;
    }
}

void CRenderContext::ClearVariables()
{
    variables.Clear();
}

void CRenderContext::SetDefaultVariables()
{
    static const struct {
        const char* name;
        int value;
    } defaults[] = {
        { "h", 20 }, { "f", 1 }, { "B", 1 }, { "H", 1 }, { "I", 0 }, { "J", 13 }, { "K", 1 }, { "L", 1 },
        { "Q", 1 }, { "M", 1 }, { "N", 0 }, { "O", 0 }, { "P", 0 }, { "R", 1 }, { "T", 0 }, { "S", 0 },
        { "U", 0 }, { "W", 0 }, { "X", 0 }, { "Y", 0 }, { "Z", 0 }, { "D", 256 }, { "a", 0 }, { "c", 0 },
        { "b", 0 }, { "E", 1 }, { "G", 0 }, { "F", 0 }, { "d", 1 }, { "e", 1 }, { "V", 1 }, { "A", 0 },
        { "Pixel Shaders 2.0", 0 },
    };
    static_assert(sizeof defaults / sizeof defaults[0] == 33);
    for (const auto& entry : defaults) {
        // Existing values are overwritten too. Only the current value is written, so the defaults
        // need a SaveVariables call before a restore can bring them back.
        VariableRef(entry.name) = entry.value;
    }
}

uint8_t CRenderContext::HasCapability(int question)
{
    switch (question) {
    case 1:
        return stencilEnabled;
    case 2:
        return g_CapsMultiTexture;
    case 3:
        return renderTargetsEnabled;
    case 4:
        return g_CapsDot3;
    case 5:
        return g_CapsPixelShader14;
    case 6:
        // The default of 256 answers no, and so does a missing variable, which reads as -666.
        return GetVariable("D") > 256;
    case 7:
        return GetVariable("Pixel Shaders 2.0") == 1;
    case 8:
        if (g_CapsBumpEnvMap && device != nullptr) {
            const float scale = 0.2f, zero = 0.0f;
            for (DWORD stage = 0; stage < 2; ++stage) {
                // The call takes a DWORD, so the float's bit pattern is passed; a plain conversion
                // would turn 0.2 into 0. Asking this question therefore also changes the device:
                // stages 0 and 1 get a matrix with 0.2 on the diagonal.
                device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, (DWORD)FloatBits(scale));
                device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, (DWORD)FloatBits(zero));
                device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, (DWORD)FloatBits(zero));
                device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, (DWORD)FloatBits(scale));
            }
        }
        return g_CapsBumpEnvMap;
    default:
        return 0;
    }
}
