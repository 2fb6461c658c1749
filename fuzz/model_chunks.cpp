// Raw chunk streams, as the chunked model format holds them once inflated, handed straight to the
// chunk reader, then the hierarchy update over whatever loaded.
// Seed corpus: the inflated chunk streams of the model_file seeds.
#include "models/model3d.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CModel3D model;
    model.ReadChunkStream(data, size, "fuzz");
    model.UpdateHierarchy();
    model.Free();
    return 0;
}
