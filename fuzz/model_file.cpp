// Whole model files: the loader of the three formats (and the bare-mesh reader, which reads the
// float format on its own) over any bytes, then the hierarchy update over whatever loaded.
// Seed corpus: a float mesh, a fixed-point mesh with a morph frame, and chunked files with
// objects, skinning, keyframes, morph frames, materials and texture entries.
#include "mesh/object3d.h"
#include "models/model3d.h"
#include "models/model_internal.h"
#include "models/simple_mesh.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CModel3D model;
    model.LoadMemory(data, size, "fuzz");
    model.UpdateHierarchy();
    model.Free();
    FreeModelMesh(ReadSimpleMesh(data, size, "fuzz"));
    return 0;
}
