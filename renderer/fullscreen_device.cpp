// Opening the device full screen: the display mode nearest the requested size, 16-bit or 32-bit
// colour by the mode asked for, hardware vertex processing, and a first cleared frame shown.
#include <cstdio>
#include <cstring>

#include "renderer/device_setup.h"
#include "renderer/render_object.h"

namespace {

// Render-target texture formats in the order a full-screen device tries them.
const D3DFORMAT FULLSCREEN_TARGET_FORMATS[3] = { D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R8G8B8 };

bool AcceptsFullscreen(IDirect3D9* direct3D, UINT adapter, D3DFORMAT format)
{
    return direct3D->CheckDeviceType(adapter, D3DDEVTYPE_HAL, format, format, FALSE) == D3D_OK;
}

// The first adapter that takes the mode's colour full screen (R5G6B5, else X1R5G5B5, for 16-bit
// colour; X8R8G8B8 otherwise), or 0 when none does.
int ChooseFullscreenAdapter(IDirect3D9* direct3D, int mode)
{
    const UINT adapters = direct3D->GetAdapterCount();
    for (UINT i = 0; adapters > 1 && i < adapters; ++i) {
        const bool takes = mode == 1
            ? AcceptsFullscreen(direct3D, i, D3DFMT_R5G6B5) || AcceptsFullscreen(direct3D, i, D3DFMT_X1R5G5B5)
            : AcceptsFullscreen(direct3D, i, D3DFMT_X8R8G8B8);
        if (takes) {
            return (int)i;
        }
    }
    return 0;
}

// The requested size when a display mode has it exactly; else the mode found best going through
// the list (wider or taller than the best so far, and not wider than asked). When no mode is
// narrower than the request the best stays 0 x 0: the request is kept then, since a device of
// no pixels cannot open and a size of 0 would divide the projections by zero.
void ChooseModeSize(IDirect3D9* direct3D, int* w, int* h)
{
    const UINT modes = direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    int bestWidth = 0, bestHeight = 0;
    for (UINT i = 0; i < modes; ++i) {
        D3DDISPLAYMODE displayMode;
        if (direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &displayMode) != D3D_OK) {
            continue;
        }
        const int modeWidth = (int)displayMode.Width, modeHeight = (int)displayMode.Height;
        if (modeWidth == *w && modeHeight == *h) {
            return;
        }
        if ((modeWidth > bestWidth || modeHeight > bestHeight) && modeWidth <= *w) {
            bestWidth = modeWidth;
            bestHeight = modeHeight;
        }
    }
    if (bestWidth > 0 && bestHeight > 0) {
        *w = bestWidth;
        *h = bestHeight;
    }
}

// The depth format for the colour format: with the stencil asked for, one with a stencil part
// first (D24S8, and for 16-bit colour D15S1); else, or when none goes, the first plain one.
D3DFORMAT ChooseFullscreenDepth(CRenderContext* context, D3DFORMAT colour, bool sixteenBit, bool stencilWanted)
{
    IDirect3D9* const direct3D = context->direct3D;
    const UINT adapter = (UINT)context->adapter;
    static const D3DFORMAT stencilFormats16[] = { D3DFMT_D24S8, D3DFMT_D15S1 };
    static const D3DFORMAT stencilFormats32[] = { D3DFMT_D24S8 };
    static const D3DFORMAT plainFormats16[] = { D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32 };
    static const D3DFORMAT plainFormats32[] = { D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16 };
    context->stencilEnabled = 0;
    if (stencilWanted) {
        const D3DFORMAT withStencil = device_setup::FirstDepthFormat(direct3D, adapter, colour, colour,
            sixteenBit ? stencilFormats16 : stencilFormats32, sixteenBit ? 2 : 1);
        if (withStencil != D3DFMT_UNKNOWN) {
            context->stencilEnabled = 1;
            return withStencil;
        }
    }
    return device_setup::FirstDepthFormat(direct3D, adapter, colour, colour,
        sixteenBit ? plainFormats16 : plainFormats32, 3);
}

}  // namespace

int CRenderContext::InitDeviceFullscreen(int w, int h, int mode)
{
    for (LightSlot& light : lights) {
        light.enabled = 0;
    }
    if (g_CurrentRenderContext == nullptr) {
        g_CurrentRenderContext = this;
    }
    // A device that failed to open in create mode is opened again in create mode.
    const bool createMode = adapter == -1 || device == nullptr;
    if (adapter == -1) {
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (direct3D == nullptr) {
            fprintf(stderr, "InitDeviceFullscreen: no Direct3D object\n");
            return 0;
        }
        adapter = ChooseFullscreenAdapter(direct3D, mode);
    }
    ChooseModeSize(direct3D, &w, &h);
    width = w;
    height = h;

    if (mode != 1 && !AcceptsFullscreen(direct3D, (UINT)adapter, D3DFMT_X8R8G8B8)) {
        mode = 1;
    }
    const bool sixteenBit = mode == 1;
    const D3DFORMAT colour = !sixteenBit ? D3DFMT_X8R8G8B8
        : AcceptsFullscreen(direct3D, (UINT)adapter, D3DFMT_R5G6B5) ? D3DFMT_R5G6B5
                                                                    : D3DFMT_X1R5G5B5;
    const D3DFORMAT depth = ChooseFullscreenDepth(this, colour, sixteenBit, stencilEnabled != 0);
    const int formatIndex = (mode == 1 ? 0 : mode == 2 ? 1 : 2) * 2;
    fullscreenFormats[formatIndex] = colour;
    fullscreenFormats[formatIndex + 1] = depth;
    adapterFormat = colour;

    memset(&presentParameters, 0, sizeof presentParameters);
    presentParameters.Windowed = FALSE;
    presentParameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    presentParameters.EnableAutoDepthStencil = TRUE;
    presentParameters.BackBufferFormat = colour;
    presentParameters.AutoDepthStencilFormat = depth;
    presentParameters.BackBufferWidth = (UINT)width;
    presentParameters.BackBufferHeight = (UINT)height;
    presentParameters.BackBufferCount = 1;
    presentParameters.hDeviceWindow = window;
    presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    presentParameters.FullScreen_RefreshRateInHz = 0;
    presentParameters.PresentationInterval = device_setup::PresentationInterval(GetVariable("L"));
    viewport = { 0, 0, (DWORD)width, (DWORD)height, 0.0f, 1.0f };

    if (createMode) {
        device_setup::ForgetTextures(textures);
        D3DCAPS9 deviceCaps;
        memset(&deviceCaps, 0, sizeof deviceCaps);
        direct3D->GetDeviceCaps((UINT)adapter, D3DDEVTYPE_HAL, &deviceCaps);
        const DWORD flags = device_setup::ChooseVertexProcessing(this, deviceCaps, D3DCREATE_HARDWARE_VERTEXPROCESSING);
        g_CapsBumpEnvMap = (deviceCaps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0;
        if (!device_setup::CreateNewDevice(this, flags)) {
            fprintf(stderr, "InitDeviceFullscreen: no device for %d x %d in %d-bit colour\n", width, height,
                sixteenBit ? 16 : 32);
            direct3D->Release();
            direct3D = nullptr;
            adapter = -1;
            return 0;
        }
    } else {
        device_setup::ResetInPlace(this);
    }
    const int largest = GetVariable("D");
    for (int i = 0; i < renderTargetCount && i < RENDER_TARGET_MAX; ++i) {
        if (renderTargetSizes[i] > largest) {
            renderTargetSizes[i] = largest;
        }
    }
    device_setup::FinishOpening(this, FULLSCREEN_TARGET_FORMATS, 3);

    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    ClearFrame();
    PresentFrame();
    if (renderTargetsEnabled) {
        for (int i = 0; i < renderTargetCount && i < RENDER_TARGET_MAX; ++i) {
            SetState(9, TARGET_TEXTURE_FIRST + i);
            SetState(1, 1);
            ClearFrame();
        }
        SetState(9, TARGET_BACK_BUFFER);
    }
    return 1;
}
