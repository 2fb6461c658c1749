// Frames per second of the Direct3D layer under the software OpenGL renderer: each frame is
// 2,000 textured, indexed draws of a 12-triangle brick (the shape of a full brick grid) at
// 1024 x 768, each with its own world matrix.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3dx9_math.h"
#include "platform/window.h"

namespace {

// Draws a grid of bricks from one shared vertex buffer, index buffer and texture, and reports
// frames per second. Everything that stays the same is created and bound before the timed loop, so
// a frame consists of a clear, a world matrix and a draw call for each brick, and a present. The
// field order follows the fixed vertex format used below (position, diffuse colour, one texture
// coordinate pair), and the struct's size is passed as the stream stride, so a change here must be
// matched in both.
struct BrickVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

LRESULT BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void BM_DrawBatches_Ours(benchmark::State& state)
{
    const int width = 1024;
    const int height = 768;
    const int bricks = 2000;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.lpszClassName = "BENCH";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "BENCH", "bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.hDeviceWindow = window;
    // Present does not wait for the vertical blank, which would otherwise cap the measured rate at
    // the display's refresh.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    // The checks run left to right, so CreateDevice is reached only with a window and a Direct3D
    // object.
    if (window == nullptr || direct3d == nullptr
        || FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING, &parameters, &device))) {
        state.SkipWithError("no Direct3D device");
        return;
    }

    // One brick: a box of 8 corners and 12 triangles, with a 64 x 64 16-bit texture.
    const float corners[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 },
        { 0, 1, 1 } };
    IDirect3DVertexBuffer9* vertices = nullptr;
    device->CreateVertexBuffer(8 * sizeof(BrickVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
        D3DPOOL_MANAGED, &vertices, nullptr);
    BrickVertex* vertex = nullptr;
    vertices->Lock(0, 0, (void**)&vertex, 0);
    // Texture coordinates reuse the corner's x and y: corner 6 at (1, 1, 1) gets u = 1, v = 1. The
    // faces at constant z therefore show the whole texture, while the others stretch one line of
    // it.
    for (int i = 0; i < 8; i++) {
        vertex[i] = { corners[i][0], corners[i][1], corners[i][2], 0xFFFFFFFF, corners[i][0], corners[i][1] };
    }
    vertices->Unlock();
    // Six indices per side, two triangles each: z = 0, z = 1, x = 0, x = 1, y = 1, then y = 0.
    const uint32_t faces[36] = { 0, 1, 2, 0, 2, 3, 5, 4, 7, 5, 7, 6, 4, 0, 3, 4, 3, 7, 1, 5, 6, 1, 6, 2, 3, 2, 6, 3, 6, 7,
        4, 5, 1, 4, 1, 0 };
    IDirect3DIndexBuffer9* indices = nullptr;
    device->CreateIndexBuffer(sizeof(faces), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr);
    void* indexData = nullptr;
    indices->Lock(0, 0, &indexData, 0);
    memcpy(indexData, faces, sizeof(faces));
    indices->Unlock();
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Pitch counts bytes and may exceed 128, so the row is found through a byte pointer before the
    // cast to 16-bit texels. Alpha is full, green and blue are 8, and red follows x ^ y: x = 5, y
    // = 3 gives 6, hence 0xF688.
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            ((uint16_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = (uint16_t)(0xF000 | ((x ^ y) & 15) << 8 | 0x88);
        }
    }
    texture->UnlockRect(0);

    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(20, 25, -40), at(20, 25, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.9f, (float)width / height, 1.0f, 200.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // The vertices carry no normals to light, so their white diffuse colour is used as it is.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, vertices, 0, sizeof(BrickVertex));
    device->SetIndices(indices);
    std::vector<D3DXMATRIX> placements(bricks);
    for (int i = 0; i < bricks; i++) {
        // Forty bricks to a row makes 50 rows; brick 85 lands at x = 5, y = 2. The camera looks at
        // (20, 25), the middle of this grid.
        D3DXMatrixTranslation(&placements[i], (float)(i % 40), (float)(i / 40), 0.0f);
    }

    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < bricks; i++) {
            device->SetTransform(D3DTS_WORLD, &placements[i]);
            // The counts are 8 vertices and 12 triangles, which consume all 36 indices.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);

    // The device keeps references to bound resources, so they are unbound before the releases
    // below.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    texture->Release();
    indices->Release();
    vertices->Release();
    device->Release();
    direct3d->Release();
}

} // namespace

// Wall time is used so that rendering done on other threads counts towards the rate.
BENCHMARK(BM_DrawBatches_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
