// The render context record: construction, opening and resetting the device, the resources made
// right after it, viewports, small accessors and the performance-counter frame timer.
#include "renderer/render_context.h"
#include "renderer/device_setup.h"
#include "renderer/render_object.h"

#include <cstring>

#include "platform/clock.h"

// Brings a Direct3D 9 device from nothing to ready for drawing, and takes a working one through a
// reset. InitDevice runs the sequence: it fills the presentation parameters, then either creates
// the device with its resources or resets the existing one, and both ways end in FinishOpening.
// What must be given up before a reset and what survives it depends on the memory pool, so the
// order of release, reset and restore matters. Capability results travel through engine variables
// and globals, which later steps read to clamp render-target sizes and to decide which buffers to
// rebuild. The context is a global object, so its constructor runs before main and makes no device
// calls itself.
CRenderContext g_RenderContext;
// Set by the first InitDevice call that finds it null; later calls from another context leave it
// alone.
CRenderContext* g_CurrentRenderContext = nullptr;
IDirect3DDevice9* g_DefaultDevice = nullptr;
// Written by ChooseVertexProcessing and read around a reset, where it decides whether the render
// objects' buffers are released and rebuilt. It must not change between those two steps.
uint8_t g_HardwareVertexProcessing = 0;
uint8_t g_CapsPixelShader20 = 0;
uint8_t g_CapsDot3 = 0;
uint8_t g_CapsPixelShader14 = 0;
uint8_t g_CapsMultiTexture = 0;
uint8_t g_CapsBumpEnvMap = 0;
uint8_t g_RenderLogEnabled = 0;
// Counts per second, zero until StartFrameTimer has run. ReadFrameTimer divides by it.
int64_t g_TimerFrequency = 0;
int64_t g_TimerNow = 0;
int64_t g_FrameStartCounter = 0;

// An adapter of -1 marks a context that has not opened Direct3D yet; InitDevice tests for it. The
// pointers start null because the release and creation code tests them before use.
CRenderContext::CRenderContext()
    : framesPerSecond(0), currentTarget(0), textureNumberOffset2(1), stencilEnabled(0), renderTargetCount(0),
      lightInUse{}, lightmapEntryStage0(0), lightmapEntryStage1(0), specularEnabled(1), textureNumberOffset3(0),
      textureNumberOffset4(0), frameCounters{}, lightmapCellMaps{}, textureNumberOffset1(0),
      textureNumberOffset0(0), renderTargetSizes{ 128, 256, 256, 256, 256, 256, 256, 256, 256, 256 },
      renderTargetSizesSet(0), passTarget(NO_PASS_TARGET), textureCallbacks{}, parameterBinder(nullptr),
      pixelShaders{}, vertexDeclarations{}, quadBatchCount(0), quadBatchVertices(nullptr), quadBatchSaved(nullptr),
      cachedEffect(nullptr), techniqueEffect(nullptr), envMapEffectA(nullptr), envMapEffectB(nullptr),
      builtInEffects{}, envMapEffectsCreated(0), adapter(-1), adapterFormat(D3DFMT_UNKNOWN),
      targetTextureFormat(D3DFMT_UNKNOWN), targetDepthFormat(D3DFMT_UNKNOWN), fullscreenFormats{},
      blackTexture(nullptr), whiteTexture(nullptr), savedStageTextures{}, direct3D(nullptr), device(nullptr),
      targetTextures{}, targetSurfaces{}, targetDepthSurfaces{}, targetViewports{}, backBuffer(nullptr),
      savedRenderTarget(nullptr), savedDepthSurface(nullptr), caps{}, presentParameters{}, viewport{},
      savedViewport{}, quadVertexBuffer(nullptr), lineVertexBuffer(nullptr), stageOp0(4), stageOp1(4),
      window(nullptr), instance(nullptr), width(1024), height(768), aspect(1.0f), focal(768.0f), nearPlane(0.1f),
      farPlane(3000.0f), renderTargetsEnabled(0), renderTargetBaseSize(256), lights{}, lightCount(0),
      currentObject(nullptr), projectionObject(nullptr), builtInObjects{},
      boundTexture{ NO_TEXTURE_BOUND, NO_TEXTURE_BOUND, NO_TEXTURE_BOUND, NO_TEXTURE_BOUND }, ambientColor{},
      shaderObject(nullptr), offset2DX(0), offset2DY(0), lightmapNextSlot(0), lightmapSlotPages{}
{
    SetDefaultVariables();
    for (CRenderObject*& object : builtInObjects) {
        object = new CRenderObject();
    }
    // Two separate managers: one for numbered textures, one for lightmap pages. Each is shared by
    // three accessor members, which hold plain pointers to it and own nothing.
    textures = new CTextureManager(this);
    lightmapPages = new CTextureManager(this);
    textureObjects.manager = textureHandles.manager = textureSlots.manager = textures;
    lightmapObjects.manager = lightmapHandles.manager = lightmapSlots.manager = lightmapPages;
}

CRenderContext::~CRenderContext()
{
    // The built-in objects go before the texture managers, and each is released before its memory
    // is deleted.
    for (CRenderObject*& object : builtInObjects) {
        object->Release();
        delete object;
        object = nullptr;
    }
    delete textures;
    delete lightmapPages;
    ClearVariables();
    // Lightmap entries hold raw pointers to their pixels, so the pixels are freed while the list
    // still has its entries.
    FreeLightmapEntryPixels();
    lightmapPageList.Clear();
    // These buffers are given to free, so whoever allocates them must use malloc or its relatives,
    // not new. A null pointer is accepted.
    free(quadBatchVertices);
    free(quadBatchSaved);
    for (uint8_t* map : lightmapCellMaps) {
        free(map);
    }
}

// Maps a number of vertical blanks to wait for onto the Direct3D constant. Values outside 1 to 3,
// such as 0, -5 or 4, present at once without waiting.
DWORD device_setup::PresentationInterval(int value)
{
    switch (value) {
    case 1:
        return D3DPRESENT_INTERVAL_ONE;
    case 2:
        return D3DPRESENT_INTERVAL_TWO;
    case 3:
        return D3DPRESENT_INTERVAL_THREE;
    default:
        return D3DPRESENT_INTERVAL_IMMEDIATE;
    }
}

// The candidates are in order of preference: the first one that can be paired with the target
// format under the given display format wins. Returns D3DFMT_UNKNOWN when none fits, so callers
// must reckon with that value.
D3DFORMAT device_setup::FirstDepthFormat(IDirect3D9* direct3D, UINT adapter, D3DFORMAT displayFormat,
    D3DFORMAT targetFormat, const D3DFORMAT* candidates, int count)
{
    for (int i = 0; i < count; ++i) {
        if (direct3D->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, displayFormat, targetFormat, candidates[i])
            == D3D_OK) {
            return candidates[i];
        }
    }
    return D3DFMT_UNKNOWN;
}

// Turns the device capabilities into globals and engine variables and returns the behaviour flags
// for CreateDevice. It has to run before the device is made, because CreateDeviceResources reads
// the "D" variable stored here.
DWORD device_setup::ChooseVertexProcessing(CRenderContext* context, const D3DCAPS9& caps, DWORD hardwareFlag)
{
    context->VariableRef("D") = (int)caps.MaxTextureWidth;
    g_CapsMultiTexture = caps.MaxSimultaneousTextures > 1;
    g_CapsDot3 = (caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
    // Direct3D packs a shader version with the major number in the second byte and the minor in
    // the lowest, under a fixed high word, so a plain unsigned comparison orders versions
    // correctly: 1.4 is 0xFFFF0104 and 2.0 is 0xFFFF0200.
    g_CapsPixelShader14 = caps.PixelShaderVersion >= (DWORD)D3DPS_VERSION(1, 4);
    if (caps.PixelShaderVersion >= (DWORD)D3DPS_VERSION(2, 0)) {
        g_CapsPixelShader20 = 1;
        context->VariableRef("Pixel Shaders 2.0") = 1;
    } else {
        g_CapsPixelShader20 = 0;
    }
    DWORD flags;
    const EngineVariable* hardwareWanted = context->FindVariable("R");
    // Only a variable that exists and holds 0 forces software processing; a missing one counts as
    // a wish for hardware.
    if (hardwareWanted != nullptr && hardwareWanted->value == 0) {
        g_HardwareVertexProcessing = 0;
        // D3DCREATE_FPU_PRESERVE keeps Direct3D from lowering the calling thread's floating-point
        // precision, which would alter double arithmetic elsewhere in the program.
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
        // "T" is cleared only if the caller asked for pure hardware processing. InitDevice passes
        // the mixed flag, so on its path "T" keeps its value here.
        if (hardwareFlag == D3DCREATE_HARDWARE_VERTEXPROCESSING) {
            context->VariableRef("T") = 0;
        }
    } else {
        g_HardwareVertexProcessing = 1;
        context->VariableRef("T") = 1;
        // Extracts the major vertex shader version: 0xFFFE0101 gives 1 and falls back to software,
        // 0xFFFE0200 gives 2 and keeps the requested flag.
        if (((caps.VertexShaderVersion >> 8) & 0xFF) < 2) {
            context->VariableRef("T") = 0;
            g_HardwareVertexProcessing = 0;
            flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
        } else {
            flags = hardwareFlag | D3DCREATE_FPU_PRESERVE;
        }
    }
    context->VariableRef("S") = (caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) ? 1 : 0;
    return flags;
}

// Empties a manager before a new device is created. The slot table is freed and nulled before
// Clear, so Clear cannot meet the freed pointer.
void device_setup::ForgetTextures(CTextureManager* manager)
{
    manager->groupTag = nullptr;
    manager->FreeGroup();
    free(manager->slots);
    manager->slots = nullptr;
    manager->Clear();
}

// Tries the hardware device first and, only if that fails, the reference rasteriser with software
// vertex processing. On failure the device pointer is nulled, which makes the next InitDevice call
// take the create path again.
bool device_setup::CreateNewDevice(CRenderContext* context, DWORD flags)
{
    IDirect3D9* const direct3D = context->direct3D;
    const UINT adapter = (UINT)context->adapter;
    if (direct3D->CreateDevice(adapter, D3DDEVTYPE_HAL, context->window, flags, &context->presentParameters,
            &context->device)
            != D3D_OK
        && direct3D->CreateDevice(adapter, D3DDEVTYPE_REF, context->window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
               &context->presentParameters, &context->device)
            != D3D_OK) {
        context->device = nullptr;
        return false;
    }
    IDirect3DDevice9* const device = context->device;
    SetDefaultDevice(device);
    // Room for four vertices of 24 bytes: position 12, colour 4, texture coordinates 8. The
    // managed pool lets both this buffer and the next survive a device reset, so ResetInPlace
    // leaves them alone.
    device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED,
        &context->quadVertexBuffer, nullptr);
    // Four vertices of 16 bytes: position 12 and colour 4.
    device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
        &context->lineVertexBuffer, nullptr);
    context->CreateDeviceResources();
    // A new device has no lights set, so every slot is marked free.
    memset(context->lightInUse, 0, sizeof context->lightInUse);
    return true;
}

// Direct3D refuses a reset while default-pool resources or references to the back buffer are still
// held. The back buffer reference dropped here is the one FinishOpening took; FinishOpening
// fetches it again afterwards.
void device_setup::ReleaseDefaultPoolObjects(CRenderContext* context)
{
    IDirect3DDevice9* const device = context->device;
    RenderObjectsOnLostDevice(device);
    if (g_HardwareVertexProcessing) {
        ReleaseRenderObjectBuffers(device);
    }
    if (context->backBuffer != nullptr) {
        context->backBuffer->Release();
        context->backBuffer = nullptr;
    }
}

// Mirror of ReleaseDefaultPoolObjects: buffers are rebuilt first, under the same vertex processing
// test, and only then are the objects told of the reset.
void device_setup::RestoreRenderObjects(IDirect3DDevice9* device)
{
    if (g_HardwareVertexProcessing) {
        RebuildRenderObjectBuffers(device);
    }
    RenderObjectsOnResetDevice(device);
}

// Everything that would block the reset is given up first, then restored in turn. Render targets
// are not remade here: FinishOpening does that for both the create and reset paths. A reset also
// drops the device's lights, hence the replay from the context's own records.
void device_setup::ResetInPlace(CRenderContext* context)
{
    ReleaseDefaultPoolObjects(context);
    context->ReleaseRenderTargets();
    context->LoseBuiltInEffects();
    context->device->Reset(&context->presentParameters);
    RestoreRenderObjects(context->device);
    context->ResetBuiltInEffects();
    context->ReplayLights();
}

// Runs after both a creation and a reset, since a reset returns render and sampler states to their
// defaults and leaves the context without targets or a back buffer pointer. Lighting has to be
// switched off explicitly because Direct3D starts with it on.
void device_setup::FinishOpening(CRenderContext* context, const D3DFORMAT* targetFormats, int targetFormatCount)
{
    IDirect3DDevice9* const device = context->device;
    context->CreateRenderTargets(targetFormats, targetFormatCount);
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &context->backBuffer);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    }
    context->currentTarget = TARGET_BACK_BUFFER;
}

// Returns 1 when the device is ready and 0 on failure; the third argument is ignored. Width and
// height are stored before anything can fail, so they hold the requested size even after a 0.
int CRenderContext::InitDevice(int w, int h, int)
{
    if (g_CurrentRenderContext == nullptr) {
        g_CurrentRenderContext = this;
    }
    width = w;
    height = h;
    // A device that failed to open in create mode is opened again in create mode.
    const bool createMode = adapter == -1 || device == nullptr;
    // If Direct3D itself cannot be opened, adapter stays -1 and the next call tries again from
    // here.
    if (adapter == -1) {
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (direct3D == nullptr) {
            return 0;
        }
        const UINT adapters = direct3D->GetAdapterCount();
        adapter = 0;
        // With several adapters, the first that supports a hardware device with a 32-bit X8R8G8B8
        // display and back buffer is taken. With one adapter, or when none qualifies, the choice
        // stays 0.
        for (UINT i = 0; adapters > 1 && i < adapters; ++i) {
            if (direct3D->CheckDeviceType(i, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE) == D3D_OK) {
                adapter = (int)i;
                break;
            }
        }
    }
    // Zeroing also sets the full-screen refresh rate to 0, which Direct3D demands in windowed
    // mode, and turns multisampling off.
    memset(&presentParameters, 0, sizeof presentParameters);
    presentParameters.Windowed = TRUE;
    presentParameters.SwapEffect = D3DSWAPEFFECT_FLIP;
    presentParameters.EnableAutoDepthStencil = TRUE;
    D3DDISPLAYMODE mode;
    if (direct3D->GetAdapterDisplayMode(0, &mode) != D3D_OK) {
        return 0;
    }
    presentParameters.BackBufferFormat = mode.Format;
    adapterFormat = mode.Format;

    // stencilEnabled is a request on entry and the result on exit. If D24S8 does not match the
    // display format it ends as 0, and a later call will not ask for stencil again unless someone
    // sets it.
    const uint8_t stencilWanted = stencilEnabled;
    stencilEnabled = 0;
    if (stencilWanted
        && direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, mode.Format, mode.Format, D3DFMT_D24S8) == D3D_OK) {
        presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        stencilEnabled = 1;
    } else {
        static const D3DFORMAT depthFormats[] = { D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16 };
        presentParameters.AutoDepthStencilFormat
            = device_setup::FirstDepthFormat(direct3D, 0, mode.Format, mode.Format, depthFormats, 3);
    }
    presentParameters.BackBufferWidth = (UINT)width;
    presentParameters.BackBufferHeight = (UINT)height;
    presentParameters.BackBufferCount = 1;
    presentParameters.hDeviceWindow = window;
    // Without this flag the back buffer's pixels could not be locked for access by the processor.
    presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    presentParameters.PresentationInterval = device_setup::PresentationInterval(GetVariable("L"));

    if (createMode) {
        device_setup::ForgetTextures(textures);
        direct3D->GetDeviceCaps((UINT)adapter, D3DDEVTYPE_HAL, &caps);
        const DWORD flags = device_setup::ChooseVertexProcessing(this, caps, D3DCREATE_MIXED_VERTEXPROCESSING);
        if (caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) {
            VariableRef("A") = 1;
        }
        if (!device_setup::CreateNewDevice(this, flags)) {
            return 0;
        }
    } else {
        // A device that is not in working order makes the call return 0 here, before any resource
        // has been released.
        if (device->TestCooperativeLevel() != D3D_OK) {
            return 0;
        }
        device_setup::ResetInPlace(this);
    }
    // Creation and reset both set the viewport to the whole back buffer, so the stored copy is
    // read back from the device.
    device->GetViewport(&viewport);
    device_setup::FinishOpening(this, device_setup::WINDOWED_TARGET_FORMATS, 3);
    return 1;
}

// Called from CreateNewDevice only, not on a reset: the textures made here are in the managed pool
// and survive one.
void CRenderContext::CreateDeviceResources()
{
    StartFrameTimer();
    SetState(4, 1);
    SetState(4, 5);
    // Default sizes are filled in only if nobody chose sizes earlier. A base of 256 gives 128 for
    // entry 0 and 256 for the other nine.
    if (!renderTargetSizesSet) {
        renderTargetSizes[0] = renderTargetBaseSize / 2;
        for (int i = 1; i < RENDER_TARGET_MAX; ++i) {
            renderTargetSizes[i] = renderTargetBaseSize;
        }
        renderTargetSizesSet = 1;
    }
    const int largest = GetVariable("D");
    // Clamps to the widest texture the device takes, as stored under "D". With a limit of 2048, a
    // base of 4096 gives 2048 in every entry. The clamped values replace the requested ones, and
    // this must precede CreateRenderTargets.
    for (int& size : renderTargetSizes) {
        if (size > largest) {
            size = largest;
        }
    }
    // The four scratch objects the engine fills and draws on the fly.
    static const int builtInOrder[4] = { 1, 2, 0, 3 };
    static const int builtInFlags[4] = { 3, 0x83, 0x87, 0x687 };
    for (int entry : builtInOrder) {
        CRenderObject* object = builtInObjects[entry];
        // Releasing first lets this run again for another device. The flags are indexed by object
        // number, not by position in the order list, so object 1 is prepared first and gets 0x83.
        object->Release();
        object->AttachContext(this);
        object->flags = builtInFlags[entry];
        object->Create(20000, 20000, 0);
    }
    projectionObject = builtInObjects[2];
    static const D3DFORMAT smallFormats[] = { D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4 };
    IDirect3DTexture9** const targets[2] = { &blackTexture, &whiteTexture };
    for (int which = 0; which < 2; ++which) {
        // All three formats use 16 bits per texel, so one fill works for whichever the device
        // accepts first.
        for (D3DFORMAT format : smallFormats) {
            if (device->CreateTexture(16, 16, 1, 0, format, D3DPOOL_MANAGED, targets[which], nullptr) == D3D_OK) {
                break;
            }
        }
        IDirect3DTexture9* texture = *targets[which];
        D3DLOCKED_RECT locked;
        if (texture != nullptr && texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            // Rows are stepped by the pitch, which may exceed the 32 bytes that 16 texels of 2
            // bytes fill. Bytes of 0xFF set every channel to full; zero bytes give black.
            const int pitch = locked.Pitch & ~1;
            for (int row = 0; row < 16; ++row) {
                memset((uint8_t*)locked.pBits + row * pitch, which ? 0xFF : 0x00, 32);
            }
            texture->UnlockRect(0);
        }
    }
}

// Releases the render-target textures and their surfaces and nulls every entry, so that a
// later failure to make them again can never reuse or release a surface twice.
void CRenderContext::ReleaseRenderTargets()
{
    // Visits all ten entries rather than renderTargetCount, so a half-made set, or one made under
    // a larger count, is released in full.
    for (int i = 0; i < RENDER_TARGET_MAX; ++i) {
        if (targetTextures[i] != nullptr) {
            targetTextures[i]->Release();
        }
        if (targetSurfaces[i] != nullptr) {
            targetSurfaces[i]->Release();
        }
        if (targetDepthSurfaces[i] != nullptr) {
            targetDepthSurfaces[i]->Release();
        }
        targetTextures[i] = nullptr;
        targetSurfaces[i] = nullptr;
        targetDepthSurfaces[i] = nullptr;
    }
}

// Makes the first renderTargetCount render-target textures with their surfaces and
// viewports; any failure releases what was made and switches render targets off.
void CRenderContext::CreateRenderTargets(const D3DFORMAT* targetFormats, int formatCount)
{
    // Once a failure below has cleared this switch, later calls return here until something sets
    // it again.
    if (!renderTargetsEnabled) {
        return;
    }
    if (targetFormats == nullptr) {
        targetFormats = device_setup::WINDOWED_TARGET_FORMATS;
        formatCount = 3;
    }
    targetTextureFormat = D3DFMT_UNKNOWN;
    for (int k = 0; k < formatCount; ++k) {
        const D3DFORMAT format = targetFormats[k];
        // The first format in the list that the adapter can render to wins. The test depends on
        // the back buffer format, so presentParameters must be filled in beforehand.
        if (direct3D->CheckDeviceFormat((UINT)adapter, D3DDEVTYPE_HAL, presentParameters.BackBufferFormat,
                D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format)
            == D3D_OK) {
            targetTextureFormat = format;
            break;
        }
    }
    if (targetTextureFormat == D3DFMT_UNKNOWN) {
        renderTargetsEnabled = 0;
        return;
    }
    ReleaseRenderTargets();
    static const D3DFORMAT depthFormats[] = { D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16 };
    const int count = renderTargetCount < RENDER_TARGET_MAX ? renderTargetCount : RENDER_TARGET_MAX;
    for (int i = 0; i < count; ++i) {
        const UINT side = (UINT)renderTargetSizes[i];
        bool made = device->CreateTexture(side, side, 1, D3DUSAGE_RENDERTARGET, targetTextureFormat,
                        D3DPOOL_DEFAULT, &targetTextures[i], nullptr)
            == D3D_OK;
        // The short-circuit keeps a failed creation from being dereferenced. GetSurfaceLevel adds
        // a reference of its own, which is why the surface is released separately from its
        // texture.
        made = made && targetTextures[i]->GetSurfaceLevel(0, &targetSurfaces[i]) == D3D_OK;
        if (made) {
            targetDepthFormat = device_setup::FirstDepthFormat(direct3D, (UINT)adapter, adapterFormat,
                targetTextureFormat, depthFormats, 4);
            // If no depth format matched, the format is D3DFMT_UNKNOWN, this creation fails and
            // the whole set is released below. The TRUE argument allows the depth contents to be
            // discarded when another depth surface is set.
            made = device->CreateDepthStencilSurface(side, side, targetDepthFormat, D3DMULTISAMPLE_NONE, 0, TRUE,
                       &targetDepthSurfaces[i], nullptr)
                == D3D_OK;
        }
        if (!made) {
            renderTargetsEnabled = 0;
            ReleaseRenderTargets();
            return;
        }
        targetViewports[i] = { 0, 0, side, side, 0.0f, 1.0f };
    }
}

// Builds the matrix from normalised device coordinates to pixels, with the translation in the last
// row for row vectors. For a 1024 wide viewport at X 0, x is scaled by 512 and moved by 512, so -1
// lands on 0 and 1 on 1024. Depth 0 to 1 maps to MinZ to MaxZ. The halves are integer divisions,
// so an odd size of 641 gives 320.
void CRenderContext::RebuildViewportMatrix(const D3DVIEWPORT9& from)
{
    viewportMatrix.SetIdentity();
    viewportMatrix.m[0][0] = (float)(from.Width / 2);
    viewportMatrix.m[1][1] = (float)(from.Height / 2);
    viewportMatrix.m[2][2] = from.MaxZ - from.MinZ;
    viewportMatrix.m[3][0] = (float)from.X + (float)(from.Width / 2);
    viewportMatrix.m[3][1] = (float)from.Y + (float)(from.Height / 2);
    viewportMatrix.m[3][2] = from.MinZ;
}

void CRenderContext::SetFullViewport()
{
    SetViewportRect(0, 0, width, height);
}

// Takes two corners, not a corner and a size: (10, 20, 110, 220) is 100 wide and 200 high. The
// second corner must not lie before the first, because the differences become unsigned. Without a
// device, the stored viewport and its matrix stay unchanged.
void CRenderContext::SetViewportRect(int x0, int y0, int x1, int y1)
{
    const D3DVIEWPORT9 rect = { (DWORD)x0, (DWORD)y0, (DWORD)(x1 - x0), (DWORD)(y1 - y0), 0.0f, 1.0f };
    if (device == nullptr) {
        return;
    }
    device->SetViewport(&rect);
    device->GetViewport(&viewport);
    RebuildViewportMatrix(viewport);
}

void CRenderContext::SetWindowFromGlobal(int)
{
}

void CRenderContext::SetInstanceFromGlobal(int)
{
}

// Changes only the size table; existing textures keep their sides until CreateRenderTargets runs.
// Setting the flag stops CreateDeviceResources from refilling the table with defaults.
void CRenderContext::SetRenderTargetBaseSize(int size)
{
    renderTargetSizes[0] = size / 2;
    for (int i = 1; i < RENDER_TARGET_MAX; ++i) {
        renderTargetSizes[i] = size;
    }
    renderTargetBaseSize = size;
    renderTargetSizesSet = 1;
}

// GetTargetWidth and GetTargetHeight read this table, so they report the new side at once, while
// the texture itself changes only when it is next made.
void CRenderContext::SetRenderTargetSize(int targetCode, int size)
{
    // Only codes 38 to 47 name a size: another code would write into the fields beside the
    // 10-entry table (code 49 into `passTarget`, 37 into a texture-number offset).
    const int index = targetCode - TARGET_TEXTURE_FIRST;
    if (index < 0 || index >= RENDER_TARGET_MAX) {
        return;
    }
    renderTargetSizes[index] = size;
    renderTargetSizesSet = 1;
}

// Codes 14 and 38 both give entry 0 and 47 gives entry 9. Other codes fall outside the table, such
// as 13 for the back buffer, which gives -25, so callers must check the range.
static int TargetIndex(int code)
{
    return code == TARGET_TEXTURE0_ALIAS ? 0 : code - TARGET_TEXTURE_FIRST;
}

// The side of the current render-target texture; the back buffer's size otherwise. A code that
// names no render-target texture takes the back buffer's size rather than a value read from
// beside the 10-entry table.
int CRenderContext::GetTargetWidth() const
{
    const int index = TargetIndex(currentTarget);
    return index >= 0 && index < RENDER_TARGET_MAX ? renderTargetSizes[index] : width;
}

int CRenderContext::GetTargetHeight() const
{
    const int index = TargetIndex(currentTarget);
    return index >= 0 && index < RENDER_TARGET_MAX ? renderTargetSizes[index] : height;
}

// Codes -1 to 5 map to entries 0 to 6, filling the seven-entry table exactly; other codes are
// ignored.
void CRenderContext::SetTextureCallback(int code, TextureCallback callback)
{
    if (code >= -1 && code <= 5) {
        textureCallbacks[code + 1] = callback;
    }
}

// The first device given is kept, and later calls change nothing while it is set.
void SetDefaultDevice(IDirect3DDevice9* device)
{
    if (g_DefaultDevice == nullptr) {
        g_DefaultDevice = device;
    }
}

// Must run before the first ReadFrameTimer, which needs the frequency as divisor.
// CreateDeviceResources calls it for each new device.
void StartFrameTimer()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    g_TimerFrequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    g_FrameStartCounter = value.QuadPart;
}

// Returns the milliseconds since the previous read or start, and begins the next interval. The
// start counter is shared, so a second caller would cut the first one's interval short. At
// 10,000,000 counts per second, 166,667 counts give about 16.67.
float ReadFrameTimer()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    g_TimerNow = value.QuadPart;
    // The difference is taken and scaled in 64-bit integers before the conversion, since a float
    // could not hold large raw counter values exactly.
    const float ms = (float)((g_TimerNow - g_FrameStartCounter) * 1000) / (float)g_TimerFrequency;
    g_FrameStartCounter = g_TimerNow;
    return ms;
}

// Returns the float's bit pattern, not its rounded value: 1.0f gives 0x3F800000. Copying the bytes
// avoids the undefined behaviour of reading a float through an int pointer.
int FloatBits(float value)
{
    int bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}
