// Merging consecutive draws of triangles without indices (screen-space, or unlit world-space
// under the same transforms): a draw whose state, textures and vertex
// format equal those of the held triangles joins them, and they go to OpenGL as one triangle
// list when anything else happens. The pixels are those of drawing one by one: the same
// triangles in the same order under the same state.
#include <cstring>

#include "platform/d3d9_internal.h"

// More than this many held vertices are sent at once.
static const UINT PENDING_VERTEX_LIMIT = 60000;

DrawCounters g_DrawCounters = { 0, 0 };

DrawCounters ReadDrawCounters()
{
    return g_DrawCounters;
}

void ResetDrawCounters()
{
    g_DrawCounters = DrawCounters{ 0, 0 };
}

void SetDrawMerging(IDirect3DDevice9* device, int enabled)
{
    D3D9Device* const real = static_cast<D3D9Device*>(device);
    if (real != nullptr) {
        real->FlushPendingDraw();
        real->mergeDraws = enabled != 0;
    }
}

bool D3D9Device::MatchesPendingDraw(const VertexLayout& layout, UINT stride) const
{
    UINT targetWidth;
    UINT targetHeight;
    TargetSize(&targetWidth, &targetHeight);
    if (stride != pending.stride || fvf != pending.fvf || targetWidth != pending.targetWidth
        || targetHeight != pending.targetHeight || memcmp(&layout, &pending.layout, sizeof(layout)) != 0
        || memcmp(textures, pending.textures, sizeof(textures)) != 0
        || memcmp(renderStates, pending.renderStates, sizeof(renderStates)) != 0
        || memcmp(stageStates, pending.stageStates, sizeof(stageStates)) != 0
        || memcmp(samplerStates, pending.samplerStates, sizeof(samplerStates)) != 0) {
        return false;
    }
    if (!layout.pretransformed
        && (memcmp(&world, &pending.world, sizeof(world)) != 0 || memcmp(&view, &pending.view, sizeof(view)) != 0
            || memcmp(&projection, &pending.projection, sizeof(projection)) != 0
            || memcmp(&viewport, &pending.viewport, sizeof(viewport)) != 0)) {
        return false;
    }
    // A texture changed since its upload must be sent before anything more is drawn with it.
    for (IDirect3DBaseTexture9* bound : textures) {
        const D3D9Texture* const texture = static_cast<const D3D9Texture*>(bound);
        if (texture == nullptr) {
            continue;
        }
        for (const D3D9Texture::Level& level : texture->levels) {
            if (level.dirty) {
                return false;
            }
        }
    }
    return true;
}

void D3D9Device::AppendPendingVertices(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT stride, UINT vertexCount)
{
    const size_t at = pending.vertices.size();
    if (type == D3DPT_TRIANGLELIST) {
        pending.vertices.insert(pending.vertices.end(), vertices, vertices + (size_t)vertexCount * stride);
        pending.vertexCount += vertexCount;
        return;
    }
    // A fan's triangles (0, i, i + 1), in order.
    const UINT triangles = vertexCount - 2;
    pending.vertices.resize(at + (size_t)triangles * 3 * stride);
    uint8_t* out = pending.vertices.data() + at;
    for (UINT i = 1; i <= triangles; i++) {
        memcpy(out, vertices, stride);
        memcpy(out + stride, vertices + (size_t)i * stride, (size_t)stride * 2);
        out += (size_t)stride * 3;
    }
    pending.vertexCount += triangles * 3;
}

bool D3D9Device::HoldDraw(D3DPRIMITIVETYPE type, const VertexLayout& layout, const uint8_t* vertices, UINT stride,
    UINT vertexCount)
{
    // World-space draws are held only unlit, where nothing but the transforms and the viewport
    // joins the compared state.
    if (!mergeDraws || declaration != nullptr || vertexShader != nullptr || pixelShader != nullptr
        || (!layout.pretransformed && renderStates[D3DRS_LIGHTING]) || vertexCount > PENDING_VERTEX_LIMIT) {
        return false;
    }
    const bool list = type == D3DPT_TRIANGLELIST && vertexCount % 3 == 0 && vertexCount > 0;
    const bool fan = type == D3DPT_TRIANGLEFAN && vertexCount >= 3;
    if (!list && !fan) {
        return false;
    }
    if (pending.vertexCount > 0 && pending.vertexCount + vertexCount * 3 <= PENDING_VERTEX_LIMIT
        && MatchesPendingDraw(layout, stride)) {
        AppendPendingVertices(type, vertices, stride, vertexCount);
        return true;
    }
    FlushPendingDraw();
    PrepareDrawState(layout);
    pending.vertices.clear();
    pending.vertexCount = 0;
    pending.stride = stride;
    pending.fvf = fvf;
    pending.layout = layout;
    TargetSize(&pending.targetWidth, &pending.targetHeight);
    memcpy(pending.textures, textures, sizeof(textures));
    memcpy(pending.renderStates, renderStates, sizeof(renderStates));
    memcpy(pending.stageStates, stageStates, sizeof(stageStates));
    memcpy(pending.samplerStates, samplerStates, sizeof(samplerStates));
    pending.world = world;
    pending.view = view;
    pending.projection = projection;
    pending.viewport = viewport;
    AppendPendingVertices(type, vertices, stride, vertexCount);
    return true;
}

void D3D9Device::FlushPendingDraw()
{
    if (pending.vertexCount == 0) {
        return;
    }
    const UINT count = pending.vertexCount;
    pending.vertexCount = 0;
    // The held triangles were taken without shader programs, whatever is set now.
    IDirect3DVertexShader9* const heldVertexShader = vertexShader;
    IDirect3DPixelShader9* const heldPixelShader = pixelShader;
    vertexShader = nullptr;
    pixelShader = nullptr;
    PointDrawArrays(pending.layout, pending.vertices.data(), pending.stride, 0, count, pending.stageStates,
        pending.targetWidth, pending.targetHeight);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
    ++g_DrawCounters.glDraws;
    FinishDraw(pending.layout);
    vertexShader = heldVertexShader;
    pixelShader = heldPixelShader;
    pending.vertices.clear();
}
