// The Direct3D object: one adapter (the desktop in 32-bit colour), the formats it accepts and
// the capabilities it reports, and device creation.
#include <cstring>

#include "platform/d3d9_formats.h"
#include "platform/d3d9_internal.h"
#include "platform/window_internal.h"

// Answers what the single adapter can do and creates devices on it. The format checks and the
// capability table describe what the device code accepts, so a change on one side usually needs
// the same change on the other. Two process-wide test switches alter the answers: one makes device
// creation fail, the other replaces the capability table. The Direct3D object is reference
// counted, and a created device holds a reference to it.
static int g_FailDeviceCreation = 0;

void SimulateDeviceCreationFailure(int on)
{
    g_FailDeviceCreation = on;
}

// A separate flag marks the override as present, so a table of zeros can be installed too.
static bool s_HasCapsOverride = false;
static D3DCAPS9 s_CapsOverride;

void GetDefaultDeviceCaps(D3DCAPS9* caps)
{
    if (caps == nullptr) {
        return;
    }
    // Fields not set below report zero, which means the capability is absent.
    memset(caps, 0, sizeof(*caps));
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = 0;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO
        | D3DPRESENT_INTERVAL_THREE;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE
        | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS
        | D3DPRASTERCAPS_DEPTHBIAS;
    caps->ZCmpCaps = 0xFF;
    caps->SrcBlendCaps = 0x1FFF;
    caps->DestBlendCaps = 0x1FFF;
    caps->AlphaCmpCaps = 0xFF;
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = 4096;
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1.0e10f;
    caps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT
        | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR
        | D3DSTENCILCAPS_TWOSIDED;
    caps->FVFCaps = 8;
    caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE
        | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED
        | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA
        | D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA
        | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_LERP;
    // The same constant bounds the stage checks in the device's setters, so the reported limit
    // follows it.
    caps->MaxTextureBlendStages = D3D9_STAGE_COUNT;
    caps->MaxSimultaneousTextures = D3D9_STAGE_COUNT;
    caps->MaxActiveLights = 8;
    caps->MaxPointSize = 64.0f;
    caps->MaxPrimitiveCount = 0xFFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
    // Matches the range limit in the device's vertex constant setter and getter; change them
    // together.
    caps->MaxVertexShaderConst = 96;
    caps->PixelShaderVersion = D3DPS_VERSION(1, 4);
    caps->PixelShader1xMaxValue = 8.0f;
}

void SetDeviceCapsOverride(const D3DCAPS9* caps)
{
    s_HasCapsOverride = caps != nullptr;
    if (caps != nullptr) {
        s_CapsOverride = *caps;
    }
}

// The adapter and the device both answer capability queries through here, so an override also
// shows on devices that already exist. Callers check for null first, since the override branch
// writes without a check.
void CurrentDeviceCaps(D3DCAPS9* caps)
{
    if (s_HasCapsOverride) {
        *caps = s_CapsOverride;
    } else {
        GetDefaultDeviceCaps(caps);
    }
}

namespace {

// The count starts at 1 for the caller of Direct3DCreate9. Each device adds one and gives it back
// when destroyed, so this object outlives the caller's own release while a device exists.
struct Direct3D final : IDirect3D9 {
    ULONG references = 1;

    // No other interface can be reached from here; the output is cleared so that a caller who
    // ignores the result does not use a stale pointer.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        // The count is copied first because the members are gone after the delete.
        const ULONG left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    UINT GetAdapterCount() override { return 1; }

    // The single mode is the desktop's, listed only under the 32-bit format without alpha. Other
    // formats report zero modes, which makes EnumAdapterModes refuse even mode 0.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        return adapter == 0 && format == D3DFMT_X8R8G8B8 ? 1 : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override
    {
        // Mode numbers start at 0, so only mode 0 of the supported format passes.
        if (mode >= GetAdapterModeCount(adapter, format)) {
            return D3DERR_INVALIDCALL;
        }
        return GetAdapterDisplayMode(adapter, displayMode);
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // A client rectangle starts at 0, 0, so its right and bottom are the desktop's width and
        // height. The refresh rate is a fixed 60.
        RECT desktop;
        if (!GetClientRect(GetDesktopWindow(), &desktop)) {
            return D3DERR_NOTAVAILABLE;
        }
        *mode = { (UINT)desktop.right, (UINT)desktop.bottom, 60, D3DFMT_X8R8G8B8 };
        return D3D_OK;
    }

    // The desktop's 32-bit colour in a window; full screen also 16-bit colour, the display and
    // the back buffer in the same format.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
        BOOL windowed) override
    {
        if (adapter != 0 || (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF)) {
            return D3DERR_INVALIDCALL;
        }
        // In full screen a 16-bit display needs the very same back buffer format: R5G6B5 with
        // R5G6B5 passes, R5G6B5 with X1R5G5B5 does not. In a window these displays fall through to
        // the check below and are refused.
        if (!windowed && (adapterFormat == D3DFMT_R5G6B5 || adapterFormat == D3DFMT_X1R5G5B5)) {
            return backBufferFormat == adapterFormat ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        const bool displayOk = adapterFormat == D3DFMT_X8R8G8B8;
        // An unknown back buffer format is accepted because the device turns it into X8R8G8B8 on
        // creation.
        const bool backOk = backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8
            || backBufferFormat == D3DFMT_UNKNOWN;
        return displayOk && backOk ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
        D3DFORMAT checkFormat) override
    {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        // Depth usage is judged before target usage, and plain textures come last. D15S1 counts as
        // a depth format but is refused, as it is for the automatic depth surface.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return IsDepthFormat(checkFormat) && checkFormat != D3DFMT_D15S1 ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        if (usage & D3DUSAGE_RENDERTARGET) {
            const bool ok = checkFormat == D3DFMT_A8R8G8B8 || checkFormat == D3DFMT_X8R8G8B8;
            return ok && (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) ? D3D_OK
                                                                                                : D3DERR_NOTAVAILABLE;
        }
        return IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // The colour formats are ignored, because each supported depth format can go with any of them.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depthStencilFormat) override
    {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        return IsDepthFormat(depthStencilFormat) && depthStencilFormat != D3DFMT_D15S1 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) override
    {
        if (adapter != 0 || caps == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        CurrentDeviceCaps(caps);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* parameters,
        IDirect3DDevice9** device) override
    {
        if (device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        if (adapter != 0 || parameters == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Comes after the argument checks, so bad arguments still report an invalid call while the
        // switch is on.
        if (g_FailDeviceCreation) {
            return D3DERR_NOTAVAILABLE;
        }
        // The window named in the parameters wins; the focus window is only the fallback.
        HWND window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
        SDL_Window* const sdlWindow = SdlWindowOf(window);
        if (sdlWindow == nullptr) {
            fprintf(stderr, "CreateDevice: no window to draw in\n");
            return D3DERR_INVALIDCALL;
        }
        // The device starts with the reference that goes to the caller. Its pointer to this object
        // is set together with AddRef before Open, because the destructor releases that pointer
        // even when opening fails.
        D3D9Device* const made = new D3D9Device;
        made->direct3d = this;
        AddRef();
        const HRESULT opened = made->Open(sdlWindow, parameters);
        if (FAILED(opened)) {
            made->Release();
            return opened;
        }
        *device = made;
        return D3D_OK;
    }
};

} // namespace

// Any other version number yields null, which callers must check before use.
IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new Direct3D;
}
