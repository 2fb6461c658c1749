// What the paths of DrawCurrentObject share: the draw's state, the whole-object and per-batch
// draw calls, the effect pass loop and the walk over the batches layer by layer.
#pragma once

#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace drawpath {

// What a layout code sets before drawing.
enum LayoutExtra : uint8_t {
    EXTRA_NONE,
    EXTRA_STAGE0_UNSET,     // no texture on stage 0
    EXTRA_COORDS_01,        // combine coordinates: coord0 = 0, coord1 = 1
    EXTRA_COORDS_10,        // combine coordinates: coord0 = 1, coord1 = 0
    EXTRA_TWEEN_MATERIAL,   // streams for tweening, then the material
    EXTRA_MATERIAL,         // the material
    EXTRA_STAGE1_WRAP,      // stage 1 wraps U and V without a mip filter
};

struct LayoutEntry {
    int stride;
    DWORD fvf;
    LayoutExtra extra;
};

struct DrawState {
    CRenderContext* context;
    IDirect3DDevice9* device;
    CRenderObject* object;
    const LayoutEntry* layout;
    int stencilRule;   // engine variable "g": non-zero sets the stencil pass per effect pass
    int coord0, coord1;
};

inline void DrawWhole(const DrawState& s)
{
    s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)s.object->drawVertexCount, 0,
        (UINT)(s.object->drawIndexCount / 3));
}

// The device refuses a range outside the buffers, so a batch left over from an earlier build
// with a range that no longer fits draws nothing rather than stray memory.
inline void DrawBatchRange(const DrawState& s, const DrawBatch& batch)
{
    UINT minIndex = (UINT)batch.minVertex;
    UINT vertices = (UINT)(batch.vertexEnd - batch.minVertex);
    if (batch.vertexEnd < 0) {
        minIndex = 0;
        vertices = (UINT)s.object->drawVertexCount;
    }
    s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, minIndex, vertices, (UINT)batch.firstIndex,
        (UINT)((batch.endIndex - batch.firstIndex) / 3));
}

// Runs every pass of the effect's current technique around one draw. With the stencil rule on,
// every pass but the last keeps the stencil and the last replaces it.
template <typename Draw> bool EffectDraw(const DrawState& s, ID3DXEffect* effect, Draw draw)
{
    UINT passes = 1;
    // Passes begun without a successful Begin run with no technique state applied: nothing is
    // drawn rather than drawing with whatever the device was left holding.
    if (effect->Begin(&passes, 0) != D3D_OK) {
        return false;
    }
    for (UINT pass = 0; pass < passes; ++pass) {
        if (s.stencilRule != 0) {
            s.device->SetRenderState(D3DRS_STENCILPASS, pass + 1 < passes ? D3DSTENCILOP_KEEP : D3DSTENCILOP_REPLACE);
        }
        effect->BeginPass(pass);
        effect->CommitChanges();
        draw();
        effect->EndPass();
    }
    effect->End();
    return true;
}

// The layers drawn, from engine variable "d": 0 only the opaque layer, 2 only the blended ones,
// anything else all three.
inline void LayerRange(CRenderContext* context, int* first, int* last)
{
    const int d = context->GetVariable("d");
    *first = d == 2 ? 1 : 0;
    *last = d == 0 ? 0 : 2;
}

// Walks the batches layer by layer; `drawBatch` returns false to end the whole walk.
template <typename Visit> bool ForEachBatchByLayer(const DrawState& s, Visit visit)
{
    int first, last;
    LayerRange(s.context, &first, &last);
    for (int layer = first; layer <= last; ++layer) {
        for (auto* node = s.object->drawBatches.first; node != nullptr; node = node->next) {
            if (node->value.layer == layer && !visit(node->value)) {
                return false;
            }
        }
    }
    return true;
}

// The tween declaration of vertexDeclarations[entry], made on first use.
IDirect3DVertexDeclaration9* TweenDeclarationFor(CRenderContext* context, int entry);

// Paths entered from DrawCurrentObject. Each returns false when the draw ends at once, without
// the common epilogue.
bool DrawShadowVolumes(DrawState& s);
bool DrawLightmapBatches(DrawState& s);
bool DrawBumpBatches(DrawState& s);

}  // namespace drawpath
