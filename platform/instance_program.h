// The vertex program of instanced draws: each instance's model-view-projection matrix comes in
// four attributes (locations INSTANCE_MATRIX_LOCATION .. + 3) and is applied as OpenGL's
// fixed-function transform applies its own; colour and the first texture coordinates pass
// through, and fragments stay fixed-function.
#pragma once

static const unsigned INSTANCE_MATRIX_LOCATION = 4;

// Builds the program; 0 when it does not build.
unsigned BuildInstanceProgram();

// The instance's matrix attributes as the program reads them, from the column-major product
// `mvp` (16 floats).
void InstanceMatrixAttributes(const float* mvp, float* out);

// Draws `instances` copies of the indexed triangles with the program, the matrices (16 floats
// as InstanceMatrixAttributes writes them, `stride` bytes apart) as per-instance attributes.
void DrawInstances(unsigned program, const float* matrices, unsigned instances, unsigned indexCount,
    bool indices32, const void* indices, unsigned stride);
