// Loads arbitrary bytes as a MOD module and renders a few chunks of it.
#include "module_render_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LoadAndRenderModule(data, size, [](const uint8_t* bytes, size_t length, MusicModule* module) {
        const char* problem = nullptr;
        return ReadModBytes(bytes, length, module, &problem);
    });
}
