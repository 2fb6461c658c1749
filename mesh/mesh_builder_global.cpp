#include "mesh/mesh_builder.h"

// In a file of its own so that only programs that use the global builder pay for its pools.
CMeshBuilder g_MeshBuilder;
