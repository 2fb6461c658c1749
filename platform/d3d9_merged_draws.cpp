// Merging consecutive draws of triangles without indices (screen-space, or unlit world-space
// under the same transforms): a draw whose state, textures and vertex
// format equal those of the held triangles joins them, and they go to OpenGL as one triangle
// list when anything else happens. The pixels are those of drawing one by one: the same
// triangles in the same order under the same state.
#include <cstring>

#include "platform/d3d9_internal.h"
#include "platform/texture_select_program.h"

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

bool D3D9Device::AnyBoundTextureChanged() const
{
    for (IDirect3DBaseTexture9* bound : textures) {
        const D3D9Texture* const texture = static_cast<const D3D9Texture*>(bound);
        if (texture == nullptr) {
            continue;
        }
        for (const D3D9Texture::Level& level : texture->levels) {
            if (level.dirty) {
                return true;
            }
        }
    }
    return false;
}

void D3D9Device::CaptureHeldState(HeldDrawState* held, const VertexLayout& layout, UINT stride) const
{
    held->stride = stride;
    held->fvf = fvf;
    held->layout = layout;
    TargetSize(&held->targetWidth, &held->targetHeight);
    memcpy(held->renderStates, renderStates, sizeof(renderStates));
    memcpy(held->stageStates, stageStates, sizeof(stageStates));
    memcpy(held->samplerStates, samplerStates, sizeof(samplerStates));
    memcpy(held->textures, textures, sizeof(textures));
}

bool D3D9Device::MatchesHeldState(const HeldDrawState& held, const VertexLayout& layout, UINT stride) const
{
    UINT targetWidth;
    UINT targetHeight;
    TargetSize(&targetWidth, &targetHeight);
    return stride == held.stride && fvf == held.fvf && targetWidth == held.targetWidth
        && targetHeight == held.targetHeight && memcmp(&layout, &held.layout, sizeof(layout)) == 0
        && memcmp(renderStates, held.renderStates, sizeof(renderStates)) == 0
        && memcmp(stageStates, held.stageStates, sizeof(stageStates)) == 0
        && memcmp(samplerStates, held.samplerStates, sizeof(samplerStates)) == 0;
}

bool D3D9Device::MatchesPendingDraw(const VertexLayout& layout, UINT stride) const
{
    if (!MatchesHeldState(pending, layout, stride)) {
        return false;
    }
    if (!layout.pretransformed
        && (memcmp(&world, &pending.world, sizeof(world)) != 0 || memcmp(&view, &pending.view, sizeof(view)) != 0
            || memcmp(&projection, &pending.projection, sizeof(projection)) != 0
            || memcmp(&viewport, &pending.viewport, sizeof(viewport)) != 0)) {
        return false;
    }
    if (pending.textureSelect) {
        // The first stage's texture may change while the held list has room for it.
        if (textures[0] == nullptr
            || memcmp(textures + 1, pending.textures + 1, sizeof(textures) - sizeof(textures[0])) != 0) {
            return false;
        }
        bool known = false;
        for (int i = 0; i < pending.stageTextureCount; i++) {
            known = known || pending.stageTextures[i] == textures[0];
        }
        if (!known && pending.stageTextureCount >= D3D9_STAGE_COUNT) {
            return false;
        }
    } else if (memcmp(textures, pending.textures, sizeof(textures)) != 0) {
        return false;
    }
    return !AnyBoundTextureChanged();
}

void D3D9Device::AppendPendingVertices(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT stride, UINT vertexCount)
{
    const size_t at = pending.vertices.size();
    if (pending.textureSelect) {
        const UINT added = type == D3DPT_TRIANGLELIST ? vertexCount : (vertexCount - 2) * 3;
        pending.textureIndices.insert(pending.textureIndices.end(), added, (float)PendingTextureIndex());
    }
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
    CaptureHeldState(&pending, layout, stride);
    pending.world = world;
    pending.view = view;
    pending.projection = projection;
    pending.viewport = viewport;
    pending.textureSelect = TextureSelectable(layout);
    pending.stageTextureCount = 0;
    pending.textureIndices.clear();
    AppendPendingVertices(type, vertices, stride, vertexCount);
    return true;
}

// What a first-stage operation takes from the texture and the vertex colour; -1 when the
// texture-selecting program does not do it.
static int SelectSourceOf(DWORD operation, DWORD argument1, DWORD argument2)
{
    // The first stage's current colour is the vertex colour.
    auto sourceOf = [](DWORD argument) {
        return argument == D3DTA_TEXTURE ? 0 : argument == D3DTA_DIFFUSE || argument == D3DTA_CURRENT ? 1 : -1;
    };
    switch (operation) {
    case D3DTOP_SELECTARG1:
        return sourceOf(argument1);
    case D3DTOP_SELECTARG2:
        return sourceOf(argument2);
    case D3DTOP_MODULATE: {
        const int a = sourceOf(argument1);
        const int b = sourceOf(argument2);
        return a >= 0 && b >= 0 && a != b ? (int)SELECT_TEXTURE_DIFFUSE : -1;
    }
    default:
        return -1;
    }
}

static bool SelectSources(const DWORD (*stages)[D3DTSS_COUNT], TextureSelectSource* colour, TextureSelectSource* alpha)
{
    const DWORD* const stage = stages[0];
    const int c = SelectSourceOf(stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2]);
    // A disabled alpha operation under an enabled colour one passes the vertex alpha on.
    const int a = stage[D3DTSS_ALPHAOP] == D3DTOP_DISABLE
        ? (int)SELECT_DIFFUSE
        : SelectSourceOf(stage[D3DTSS_ALPHAOP], stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2]);
    if (c < 0 || a < 0) {
        return false;
    }
    *colour = (TextureSelectSource)c;
    *alpha = (TextureSelectSource)a;
    return true;
}

bool D3D9Device::TextureSelectable(const VertexLayout& layout) const
{
    // Only the first stage may be on, reading coordinates the vertices carry; fog would need
    // the fixed-function fragment stage.
    TextureSelectSource colour;
    TextureSelectSource alpha;
    const DWORD set = stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    const DWORD fogMode = renderStates[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? renderStates[D3DRS_FOGTABLEMODE]
                                                                          : renderStates[D3DRS_FOGVERTEXMODE];
    return textures[0] != nullptr && stageStates[1][D3DTSS_COLOROP] == D3DTOP_DISABLE
        && (int)set < layout.texCoordCount && layout.texCoordSize[set] == 2
        && !(renderStates[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE) && SelectSources(stageStates, &colour, &alpha);
}

int D3D9Device::PendingTextureIndex()
{
    for (int i = 0; i < pending.stageTextureCount; i++) {
        if (pending.stageTextures[i] == textures[0]) {
            return i;
        }
    }
    pending.stageTextures[pending.stageTextureCount] = textures[0];
    return pending.stageTextureCount++;
}

void D3D9Device::DrawPendingWithTextureSelect(UINT count)
{
    TextureSelectSource colour = SELECT_TEXTURE;
    TextureSelectSource alpha = SELECT_TEXTURE;
    SelectSources(pending.stageStates, &colour, &alpha);
    const int n = pending.stageTextureCount;
    const unsigned key = (unsigned)n << 4 | (unsigned)colour << 2 | (unsigned)alpha;
    auto found = selectPrograms.find(key);
    if (found == selectPrograms.end()) {
        found = selectPrograms.emplace(key, BuildTextureSelectProgram(n, colour, alpha)).first;
    }
    // Every unit samples as the first stage does.
    for (int i = 0; i < n; i++) {
        g_Gl.ActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, static_cast<D3D9Texture*>(pending.stageTextures[i])->glTexture);
        g_Gl.BindSampler((GLuint)i, samplers[0]);
    }
    g_Gl.ActiveTexture(GL_TEXTURE0);
    if (found->second != 0) {
        g_Gl.ClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(1, GL_FLOAT, 0, pending.textureIndices.data());
        g_Gl.ClientActiveTexture(GL_TEXTURE0);
        UseTextureSelectProgram(found->second);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
        UseTextureSelectProgram(0);
        g_Gl.ClientActiveTexture(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        g_Gl.ClientActiveTexture(GL_TEXTURE0);
    } else {
        // Without the program, the runs of one texture go one after another.
        UINT start = 0;
        for (UINT v = 1; v <= count; v++) {
            if (v == count || pending.textureIndices[v] != pending.textureIndices[start]) {
                glBindTexture(GL_TEXTURE_2D,
                    static_cast<D3D9Texture*>(pending.stageTextures[(int)pending.textureIndices[start]])->glTexture);
                glDrawArrays(GL_TRIANGLES, (GLint)start, (GLsizei)(v - start));
                start = v;
            }
        }
    }
    for (int i = 1; i < n; i++) {
        g_Gl.BindSampler((GLuint)i, samplers[i]);
    }
    // The units hold other textures now: the next draw binds its own.
    stagesDirty = true;
}

void D3D9Device::FlushPendingDraw()
{
    const DrawCallTimer timer;
    FlushHeldInstances();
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
    if (pending.textureSelect && pending.stageTextureCount > 1) {
        DrawPendingWithTextureSelect(count);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
    }
    SentGlDraw(count / 3);
    FinishDraw(pending.layout);
    vertexShader = heldVertexShader;
    pixelShader = heldPixelShader;
    pending.vertices.clear();
    pending.textureIndices.clear();
    pending.stageTextureCount = 0;
}
