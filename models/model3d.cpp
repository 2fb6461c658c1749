/*
 * Creates, finds and frees the records a CModel3D is made of: objects and their keys in doubly
 * linked lists that run through the records, materials and textures in CList nodes. New objects
 * and keys are linked last, and the GetOrAppend methods search before they add. Lookups are linear
 * and differ on duplicates: Find on the object and key lists gives the first match, while
 * FindObject, FindMaterial and FindTexture give the last. CModel3D::Free releases each object with
 * what it owns before it empties the lists.
 */
#include "models/model3d.h"

#include "models/model_internal.h"
#include "mesh/object3d.h"
#include "renderer/render_context.h"

#include <cstdlib>
#include <cstring>

ModelTexture ModelTexture::Make(int32_t id, const char* path)
{
    ModelTexture t;
    t.id = id;
    // strdup allocates with malloc, so ReleaseListElement must use free, not delete.
    t.path = path != nullptr ? strdup(path) : nullptr;
    t.textureNumber = 0;
    t.alpha = 0;
    t.sizes[0] = 8;
    t.sizes[1] = 8;
    t.params[0] = 0.0f;
    t.params[1] = 0.0f;
    t.params[2] = 1.0f;
    t.params[3] = 1.0f;
    t.uvMatrix.SetIdentity();
    return t;
}

// Copies of an entry share the path pointer, so only one of them may be released.
void ReleaseListElement(ModelTexture& texture)
{
    free(texture.path);
    texture.path = nullptr;
}

// Keys stay in the order they were added, not by frame: adding 5 after 0 and 10 gives 0, 10, 5.
ModelKey* ModelKeyList::Append(int32_t frame)
{
    ModelKey* k = new ModelKey{nullptr, nullptr, {0, 0}, frame, nullptr, last};
    if (last != nullptr) last->next = k;
    else first = k;
    last = k;
    ++count;
    return k;
}

ModelKey* ModelKeyList::Find(int32_t frame) const
{
    for (ModelKey* k = first; k != nullptr; k = k->next)
        if (k->frame == frame) return k;
    return nullptr;
}

ModelKey* ModelKeyList::GetOrAppend(int32_t frame)
{
    ModelKey* k = Find(frame);
    return k != nullptr ? k : Append(frame);
}

void ModelKeyList::Clear()
{
    ModelKey* k = first;
    while (k != nullptr) {
        ModelKey* next = k->next;
        delete k->rotation;
        delete k->position;
        delete k;
        k = next;
    }
    first = last = cursor = nullptr;
    count = 0;
}

void ModelTransform::Reset()
{
    position = Vector3{0.0f, 0.0f, 0.0f};
    rotation.SetIdentity();
    scale = Vector3{1.0f, 1.0f, 1.0f};
}

// The id of -1 makes a new object a root, which UpdateHierarchy places without looking for a
// parent.
CModelObject::CModelObject()
    : name(nullptr), flags(0), id(-1), reserved(0), mesh(nullptr), renderObject(nullptr),
      secondRenderObject(nullptr), buffer(nullptr), bufferCount(0), infoA(0), infoB(0), pass(0),
      morphNamesLength(0), morphFrameCount(0), secondTexture(0), key(0), next(nullptr), prev(nullptr)
{
    transform1.Reset();
    transform2.Reset();
}

CModelObject* CModelObjectList::Append(int32_t key)
{
    CModelObject* o = new CModelObject();
    o->key = key;
    o->prev = last;
    if (last != nullptr) last->next = o;
    else first = o;
    last = o;
    ++count;
    return o;
}

CModelObject* CModelObjectList::Find(int32_t key) const
{
    for (CModelObject* o = first; o != nullptr; o = o->next)
        if (o->key == key) return o;
    return nullptr;
}

// Objects are allocated one by one, so adding one leaves pointers to the others valid.
CModelObject* CModelObjectList::GetOrAppend(int32_t key)
{
    CModelObject* o = Find(key);
    return o != nullptr ? o : Append(key);
}

CModelObject* CModelObjectList::GetAt(int index) const
{
    // Without this test a negative index would skip the walk and return the first object.
    if (index < 0) return nullptr;
    CModelObject* o = first;
    for (int i = 0; o != nullptr && i < index; ++i) o = o->next;
    return o;
}

CModel3D::CModel3D()
    : smoothing(0), context(nullptr), info{0, 0, 0}, whiteTexture(0), loadTextures(1), applyToFaces(1),
      buildMaterials(1), option3(0), word(0), group{}
{
}

void CModel3D::AttachRenderContext()
{
    context = &g_RenderContext;
}

// The walk moves the shared list cursor and leaves it null, so a caller's own loop over
// objects.cursor must not call this.
CModelObject* CModel3D::FindObject(const char* name)
{
    CModelObject* found = nullptr;
    for (objects.cursor = objects.first; objects.cursor != nullptr; objects.cursor = objects.cursor->next) {
        const CModelObject* o = objects.cursor;
        if (name != nullptr && o->name != nullptr && strcmp(o->name, name) == 0) found = objects.cursor;
    }
    return found;
}

void FreeModelMesh(CObject3D* mesh)
{
    if (mesh == nullptr) return;
    free(mesh->skinInfluences);
    // Cleared first so that mesh->Free cannot meet a dangling pointer.
    mesh->skinInfluences = nullptr;
    mesh->Free();
    delete mesh;
}

void CModel3D::Free()
{
    CModelObject* o = objects.first;
    while (o != nullptr) {
        CModelObject* next = o->next;
        free(o->buffer);
        o->buffer = nullptr;
        o->bufferCount = 0;
        FreeModelMesh(o->mesh);
        o->mesh = nullptr;
        ReleaseModelRenderObject(o->renderObject);
        ReleaseModelRenderObject(o->secondRenderObject);
        // The key list has no destructor, so deleting the object alone would leak its keys.
        o->keys.Clear();
        free(o->name);
        delete o;
        o = next;
    }
    objects.first = objects.last = objects.cursor = nullptr;
    objects.count = 0;
    materials.Clear();
    textures.Clear();
}

// Index 0 stops loadTextures, 1 applyToFaces and 2 buildMaterials; any other index does nothing.
void CModel3D::DisableOption(int index)
{
    // Only the three option bytes are written: another index would clear a byte of the fields
    // beside them.
    uint8_t* const options[] = {&loadTextures, &applyToFaces, &buildMaterials};
    if (index >= 0 && index < 3) *options[index] = 0;
}

ModelMaterial* CModel3D::FindMaterial(int32_t key)
{
    ModelMaterial* found = nullptr;
    for (auto* n = materials.first; n != nullptr; n = n->next)
        if (n->value.key == key) found = &n->value;
    return found;
}

ModelTexture* CModel3D::FindTexture(int32_t id)
{
    ModelTexture* found = nullptr;
    for (auto* n = textures.first; n != nullptr; n = n->next)
        if (n->value.id == id) found = &n->value;
    return found;
}

Vector4 AddFloat4(Vector4 a, Vector4 b)
{
    return a + b;
}

Vector4 SubtractFloat4(Vector4 a, Vector4 b)
{
    return a - b;
}

Vector4 DivideFloat4(Vector4 a, float divisor)
{
    return a / divisor;
}

// The array parameter is really a pointer, so the caller must provide room for four floats.
void ClearFloat4(float values[4])
{
    values[0] = values[1] = values[2] = values[3] = 0.0f;
}
