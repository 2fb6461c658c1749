// Holding indexed draws of the same vertices that differ only in their transforms, and drawing
// them as one instanced draw. The matrix each instance gets is the product OpenGL forms from
// the projection and model-view it would have been given, multiplied in OpenGL's own order, so
// every vertex lands where its own draw would put it.
#include <cstring>

#include "platform/d3d9_internal.h"
#include "platform/instance_program.h"

// More instances than this go out as one draw and a new run starts.
static const UINT INSTANCE_LIMIT = 4096;

// OpenGL's product of two column-major matrices, term by term in its order.
static void ProductAsOpenGl(const float* a, const float* b, float* product)
{
    for (int i = 0; i < 4; i++) {
        const float ai0 = a[i], ai1 = a[4 + i], ai2 = a[8 + i], ai3 = a[12 + i];
        for (int j = 0; j < 4; j++) {
            product[j * 4 + i] = ai0 * b[j * 4 + 0] + ai1 * b[j * 4 + 1] + ai2 * b[j * 4 + 2] + ai3 * b[j * 4 + 3];
        }
    }
}

bool D3D9Device::MatchesHeldInstances(const VertexLayout& layout, const uint8_t* vertices, UINT stride,
    UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexCount) const
{
    const HeldInstances& held = instances;
    const size_t indexBytes = (size_t)indexCount * (indexFormat == D3DFMT_INDEX16 ? 2 : 4);
    if (!MatchesHeldState(held, layout, stride) || vertexCount != held.vertexCount
        || indexCount != held.indexCount || indexFormat != held.indexFormat
        || memcmp(textures, held.textures, sizeof(textures)) != 0
        || memcmp(&projection, &held.projection, sizeof(projection)) != 0
        || memcmp(&viewport, &held.viewport, sizeof(viewport)) != 0
        || memcmp(indexData, held.indices.data(), indexBytes) != 0
        || memcmp(vertices, held.vertices.data(), (size_t)vertexCount * stride) != 0) {
        return false;
    }
    return !AnyBoundTextureChanged();
}

void D3D9Device::AddInstanceMatrix()
{
    D3DMATRIX clip;
    D3DMATRIX worldView;
    DrawMatrices(&clip, &worldView);
    float mvp[16];
    ProductAsOpenGl(&clip.m[0][0], &worldView.m[0][0], mvp);
    const size_t at = instances.matrices.size();
    instances.matrices.resize(at + 32);
    InstanceMatrixAttributes(mvp, &instances.matrices[at]);
    memcpy(&instances.matrices[at + 16], &worldView.m[0][0], 16 * sizeof(float));
    instances.instanceCount++;
}

bool D3D9Device::HoldInstance(D3DPRIMITIVETYPE type, const VertexLayout& layout, const uint8_t* vertices, UINT stride,
    UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexCount)
{
    // Only what the instance program reproduces: unlit, unfogged, without clip planes, the
    // first stage alone.
    const DWORD fogMode = renderStates[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? renderStates[D3DRS_FOGTABLEMODE]
                                                                          : renderStates[D3DRS_FOGVERTEXMODE];
    if (!mergeDraws || declaration != nullptr || vertexShader != nullptr || pixelShader != nullptr
        || layout.pretransformed || renderStates[D3DRS_LIGHTING] || type != D3DPT_TRIANGLELIST || indexCount == 0
        || (renderStates[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE) || renderStates[D3DRS_CLIPPLANEENABLE] != 0
        || stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE || renderStates[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE) {
        return false;
    }
    if (instances.instanceCount > 0 && instances.instanceCount < INSTANCE_LIMIT
        && MatchesHeldInstances(layout, vertices, stride, vertexCount, indexData, indexFormat, indexCount)) {
        AddInstanceMatrix();
        return true;
    }
    FlushPendingDraw();
    PrepareDrawState(layout);
    HeldInstances& held = instances;
    held.vertices.assign(vertices, vertices + (size_t)vertexCount * stride);
    held.vertexCount = vertexCount;
    const size_t indexBytes = (size_t)indexCount * (indexFormat == D3DFMT_INDEX16 ? 2 : 4);
    held.indices.assign((const uint8_t*)indexData, (const uint8_t*)indexData + indexBytes);
    held.indexCount = indexCount;
    held.indexFormat = indexFormat;
    CaptureHeldState(&held, layout, stride);
    held.projection = projection;
    held.viewport = viewport;
    held.matrices.clear();
    held.instanceCount = 0;
    AddInstanceMatrix();
    return true;
}

void D3D9Device::FlushHeldInstances()
{
    const DrawCallTimer timer;
    HeldInstances& held = instances;
    const UINT count = held.instanceCount;
    if (count == 0) {
        return;
    }
    held.instanceCount = 0;
    IDirect3DVertexShader9* const heldVertexShader = vertexShader;
    IDirect3DPixelShader9* const heldPixelShader = pixelShader;
    vertexShader = nullptr;
    pixelShader = nullptr;
    PointDrawArrays(held.layout, held.vertices.data(), held.stride, 0, held.vertexCount, held.stageStates,
        held.targetWidth, held.targetHeight);
    const bool indices32 = held.indexFormat != D3DFMT_INDEX16;
    if (count > 1 && !instanceProgramTried) {
        instanceProgram = BuildInstanceProgram();
        instanceProgramTried = true;
    }
    if (count > 1 && instanceProgram != 0) {
        DrawInstances(instanceProgram, held.matrices.data(), count, held.indexCount, indices32, held.indices.data(),
            32 * sizeof(float));
    } else {
        // One by one under the fixed-function transform (the first one's matrices are loaded).
        for (UINT i = 0; i < count; i++) {
            if (i > 0) {
                glMatrixMode(GL_MODELVIEW);
                glLoadMatrixf(&held.matrices[(size_t)i * 32 + 16]);
            }
            glDrawElements(GL_TRIANGLES, (GLsizei)held.indexCount, indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                held.indices.data());
        }
    }
    SentGlDraw(held.indexCount / 3 * count);
    FinishDraw(held.layout);
    vertexShader = heldVertexShader;
    pixelShader = heldPixelShader;
}
