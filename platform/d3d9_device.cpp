// The device: creation over an OpenGL context, targets, clearing, presenting, loss and reset,
// and the state setters. Surfaces are kept top row first in OpenGL memory, so read-back and
// texture coordinates need no flip; presenting flips once onto the window.
#include <cstdio>
#include <cstring>
#include <malloc.h>

#ifdef RUVEX_KEEP_DRIVERS_LOADED
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/d3d9_formats.h"
#include "platform/d3d9_internal.h"
#include "platform/d3d9_shaders.h"

// Implements the device by recording Direct3D state and translating it to OpenGL, some of it at
// once and some through dirty flags that are resolved at the next draw. Draws may be held back for
// merging, so a call that changes OpenGL state directly flushes the held draw first. Creation and
// reset share one path: build the back buffer, set the window mode, then restore the default
// states. Bound objects are kept alive by references, and the device itself stays until its last
// resource is gone.
static float FloatOf(DWORD bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// The starting world, view and projection matrices, and the fixed answer when a texture transform
// is read.
static const D3DMATRIX IDENTITY = { { { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } } };

// The device holds its own references to surfaces it uses, except the implicit ones, whose
// count only tracks what the program holds.
static void Hold(D3D9Surface* surface)
{
    if (surface != nullptr && !surface->implicit) {
        surface->AddRef();
    }
}

static void Drop(D3D9Surface* surface)
{
    if (surface != nullptr && !surface->implicit) {
        surface->Release();
    }
}

// Goes by the format the program asked for, not by the storage: the automatic depth surface is
// stored with stencil bits even when its format has none, and stencil use is still refused then.
static bool HasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D15S1 || format == D3DFMT_D24FS8;
}

#ifdef RUVEX_KEEP_DRIVERS_LOADED
// Sanitizer builds: the GL driver libraries are unloaded when the last context goes, and leak
// reports from them would then name no module to be told apart by. Every library loaded once a
// context exists stays loaded until exit.
static void KeepLoadedLibraries()
{
    // RTLD_NOLOAD finds only libraries that are already loaded, and RTLD_NODELETE pins them. The
    // main program is listed with an empty name and is skipped.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

// The software rasteriser keeps each frame's bins and draw states in heap blocks that it frees
// when the frame is drawn and allocates again for the next one, a copy of the whole fragment
// state for every texture or state change. With the allocator's defaults the freed top of the
// heap goes back to the system every frame, and every block of the next frame page-faults in
// again: the heap top is kept instead, so a frame reuses the memory of the frame before.
static void KeepHeapForDrawing()
{
    // Allocator settings apply to the whole process, so only the first device sets them.
    static bool done = false;
    if (!done) {
        done = true;
        // Free memory at the heap top goes back to the system only beyond 256 MiB, and the heap
        // grows with 16 MiB to spare.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
    }
}

// The order matters: the context must be current before the OpenGL functions are loaded, and the
// back buffer must exist before the default states, which take the viewport from its size. An
// early return leaves a partly built device to its owner, who gives it up with Release.
HRESULT D3D9Device::Open(SDL_Window* sdlWindow, D3DPRESENT_PARAMETERS* presentParameters)
{
    KeepHeapForDrawing();
    window = sdlWindow;
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        fprintf(stderr, "CreateDevice: no OpenGL context: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(window, context);
#ifdef RUVEX_KEEP_DRIVERS_LOADED
    KeepLoadedLibraries();
#endif
    if (!LoadGlApi()) {
        return D3DERR_NOTAVAILABLE;
    }
    // Works on a copy, so the caller's structure stays untouched if the back buffer cannot be
    // made. After success it is written back with the size and format that were filled in.
    parameters = *presentParameters;
    const HRESULT made = CreateBackBuffer();
    if (FAILED(made)) {
        return made;
    }
    ApplyWindowMode();
    *presentParameters = parameters;
    presentPacer.Configure(window, parameters.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    // One sampler object per stage stays bound to the texture unit of the same number, so filter
    // and address modes belong to the stage and not to the texture, as in Direct3D.
    g_Gl.GenSamplers(D3D9_STAGE_COUNT, samplers);
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        g_Gl.BindSampler((GLuint)i, samplers[i]);
    }
    const uint32_t white = 0xFFFFFFFF;
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // Without this limit the texture would count as incomplete, because OpenGL's default filter
    // expects a full mipmap chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    // Depth runs from 0 to 1 in clip space and flat shading takes the first vertex, as the
    // engine's data expects.
    g_Gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    g_Gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    // Rows are tightly packed. With OpenGL's default alignment of 4, a row of three 16-bit pixels
    // would be taken as 8 bytes instead of 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    SetDefaultStates();
    return D3D_OK;
}

// Builds the colour texture, its framebuffer and the optional depth storage from the current
// parameters, then selects and clears them. Open and Reset both use it; Reset calls
// DestroyBackBuffer first so that the old OpenGL objects are not lost. Invalid parameters are
// refused before any OpenGL object is made.
HRESULT D3D9Device::CreateBackBuffer()
{
    // If either dimension is zero, both are taken from the window: 800 by 0 becomes the whole
    // drawable size, not 800 by its height.
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        parameters.BackBufferWidth = (UINT)width;
        parameters.BackBufferHeight = (UINT)height;
    }
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    // A full-screen device may also take 16-bit colour: its pixels are drawn in 8-bit channels
    // like any other and read back in the 16-bit format.
    const D3DFORMAT colour = parameters.BackBufferFormat;
    // The 16-bit formats pass only in full screen, the same rule as in CheckDeviceType.
    const bool colourOk = colour == D3DFMT_X8R8G8B8 || colour == D3DFMT_A8R8G8B8
        || (!parameters.Windowed && (colour == D3DFMT_R5G6B5 || colour == D3DFMT_X1R5G5B5));
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0 || !colourOk) {
        return D3DERR_INVALIDCALL;
    }
    if (parameters.EnableAutoDepthStencil
        && (!IsDepthFormat(parameters.AutoDepthStencilFormat) || parameters.AutoDepthStencilFormat == D3DFMT_D15S1)) {
        return D3DERR_INVALIDCALL;
    }
    const GLsizei width = (GLsizei)parameters.BackBufferWidth;
    const GLsizei height = (GLsizei)parameters.BackBufferHeight;
    // The colour is kept in the window's byte order (blue, green, red, alpha): asked for by an
    // unsized format with BGRA data, the driver stores it so, and the flip onto the window at each
    // Present is a plain copy of rows instead of a drawing pass over every pixel.
    g_Gl.GenFramebuffers(1, &backFramebuffer);
    glGenTextures(1, &backColour);
    glBindTexture(GL_TEXTURE_2D, backColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Binding the new texture replaced whatever the active texture unit held, so the stage
    // bindings must be sent again.
    stagesDirty = true;
    g_Gl.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer);
    g_Gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColour, 0);
    // The new framebuffer has no depth attached. The remembered name must say so, or BindTargets
    // could take the attachment for already done.
    backAttachedDepth = 0;

    // The surface object survives a reset, and only its size, format and OpenGL storage change.
    if (backBuffer == nullptr) {
        backBuffer = new D3D9Surface;
        backBuffer->kind = D3D9Surface::BACK_BUFFER;
        backBuffer->device = this;
        backBuffer->implicit = true;
        // Starts at 0 because the count covers only references held by the program; Reset relies
        // on that to see whether the surface is still in use.
        backBuffer->references = 0;
    }
    backBuffer->width = parameters.BackBufferWidth;
    backBuffer->height = parameters.BackBufferHeight;
    backBuffer->format = parameters.BackBufferFormat;

    if (parameters.EnableAutoDepthStencil) {
        if (autoDepth == nullptr) {
            autoDepth = new D3D9Surface;
            autoDepth->kind = D3D9Surface::DEPTH_STENCIL;
            autoDepth->device = this;
            autoDepth->implicit = true;
            autoDepth->references = 0;
        }
        autoDepth->width = parameters.BackBufferWidth;
        autoDepth->height = parameters.BackBufferHeight;
        autoDepth->format = parameters.AutoDepthStencilFormat;
        g_Gl.GenRenderbuffers(1, &autoDepth->renderbuffer);
        g_Gl.BindRenderbuffer(GL_RENDERBUFFER, autoDepth->renderbuffer);
        // The storage is the same for every accepted depth format; the format recorded above still
        // decides what the program may do with it.
        g_Gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    }
    target = backBuffer;
    // An automatic depth surface left from earlier parameters is not selected when the new ones do
    // not ask for it.
    depth = parameters.EnableAutoDepthStencil ? autoDepth : nullptr;
    BindTargets();
    // Checked after BindTargets, so the depth attachment is covered as well as the colour.
    if (g_Gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fprintf(stderr, "CreateDevice: the back buffer cannot be drawn to\n");
        return D3DERR_NOTAVAILABLE;
    }
    // Clears are cut by the scissor rectangle, so it is switched off to reach the whole new
    // buffer.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return D3D_OK;
}

// Frees the OpenGL objects but keeps the surface objects for reuse. Names are set to 0 as they go,
// so a second call, or one after a half-finished creation, deletes nothing twice. The window's
// framebuffer is bound first so that the one being deleted is not in use.
void D3D9Device::DestroyBackBuffer()
{
    g_Gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (backFramebuffer != 0) {
        g_Gl.DeleteFramebuffers(1, &backFramebuffer);
        backFramebuffer = 0;
    }
    if (backColour != 0) {
        glDeleteTextures(1, &backColour);
        backColour = 0;
    }
    if (autoDepth != nullptr && autoDepth->renderbuffer != 0) {
        g_Gl.DeleteRenderbuffers(1, &autoDepth->renderbuffer);
        autoDepth->renderbuffer = 0;
    }
}

void D3D9Device::SetDefaultStates()
{
    // Lists only defaults that are not zero; the rest come from the memset below. Float states are
    // stored as their bit patterns: 0x3F800000 is 1.0 and 0x42800000 is 64.0, which FloatOf turns
    // back when they are applied.
    static const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } RENDER_DEFAULTS[] = {
        { D3DRS_FILLMODE, D3DFILL_SOLID },
        { D3DRS_SHADEMODE, D3DSHADE_GOURAUD },
        { D3DRS_ZWRITEENABLE, TRUE },
        { D3DRS_LASTPIXEL, TRUE },
        { D3DRS_SRCBLEND, D3DBLEND_ONE },
        { D3DRS_DESTBLEND, D3DBLEND_ZERO },
        { D3DRS_CULLMODE, D3DCULL_CCW },
        { D3DRS_ZFUNC, D3DCMP_LESSEQUAL },
        { D3DRS_ALPHAFUNC, D3DCMP_ALWAYS },
        { D3DRS_FOGEND, 0x3F800000 },
        { D3DRS_FOGDENSITY, 0x3F800000 },
        { D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP },
        { D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP },
        { D3DRS_STENCILPASS, D3DSTENCILOP_KEEP },
        { D3DRS_STENCILFUNC, D3DCMP_ALWAYS },
        { D3DRS_STENCILMASK, 0xFFFFFFFF },
        { D3DRS_STENCILWRITEMASK, 0xFFFFFFFF },
        { D3DRS_TEXTUREFACTOR, 0xFFFFFFFF },
        { D3DRS_CLIPPING, TRUE },
        { D3DRS_LIGHTING, TRUE },
        { D3DRS_COLORVERTEX, TRUE },
        { D3DRS_LOCALVIEWER, TRUE },
        { D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1 },
        { D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2 },
        { D3DRS_POINTSIZE, 0x3F800000 },
        { D3DRS_POINTSIZE_MIN, 0x3F800000 },
        { D3DRS_POINTSCALE_A, 0x3F800000 },
        { D3DRS_MULTISAMPLEANTIALIAS, TRUE },
        { D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF },
        { D3DRS_POINTSIZE_MAX, 0x42800000 },
        { D3DRS_COLORWRITEENABLE, 0xF },
        { D3DRS_BLENDOP, D3DBLENDOP_ADD },
        { D3DRS_POSITIONDEGREE, 3 },
        { D3DRS_NORMALDEGREE, 1 },
        { D3DRS_MINTESSELLATIONLEVEL, 0x3F800000 },
        { D3DRS_MAXTESSELLATIONLEVEL, 0x3F800000 },
        { D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP },
        { D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP },
        { D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP },
        { D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS },
        { D3DRS_COLORWRITEENABLE1, 0xF },
        { D3DRS_COLORWRITEENABLE2, 0xF },
        { D3DRS_COLORWRITEENABLE3, 0xF },
        { D3DRS_BLENDFACTOR, 0xFFFFFFFF },
        { D3DRS_SRCBLENDALPHA, D3DBLEND_ONE },
        { D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO },
        { D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD },
    };
    memset(renderStates, 0, sizeof(renderStates));
    for (const auto& entry : RENDER_DEFAULTS) {
        renderStates[entry.state] = entry.value;
    }
    // Depth testing starts on only when the device made its own depth surface, so this default
    // cannot be in the table.
    renderStates[D3DRS_ZENABLE] = parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;

    memset(stageStates, 0, sizeof(stageStates));
    memset(samplerStates, 0, sizeof(samplerStates));
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        DWORD* const stage = stageStates[i];
        // Only stage 0 starts active, multiplying its texture with the current colour and taking
        // alpha from the texture. The others are disabled until the program sets them.
        stage[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stage[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number.
        stage[D3DTSS_TEXCOORDINDEX] = (DWORD)i;
        stage[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        stage[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        stage[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        DWORD* const sampler = samplerStates[i];
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    world = IDENTITY;
    view = IDENTITY;
    projection = IDENTITY;
    memset(&material, 0, sizeof(material));
    lights.clear();
    // Covers the whole back buffer. It is stored directly, and ApplyAllStates then sends it
    // through SetViewport, whose size check it passes because the back buffer is the current
    // target by now.
    viewport = { 0, 0, backBuffer->width, backBuffer->height, 0.0f, 1.0f };
    fvf = 0;
    ApplyAllStates();
}

// Sends every recorded state again, needed after creation or reset because the arrays were filled
// without going through the setters. States that are only flagged here reach OpenGL with the next
// draw.
void D3D9Device::ApplyAllStates()
{
    for (DWORD state = 0; state < D3DRS_COUNT; state++) {
        ApplyRenderState((D3DRENDERSTATETYPE)state);
    }
    SetViewport(&viewport);
    stagesDirty = samplersDirty = lightsDirty = stencilDirty = blendDirty = true;
}

// Falls back to the back buffer when no target is set, so there must be a back buffer before this
// is called.
void D3D9Device::TargetSize(UINT* width, UINT* height) const
{
    const D3D9Surface* const current = target != nullptr ? target : backBuffer;
    *width = current->width;
    *height = current->height;
}

// Makes the framebuffer of the current target active with the current depth surface attached. The
// back buffer and each render texture have their own framebuffer, and each remembers the depth
// name attached to it, so switching between targets re-attaches depth only when it differs.
void D3D9Device::BindTargets()
{
    FlushPendingDraw();
    GLuint framebuffer = backFramebuffer;
    GLuint* attached = &backAttachedDepth;
    if (target != nullptr && target->kind == D3D9Surface::TEXTURE_LEVEL && target->texture != nullptr) {
        framebuffer = target->texture->framebuffer;
        attached = &target->texture->attachedDepth;
    }
    g_Gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Name 0 detaches the depth buffer, which is how drawing without a depth surface is set up.
    const GLuint wanted = depth != nullptr ? depth->renderbuffer : 0;
    if (*attached != wanted) {
        g_Gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, wanted);
        *attached = wanted;
    }
}

// Called once for each resource that goes away. The device may delete itself here, so the caller
// must not touch it afterwards.
void D3D9Device::ResourceGone()
{
    liveResources--;
    if (released && liveResources == 0) {
        delete this;
    }
}

HRESULT D3D9Device::QueryInterface(REFIID, void** object)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG D3D9Device::AddRef() { return ++references; }

ULONG D3D9Device::Release()
{
    FlushPendingDraw();
    // The device can outlive its last reference while resources remain, so a further Release must
    // not run the teardown again.
    if (references == 0) {
        return 0;
    }
    const ULONG left = --references;
    if (left > 0) {
        return left;
    }
    // Let go of everything bound, then wait for the last resource before going away.
    liveResources++;
    // The count raised above stands for this teardown itself. Unbinding may free the last
    // resource, and without the extra one a later step could run on a deleted device; the closing
    // ResourceGone takes it back.
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        SetTexture((DWORD)i, nullptr);
    }
    SetStreamSource(0, nullptr, 0, 0);
    SetStreamSource(1, nullptr, 0, 0);
    SetIndices(nullptr);
    SetVertexDeclaration(nullptr);
    SetPixelShader(nullptr);
    SetVertexShader(nullptr);
    // The target and depth references go last, and the pointers are then reset so that nothing
    // released stays selected while the device waits for its resources.
    Drop(target);
    Drop(depth);
    target = backBuffer;
    depth = nullptr;
    released = true;
    ResourceGone();
    return 0;
}

// The order follows ownership: OpenGL objects are deleted while their context is current, then the
// context, then the surface objects, and last the reference to the Direct3D object. The window
// leaves full screen only if this device put it there.
D3D9Device::~D3D9Device()
{
    if (madeFullscreen && window != nullptr) {
        SDL_SetWindowFullscreen(window, 0);
    }
    if (context != nullptr) {
        SDL_GL_MakeCurrent(window, context);
        DestroyBackBuffer();
        if (samplers[0] != 0) {
            g_Gl.DeleteSamplers(D3D9_STAGE_COUNT, samplers);
        }
        if (whiteTexture != 0) {
            glDeleteTextures(1, &whiteTexture);
        }
        SDL_GL_DeleteContext(context);
    }
    // The implicit surfaces belong to the device and are deleted directly, since their counts do
    // not control their lifetime.
    delete backBuffer;
    delete autoDepth;
    if (direct3d != nullptr) {
        direct3d->Release();
    }
}

void SetPresentPacing(IDirect3DDevice9* device, int enabled)
{
    D3D9Device* const real = static_cast<D3D9Device*>(device);
    if (real != nullptr) {
        real->pacePresents = enabled != 0;
    }
}

// Each TestCooperativeLevel uses up one lost call. With lostCalls 2 the answers are lost, lost,
// then not reset until Reset succeeds; 0 or less goes straight to not reset.
void SimulateDeviceLost(IDirect3DDevice9* device, int lostCalls)
{
    D3D9Device* const real = static_cast<D3D9Device*>(device);
    if (real == nullptr) {
        return;
    }
    real->lost = true;
    real->lostCallsLeft = lostCalls > 0 ? lostCalls : 0;
}

// No row flip is needed because row 0 is the top in the stored image. The format is checked first,
// so a depth surface without stencil gives -1 even though its storage may have stencil bits.
int ReadStencilValue(IDirect3DDevice9* device, int x, int y)
{
    D3D9Device* const real = static_cast<D3D9Device*>(device);
    if (real == nullptr || real->depth == nullptr || !HasStencil(real->depth->format)) {
        return -1;
    }
    UINT width, height;
    real->TargetSize(&width, &height);
    if (x < 0 || y < 0 || (UINT)x >= width || (UINT)y >= height) {
        return -1;
    }
    // Flushes the held draw and selects the right framebuffer, so the value read includes
    // everything drawn so far.
    real->BindTargets();
    GLubyte value = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
}

// This is the only place that counts simulated lost calls down, so a program that never polls
// stays lost.
HRESULT D3D9Device::TestCooperativeLevel()
{
    if (lostCallsLeft > 0) {
        lostCallsLeft--;
        return D3DERR_DEVICELOST;
    }
    return lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// The caller receives a reference of its own and must release it.
HRESULT D3D9Device::GetDirect3D(IDirect3D9** result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    direct3d->AddRef();
    *result = direct3d;
    return D3D_OK;
}

HRESULT D3D9Device::GetDeviceCaps(D3DCAPS9* caps)
{
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    CurrentDeviceCaps(caps);
    return D3D_OK;
}

HRESULT D3D9Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (swapChain != 0) {
        return D3DERR_INVALIDCALL;
    }
    return direct3d->GetAdapterDisplayMode(0, mode);
}

// Returns the device to its starting state with new parameters. Everything that could refuse is
// checked before anything is torn down, except the new parameters themselves, which
// CreateBackBuffer judges; if it refuses them, the previous back buffer is built again.
HRESULT D3D9Device::Reset(D3DPRESENT_PARAMETERS* presentParameters)
{
    FlushPendingDraw();
    if (presentParameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The device cannot come back until TestCooperativeLevel has reported the loss as over.
    if (lostCallsLeft > 0) {
        return D3DERR_DEVICELOST;
    }
    // As on the real platform, every default-pool resource (and every reference held to the
    // back buffer or the automatic depth surface) must be gone first.
    if (defaultPoolResources > 0 || backBuffer->references > 0 || (autoDepth != nullptr && autoDepth->references > 0)) {
        // A refused Reset leaves the device marked lost, so Present keeps failing until a later
        // Reset succeeds.
        lost = true;
        return D3DERR_INVALIDCALL;
    }
    // The device's own references must go as well, so that objects from before the reset do not
    // stay bound.
    for (int i = 0; i < D3D9_STAGE_COUNT; i++) {
        SetTexture((DWORD)i, nullptr);
    }
    SetStreamSource(0, nullptr, 0, 0);
    SetStreamSource(1, nullptr, 0, 0);
    SetIndices(nullptr);
    SetVertexDeclaration(nullptr);
    // Both go before DestroyBackBuffer, so the device is back on its implicit target when the
    // storage is rebuilt.
    Drop(target);
    Drop(depth);
    target = backBuffer;
    depth = nullptr;
    DestroyBackBuffer();
    // Kept so that a refused set of parameters can be undone.
    const D3DPRESENT_PARAMETERS previous = parameters;
    parameters = *presentParameters;
    HRESULT made = CreateBackBuffer();
    if (FAILED(made)) {
        // Clears away whatever the failed attempt made before building with the old parameters.
        // The call still reports the failure and leaves the device lost.
        DestroyBackBuffer();
        parameters = previous;
        CreateBackBuffer();
        lost = true;
        SetDefaultStates();
        return made;
    }
    *presentParameters = parameters;
    // The window mode changes only after the new back buffer is accepted, so refused parameters do
    // not disturb the window.
    ApplyWindowMode();
    presentPacer.Configure(window, parameters.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    SetDefaultStates();
    lost = false;
    return D3D_OK;
}

// The back buffer is scaled onto the window at Present, so a full-screen device shows the
// desktop-sized window full screen whatever its back buffer's size. A window that cannot go full
// screen is said so once and kept as it is: the device draws into it as into a windowed one.
void D3D9Device::ApplyWindowMode()
{
    if (!parameters.Windowed) {
        // A window that is already full screen is left alone and madeFullscreen is not set, so a
        // mode chosen by someone else is not undone later.
        if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
            return;
        }
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            fprintf(stderr, "CreateDevice: the window cannot go full screen (%s), drawing in it as it is\n",
                SDL_GetError());
            return;
        }
        madeFullscreen = true;
    } else if (madeFullscreen) {
        SDL_SetWindowFullscreen(window, 0);
        madeFullscreen = false;
    }
}

// Flushes, copies the back buffer onto the window with a vertical flip, swaps, optionally waits
// for the display and selects the program's target again. The source, destination and window
// arguments are ignored: the whole back buffer is always shown in the device's own window.
HRESULT D3D9Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    FlushPendingDraw();
    if (lost || lostCallsLeft > 0) {
        return D3DERR_DEVICELOST;
    }
    long long started = 0;
    if (g_FrameTimingOn) {
        started = FrameTimingNowNs();
        // Waiting for the drawing here keeps its cost out of the copy's time. It stalls the
        // pipeline, so it is done only while timing is on.
        glFinish();
        const long long finished = FrameTimingNowNs();
        g_FrameTimes.finishNs += finished - started;
        started = finished;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    g_Gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer);
    g_Gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit is cut by the scissor rectangle, which would leave part of the window unpainted.
    glDisable(GL_SCISSOR_TEST);
    const GLint width = (GLint)backBuffer->width;
    const GLint height = (GLint)backBuffer->height;
    const bool sameSize = width == windowWidth && height == windowHeight;
    // The swapped destination rows do the flip: stored row 0 is the top of the picture and goes to
    // windowHeight, the top in OpenGL's bottom-up window. Equal sizes copy pixel for pixel; a 640
    // by 480 buffer in a larger window is smoothed.
    g_Gl.BlitFramebuffer(0, 0, width, height, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
        sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    const long long swapped = g_FrameTimingOn ? FrameTimingNowNs() : 0;
    if (pacePresents) {
        presentPacer.Wait();
    }
    if (g_FrameTimingOn) {
        g_FrameTimes.presentNs += swapped - started;
        g_FrameTimes.waitNs += FrameTimingNowNs() - swapped;
    }
    // The copy changed both framebuffer bindings, so the program's target must be bound again or
    // its next draw would go to the window.
    BindTargets();
    return D3D_OK;
}

// The reference added here counts as the program's, and Reset refuses to run until it is released.
HRESULT D3D9Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface)
{
    if (surface == nullptr || swapChain != 0 || index != 0) {
        return D3DERR_INVALIDCALL;
    }
    backBuffer->AddRef();
    *surface = backBuffer;
    return D3D_OK;
}

// Accepts the back buffer or a level of a render-target texture. A null surface is refused, so
// there is always a target and GetRenderTarget need not check for none.
HRESULT D3D9Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    // Must come before the target changes: BindTargets flushes too, but by then a held draw would
    // land on the new target.
    FlushPendingDraw();
    D3D9Surface* const wanted = static_cast<D3D9Surface*>(surface);
    if (index != 0 || wanted == nullptr || wanted->kind == D3D9Surface::DEPTH_STENCIL
        || (wanted->kind == D3D9Surface::TEXTURE_LEVEL && (wanted->texture == nullptr || !wanted->texture->IsRenderTarget()))) {
        return D3DERR_INVALIDCALL;
    }
    // Held before the old one is dropped, so setting the current target again cannot free it.
    Hold(wanted);
    Drop(target);
    target = wanted;
    BindTargets();
    // A new target resets the viewport to the whole of it.
    const D3DVIEWPORT9 whole = { 0, 0, wanted->width, wanted->height, 0.0f, 1.0f };
    SetViewport(&whole);
    return D3D_OK;
}

HRESULT D3D9Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (surface == nullptr || index != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Unlike Hold, this counts on the implicit back buffer too, because the reference is the
    // program's.
    target->AddRef();
    *surface = target;
    return D3D_OK;
}

// Null is allowed and means drawing without depth. Only surfaces made for depth are accepted.
HRESULT D3D9Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    FlushPendingDraw();
    D3D9Surface* const wanted = static_cast<D3D9Surface*>(surface);
    if (wanted != nullptr && wanted->kind != D3D9Surface::DEPTH_STENCIL) {
        return D3DERR_INVALIDCALL;
    }
    Hold(wanted);
    Drop(depth);
    depth = wanted;
    BindTargets();
    return D3D_OK;
}

// No depth surface is reported as not found, with the output cleared, to tell it apart from a bad
// argument.
HRESULT D3D9Device::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (depth == nullptr) {
        return D3DERR_NOTFOUND;
    }
    depth->AddRef();
    *surface = depth;
    return D3D_OK;
}

// Scenes do not nest: a second BeginScene without an EndScene is refused, and so is an EndScene
// without a scene.
HRESULT D3D9Device::BeginScene()
{
    FlushPendingDraw();
    if (inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = true;
    return D3D_OK;
}

HRESULT D3D9Device::EndScene()
{
    FlushPendingDraw();
    if (!inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = false;
    // Hands the queued commands to the driver without waiting for them, so it can work while the
    // program prepares the next frame.
    glFlush();
    return D3D_OK;
}

// Clears the parts of the target that lie inside both the viewport and the given rectangles.
// OpenGL's write masks also limit a clear, so they are opened first and the program's own settings
// are restored at the end. All checks come before any state is touched, so a refused call clears
// nothing.
HRESULT D3D9Device::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    const DrawCallTimer timer;
    FlushPendingDraw();
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depth == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The check above has already ensured that depth is not null here.
    if ((flags & D3DCLEAR_STENCIL) && !HasStencil(depth->format)) {
        return D3DERR_INVALIDCALL;
    }
    if (count > 0 && rects == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF800000
        // clears to red 128/255 with alpha 1.
        glClearColor((float)(colour >> 16 & 255) / 255.0f, (float)(colour >> 8 & 255) / 255.0f,
            (float)(colour & 255) / 255.0f, (float)(colour >> 24 & 255) / 255.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z < 0.0f ? 0.0 : (z > 1.0f ? 1.0 : z));
        glDepthMask(GL_TRUE);
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil((GLint)(stencil & 0xFF));
        glStencilMask(0xFF);
    }
    BindTargets();
    glEnable(GL_SCISSOR_TEST);
    // The viewport bounds the clear; each rectangle narrows it further.
    const LONG viewLeft = (LONG)viewport.X;
    const LONG viewTop = (LONG)viewport.Y;
    const LONG viewRight = (LONG)(viewport.X + viewport.Width);
    const LONG viewBottom = (LONG)(viewport.Y + viewport.Height);
    const RECT whole = { viewLeft, viewTop, viewRight, viewBottom };
    const DWORD areas = count > 0 ? count : 1;
    for (DWORD i = 0; i < areas; i++) {
        const RECT& area = count > 0 ? rects[i] : whole;
        const LONG left = area.left > viewLeft ? area.left : viewLeft;
        const LONG top = area.top > viewTop ? area.top : viewTop;
        const LONG right = area.right < viewRight ? area.right : viewRight;
        const LONG bottom = area.bottom < viewBottom ? area.bottom : viewBottom;
        // A rectangle wholly outside the viewport, or an empty one, leaves nothing to clear. With
        // a viewport from 100 to 200, an area from 0 to 150 shrinks to 100 to 150.
        if (left >= right || top >= bottom) {
            continue;
        }
        // Top and left serve directly as the scissor origin because rows are stored from the top
        // down.
        glScissor(left, top, right - left, bottom - top);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    // Puts back the masks opened above: the colour mask at once, the depth and stencil masks
    // through their flags at the next draw.
    ApplyRenderState(D3DRS_COLORWRITEENABLE);
    ApplyRenderState(D3DRS_ZWRITEENABLE);
    stencilDirty = true;
    return D3D_OK;
}

// Matrices are only recorded here, so no flush is needed. Texture transforms are accepted but not
// kept, and any other state outside the handled ones is an error.
HRESULT D3D9Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (state == D3DTS_WORLD) {
        world = *matrix;
    } else if (state == D3DTS_VIEW) {
        view = *matrix;
        // Lights are placed in world space, so a new view calls for them to be sent again.
        lightsDirty = true;
    } else if (state == D3DTS_PROJECTION) {
        projection = *matrix;
    } else if (state < D3DTS_TEXTURE0 || state > D3DTS_TEXTURE7) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (state == D3DTS_WORLD) {
        *matrix = world;
    } else if (state == D3DTS_VIEW) {
        *matrix = view;
    } else if (state == D3DTS_PROJECTION) {
        *matrix = projection;
    } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
        *matrix = IDENTITY;
    } else {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// Refuses an empty viewport or one that reaches outside the current target: on a width of 640, X
// 600 with Width 40 passes and 41 does not. Y needs no flip, since the stored image has its top
// row first.
HRESULT D3D9Device::SetViewport(const D3DVIEWPORT9* wanted)
{
    // The viewport goes to OpenGL at once, so a held draw must be drawn under the old one first.
    FlushPendingDraw();
    if (wanted == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    UINT width;
    UINT height;
    TargetSize(&width, &height);
    if (wanted->Width == 0 || wanted->Height == 0 || wanted->X + wanted->Width > width || wanted->Y + wanted->Height > height) {
        return D3DERR_INVALIDCALL;
    }
    viewport = *wanted;
    screenSpaceSet = false;
    glViewport((GLint)viewport.X, (GLint)viewport.Y, (GLsizei)viewport.Width, (GLsizei)viewport.Height);
    glDepthRange(viewport.MinZ, viewport.MaxZ);
    return D3D_OK;
}

HRESULT D3D9Device::GetViewport(D3DVIEWPORT9* result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *result = viewport;
    return D3D_OK;
}

HRESULT D3D9Device::SetMaterial(const D3DMATERIAL9* wanted)
{
    if (wanted == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    material = *wanted;
    // The material is part of the lighting setup, so it goes out together with the lights.
    lightsDirty = true;
    return D3D_OK;
}

HRESULT D3D9Device::GetMaterial(D3DMATERIAL9* result)
{
    if (result == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *result = material;
    return D3D_OK;
}

// Replacing an existing light keeps it on or off as it was, while a new one starts off until
// LightEnable. The map takes any index, so the numbers may have gaps.
HRESULT D3D9Device::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
        return D3DERR_INVALIDCALL;
    }
    auto found = lights.find(index);
    if (found == lights.end()) {
        lights[index] = { *light, FALSE };
    } else {
        found->second.light = *light;
    }
    lightsDirty = true;
    return D3D_OK;
}

HRESULT D3D9Device::GetLight(DWORD index, D3DLIGHT9* light)
{
    const auto found = lights.find(index);
    // Only indices created by SetLight or LightEnable are known; reading any other is an error,
    // not a default light.
    if (light == nullptr || found == lights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *light = found->second.light;
    return D3D_OK;
}

HRESULT D3D9Device::LightEnable(DWORD index, BOOL enable)
{
    auto found = lights.find(index);
    if (found == lights.end()) {
        // Enabling a light never set gives the default light: white, directional, along +z.
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = { 1, 1, 1, 0 };
        light.Direction = { 0, 0, 1 };
        // The entry is made even when the call disables the light, so GetLight and GetLightEnable
        // then succeed for this index.
        lights[index] = { light, enable ? TRUE : FALSE };
    } else {
        found->second.enabled = enable ? TRUE : FALSE;
    }
    lightsDirty = true;
    return D3D_OK;
}

HRESULT D3D9Device::GetLightEnable(DWORD index, BOOL* enable)
{
    const auto found = lights.find(index);
    if (enable == nullptr || found == lights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *enable = found->second.enabled;
    return D3D_OK;
}

// States that reach OpenGL only at the next draw; held draws compare them when it comes.
static bool AppliedAtDraw(D3DRENDERSTATETYPE state)
{
    // A state may be listed only if ApplyRenderState does nothing but set a flag for it. One that
    // calls OpenGL directly must stay out, or a held draw would be drawn with the later value.
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_AMBIENT:
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
        return true;
    default:
        return false;
    }
}

// Records the value, then applies or flags it. The range check matters because the state number is
// used directly as an array index.
HRESULT D3D9Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if ((DWORD)state >= D3DRS_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // The flush comes before the value is stored, so the held draw still sees the old state.
    // Setting an equal value does not break up a merged draw.
    if (renderStates[state] != value && !AppliedAtDraw(state)) {
        FlushPendingDraw();
    }
    renderStates[state] = value;
    ApplyRenderState(state);
    return D3D_OK;
}

HRESULT D3D9Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if ((DWORD)state >= D3DRS_COUNT || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = renderStates[state];
    return D3D_OK;
}

static GLenum CompareToGl(DWORD function)
{
    // Indexed by the Direct3D value, which starts at 1. Entry 0 covers a state that was never set,
    // and both it and values past the end mean the test always passes.
    static const GLenum FUNCTIONS[] = { GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
        GL_GEQUAL, GL_ALWAYS };
    return function <= D3DCMP_ALWAYS ? FUNCTIONS[function] : GL_ALWAYS;
}

// Translates one recorded state. Cases that depend on several states read them all from the array,
// so it does not matter which was set last. Some cases only raise a flag, which gathers many
// changes into one upload at the next draw; states without a case are kept for reading back but
// have no effect here.
void D3D9Device::ApplyRenderState(D3DRENDERSTATETYPE state)
{
    const DWORD value = renderStates[state];
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
        // Sent at the next draw, so that switching depth off and on between draws costs nothing.
        depthDirty = true;
        break;
    case D3DRS_ZFUNC:
        glDepthFunc(CompareToGl(value));
        break;
    case D3DRS_FILLMODE:
        glPolygonMode(GL_FRONT_AND_BACK, value == D3DFILL_POINT ? GL_POINT : value == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
        break;
    case D3DRS_SHADEMODE:
        glShadeModel(value == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        break;
    case D3DRS_ALPHATESTENABLE:
        if (value) {
            glEnable(GL_ALPHA_TEST);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        break;
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC: {
        // The reference is a byte; values outside 0..255 are held at the ends.
        const int reference = (int)renderStates[D3DRS_ALPHAREF];
        // OpenGL wants the reference as a fraction: 128 becomes about 0.502, and 300 is held at
        // 255 and becomes 1.0. The cast to int makes 0xFFFFFFFF -1, which is held at 0.
        const int clamped = reference < 0 ? 0 : (reference > 255 ? 255 : reference);
        glAlphaFunc(CompareToGl(renderStates[D3DRS_ALPHAFUNC]), (float)clamped / 255.0f);
        break;
    }
    case D3DRS_CULLMODE:
        // Clockwise triangles on the screen are the front faces here, as OpenGL sees them.
        if (value == D3DCULL_CW || value == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            // Direct3D names the winding to remove. With clockwise triangles as the front,
            // removing counterclockwise ones means culling the back.
            glCullFace(value == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        break;
    case D3DRS_DITHERENABLE:
        if (value) {
            glEnable(GL_DITHER);
        } else {
            glDisable(GL_DITHER);
        }
        break;
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: {
        // Table fog takes precedence, and the vertex mode counts only when no table mode is set.
        // With neither, fog stays off even if it is enabled.
        DWORD mode = renderStates[D3DRS_FOGTABLEMODE];
        if (mode == D3DFOG_NONE) {
            mode = renderStates[D3DRS_FOGVERTEXMODE];
        }
        if (renderStates[D3DRS_FOGENABLE] && mode != D3DFOG_NONE) {
            glEnable(GL_FOG);
        } else {
            glDisable(GL_FOG);
        }
        glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
        const DWORD colour = renderStates[D3DRS_FOGCOLOR];
        const float fogColour[4] = { (float)(colour >> 16 & 255) / 255.0f, (float)(colour >> 8 & 255) / 255.0f,
            (float)(colour & 255) / 255.0f, (float)(colour >> 24 & 255) / 255.0f };
        glFogfv(GL_FOG_COLOR, fogColour);
        // The program passes these floats as raw bits inside a DWORD, so they must be
        // reinterpreted and not converted: 0x3F800000 means 1.0.
        glFogf(GL_FOG_START, FloatOf(renderStates[D3DRS_FOGSTART]));
        glFogf(GL_FOG_END, FloatOf(renderStates[D3DRS_FOGEND]));
        glFogf(GL_FOG_DENSITY, FloatOf(renderStates[D3DRS_FOGDENSITY]));
        break;
    }
    case D3DRS_COLORWRITEENABLE:
        glColorMask((value & D3DCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE,
            (value & D3DCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE, (value & D3DCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE,
            (value & D3DCOLORWRITEENABLE_ALPHA) ? GL_TRUE : GL_FALSE);
        break;
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS: {
        const float bias = FloatOf(renderStates[D3DRS_DEPTHBIAS]);
        const float slope = FloatOf(renderStates[D3DRS_SLOPESCALEDEPTHBIAS]);
        // Offset is switched off when both values are zero, and stays on if either one is set.
        if (bias != 0.0f || slope != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
        }
        // The bias is in depth units of a 24-bit buffer.
        glPolygonOffset(slope, bias * 16777215.0f);
        break;
    }
    case D3DRS_ANTIALIASEDLINEENABLE:
        if (value) {
            glEnable(GL_LINE_SMOOTH);
        } else {
            glDisable(GL_LINE_SMOOTH);
        }
        break;
    case D3DRS_POINTSIZE:
        // OpenGL rejects a size of zero or less, so such values become 1.
        glPointSize(FloatOf(value) > 0.0f ? FloatOf(value) : 1.0f);
        break;
    case D3DRS_AMBIENT:
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        lightsDirty = true;
        break;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
        stencilDirty = true;
        break;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
        blendDirty = true;
        break;
    case D3DRS_TEXTUREFACTOR:
        // The factor is an input to the texture stages, so it is sent along with them.
        stagesDirty = true;
        break;
    default:
        break;
    }
}

// Swaps a held object for another: the new one gains a reference before the old one loses its own,
// so setting the object already held never frees it.
template <typename Held>
static void ReplaceHeld(Held*& slot, Held* next)
{
    if (next != nullptr) {
        next->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = next;
}

// Hands out a held object with a reference of the caller's own.
template <typename Held, typename Out>
static HRESULT GetHeld(Held* held, Out** out)
{
    // An empty slot is not an error: the caller gets null and success.
    if (out == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *out = held;
    if (held != nullptr) {
        held->AddRef();
    }
    return D3D_OK;
}

HRESULT D3D9Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= D3D9_STAGE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // Setting the texture a stage holds changes nothing and costs no state upload.
    if (textures[stage] != texture) {
        // No flush is needed, because the stage bindings reach OpenGL only at the next draw
        // through the flag.
        ReplaceHeld(textures[stage], texture);
        stagesDirty = true;
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (stage >= D3D9_STAGE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    return GetHeld(textures[stage], texture);
}


// Both the stage and the state number index the array, so both are checked. Values are stored
// without being judged, and a number in range always succeeds.
HRESULT D3D9Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= D3D9_STAGE_COUNT || (DWORD)type >= D3DTSS_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // Setting a state to the value it has changes nothing and costs no state upload.
    if (stageStates[stage][type] != value) {
        stageStates[stage][type] = value;
        stagesDirty = true;
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (stage >= D3D9_STAGE_COUNT || (DWORD)type >= D3DTSS_COUNT || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = stageStates[stage][type];
    return D3D_OK;
}

HRESULT D3D9Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= D3D9_STAGE_COUNT || (DWORD)type >= D3DSAMP_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // Samplers have their own flag, so changing a filter does not make the stages go out again.
    if (samplerStates[sampler][type] != value) {
        samplerStates[sampler][type] = value;
        samplersDirty = true;
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    if (sampler >= D3D9_STAGE_COUNT || (DWORD)type >= D3DSAMP_COUNT || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = samplerStates[sampler][type];
    return D3D_OK;
}

// Passing null removes the declaration. The vertex format code is left as it is, so the two can
// both be set after this call.
HRESULT D3D9Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* wanted)
{
    ReplaceHeld(declaration, static_cast<D3D9VertexDeclaration*>(wanted));
    return D3D_OK;
}

HRESULT D3D9Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** result)
{
    return GetHeld(declaration, result);
}

HRESULT D3D9Device::SetFVF(DWORD code)
{
    VertexLayout layout;
    // The code is decoded only to see whether it is supported, and the layout is thrown away. Code
    // 0 clears the format and skips the check; a refused code leaves both the old format and the
    // declaration in place.
    if (code != 0 && !DecodeFvf(code, &layout)) {
        return D3DERR_INVALIDCALL;
    }
    fvf = code;
    // Setting a vertex format replaces any declaration.
    SetVertexDeclaration(nullptr);
    return D3D_OK;
}

HRESULT D3D9Device::GetFVF(DWORD* code)
{
    if (code == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *code = fvf;
    return D3D_OK;
}

// Keeps two vertex streams, each with its own buffer, offset and stride. Null releases the buffer
// held for that stream.
HRESULT D3D9Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream > 1) {
        // Streams 2 to 15 are accepted but ignored, so a program that clears them all gets no
        // error; 16 and above are refused.
        return stream < 16 ? D3D_OK : D3DERR_INVALIDCALL;
    }
    ReplaceHeld(stream == 0 ? stream0 : stream1, static_cast<D3D9VertexBuffer*>(buffer));
    (stream == 0 ? streamOffset : stream1Offset) = offset;
    (stream == 0 ? streamStride : stream1Stride) = stride;
    return D3D_OK;
}

HRESULT D3D9Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    if (stream > 1 || buffer == nullptr || offset == nullptr || stride == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3D9VertexBuffer* const held = stream == 0 ? stream0 : stream1;
    *buffer = held;
    // The reference added here belongs to the caller, while a stream without a buffer returns null
    // with success.
    if (held != nullptr) {
        held->AddRef();
    }
    *offset = stream == 0 ? streamOffset : stream1Offset;
    *stride = stream == 0 ? streamStride : stream1Stride;
    return D3D_OK;
}

HRESULT D3D9Device::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    ReplaceHeld(indices, static_cast<D3D9IndexBuffer*>(buffer));
    return D3D_OK;
}

HRESULT D3D9Device::GetIndices(IDirect3DIndexBuffer9** buffer)
{
    return GetHeld(indices, buffer);
}

// Shader objects come from assembled code; the device holds a reference to the ones set.
HRESULT D3D9Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    return CreatePixelShaderObject(function, shader);
}

HRESULT D3D9Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    return CreateVertexShaderObject(function, shader);
}

// Swaps a held shader for another, keeping the reference counts right.
template <typename Shader>
static HRESULT HoldShader(Shader** slot, Shader* shader)
{
    // A shader object without a program is refused before the swap, so the shader set earlier
    // stays. Null is allowed and goes back to drawing without one.
    if (shader != nullptr && ShaderProgramOf(shader) == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    ReplaceHeld(*slot, shader);
    return D3D_OK;
}

HRESULT D3D9Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    // Stages bind their textures differently with and without a pixel shader.
    if (shader != pixelShader) {
        stagesDirty = true;
    }
    return HoldShader(&pixelShader, shader);
}

HRESULT D3D9Device::GetPixelShader(IDirect3DPixelShader9** shader) { return GetHeld(pixelShader, shader); }

HRESULT D3D9Device::SetVertexShader(IDirect3DVertexShader9* shader) { return HoldShader(&vertexShader, shader); }

HRESULT D3D9Device::GetVertexShader(IDirect3DVertexShader9** shader) { return GetHeld(vertexShader, shader); }

// A register range is accepted only when it lies wholly inside the registers there are.
static bool ConstantsInRange(const void* data, UINT limit, UINT first, UINT count)
{
    // Comparing count with what is left avoids adding first and count, which could wrap around.
    // With a limit of 96, first 90 allows up to 6 registers, and first 96 allows only a count of
    // 0.
    return data != nullptr && first <= limit && count <= limit - first;
}

HRESULT D3D9Device::SetVertexShaderConstantF(UINT first, const float* data, UINT count)
{
    if (!ConstantsInRange(data, 96, first, count)) {
        return D3DERR_INVALIDCALL;
    }
    // Each register is four floats, 16 bytes, and consecutive registers lie side by side, so one
    // copy covers the whole range.
    memcpy(vertexConstants[first], data, (size_t)count * 16);
    return D3D_OK;
}

HRESULT D3D9Device::GetVertexShaderConstantF(UINT first, float* data, UINT count)
{
    if (!ConstantsInRange(data, 96, first, count)) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(data, vertexConstants[first], (size_t)count * 16);
    return D3D_OK;
}

HRESULT D3D9Device::SetPixelShaderConstantF(UINT first, const float* data, UINT count)
{
    // The limit of 8 must match the size of the pixel constant array, as 96 does for the vertex
    // constants; the same numbers appear in the getters.
    if (!ConstantsInRange(data, 8, first, count)) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(pixelConstants[first], data, (size_t)count * 16);
    return D3D_OK;
}

HRESULT D3D9Device::GetPixelShaderConstantF(UINT first, float* data, UINT count)
{
    if (!ConstantsInRange(data, 8, first, count)) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(data, pixelConstants[first], (size_t)count * 16);
    return D3D_OK;
}
