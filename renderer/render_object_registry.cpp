// The registry of render objects: it carries every object's buffers and effect through a reset
// of the device, and forgets a device's objects when it shuts down.
#include <cstring>

#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

// The list holds plain pointers and nothing here deletes an object, so an object has to be
// unregistered before it is destroyed. The walks share the one cursor stored in the list, so the
// body of a First/Next loop must not start another walk.
CList<CRenderObject*> g_RenderObjectRegistry;

namespace {

using RegistryNode = CList<CRenderObject*>::Node;

// Removes one node; callers that walk on read the successor before calling this: the removal
// moves the list's cursor, and a walk that then advanced it would skip an object.
void RemoveNode(RegistryNode* node)
{
    g_RenderObjectRegistry.cursor = node;
    g_RenderObjectRegistry.RemoveCurrent();
}

// BorrowShader sets RO_OWNS_SHADER on the borrower too, so the flag alone does not identify the
// owner. Without the borrowedShader test a shared effect would get its lost and reset calls again
// for each borrower.
bool OwnsEffect(const CRenderObject* o)
{
    return (o->flags & RO_OWNS_SHADER) && !o->borrowedShader && o->effect != nullptr;
}

} // namespace

void RegisterRenderObject(CRenderObject* object)
{
    // The scan keeps one entry per object; a second entry would outlive the single removal in
    // UnregisterRenderObject.
    for (RegistryNode* n = g_RenderObjectRegistry.First(); n; n = g_RenderObjectRegistry.Next())
        if (n->value == object) return;
    g_RenderObjectRegistry.Append(object);
}

void UnregisterRenderObject(CRenderObject* object)
{
    for (RegistryNode* n = g_RenderObjectRegistry.First(); n; n = g_RenderObjectRegistry.Next())
        if (n->value == object) {
            RemoveNode(n);
            return;
        }
}

// Has to run before the device is reset: an effect can hold default-pool resources, and Reset
// fails while those exist.
void RenderObjectsOnLostDevice(IDirect3DDevice9* device)
{
    for (RegistryNode* n = g_RenderObjectRegistry.First(); n; n = g_RenderObjectRegistry.Next())
        if (n->value->device == device && OwnsEffect(n->value)) n->value->effect->OnLostDevice();
}

void RenderObjectsOnResetDevice(IDirect3DDevice9* device)
{
    for (RegistryNode* n = g_RenderObjectRegistry.First(); n; n = g_RenderObjectRegistry.Next()) {
        CRenderObject* o = n->value;
        if (o->device != device || !OwnsEffect(o)) continue;
        o->effect->OnResetDevice();
        D3DXHANDLE technique = nullptr;
        // A null handle starts the search at the first technique. If none validates on the device,
        // the effect keeps the technique it had.
        if (SUCCEEDED(o->effect->FindNextValidTechnique(nullptr, &technique))) o->effect->SetTechnique(technique);
    }
}

// Direct3D 9 refuses a Reset while default-pool buffers are alive, so they are released here. The
// copies in system memory stay, and RebuildRenderObjectBuffers fills the new buffers from them.
void ReleaseRenderObjectBuffers(IDirect3DDevice9* device)
{
    for (RegistryNode* n = g_RenderObjectRegistry.First(); n; n = g_RenderObjectRegistry.Next()) {
        CRenderObject* o = n->value;
        if (o->device != device) continue;
        // A buffer that is still locked is unlocked before its release. A currentFrame of 0 or
        // more means the lock is on a frame buffer and not on the main one.
        if (o->lockedVertices != nullptr) {
            if (o->currentFrame >= 0) o->UnlockFrame();
            else o->Unlock();
        }
        o->UnlockIndices();
        if (o->indexBuffer != nullptr) o->indexBuffer->Release();
        if (o->vertexBuffer != nullptr) o->vertexBuffer->Release();
        o->indexBuffer = nullptr;
        o->vertexBuffer = nullptr;
        // The array of frame buffers stays allocated and just its slots are cleared, so a second
        // call releases nothing twice and the rebuild can fill the same slots.
        for (int f = 0; f < o->frameCount; ++f)
            if (o->frameBuffers != nullptr && o->frameBuffers[f] != nullptr) {
                o->frameBuffers[f]->Release();
                o->frameBuffers[f] = nullptr;
            }
    }
}

void RebuildRenderObjectBuffers(IDirect3DDevice9* device)
{
    RegistryNode* next = nullptr;
    for (RegistryNode* n = g_RenderObjectRegistry.first; n; n = next) {
        next = n->next;
        CRenderObject* o = n->value;
        if (o->device != device) continue;
        // The low four bits of the layout select the base layout: 0x12 gives 2.
        const int baseLayout = o->layout & 15;
        const bool skinned = (o->layout & RO_SKINNED_LAYOUT) != 0;
        if (!CreateLayoutVertexBuffer(o->vertexCount, device, &o->vertexBuffer, skinned, baseLayout, true,
                o->dynamic != 0)) {
            // The object keeps null buffers and is not tried again.
            RemoveNode(n);
            continue;
        }
        // An object without indices has no index buffer to make: a buffer of 0 bytes is refused.
        if (o->indexCount > 0
            && FAILED(device->CreateIndexBuffer((UINT)o->indexCount * 4, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                &o->indexBuffer, nullptr)))
            o->indexBuffer = nullptr;
        // Both factors are widened before the multiplication, so a large mesh does not overflow
        // int. A stride of 32 with 100 vertices gives 3200 bytes, for the main buffer and for each
        // frame.
        const size_t vertexBytes = (size_t)o->stride * (size_t)o->vertexCount;
        o->Lock();
        if (o->lockedVertices != nullptr && o->vertexCopy != nullptr) memcpy(o->lockedVertices, o->vertexCopy, vertexBytes);
        o->Unlock();
        o->LockIndices();
        if (o->lockedIndices != nullptr && o->indexCopy != nullptr)
            memcpy(o->lockedIndices, o->indexCopy, (size_t)o->indexCount * 4);
        o->UnlockIndices();
        for (int f = 0; f < o->frameCount && o->frameBuffers != nullptr; ++f) {
            // A frame whose buffer cannot be made is skipped by itself; the object stays
            // registered and the remaining frames are still built.
            if (!CreateLayoutVertexBuffer(o->vertexCount, device, &o->frameBuffers[f], skinned, baseLayout, true,
                    o->dynamic != 0))
                continue;
            o->LockFrame(f);
            if (o->lockedVertices != nullptr && o->frameCopies != nullptr && o->frameCopies[f] != nullptr)
                memcpy(o->lockedVertices, o->frameCopies[f], vertexBytes);
            o->UnlockFrame();
        }
    }
    g_RenderObjectRegistry.cursor = nullptr;
}

// Drops list entries and releases nothing, so buffers and effects remain with their objects.
void UnregisterDeviceRenderObjects(IDirect3DDevice9* device)
{
    RegistryNode* next = nullptr;
    for (RegistryNode* n = g_RenderObjectRegistry.first; n; n = next) {
        next = n->next;
        if (n->value->device == device) RemoveNode(n);
    }
    g_RenderObjectRegistry.cursor = nullptr;
}
