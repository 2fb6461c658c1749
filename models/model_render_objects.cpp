// The render objects of a model's objects: made from their meshes, refreshed with the skinned
// positions, released.
#include "models/model3d.h"
#include "models/model_internal.h"

#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

#include <cstdio>
#include <cstring>

void ReleaseModelRenderObject(CRenderObject*& object)
{
    if (object == nullptr) return;
    object->Release();
    delete object;
    object = nullptr;
}

// Every object with a mesh gets a render object that keeps its vertex remap (so that skinned
// positions can be copied in later); a second texture joins the draw-batch key. A render object
// made earlier is released first rather than lost.
void CModel3D::CreateRenderObjects(int formatFlags)
{
    if (context == nullptr) {
        fprintf(stderr, "CModel3D::CreateRenderObjects: no render context attached\n");
        return;
    }
    UpdateHierarchy();
    for (CModelObject* o = objects.first; o != nullptr; o = o->next) {
        if (o->mesh == nullptr) continue;
        ReleaseModelRenderObject(o->renderObject);
        const int flags = formatFlags | (o->secondTexture ? RO_KEEP_REMAP | RO_ENV_MAPPED : RO_KEEP_REMAP);
        o->renderObject = context->CreateRenderObject(o->mesh, flags);
    }
}

// Copies the deformed positions of every skinned mesh into the first 12 bytes of each of its
// render vertices, in the buffer and in the system copy that goes with it. Normals, colours and
// texture coordinates stay as they are.
void CModel3D::UpdateSkinnedBuffers()
{
    for (CModelObject* o = objects.first; o != nullptr; o = o->next) {
        if (o->mesh == nullptr || !(o->flags & MODEL_OBJECT_SKINNED)) continue;
        CRenderObject* ro = o->renderObject;
        if (ro == nullptr || ro->vertexRemap == nullptr) continue;
        ro->Lock();
        uint8_t* copy = nullptr;
        if (ro->currentFrame >= 0 && ro->frameCopies != nullptr && ro->currentFrame < ro->frameCount)
            copy = ro->frameCopies[ro->currentFrame];
        else if (ro->currentFrame < 0)
            copy = ro->vertexCopy;
        const int count = ro->drawVertexCount < ro->vertexCount ? ro->drawVertexCount : ro->vertexCount;
        for (int i = 0; i < count; ++i) {
            const int v = ro->vertexRemap[i];
            if (v < 0 || v >= o->mesh->vertexCount) continue;
            const Vector3 p = o->mesh->vertices[v].transformedPosition;
            const size_t at = (size_t)i * (size_t)ro->stride;
            if (ro->lockedVertices != nullptr) memcpy(ro->lockedVertices + at, &p, 12);
            if (copy != nullptr) memcpy(copy + at, &p, 12);
        }
        ro->Unlock();
    }
}

void CModel3D::ReleaseRenderObjects()
{
    for (CModelObject* o = objects.first; o != nullptr; o = o->next) ReleaseModelRenderObject(o->renderObject);
}
