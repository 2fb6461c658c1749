// Effect texts of any bytes: the parser either builds an effect whose programs translate, or
// gives a message that names a line; it never reads outside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx_effect_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that reads past the end are caught.
    std::vector<char> text(data, data + size);
    ParsedEffect effect;
    std::string errors;
    if (ParseEffectText(text.data(), text.size(), "memory", &effect, &errors)) {
        if (!errors.empty()) __builtin_trap();
        for (const ShaderProgram& program : effect.shaders) {
            if (TranslateShaderToGLSL(program).empty()) __builtin_trap();
        }
    } else if (errors.rfind("memory(", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
