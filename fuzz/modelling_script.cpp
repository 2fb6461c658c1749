// Modelling scripts over arbitrary text, with one input object.
#include <cstdint>
#include <string>

#include "mesh/mesh_builder.h"
#include "solid/modelling_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Long scripts only repeat what short ones reach, at the price of large meshes.
    if (size > 4096)
        return 0;
    // Each input must finish well within the fuzzer's time limit under the sanitizers, so its
    // booleans share a quarter of a second's work and its objects stay builder-sized; the
    // refusals past these limits are the same as past the defaults.
    g_ModellingScriptLimits = {250000000, 100000};
    static CMeshBuilder* s_Builder = new CMeshBuilder();
    // Made afresh each run: the leak checker cannot see the pointers inside a packed record.
    CObject3D input;
    input.MakeCube(1.0f, 2.0f, 3.0f);
    for (int f = 0; f < input.faceCount; f++) input.faces[f].tag = (int16_t)(f % 3);
    // The text ends at its NUL, like every script handed to the interpreter.
    const std::string text((const char*)data, size);
    s_Builder->Reset();
    s_Builder->RunModellingScript(text.c_str(), &input);
    input.Free();
    return 0;
}
