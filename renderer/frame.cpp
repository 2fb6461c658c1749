// The frame: clears, beginning a frame with lost-device recovery, ending it (flush, back buffer,
// dirty texture rectangles), presenting with the frames-per-second figure, and shutting down.
#include <cstdlib>

#include "platform/clock.h"
#include "renderer/device_setup.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

static void ResetTextureStages(IDirect3DDevice9* device)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

static void ClearWith(CRenderContext* context, D3DCOLOR colour)
{
    if (context->device == nullptr) {
        return;
    }
    DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    if (context->stencilEnabled) {
        flags |= D3DCLEAR_STENCIL;
    }
    context->device->Clear(0, nullptr, flags, colour, 1.0f, 0);
    ResetTextureStages(context->device);
}

void CRenderContext::ClearFrame()
{
    ClearWith(this, 0x00000000);
}

void CRenderContext::ClearFrameColor(float r, float g, float b)
{
    ClearWith(this, PackOpaque(r, g, b));
}

void CRenderContext::ClearDepth()
{
    if (g_RenderContext.device != nullptr) {
        g_RenderContext.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
}

void CRenderContext::ClearDepthRect(int left, int top, int right, int bottom)
{
    const RECT rect = { left, top, right, bottom };
    if (device != nullptr) {
        device->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
}

void CRenderContext::ClearStencil()
{
    if (stencilEnabled && device != nullptr) {
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    }
}

// The recovery after a lost device: release what lives in the default pool, reset, and make it
// again. Render targets that cannot be made again are switched off rather than reused.
static void RecoverLostDevice(CRenderContext* context)
{
    IDirect3DDevice9* device = context->device;
    context->LoseBuiltInEffects();
    device_setup::ReleaseDefaultPoolObjects(context);
    // A device lost while a render target is current holds the target's texture and the back
    // buffer's saved surfaces; the reset fails while any of them is referenced, and the device would
    // stay lost. The back buffer becomes current again and the saved surfaces are released.
    if (context->currentTarget != TARGET_BACK_BUFFER) {
        if (context->savedRenderTarget != nullptr) {
            device->SetRenderTarget(0, context->savedRenderTarget);
        }
        device->SetDepthStencilSurface(context->savedDepthSurface);
        if (context->savedRenderTarget != nullptr) {
            context->savedRenderTarget->Release();
        }
        if (context->savedDepthSurface != nullptr) {
            context->savedDepthSurface->Release();
        }
        context->savedRenderTarget = nullptr;
        context->savedDepthSurface = nullptr;
        context->currentTarget = TARGET_BACK_BUFFER;
    }
    context->ReleaseRenderTargets();
    const HRESULT result = device->Reset(&context->presentParameters);
    if (result != D3D_OK && g_RenderLogEnabled) {
        WriteRenderLog("ERROR");
        if (result == D3DERR_DRIVERINTERNALERROR) {
            WriteRenderLog("drvier error");
        } else if (result == D3DERR_INVALIDCALL) {
            WriteRenderLog("invalid call");
        } else if (result == D3DERR_OUTOFVIDEOMEMORY) {
            WriteRenderLog("memory");
        } else if (result == D3DERR_DEVICELOST) {
            WriteRenderLog("lost");
        }
    }
    context->ResetBuiltInEffects();
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &context->backBuffer);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Both samplers go back to linear filtering, as device creation set them; binding a texture
    // to stage 1 never sets filters itself.
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    device_setup::RestoreRenderObjects(device);
    context->CreateRenderTargets();
    if (context->renderTargetsEnabled) {
        for (int i = 0; i < context->renderTargetCount && i < RENDER_TARGET_MAX; ++i) {
            context->SetState(9, TARGET_TEXTURE_FIRST + i);
            context->SetState(1, 1);
            context->ClearFrame();
        }
        context->SetState(9, TARGET_BACK_BUFFER);
    }
    context->ReplayLights();
}

bool CRenderContext::BeginFrame()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    g_TimerNow = counter.QuadPart;
    g_FrameStartCounter = g_TimerNow;
    framesPerSecond = 60.0f;
    frameCounters[0] = frameCounters[1] = frameCounters[2] = 0;
    // Before a device is opened, or after Shutdown, there is no device to ask or draw on.
    if (device == nullptr) {
        return false;
    }
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICENOTRESET) {
        RecoverLostDevice(this);
        return false;
    }
    if (level != D3D_OK) {
        return false;
    }
    device->BeginScene();
    return true;
}

// Hands the union of a manager's recorded rectangles to each texture and clears them.
static void UploadDirtyRects(CTextureManager* manager)
{
    if (manager->slots == nullptr) {
        return;
    }
    for (int number = 0; number < TEXTURE_SLOT_COUNT; ++number) {
        CTexture* texture = manager->slots[number];
        if (texture == nullptr || texture->dirtyRects.first == nullptr) {
            continue;
        }
        RECT all = { texture->dirtyRects.first->value.left, texture->dirtyRects.first->value.top,
            texture->dirtyRects.first->value.right, texture->dirtyRects.first->value.bottom };
        for (auto* node = texture->dirtyRects.first; node != nullptr; node = node->next) {
            const DirtyRect& r = node->value;
            all.left = r.left < all.left ? r.left : all.left;
            all.top = r.top < all.top ? r.top : all.top;
            all.right = r.right > all.right ? r.right : all.right;
            all.bottom = r.bottom > all.bottom ? r.bottom : all.bottom;
        }
        if (texture->texture != nullptr) {
            texture->texture->AddDirtyRect(&all);
        }
        texture->dirtyRects.Clear();
    }
}

void CRenderContext::EndFrame()
{
    if (device == nullptr) {
        return;
    }
    FlushQuadBatch();
    if (currentTarget != TARGET_BACK_BUFFER) {
        currentTarget = TARGET_BACK_BUFFER;
        device->SetRenderTarget(0, savedRenderTarget);
        device->SetDepthStencilSurface(savedDepthSurface);
        device->SetViewport(&savedViewport);
        RebuildViewportMatrix(savedViewport);
        if (savedRenderTarget != nullptr) {
            savedRenderTarget->Release();
        }
        if (savedDepthSurface != nullptr) {
            savedDepthSurface->Release();
        }
        savedRenderTarget = nullptr;
        savedDepthSurface = nullptr;
    }
    UploadDirtyRects(textures);
    UploadDirtyRects(lightmapPages);
    device->EndScene();
}

void CRenderContext::PresentFrame()
{
    if (device == nullptr) {
        return;
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    const float ms = ReadFrameTimer();
    framesPerSecond = 1000.0f / ms;
}

void CRenderContext::ReleaseBuiltInResources()
{
    for (int entry = 3; entry >= 0; --entry) {
        builtInObjects[entry]->Release();
    }
    if (blackTexture != nullptr) {
        blackTexture->Release();
    }
    if (whiteTexture != nullptr) {
        whiteTexture->Release();
    }
    blackTexture = nullptr;
    whiteTexture = nullptr;
}

void CRenderContext::Shutdown()
{
    ReleaseBuiltInResources();
    ReleaseRenderObjectBuffers(device);
    UnregisterDeviceRenderObjects(device);
    ReleaseBuiltInEffects();
    FreeLightmapAtlas();
    textures->groupTag = nullptr;
    textures->FreeGroup();
    // The pixel shaders were made on this device: kept, they would outlive it.
    ReleasePixelShaders();
    if (quadVertexBuffer != nullptr) {
        quadVertexBuffer->Release();
    }
    if (lineVertexBuffer != nullptr) {
        lineVertexBuffer->Release();
    }
    quadVertexBuffer = nullptr;
    lineVertexBuffer = nullptr;
    // A shutdown while a render target is current still holds the back buffer's surfaces: they are
    // released with the device rather than leaked.
    if (savedRenderTarget != nullptr) {
        savedRenderTarget->Release();
    }
    if (savedDepthSurface != nullptr) {
        savedDepthSurface->Release();
    }
    savedRenderTarget = nullptr;
    savedDepthSurface = nullptr;
    if (backBuffer != nullptr) {
        backBuffer->Release();
        backBuffer = nullptr;
    }
    ReleaseRenderTargets();
    if (device != nullptr) {
        device->Release();
    }
    if (direct3D != nullptr) {
        direct3D->Release();
    }
    // Render objects made without a device take the default one: it must not name a released device.
    if (g_DefaultDevice == device) {
        g_DefaultDevice = nullptr;
    }
    device = nullptr;
    direct3D = nullptr;
    adapter = -1;
    currentTarget = TARGET_BACK_BUFFER;
}
