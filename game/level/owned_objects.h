#pragma once
// Releases of the heap objects the game's loaders own: each frees what the pointer holds and
// leaves it null, so a second release or a release of nothing does no harm.
#include <cstdlib>

#include "mesh/object3d.h"
#include "renderer/render_object.h"

inline void DropText(char*& text)
{
    free(text);
    text = nullptr;
}

inline void DropMesh(CObject3D*& mesh)
{
    if (mesh == nullptr) return;
    mesh->Free();
    delete mesh;
    mesh = nullptr;
}

inline void DropObject(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}
