// Frames per second of shadow volumes: each frame counts 100 capped edge-quad objects of a
// 112-face sphere into the stencil buffer at 1024 x 768, by depth-pass ("F" = 0, argument 0) or
// depth-fail ("F" = 1) counting. Ours goes through CRenderContext::DrawCurrentObject; the direct
// side sets the same built-in effects' parameters by hand and draws the same buffers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench_device.h"
#include "mesh/object3d.h"
#include "platform/d3dx9_math.h"
#include "platform/d3dx_effect.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

namespace {

// Both benchmarks run DrawFrames after OpenDevice has handed MakeVolumes to the bench device as
// its set-up callback, which fills g_Volumes. Every frame puts volume i at its fixed grid place
// and draws it either through the context, which takes it from currentObject, or through
// SetParameters and DrawVolume, once for the volume and once for its companion. The direct side
// reads its matrices back from the device, so the world matrix has to be set before the
// parameters.
constexpr int OBJECTS = 100;

std::vector<CRenderObject*> g_Volumes;

bool MakeVolumes()
{
    CRenderContext& c = g_RenderContext;
    if (!c.CreateShadowVolumeEffects()) {
        return false;
    }
    // The handler reads g_Volumes when the program exits, so it also covers the volumes pushed
    // after this registration. It is registered during main, so it runs before the vector's own
    // destructor.
    atexit([] {
        for (CRenderObject* volume : g_Volumes) {
            volume->Release();
            delete volume;
        }
        g_Volumes.clear();
    });
    c.SetPointLight(0, Vector3{ 0.0f, 40.0f, 100.0f }, 1, 1, 1, 0.01f, 1000.0f);
    CObject3D sphere;
    sphere.MakeSphere(1.0f, 8);   // 2 x 8 x 7 = 112 faces
    for (int i = 0; i < OBJECTS; ++i) {
        CRenderObject* volume = new CRenderObject();
        volume->AttachContext(&c);
        volume->BuildEdgeQuadsWithCapObject(&sphere);
        // Slot 0 is the light set above. The direct side looks up the light's position through
        // this slot and sends lightLevel as "Len".
        volume->lightSlot = 0;
        volume->lightLevel = 50.0f;
        g_Volumes.push_back(volume);
    }
    sphere.Free();
    return true;
}

bool OpenDevice()
{
    BenchDeviceOptions options;
    options.stencil = true;
    options.trueColourTextures = false;
    return OpenBenchDevice(options, MakeVolumes);
}

// Ten columns by ten rows at depth 60, with x from -18 to 18 and y from -14 to 13. Volume 37 is in
// column 7, row 3: x = 28 - 18 = 10, y = 9 - 14 = -5.
Matrix4x4 Placement(int i)
{
    Matrix4x4 m;
    m.Translate((float)(i % 10) * 4.0f - 18.0f, (float)(i / 10) * 3.0f - 14.0f, 60.0f);
    return m;
}

void DrawVolume(IDirect3DDevice9* device, ID3DXEffect* effect, const CRenderObject* o)
{
    // The vertex format and the 32-byte stride describe the same vertex and must change together.
    device->SetFVF(0x112);
    device->SetStreamSource(0, o->vertexBuffer, 0, 32);
    device->SetIndices(o->indexBuffer);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        effect->CommitChanges();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)o->drawVertexCount, 0,
            (UINT)(o->drawIndexCount / 3));
        effect->EndPass();
    }
    effect->End();
}

// The parameters DrawCurrentObject gives the effects, set by hand for one object.
void SetParameters(CRenderContext& c, ID3DXEffect* effect, const CRenderObject* o, bool nearPlane)
{
    D3DXMATRIX world, view, projection, viewProjection, inverseView;
    c.device->GetTransform(D3DTS_WORLD, &world);
    c.device->GetTransform(D3DTS_VIEW, &view);
    c.device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    const float* L = c.lights[o->lightSlot].position;
    const D3DXVECTOR4 light = { L[0], L[1], L[2], 0.0f };
    const D3DXVECTOR4 length = { o->lightLevel, o->lightLevel, o->lightLevel, 0.0f };
    effect->SetMatrix("matWorld", &world);
    effect->SetMatrix("matViewProj", &viewProjection);
    effect->SetVector("Light", &light);
    effect->SetVector("Len", &length);
    if (nearPlane) {
        D3DXMatrixInverse(&inverseView, nullptr, &view);
        // The plane lies 0.1 beyond the near plane, so geometry projected onto it is not cut by
        // near clipping. Rows 2 and 3 of the inverse view are the camera's forward axis and
        // position. With the camera at the origin looking along +z and nearPlane 1, the plane is
        // (0, 0, 1, -1.1).
        const float zNear = c.nearPlane + 0.1f;
        const float f[3] = { inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2] };
        const float* p = inverseView.m[3];
        Vector4 plane = { f[0], f[1], f[2],
            -(f[0] * (p[0] + zNear * f[0]) + f[1] * (p[1] + zNear * f[1]) + f[2] * (p[2] + zNear * f[2])) };
        Matrix4x4 nearProjection;
        nearProjection.SetShadowProjection(Vector4{ L[0], L[1], L[2], 1.0f }, plane);
        const D3DXVECTOR4 near4 = { zNear, zNear, zNear, 1.0f };
        effect->SetMatrix("matView", &view);
        effect->SetMatrix("matProjNearPlane", &nearProjection);
        effect->SetVector("ZNear", &near4);
    }
}

void DrawFrames(benchmark::State& state, bool ours)
{
    if (!OpenDevice()) {
        state.SkipWithError("no Direct3D device or no shadow-volume effects");
        return;
    }
    CRenderContext& c = g_RenderContext;
    IDirect3DDevice9* device = c.device;
    const int method = (int)state.range(0);
    c.SetVariable("F", method);
    // Depth-pass takes effects 7 and 8, depth-fail 13 and 14.
    ID3DXEffect* main = c.builtInEffects[7 + (method == 1 ? 6 : 0)];
    ID3DXEffect* twin = c.builtInEffects[7 + (method == 1 ? 7 : 1)];
    for (auto _ : state) {
        if (!c.BeginFrame()) {
            continue;
        }
        c.ClearFrame();
        // Stencil counts would otherwise carry over from the previous frame.
        c.ClearStencil();
        c.SetPerspectiveProjection();
        for (int i = 0; i < OBJECTS; ++i) {
            CRenderObject* volume = g_Volumes[i];
            c.SetWorldMatrix(Placement(i));
            if (ours) {
                c.currentObject = volume;
                c.DrawCurrentObject();
            } else {
                SetParameters(c, main, volume, method == 0);
                DrawVolume(device, main, volume);
                // The light slot and level still come from the volume, where MakeVolumes set them;
                // only the buffers are the companion's.
                SetParameters(c, twin, volume, method == 0);
                DrawVolume(device, twin, volume->companion);
            }
        }
        c.currentObject = nullptr;
        c.EndFrame();
        c.PresentFrame();
    }
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ShadowVolumes_Ours(benchmark::State& state)
{
    DrawFrames(state, true);
}

void BM_ShadowVolumes_DirectDevice(benchmark::State& state)
{
    DrawFrames(state, false);
}

BENCHMARK(BM_ShadowVolumes_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShadowVolumes_DirectDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
