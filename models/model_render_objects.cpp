// The render objects of a model's objects: made from their meshes, refreshed with the skinned
// positions, released.
#include "models/model3d.h"
#include "models/model_internal.h"

#if __has_include("renderer/render_object.h")
#include "renderer/render_object.h"

void ReleaseModelRenderObject(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}
#else
void ReleaseModelRenderObject(CRenderObject*& object)
{
    object = nullptr;
}
#endif
